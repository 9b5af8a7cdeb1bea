// The tracking figures of a made-up take whose intervals, losses and still
// span are known: checked against hand-worked values and against a second,
// plain computation in Python (statistics_reference.py).
#include "quality/take_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/export/run_command.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

constexpr uint32_t kBothTracked = ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
constexpr double kNoise = 0.0002;  // metres, the head's noise while still

// 4 s at 100 Hz with the points 51, 52 and 321 to 324 missing (intervals of
// 0.03 s and 0.05 s). The head moves, stands still from 1 s to 2.5 s with a
// noise of +-kNoise on y, loses its position from 2.5 s to 3 s and moves
// again. The left hand is never tracked; the right hand circles at 1 m/s and
// loses both from 2 s to 2.2 s. Sensor 0 stands still throughout; sensor 1
// appears at 2 s.
std::vector<TrackingSample> MadeUpTake() {
  // Skipping 51 and 52 leaves one interval of 0.03 s and skipping 321 to 324 one of 0.05 s; 395 of
  // the 401 points remain.
  const std::set<int> skipped = {51, 52, 321, 322, 323, 324};
  std::vector<TrackingSample> samples;
  for (int i = 0; i <= 400; ++i) {
    if (skipped.count(i) != 0) continue;
    const double t = i * 0.01;
    TrackingSample s{};
    s.Time = static_cast<float>(t);
    ovrPoseStatef& head = s.TrackingState.HeadPose;
    head.ThePose.Orientation.w = 1.0f;
    s.TrackingState.StatusFlags = kBothTracked;
    if (i < 100) {
      head.ThePose.Position = {static_cast<float>(0.5 * t), 1.6f, 0.0f};
    } else if (i < 250) {
      // The still phase alternates +kNoise and -kNoise about 1.6, so its spread about the mean is
      // exactly kNoise.
      head.ThePose.Position = {0.5f, static_cast<float>(1.6 + (i % 2 == 0 ? kNoise : -kNoise)),
                               0.0f};
    } else if (i < 300) {
      // The position is left at zero here; only the missing flag says that it is lost.
      s.TrackingState.StatusFlags = ovrStatus_OrientationTracked;
    } else {
      head.ThePose.Position = {static_cast<float>(0.5 + 0.3 * (t - 3.0)), 1.6f, 0.0f};
    }
    ovrPoseStatef& right = s.TrackingState.HandPoses[1];
    // A unit circle at t radians gives 1 m/s; measured over 0.01 s chords it falls a little short,
    // hence the wider tolerance on the right hand's speed.
    right.ThePose.Position = {static_cast<float>(std::cos(t)), 1.0f,
                              static_cast<float>(std::sin(t))};
    s.TrackingState.HandStatusFlags[1] = (i >= 200 && i < 220) ? 0u : kBothTracked;
    // Every tracker pose is filled, but TrackerCount decides how many are present: one before 2 s,
    // two from then on.
    s.TrackerCount = i >= 200 ? 2 : 1;
    for (ovrTrackerPose& tracker : s.TrackerPoses) {
      tracker.TrackerFlags = ovrTracker_Connected | ovrTracker_PoseTracked;
      tracker.Pose.Position = {0.0f, 2.0f, -1.0f};
    }
    samples.push_back(s);
  }
  return samples;
}

// The same take with timing flags at 1000 s on the runtime's clock: one
// sample late, one filled in, one gap (repeating the sample before it).
std::vector<SampleTiming> MadeUpTiming(std::vector<TrackingSample>& samples) {
  std::vector<SampleTiming> timing(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Runtime times are the recording times rounded to hundredths and moved on by 1000 s.
    timing[i] = {1000.0 + std::round(samples[i].Time * 100.0) / 100.0, 0.0f, 0u};
  }
  // Indices count kept samples, so after the two skipped points index 100 is the point at 1.02 s.
  timing[100].Flags = kSampleLate;
  timing[200].Flags = kSampleFilled;
  timing[150].Flags = GapFlags(GapReason::TooLate);
  const float time = samples[150].Time;
  // The gap sample repeats the pose before it but keeps its own time, so the intervals do not
  // change.
  samples[150] = samples[149];
  samples[150].Time = time;
  return timing;
}

