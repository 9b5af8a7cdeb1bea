#include "capture/sample_storage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "capture/recorder.h"

namespace telvane {

namespace {

TrackingSample Marked(uint32_t marker) {
  TrackingSample sample{};
  sample.Time = static_cast<float>(marker);
  sample.RemoteButtons = marker;
  sample.TrackingState.HeadPose.TimeInSeconds = marker;
  return sample;
}

// A reader on another thread follows the recording while it is appended to
// and grows many times (capacities 1, 2, 3, 4, 6, ...): every sample it can
// see is complete and in place.
TEST(SampleStorage, AViewExtendedOnAnotherThreadSeesWholeSamples) {
  constexpr uint32_t kCount = 50000;
  Recorder recorder;
  AppendSample(recorder, Marked(0));
  RecordingView view = ViewRecording(recorder);

  std::size_t faults = 0;
  std::thread reader([&view, &faults] {
    std::size_t checked = 0;
    while (checked < kCount) {
      ExtendView(view);
      for (; checked < view.Samples.size(); ++checked) {
        const TrackingSample& sample = view.Samples[checked];
        if (sample.RemoteButtons != checked || sample.Time != static_cast<float>(checked) ||
            sample.TrackingState.HeadPose.TimeInSeconds != static_cast<double>(checked)) {
          ++faults;
        }
      }
      std::this_thread::yield();
    }
  });
  for (uint32_t k = 1; k < kCount; ++k) AppendSample(recorder, Marked(k));
  reader.join();
  EXPECT_EQ(faults, 0u);
  EXPECT_EQ(view.Samples.data(), recorder.Samples.data());
}

// An export still reading while "Record" starts a new recording reads the old
// samples to the end, and the new recording is whole too.
TEST(SampleStorage, ANewRecordingWhileAnExportReadsKeepsBoth) {
  Recorder recorder = CreateRecorder();
  for (uint32_t k = 0; k < 20000; ++k) AppendSample(recorder, Marked(k));
  RecordingView view = ViewRecording(recorder);

  std::size_t faults = 0;
  std::thread exporter([view = std::move(view), &faults]() mutable {
    for (std::size_t k = 0; k < view.Samples.size(); ++k) {
      if (view.Samples[k].RemoteButtons != k) ++faults;
    }
    view = {};  // released on this thread, as an export worker would
  });
  Clear(recorder);
  for (uint32_t k = 0; k < 20000; ++k) AppendSample(recorder, Marked(1000000 + k));
  exporter.join();
  EXPECT_EQ(faults, 0u);

  // With the export gone, the next recording reuses the storage in place.
  const TrackingSample* storage = recorder.Samples.data();
  Clear(recorder);
  EXPECT_EQ(recorder.Samples.data(), storage);
}

// Storage that outgrows its reserved range (only possible beyond the
// machine's memory, so here with a tiny range) moves to a new range by
// copying; views keep the old one.
TEST(SampleStorage, GrowingPastTheReservedRangeCopiesAndLeavesViewsAlone) {
  Recorder recorder;
  recorder.Samples = CreateSampleStorage(4, 5);
  for (uint32_t k = 0; k < 4; ++k) AppendSample(recorder, Marked(k));
  ASSERT_GE(recorder.Samples.Block->ReservedSamples, 4u);
  const std::size_t reserved = recorder.Samples.Block->ReservedSamples;
  RecordingView view = ViewRecording(recorder);
  const TrackingSample* before = recorder.Samples.data();

  std::vector<std::size_t> capacities;
  for (uint32_t k = 4; k < reserved + 3; ++k) {
    const std::size_t capacity = recorder.Samples.capacity();
    AppendSample(recorder, Marked(k));
    if (recorder.Samples.capacity() != capacity) capacities.push_back(recorder.Samples.capacity());
  }
  EXPECT_NE(recorder.Samples.data(), before);
  ASSERT_EQ(recorder.Samples.size(), reserved + 3);
  for (uint32_t k = 0; k < reserved + 3; ++k) EXPECT_EQ(recorder.Samples[k].RemoteButtons, k);
  for (std::size_t i = 1; i < capacities.size(); ++i) {
    EXPECT_EQ(capacities[i], capacities[i - 1] + capacities[i - 1] / 2);
  }

  ExtendView(view);
  ASSERT_EQ(view.Samples.size(), 4u);
  EXPECT_EQ(view.Samples.data(), before);
  EXPECT_EQ(view.Samples[3].RemoteButtons, 3u);
}

}  // namespace

}  // namespace telvane
