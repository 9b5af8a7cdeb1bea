/*
 * Tests the capture thread end to end on a virtual headset. StartCaptureThread takes the session
 * and the initial requests. The test changes shared.Requests under shared.Mutex while the thread
 * runs, and reads shared.Published after StopCaptureThread. LoggingSinks builds a sink source
 * whose factory runs once per recording start. Its Append and Finish closures record into a
 * SinkLog under the log's mutex, because they are called on the capture thread. The tests then
 * compare what the sinks received with the published counters, timing totals, device counts and
 * rates.
 */
#include "capture/capture_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/virtual_session.h"

namespace telvane {

// What a recording's sink was handed, on the capture thread.
struct SinkLog {
  // Guards every field below, which the capture thread writes and the test reads.
  std::mutex Lock;
  std::vector<TrackingSample> Samples;
  std::vector<SampleTiming> Timing;
  // Holds the latest device table and one frame of states per Append.
  DeviceTrack Devices;  // every frame handed over
  std::vector<RecordingStart> Starts;
  int Finished = 0;
};

std::shared_ptr<const RecordingSinkSource> LoggingSinks(const std::shared_ptr<SinkLog>& log) {
  // The log is held through a shared_ptr, so it outlives the sinks and the thread that calls them.
  return std::make_shared<const RecordingSinkSource>([log](const RecordingStart& start) {
    {
      std::lock_guard lock(log->Lock);
      log->Starts.push_back(start);
    }
    RecordingSink sink;
    sink.Append = [log](const TrackingSample& sample, const SampleTiming& timing,
                        const DeviceTrack& devices) {
      std::lock_guard lock(log->Lock);
      log->Samples.push_back(sample);
      log->Timing.push_back(timing);
      // The sink's table only grows with stable indexes, so replacing it and appending just its
      // newest frame keeps one frame per sample.
      log->Devices.Devices = devices.Devices;
      AppendStates(log->Devices, FrameStates(devices, FrameCount(devices) - 1));
    };
    sink.Finish = [log] {
      std::lock_guard lock(log->Lock);
      ++log->Finished;
    };
    // This sink always reports that it has not failed.
    sink.Failed = [] { return false; };
    return sink;
  });
}

// At 1000 Hz every sample of the recording goes to its sink as it is taken,
// on the grid, and the frame loop sees only how far the recording has come.
TEST(CaptureThread, HandsEverySampleOfARecordingToItsSink) {
  ovrSession session = OpenVirtualSession(VirtualHeadsetScenario{});
  ASSERT_NE(session, nullptr);
  auto log = std::make_shared<SinkLog>();
  CaptureThread thread;
  CaptureRequests requests;
  requests.Rate = 1000.0;
  requests.Sinks = LoggingSinks(log);
  StartCaptureThread(thread, session, requests);
  CaptureShared& shared = *thread.Shared;
  {
    std::lock_guard lock(shared.Mutex);
    // Both fields change under one lock, so the thread sees the recording and its number together.
    shared.Requests.Recording = true;
    shared.Requests.RecordingNumber = 1;
  }
  // 300 ms at 1000 Hz is about 300 samples; the check for more than 200 leaves slack for
  // scheduling.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  {
    std::lock_guard lock(shared.Mutex);
    shared.Requests.Recording = false;
  }
  // Gives the thread time to see Recording turn false and call Finish before it is stopped.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  StopCaptureThread(thread);
  CloseVirtualSession(session);

