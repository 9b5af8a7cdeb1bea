/*
 * Tests the Recorder: storage for 216,000 samples, reserved without touching its pages, plus a
 * mode and a playback cursor. In Recording, Update appends the sample it returns, stamped with the
 * given time. In Playback it walks the cursor from where it stands to the last sample whose time
 * is at or before the clock, clamped between 0 and the next-to-last index. ViewRecording shares
 * the current samples. Clear empties in place when no view is held, but switches to new storage of
 * the same capacity while one is held. Growth is by half, at the same address.
 */
#include "capture/recorder.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace telvane {

namespace {

TrackingSample SampleAt(float time, uint32_t marker = 0) {
  TrackingSample sample{};
  sample.Time = time;
  sample.RemoteButtons = marker;
  return sample;
}

// A recorder holding samples at the given times; sample k carries marker k.
Recorder RecorderWith(const std::vector<float>& times, int32_t cursor = 0) {
  Recorder recorder;
  for (std::size_t k = 0; k < times.size(); ++k) {
    AppendSample(recorder, SampleAt(times[k], static_cast<uint32_t>(k)));
  }
  recorder.Mode = RecorderMode::Playback;
  recorder.Cursor = cursor;
  return recorder;
}

// Pages of the storage's committed range that are in memory.
std::size_t ResidentPages(const SampleStorage& storage) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // The capacity in bytes, rounded up to whole pages, so mincore covers every committed page.
  const std::size_t bytes = (storage.capacity() * sizeof(TrackingSample) + page - 1) / page * page;
  std::vector<unsigned char> resident(bytes / page);
  void* start = const_cast<TrackingSample*>(storage.data());
  // A failed query returns SIZE_MAX, so every count check fails.
  if (mincore(start, bytes, resident.data()) != 0) return SIZE_MAX;
  return static_cast<std::size_t>(
      std::count_if(resident.begin(), resident.end(), [](unsigned char p) { return p & 1; }));
}

TEST(Recorder, StartsLiveAndEmptyWithItsStorageUntouched) {
  Recorder recorder = CreateRecorder();
  EXPECT_EQ(recorder.Mode, RecorderMode::Live);
  EXPECT_EQ(recorder.Cursor, 0);
  EXPECT_TRUE(recorder.Samples.empty());
  EXPECT_EQ(recorder.Samples.capacity(), 216000u);
  // Capacity is reserved, but no page has been touched yet.
  EXPECT_EQ(ResidentPages(recorder.Samples), 0u);

  // Playing before anything was recorded yields nothing and touches nothing.
  recorder.Mode = RecorderMode::Playback;
  const TrackingSample previous = SampleAt(7.0f, 99);
  // A null session is enough here: with no samples, Update returns previous unchanged and touches
  // no memory.
  const TrackingSample result = Update(recorder, nullptr, 0.0, previous);
  EXPECT_EQ(std::memcmp(&result, &previous, sizeof result), 0);
  EXPECT_EQ(recorder.Cursor, 0);
  EXPECT_TRUE(recorder.Samples.empty());
  EXPECT_EQ(ResidentPages(recorder.Samples), 0u);
}

TEST(Recorder, OnlyTheRecordedSamplesBecomeResident) {
  Recorder recorder = CreateRecorder();
  for (uint32_t k = 0; k < 1000; ++k) AppendSample(recorder, SampleAt(0.0f, k));
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Pages that hold the 1000 written samples, rounded up; the rest of the reserve stays out of
  // memory.
  const std::size_t written = (1000 * sizeof(TrackingSample) + page - 1) / page;
  EXPECT_EQ(ResidentPages(recorder.Samples), written);
}

// The program creates the recorder and then moves it into its state: the
// storage must travel along, not be copied.
TEST(Recorder, MovingTheRecorderKeepsItsStorage) {
  Recorder created = CreateRecorder();
  AppendSample(created, SampleAt(1.0f, 5));
  const TrackingSample* storage = created.Samples.data();
  Recorder held;
  held = std::move(created);
  // Move assignment and move construction both keep the same data pointer.
  EXPECT_EQ(held.Samples.data(), storage);
  Recorder constructed(std::move(held));
  EXPECT_EQ(constructed.Samples.data(), storage);
  ASSERT_EQ(constructed.Samples.size(), 1u);
  EXPECT_EQ(constructed.Samples[0].RemoteButtons, 5u);
  EXPECT_EQ(constructed.Samples.capacity(), 216000u);
}

