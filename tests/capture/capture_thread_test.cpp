#include "capture/capture_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "capture/recorder.h"
#include "tests/support/virtual_session.h"

namespace telvane {

// The thread records at 1000 Hz while this thread follows the recording as
// the frame loop does: through the published block, holding its view, and
// through views of its own, reading every sample counted so far.
TEST(CaptureThread, RecordsOnTheGridWhileAnotherThreadReadsTheRecording) {
  ovrSession session = OpenVirtualSession(VirtualHeadsetScenario{});
  ASSERT_NE(session, nullptr);
  CaptureThread thread;
  CaptureRequests requests;
  requests.Rate = 1000.0;
  StartCaptureThread(thread, session, requests);
  CaptureShared& shared = *thread.Shared;
  {
    std::lock_guard lock(shared.Mutex);
    shared.Requests.Recording = true;
    shared.Requests.RecordingNumber = 1;
  }

  SampleStorage follower;
  CapturePublished seen;
  double checked = -1.0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < until) {
    {
      std::lock_guard lock(shared.Mutex);
      seen = shared.Published;
    }
    if (seen.Block) follower.Block = seen.Block;
    // Every sample counted so far is whole: its time is on the grid.
    for (std::size_t k = 0; k < follower.size(); ++k) {
      ASSERT_EQ(follower[k].Time, static_cast<float>(static_cast<double>(k) / 1000.0)) << k;
    }
    RecordingView view = ViewSamples(follower);
    if (!view.Samples.empty()) checked = view.Samples.back().Time;
    std::this_thread::sleep_for(std::chrono::milliseconds(7));
  }
  {
    std::lock_guard lock(shared.Mutex);
    shared.Requests.Recording = false;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  StopCaptureThread(thread);

  EXPECT_GT(checked, 0.1);
  EXPECT_FALSE(shared.Published.Appending);
  // The recording and its timing agree, one entry per sample.
  ASSERT_GT(follower.size(), 200u);
  EXPECT_EQ(shared.Timing.size(), follower.size());
  CloseVirtualSession(session);
}

// With more trackers than a sample keeps, both hands' joints and the gaze:
// every sample of the recording has its frame of devices, read at the
// sample's own runtime time, and the newest are published with their rates.
TEST(CaptureThread, TakesTheExtraDevicesWithEachSample) {
  VirtualHeadsetScenario scenario;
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
  CaptureThread thread;
  CaptureRequests requests;
  requests.Rate = 250.0;
  requests.Recording = true;
  requests.RecordingNumber = 1;
  StartCaptureThread(thread, session, requests);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  StopCaptureThread(thread);
  CloseVirtualSession(session);

  const CaptureShared& shared = *thread.Shared;
  const std::size_t samples = shared.Timing.size();
  ASSERT_GT(samples, 20u);
  ASSERT_EQ(FrameCount(shared.Devices), samples);
  EXPECT_EQ(shared.Devices.MostLeftOut, 4u);
  ASSERT_EQ(shared.Devices.Devices.size(), 16u + 52u + 1u);
  const TrackingSample* recorded = shared.Published.Block->Data;
  for (std::size_t k = 0; k < samples; ++k) {
    const auto states = FrameStates(shared.Devices, k);
    ASSERT_EQ(states.size(), 16u + 52u + 1u) << k;
    // The left wrist is the left hand's pose at the same runtime time.
    const DeviceState& wrist = states[16 + 1];
    ASSERT_EQ(shared.Devices.Devices[wrist.Device].Name, "left hand wrist");
    const ovrVector3f& hand = recorded[k].TrackingState.HandPoses[0].ThePose.Position;
    EXPECT_EQ(wrist.Location.Pose.Position.x, hand.x) << k;
    EXPECT_EQ(wrist.Location.Pose.Position.z, hand.z) << k;
  }
  EXPECT_EQ(shared.Published.Devices.Count, 16u);
  EXPECT_EQ(shared.Published.Devices.LeftOut, 4u);
  EXPECT_TRUE(shared.Published.Devices.HasHands);
  EXPECT_GT(shared.Published.Rates.Trackers[0], 50.0f);
  EXPECT_GT(shared.Published.Rates.Hands[1], 50.0f);
}

}  // namespace telvane