// Linear search; nullptr when the device has no statistics.
const DeviceStatistics* Find(const TakeStatistics& stats, TrackedDevice device) {
  for (const DeviceStatistics& d : stats.Devices) {
    if (d.Device == device) return &d;
  }
  return nullptr;
}

TEST(TakeStatistics, HandWorkedFigures) {
  const std::vector<TrackingSample> samples = MadeUpTake();
  // With no timing and no stated rate, intervals come from the recording clock.
  const TakeStatistics stats = ComputeTakeStatistics(samples, {}, std::nullopt);
  EXPECT_EQ(stats.Samples, 395);
  EXPECT_NEAR(stats.Duration, 4.0, 1e-6);
  EXPECT_FALSE(stats.StatedRate);
  // 394 intervals over 4 s give 98.5 Hz; the two long intervals are under 1 percent of them, so
  // even the 99th percentile is 0.01 s.
  EXPECT_NEAR(*stats.AchievedRate, 394 / 4.0, 1e-3);
  EXPECT_NEAR(*stats.IntervalP50, 0.01, 1e-6);
  EXPECT_NEAR(*stats.IntervalP99, 0.01, 1e-6);
  EXPECT_NEAR(*stats.IntervalMax, 0.05, 1e-6);
  EXPECT_FALSE(stats.TimingRecorded);
  ASSERT_EQ(stats.Devices.size(), 5u);  // head, hands, sensors 0 and 1

  const DeviceStatistics& head = *Find(stats, TrackedDevice::Head);
  // Shares are by time: 0.5 s without position in 4 s leaves 0.875.
  EXPECT_NEAR(head.PositionTrackedShare, 0.875, 1e-6);
  EXPECT_NEAR(head.OrientationTrackedShare, 1.0, 1e-9);
  EXPECT_NEAR(head.LongestPositionLoss, 0.5, 1e-6);
  EXPECT_EQ(head.LongestOrientationLoss, 0.0);
  EXPECT_EQ(head.StillSpans, 1);
  ASSERT_TRUE(head.Jitter);
  EXPECT_NEAR(*head.Jitter, kNoise, 1e-6);
  // The largest speed is the first phase's 0.5 m/s; the move after the loss is only 0.3 m/s.
  EXPECT_NEAR(*head.LargestSpeed, 0.5, 1e-3);

  const DeviceStatistics& left = *Find(stats, TrackedDevice::LeftHand);
  EXPECT_EQ(left.PositionTrackedShare, 0.0);
  EXPECT_NEAR(left.LongestPositionLoss, 4.0, 1e-6);
  EXPECT_EQ(left.StillSpans, 0);
  EXPECT_FALSE(left.Jitter);  // no still span: no jitter, rather than 0
  EXPECT_FALSE(left.LargestSpeed);

  const DeviceStatistics& right = *Find(stats, TrackedDevice::RightHand);
  EXPECT_NEAR(right.LongestPositionLoss, 0.2, 1e-6);
  EXPECT_NEAR(right.LongestOrientationLoss, 0.2, 1e-6);
  EXPECT_FALSE(right.Jitter);
  EXPECT_NEAR(*right.LargestSpeed, 1.0, 2e-3);

  const DeviceStatistics& sensor0 = *Find(stats, TrackedDevice::Sensor0);
  EXPECT_EQ(sensor0.StillSpans, 1);
  EXPECT_EQ(*sensor0.Jitter, 0.0);
  // Sensor 1 exists only for the last 2 of 4 s, giving a share of 0.5; TrackerCount never reaches
  // 3, so there is no Sensor2.
  EXPECT_NEAR(Find(stats, TrackedDevice::Sensor1)->PositionTrackedShare, 0.5, 1e-6);
  EXPECT_EQ(Find(stats, TrackedDevice::Sensor2), nullptr);
}

