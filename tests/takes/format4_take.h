// The content of tests/takes/fixtures/format-4.telvane, a take written by the
// program before rows were compressed: 300 samples (a full row and a part)
// with timing and two devices, every field moving.
#pragma once

#include <cstdint>
#include <vector>

#include "capture/device_track.h"
#include "capture/sample_timing.h"
#include "capture/tracking_sample.h"
#include "takes/take_file.h"

namespace telvane {

// Every generator below builds exactly this many entries, so samples, timing and device states
// line up index for index, and the reader is expected to give back this many samples.
inline constexpr int kFormat4Samples = 300;

// The metadata that the packed-rows tests compare with what is read back; only Markers and
// ClockOrigin are checked field by field there, next to FormatVersion.
inline TakeInfo Format4Info() {
  TakeInfo info;
  info.FormatVersion = 4;
  info.ProgramVersion = "0.9";
  info.CreatedUtc = "2026-12-17T04:36:22Z";
  info.RuntimeLink = "Virtual headset";
  info.RuntimeVersion = "runtime-1.26.0";
  info.CaptureRate = 100.0;
  info.ClockOrigin = 12.5;
  info.Markers = {{1.25, "start"}, {2.5, "end"}};
  return info;
}

// Each field changes with i, so a record shifted, repeated or mixed up between samples shows in a
// byte-wise comparison: Time steps by 0.01 s, so sample 299 is at 2.99 s, and the trigger cycles
// through tenths.
inline std::vector<TrackingSample> Format4Samples() {
  std::vector<TrackingSample> samples(kFormat4Samples);
  for (int i = 0; i < kFormat4Samples; ++i) {
    TrackingSample& s = samples[static_cast<std::size_t>(i)];
    s.Time = static_cast<float>(i) / 100.0f;
    s.TouchButtons = static_cast<uint32_t>(i * 7);
    s.IndexTrigger[1] = static_cast<float>(i % 10) / 10.0f;
    s.TrackingState.HeadPose.ThePose.Position = {0.01f * static_cast<float>(i), 1.6f, -0.5f};
    s.TrackingState.HeadPose.ThePose.Orientation = {0.0f, 0.1f, 0.0f, 0.995f};
    // Runs on the runtime clock: ClockOrigin 12.5 plus i at CaptureRate 100, so sample 0 is at
    // 12.5 and sample 299 at 15.49.
    s.TrackingState.HeadPose.TimeInSeconds = 12.5 + i / 100.0;
    s.TrackingState.HandPoses[0].ThePose.Position = {-0.2f, 1.0f + 0.001f * static_cast<float>(i),
                                                     -0.3f};
    s.TrackerCount = static_cast<uint32_t>(i % 5);
  }
  return samples;
}

// LateSeconds cycles through 0, 1 and 2 ms, and Flags marks kSampleLate on samples 0, 50, 100,
// 150, 200 and 250 only.
inline std::vector<SampleTiming> Format4Timing() {
  std::vector<SampleTiming> timing(kFormat4Samples);
  for (int i = 0; i < kFormat4Samples; ++i) {
    SampleTiming& t = timing[static_cast<std::size_t>(i)];
    t.RuntimeTime = 12.5 + i / 100.0;
    t.LateSeconds = static_cast<float>(i % 3) * 0.001f;
    t.Flags = i % 50 == 0 ? kSampleLate : 0u;
  }
  return timing;
}

// A tracker always there and a hand joint missing from samples 100 to 149.
inline DeviceTrack Format4Devices() {
  DeviceTrack track;
  track.Devices = {{DeviceKind::Tracker, -1, -1, "Waist", "waist", "/virtual/0"},
                   {DeviceKind::HandJoint, 1, 3, "right hand thumb_tip", "right hand", ""}};
  for (int i = 0; i < kFormat4Samples; ++i) {
    std::vector<DeviceState> states;
    for (uint32_t d = 0; d < 2; ++d) {
      // The joint is left out for 50 samples, so those carry one state and the other 250 carry
      // two: 550 states in all.
      if (d == 1 && i >= 100 && i < 150) continue;
      DeviceState state{d, {}};
      state.Location.Flags = 15;
      state.Location.Pose.Orientation = {0.0f, 0.0f, 0.0f, 1.0f};
      state.Location.Pose.Position = {static_cast<float>(d), 0.002f * static_cast<float>(i), 0.0f};
      state.Location.Radius = d == 1 ? 0.008f : 0.0f;
      states.push_back(state);
    }
    AppendStates(track, states);
  }
  return track;
}

}  // namespace telvane