  std::lock_guard lock(log->Lock);
  ASSERT_EQ(log->Starts.size(), 1u);
  EXPECT_EQ(log->Starts[0].Number, 1u);
  EXPECT_EQ(log->Starts[0].Rate, 1000.0);
  EXPECT_EQ(log->Finished, 1);
  ASSERT_GT(log->Samples.size(), 200u);
  for (std::size_t k = 0; k < log->Samples.size(); ++k) {
    // Sample k must sit exactly on grid point k, with point 0 at time 0, so no sample may be
    // dropped or doubled.
    ASSERT_EQ(log->Samples[k].Time, static_cast<float>(static_cast<double>(k) / 1000.0)) << k;
  }
  // Read without the mutex, since the thread has already been stopped.
  const CapturePublished& published = shared.Published;
  EXPECT_FALSE(published.Appending);
  EXPECT_EQ(published.RecordedSamples, log->Samples.size());
  EXPECT_EQ(published.RecordedSeconds, log->Samples.back().Time);
  const TimingCounts counts = CountTimings(log->Timing);
  // Each sample falls in exactly one of the four timing classes.
  EXPECT_EQ(published.RecordedTiming.OnTime + published.RecordedTiming.Late +
                published.RecordedTiming.Filled + published.RecordedTiming.Gap,
            log->Samples.size());
  EXPECT_EQ(published.RecordedTiming.Gap, counts.Gap);
}

// With more trackers than a sample keeps, both hands' joints and the gaze:
// every sample of the recording has its frame of devices, read at the
// sample's own runtime time, and the newest are published with their rates.
TEST(CaptureThread, TakesTheExtraDevicesWithEachSample) {
  VirtualHeadsetScenario scenario;
  // 20 trackers against 16 kept, so 4 are left out.
  for (int i = 0; i < 20; ++i) {
    VirtualTracker tracker;
    tracker.Name = "Tracker " + std::to_string(i);
    tracker.Offset = {0.1f * static_cast<float>(i), -0.8f, 0.0f};
    scenario.Trackers.push_back(tracker);
  }
  scenario.HandJoints = true;
  scenario.Gaze = true;
  ovrSession session = OpenVirtualSession(scenario);
  ASSERT_NE(session, nullptr);
  auto log = std::make_shared<SinkLog>();
  CaptureThread thread;
  CaptureRequests requests;
  requests.Rate = 250.0;
  requests.Recording = true;
  requests.RecordingNumber = 1;
  requests.Sinks = LoggingSinks(log);
  StartCaptureThread(thread, session, requests);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  StopCaptureThread(thread);
  CloseVirtualSession(session);

  const CaptureShared& shared = *thread.Shared;
  std::lock_guard lock(log->Lock);
  const std::size_t samples = log->Samples.size();
  ASSERT_GT(samples, 20u);
  EXPECT_TRUE(shared.Published.RecordedDevices);
  ASSERT_EQ(FrameCount(log->Devices), samples);
  // 16 trackers, 26 joints for each of two hands and one gaze give 69 devices.
  ASSERT_EQ(log->Devices.Devices.size(), 16u + 52u + 1u);
  const std::vector<TrackingSample>& recorded = log->Samples;
  for (std::size_t k = 0; k < samples; ++k) {
    const auto states = FrameStates(log->Devices, k);
    ASSERT_EQ(states.size(), 16u + 52u + 1u) << k;
    // The left wrist is the left hand's pose at the same runtime time.
    const DeviceState& wrist = states[16 + 1];
    ASSERT_EQ(log->Devices.Devices[wrist.Device].Name, "left hand wrist");
    const ovrVector3f& hand = recorded[k].TrackingState.HandPoses[0].ThePose.Position;
    EXPECT_EQ(wrist.Location.Pose.Position.x, hand.x) << k;
    EXPECT_EQ(wrist.Location.Pose.Position.z, hand.z) << k;
  }
  EXPECT_EQ(shared.Published.Devices.Count, 16u);
  EXPECT_EQ(shared.Published.Devices.LeftOut, 4u);
  EXPECT_TRUE(shared.Published.Devices.HasHands);
  // At 250 Hz both the trackers and the hands must update well above 50 Hz.
  EXPECT_GT(shared.Published.Rates.Trackers[0], 50.0f);
  EXPECT_GT(shared.Published.Rates.Hands[1], 50.0f);
}

}  // namespace telvane