// The made-up take's trackers, joints and gaze: a waist tracker standing
// still that loses its position from 1 s to 1.5 s and is gone from 3 s to
// 3.2 s, the left hand's joints until 2 s, and the gaze throughout.
TEST(TakeStatistics, TrackersJointsAndGazeHaveTheirFigures) {
  const std::vector<TrackingSample> samples = MadeUpTake();
  DeviceTrack devices;
  for (const TrackingSample& sample : samples) {
    // Recovers the point number from the time, so the readings follow the same schedule as
    // MadeUpTake despite the skipped points.
    const int i = static_cast<int>(std::lround(sample.Time * 100.0));
    DeviceReadings readings{};
    if (i < 300 || i >= 320) {
      readings.Count = 1;
      DeviceReading& waist = readings.Devices[0];
      std::snprintf(waist.Name, sizeof waist.Name, "Waist tracker");
      std::snprintf(waist.Role, sizeof waist.Role, "waist");
      // From 1 s to 1.5 s only the orientation is valid and tracked, so the position is lost but
      // the orientation is not.
      waist.Location.Flags = i >= 100 && i < 150
                                 ? kDeviceOrientationValid | kDeviceOrientationTracked
                                 : kDeviceLocated;
      waist.Location.Pose = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
    }
    readings.HasHands = true;
    // The joints are located in every frame but count only while the hand is active.
    readings.Hands[0].Active = i < 200;
    for (DeviceLocation& joint : readings.Hands[0].Joints) {
      joint.Flags = kDeviceLocated;
      joint.Pose = {{0.0f, 0.0f, 0.0f, 1.0f}, {static_cast<float>(0.1 * i), 1.0f, 0.0f}};
    }
    readings.HasGaze = true;
    readings.Gaze.Flags = kDeviceLocated;
    readings.Gaze.Pose.Orientation.w = 1.0f;
    AppendDeviceFrame(devices, readings);
  }
  // Passing the device track adds the waist tracker, the left hand's joints and the gaze after the
  // five devices taken from the samples.
  const TakeStatistics stats = ComputeTakeStatistics(samples, {}, std::nullopt, &devices);
  ASSERT_EQ(stats.Devices.size(), 8u);
  EXPECT_EQ(stats.Devices[0].Name, "Head");
  EXPECT_EQ(stats.Devices[0].Key, "head");

  const DeviceStatistics& waist = stats.Devices[5];
  EXPECT_EQ(waist.Name, "Waist tracker");
  // The key comes from the tracker's name: Waist tracker becomes waist_tracker after the tracker:
  // prefix.
  EXPECT_EQ(waist.Key, "tracker:waist_tracker");
  // Position is missing for 0.5 s plus the 0.2 s the tracker is gone, so 3.3 of 4 s gives 0.825;
  // orientation is missing only for the 0.2 s, so 3.8 of 4 s gives 0.95.
  EXPECT_NEAR(waist.PositionTrackedShare, 0.825, 1e-6);
  EXPECT_NEAR(waist.OrientationTrackedShare, 0.95, 1e-6);
  EXPECT_NEAR(waist.LongestPositionLoss, 0.5, 1e-6);
  EXPECT_NEAR(waist.LongestOrientationLoss, 0.2, 1e-6);
  ASSERT_TRUE(waist.Jitter);
  EXPECT_EQ(*waist.Jitter, 0.0);

  const DeviceStatistics& joints = stats.Devices[6];
  EXPECT_EQ(joints.Name, "Left hand joints");
  EXPECT_EQ(joints.Key, "left_hand_joints");
  // Active for the first 2 of 4 s: a share of 0.5 and a loss of 2 s running to the end.
  EXPECT_NEAR(joints.PositionTrackedShare, 0.5, 1e-6);
  EXPECT_NEAR(joints.LongestPositionLoss, 2.0, 1e-6);
  EXPECT_NEAR(*joints.LargestSpeed, 10.0, 1e-3);  // 0.1 m a sample at 100 Hz

  const DeviceStatistics& gaze = stats.Devices[7];
  EXPECT_EQ(gaze.Key, "eye_gaze");
  EXPECT_NEAR(gaze.PositionTrackedShare, 1.0, 1e-9);
  EXPECT_EQ(gaze.LongestOrientationLoss, 0.0);

  // The same figures when the take arrives in pieces.
  StatisticsAccumulator pieces = StartStatistics(std::nullopt, false);
  const std::span<const TrackingSample> all(samples);
  // The split falls at sample 120, and the last argument gives each piece's first sample index,
  // the same number as the split.
  AddSamples(pieces, all.first(120), {}, &devices, 0);
  AddSamples(pieces, all.subspan(120), {}, &devices, 120);
  const TakeStatistics pieced = SummariseStatistics(pieces);
  ASSERT_EQ(pieced.Devices.size(), 8u);
  EXPECT_EQ(pieced.Devices[5].PositionTrackedShare, waist.PositionTrackedShare);
  EXPECT_EQ(pieced.Devices[6].LongestPositionLoss, joints.LongestPositionLoss);
}