struct LookUpCase {
  std::vector<float> Times;
  int32_t StartCursor;
  float Time;  // the clock is single precision; it reaches the lookup widened
  uint32_t Sample;
  int32_t Cursor;
};

TEST(Recorder, PlaybackLookUpFollowsTheCursorWalk) {
  const std::vector<float> four = {0.0f, 0.1f, 0.2f, 0.3f};
  const std::vector<float> paused = {0.0f, 0.1f, 0.1f, 0.1f, 0.2f};
  // Each case looks up the last time at or before Time, clamped to the range 0 to size-2. With
  // {0.0, 1.0} that range is only index 0. With paused, 0.1 gives index 3 as the last of the equal
  // times, and 0.2 gives 3 as well, because 3 is size-2.
  const LookUpCase cases[] = {
      {four, 0, 0.15f, 1, 1},
      {four, 0, 0.2f, 2, 2},     // equal to a sample's time: that sample
      {four, 0, 0.3f, 2, 2},     // at the last sample: the next-to-last
      {four, 0, 5.0f, 2, 2},     // after the end: the next-to-last
      {four, 2, -1.0f, 0, 0},    // before the start, walking back
      {four, 2, 0.05f, 0, 0},    // walking back two steps
      {four, 1, 0.0f, 0, 0},     // exactly the first time
      {four, 0, 0.0999f, 0, 0},  // just before a sample's time
      {{0.0f, 1.0f}, 0, -3.0f, 0, 0},
      {{0.0f, 1.0f}, 0, 0.0f, 0, 0},
      {{0.0f, 1.0f}, 0, 0.5f, 0, 0},
      {{0.0f, 1.0f}, 0, 1.0f, 0, 0},
      {{0.0f, 1.0f}, 0, 9.0f, 0, 0},
      {paused, 0, 0.1f, 3, 3},  // the last of several equal times
      {paused, 3, 0.1f, 3, 3},
      {paused, 0, 0.2f, 3, 3},  // the last of several equal times is also next-to-last
  };
  for (const LookUpCase& c : cases) {
    Recorder recorder = RecorderWith(c.Times, c.StartCursor);
    // Marker 1000 in previous would show if Update returned it instead of a recorded sample.
    const TrackingSample result = Update(recorder, nullptr, c.Time, SampleAt(-5.0f, 1000));
    EXPECT_EQ(result.RemoteButtons, c.Sample) << "time " << c.Time << " from " << c.StartCursor;
    EXPECT_EQ(recorder.Cursor, c.Cursor) << "time " << c.Time << " from " << c.StartCursor;
    EXPECT_EQ(recorder.Samples.size(), c.Times.size());
  }
}

TEST(Recorder, PlaybackFollowsAMovingClockFromTheCursor) {
  Recorder recorder = RecorderWith({0.0f, 0.1f, 0.2f, 0.3f, 0.4f});
  const struct {
    float Time;
    uint32_t Sample;
  } steps[] = {{0.0f, 0}, {0.12f, 1}, {0.25f, 2}, {0.31f, 3}, {0.5f, 3}, {0.1f, 1}, {0.0f, 0}};
  for (const auto& step : steps) {
    EXPECT_EQ(Update(recorder, nullptr, step.Time, {}).RemoteButtons, step.Sample)
        << "time " << step.Time;
    EXPECT_EQ(recorder.Cursor, static_cast<int32_t>(step.Sample));
  }
}

TEST(Recorder, PlaybackWithFewerThanTwoSamplesStaysInsideTheRecording) {
  const TrackingSample previous = SampleAt(4.0f, 77);

  // A cursor of 5 on one sample is brought to 0, and sample 0 is returned for any time.
  Recorder one = RecorderWith({2.0f}, 5);
  for (double time : {0.0, 2.0, 10.0}) {
    EXPECT_EQ(Update(one, nullptr, time, previous).RemoteButtons, 0u);
  }
  EXPECT_EQ(one.Cursor, 0);

  Recorder none = RecorderWith({}, 3);
  const TrackingSample result = Update(none, nullptr, 1.0, previous);
  EXPECT_EQ(std::memcmp(&result, &previous, sizeof result), 0);
  EXPECT_TRUE(none.Samples.empty());
}