TEST(TakeStatistics, PiecewiseEqualsWhole) {
  std::vector<TrackingSample> samples = MadeUpTake();
  const std::vector<SampleTiming> timing = MadeUpTiming(samples);
  const TakeStatistics whole = ComputeTakeStatistics(samples, timing, 100.0);
  StatisticsAccumulator accumulator = StartStatistics(100.0, true);
  // Pieces of 37 samples cut across the phases, so still spans, losses and intervals must carry
  // over from one piece to the next.
  for (std::size_t first = 0; first < samples.size(); first += 37) {
    const std::size_t n = std::min<std::size_t>(37, samples.size() - first);
    AddSamples(accumulator, std::span(samples).subspan(first, n),
               std::span(timing).subspan(first, n));
    SummariseStatistics(accumulator);  // summarising in between changes nothing
  }
  const TakeStatistics pieces = SummariseStatistics(accumulator);
  ASSERT_EQ(pieces.Devices.size(), whole.Devices.size());
  EXPECT_EQ(pieces.IntervalP99, whole.IntervalP99);
  // Only the gap flagged at index 150 counts as missing; the late and the filled sample do not add
  // to it.
  EXPECT_EQ(pieces.MissingSamples, 1u);
  for (std::size_t d = 0; d < whole.Devices.size(); ++d) {
    EXPECT_EQ(pieces.Devices[d].StillSpans, whole.Devices[d].StillSpans);
    EXPECT_EQ(pieces.Devices[d].Jitter, whole.Devices[d].Jitter);
    EXPECT_EQ(pieces.Devices[d].PositionTrackedShare, whole.Devices[d].PositionTrackedShare);
    EXPECT_EQ(pieces.Devices[d].LargestSpeed, whole.Devices[d].LargestSpeed);
  }
}

// Writes the take in the form the reference script reads: per sample a time, three flags, and for
// each of the kTrackedDeviceCount devices its presence, both tracked flags and x, y, z.
nlohmann::json ReferenceInput(const std::vector<TrackingSample>& samples,
                              const std::vector<SampleTiming>& timing) {
  nlohmann::json list = nlohmann::json::array();
  for (std::size_t i = 0; i < samples.size(); ++i) {
    nlohmann::json devices = nlohmann::json::array();
    for (int d = 0; d < kTrackedDeviceCount; ++d) {
      const DevicePose pose = PoseOfDevice(samples[i], static_cast<TrackedDevice>(d));
      devices.push_back({pose.Present, pose.PositionTracked, pose.OrientationTracked,
                         pose.Pose.Position.x, pose.Pose.Position.y, pose.Pose.Position.z});
    }
    // The flags follow a precedence of gap over filled over late, so each sample counts in at most
    // one of the three.
    const uint32_t flags = timing.empty() ? 0u : timing[i].Flags;
    // With timing the runtime clock is used, otherwise the recording time.
    list.push_back({{"t", timing.empty() ? double{samples[i].Time} : timing[i].RuntimeTime},
                    {"gap", (flags & kSampleGap) != 0},
                    {"filled", (flags & (kSampleGap | kSampleFilled)) == kSampleFilled},
                    {"late", (flags & (kSampleGap | kSampleFilled | kSampleLate)) == kSampleLate},
                    {"devices", devices}});
  }
  return {{"samples", list}};
}

void ExpectSame(const std::optional<double>& ours, const nlohmann::json& theirs,
                const std::string& what) {
  // A JSON null means the reference has no figure, so ours must be empty too.
  if (theirs.is_null()) {
    EXPECT_FALSE(ours) << what;
  } else {
    ASSERT_TRUE(ours) << what;
    // The tolerance is 1e-9 plus 1e-9 of the value, close agreement for both small and large
    // figures.
    EXPECT_NEAR(*ours, theirs.get<double>(), 1e-9 + 1e-9 * std::fabs(*ours)) << what;
  }
}

TEST(TakeStatistics, AgreeWithReferenceComputation) {
  struct Case {
    const char* Name;
    bool Timed;
  };
  // Runs once on the recording clock and once with the timing flags, which also replaces sample
  // 150 with a repeat of sample 149.
  for (const Case& c : {Case{"recording clock", false}, Case{"timing flags", true}}) {
    SCOPED_TRACE(c.Name);
    std::vector<TrackingSample> samples = MadeUpTake();
    const std::vector<SampleTiming> timing =
        c.Timed ? MadeUpTiming(samples) : std::vector<SampleTiming>{};
    const TakeStatistics stats = ComputeTakeStatistics(samples, timing, std::nullopt);

    TempFolder folder("telvane-stats");
    std::ofstream(folder / "in.json") << ReferenceInput(samples, timing).dump();
    // Needs python3 at /usr/bin; a non-zero exit fails the test and shows the script's output.
    const CommandResult run = RunCommand(
        "/usr/bin/python3 " + Quoted(TELVANE_SOURCE_DIR "/tests/quality/statistics_reference.py") +
        " " + Quoted(folder / "in.json") + " " + Quoted(folder / "out.json"));
    ASSERT_EQ(run.Status, 0) << run.Output;
    const nlohmann::json expected = nlohmann::json::parse(std::ifstream(folder / "out.json"));

    EXPECT_EQ(stats.Samples, expected["samples"].get<int64_t>());
    ExpectSame(stats.Duration, expected["duration"], "duration");
    ExpectSame(stats.AchievedRate, expected["achieved_rate"], "achieved rate");
    ExpectSame(stats.IntervalP50, expected["interval_p50"], "p50");
    ExpectSame(stats.IntervalP99, expected["interval_p99"], "p99");
    ExpectSame(stats.IntervalMax, expected["interval_max"], "max");
    EXPECT_EQ(stats.LateSamples, expected["late"].get<uint64_t>());
    EXPECT_EQ(stats.FilledSamples, expected["filled"].get<uint64_t>());
    EXPECT_EQ(stats.MissingSamples, expected["missing"].get<uint64_t>());
    // Devices are compared by their place in the list, and each one's index is checked against the
    // reference's.
    ASSERT_EQ(stats.Devices.size(), expected["devices"].size());
    for (std::size_t d = 0; d < stats.Devices.size(); ++d) {
      const DeviceStatistics& ours = stats.Devices[d];
      const nlohmann::json& theirs = expected["devices"][d];
      const std::string name = TrackedDeviceName(ours.Device);
      EXPECT_EQ(static_cast<int>(ours.Device), theirs["index"].get<int>());
      ExpectSame(ours.PositionTrackedShare, theirs["position_share"], name + " position share");
      ExpectSame(ours.OrientationTrackedShare, theirs["orientation_share"], name + " orientation");
      ExpectSame(ours.LongestPositionLoss, theirs["longest_position_loss"], name + " loss");
      ExpectSame(ours.LongestOrientationLoss, theirs["longest_orientation_loss"], name + " loss");
      EXPECT_EQ(ours.StillSpans, theirs["still_spans"].get<int64_t>()) << name;
      ExpectSame(ours.Jitter, theirs["jitter"], name + " jitter");
      ExpectSame(ours.LargestSpeed, theirs["largest_speed"], name + " speed");
    }
  }
}

}  // namespace
}  // namespace telvane