TEST(Recorder, ACursorLeftBeyondAShorterRecordingIsBroughtBack) {
  Recorder recorder = RecorderWith({0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f});
  // 9.0 is past the end, so the cursor stops at 6, the next-to-last of 8.
  Update(recorder, nullptr, 9.0, {});
  ASSERT_EQ(recorder.Cursor, 6);
  Clear(recorder);  // keeps the cursor
  for (float time : {0.0f, 1.0f, 2.0f}) AppendSample(recorder, SampleAt(time, 5));
  // From cursor 6 on three samples, the walk lands on index 1, whose time is 1.0.
  EXPECT_EQ(Update(recorder, nullptr, 1.5, {}).Time, 1.0f);
  EXPECT_EQ(recorder.Cursor, 1);
}

TEST(Recorder, TimesOutOfOrderEndTheWalk) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN compares false with any time, so the walk stops somewhere inside the recording, and only
  // that is checked.
  Recorder recorder = RecorderWith({0.0f, nan, 1.0f, 2.0f});
  const TrackingSample result = Update(recorder, nullptr, 0.5, {});
  EXPECT_GE(recorder.Cursor, 0);
  EXPECT_LE(recorder.Cursor, 2);
  EXPECT_LT(result.RemoteButtons, 4u);
}

TEST(Recorder, ClearEmptiesButKeepsStorageModeAndCursor) {
  for (RecorderMode mode : {RecorderMode::Live, RecorderMode::Playback, RecorderMode::Recording}) {
    Recorder recorder = CreateRecorder();
    for (float time : {0.0f, 1.0f, 2.0f}) AppendSample(recorder, SampleAt(time));
    recorder.Mode = mode;
    recorder.Cursor = 1234;
    const TrackingSample* storage = recorder.Samples.data();
    Clear(recorder);
    EXPECT_TRUE(recorder.Samples.empty());
    EXPECT_EQ(recorder.Samples.capacity(), 216000u);
    EXPECT_EQ(recorder.Samples.data(), storage);
    EXPECT_EQ(recorder.Mode, mode);
    EXPECT_EQ(recorder.Cursor, 1234);
  }
}

// What an export reads: the samples recorded when it started, unchanged by
// the recording going on and by a new recording replacing it.
TEST(Recorder, AViewKeepsItsSamplesWhileTheRecordingChanges) {
  Recorder recorder = RecorderWith({0.0f, 1.0f, 2.0f});
  // The view is sized at 3 samples and shares the recorder's storage.
  RecordingView view = ViewRecording(recorder);
  const auto expectTheFirstThree = [&](const RecordingView& v, const char* when) {
    ASSERT_EQ(v.Samples.size(), 3u) << when;
    for (uint32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(v.Samples[k].RemoteButtons, k) << when;
      EXPECT_EQ(v.Samples[k].Time, static_cast<float>(k)) << when;
    }
  };

  for (uint32_t k = 3; k < 10; ++k) AppendSample(recorder, SampleAt(9.0f, k));
  expectTheFirstThree(view, "after more appends");
  EXPECT_EQ(view.Samples.data(), recorder.Samples.data());

  // "Record" again while the export still reads: the old samples stay.
  const TrackingSample* viewed = recorder.Samples.data();
  const std::size_t capacity = recorder.Samples.capacity();
  // A view is alive, so Clear moves the recorder to new storage of the same capacity and leaves
  // the old samples to the view.
  Clear(recorder);
  EXPECT_TRUE(recorder.Samples.empty());
  EXPECT_EQ(recorder.Samples.capacity(), capacity);
  EXPECT_NE(recorder.Samples.data(), viewed);
  for (uint32_t k = 0; k < 5; ++k) AppendSample(recorder, SampleAt(-1.0f, 100 + k));
  expectTheFirstThree(view, "after a new recording started");
  EXPECT_EQ(recorder.Samples[0].RemoteButtons, 100u);

  // A copy of a view holds the samples as well; once every copy is gone the
  // recording is emptied in place again.
  RecordingView copy = ViewRecording(recorder);
  RecordingView second = copy;
  // second still holds the samples, so the next Clear again moves to new storage.
  copy = {};
  const TrackingSample* current = recorder.Samples.data();
  Clear(recorder);
  EXPECT_NE(recorder.Samples.data(), current);
  ASSERT_EQ(second.Samples.size(), 5u);
  EXPECT_EQ(second.Samples[4].RemoteButtons, 104u);
  second = {};
  view = {};
  AppendSample(recorder, SampleAt(0.0f));
  current = recorder.Samples.data();
  // With every view released, Clear empties in place and keeps the pointer.
  Clear(recorder);
  EXPECT_EQ(recorder.Samples.data(), current);
}

TEST(Recorder, AViewOfAnEmptyRecordingIsEmpty) {
  // Both a default-constructed and a created recorder give an empty view.
  Recorder never;
  EXPECT_TRUE(ViewRecording(never).Samples.empty());
  Recorder created = CreateRecorder();
  EXPECT_TRUE(ViewRecording(created).Samples.empty());
}

TEST(Recorder, OnlyRecordingAppendsWhatUpdateReturns) {
  const struct {
    RecorderMode Mode;
    std::size_t Growth;
  } cases[] = {{RecorderMode::Live, 0}, {RecorderMode::Recording, 1}, {RecorderMode::Playback, 0}};
  for (const auto& c : cases) {
    Recorder recorder = RecorderWith({0.0f, 1.0f, 2.0f}, 1);
    recorder.Mode = c.Mode;
    for (int frame = 0; frame < 3; ++frame) {
      const std::size_t before = recorder.Samples.size();
      // Times 0, 0.25 and 0.5. The sample passed in has time 9.0, but the appended result carries
      // the update time.
      const TrackingSample result = Update(recorder, nullptr, 0.25 * frame, SampleAt(9.0f, 42));
      ASSERT_EQ(recorder.Samples.size(), before + c.Growth);
      if (c.Growth == 1) {
        EXPECT_EQ(std::memcmp(&recorder.Samples.back(), &result, sizeof result), 0);
        EXPECT_EQ(result.Time, static_cast<float>(0.25 * frame));
      }
    }
  }
}

TEST(Recorder, StorageGrowsOnceByHalfPastTheInitialCapacityWithoutMoving) {
  Recorder recorder = CreateRecorder();
  Clear(recorder);
  const TrackingSample* storage = recorder.Samples.data();
  RecordingView view;
  int growths = 0;
  std::size_t grewAt = 0;
  // Sample k-1 carries marker k. The view taken just before append 216,001 holds the first
  // 216,000.
  for (std::size_t k = 1; k <= 216001; ++k) {
    const std::size_t capacity = recorder.Samples.capacity();
    if (k == 216001) view = ViewRecording(recorder);
    AppendSample(recorder, SampleAt(static_cast<float>(k), static_cast<uint32_t>(k)));
    if (recorder.Samples.capacity() != capacity) {
      ++growths;
      grewAt = k;
    }
  }
  EXPECT_EQ(growths, 1);
  EXPECT_EQ(grewAt, 216001u);
  // 216,000 + 216,000 / 2 = 324,000, reached with one growth and no move.
  EXPECT_EQ(recorder.Samples.capacity(), 324000u);
  EXPECT_EQ(recorder.Samples.data(), storage);
  EXPECT_EQ(recorder.Samples[0].RemoteButtons, 1u);
  EXPECT_EQ(recorder.Samples[215999].RemoteButtons, 216000u);
  EXPECT_EQ(recorder.Samples.back().RemoteButtons, 216001u);
  // The view taken just before the growth still shows its samples in place.
  ASSERT_EQ(view.Samples.size(), 216000u);
  EXPECT_EQ(view.Samples.data(), storage);
  EXPECT_EQ(view.Samples.back().RemoteButtons, 216000u);
}

TEST(Recorder, GrowsByHalfFromAnyCapacity) {
  Recorder recorder;
  std::vector<std::size_t> capacities;
  for (int k = 0; k < 20; ++k) {
    const std::size_t capacity = recorder.Samples.capacity();
    AppendSample(recorder, SampleAt(0.0f));
    if (recorder.Samples.capacity() != capacity) capacities.push_back(recorder.Samples.capacity());
  }
  // Each growth is capacity + capacity/2, rounded down, and at least one more than before: 0→1,
  // 1→2, 2→3, 3→4, 4→6, 6→9, 9→13, 13→19, 19→28.
  EXPECT_EQ(capacities, (std::vector<std::size_t>{1, 2, 3, 4, 6, 9, 13, 19, 28}));
}

}  // namespace

}  // namespace telvane
