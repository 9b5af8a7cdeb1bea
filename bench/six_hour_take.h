// A take of six hours at 90 Hz (1,944,000 samples): head and hands moving
// smoothly, four sensors standing still, with a loss of the left hand every
// ten minutes. Shared by the benchmarks of "telvane info" and of the plots.
#pragma once

#include <cstddef>
#include <vector>

#include "bench/moving_take.h"
#include "capture/tracking_sample.h"

namespace telvane {

inline constexpr std::size_t kSixHourSamples = 6 * 3600 * 90;

inline std::vector<TrackingSample> SixHourTake() {
  std::vector<TrackingSample> samples(kSixHourSamples, TrackingSample{});
  const uint32_t tracked = ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
  for (std::size_t k = 0; k < samples.size(); ++k) {
    TrackingSample& s = samples[k];
    const double t = static_cast<double>(k) / 90.0;
    s.Time = static_cast<float>(t);
    s.TrackingState.HandPoses[0].ThePose = Moving(t, 0.0);
    s.TrackingState.HandPoses[1].ThePose = Moving(t, 1.0);
    s.TrackingState.HeadPose.ThePose = Moving(t, 2.0);
    s.TrackingState.StatusFlags = tracked;
    s.TrackingState.HandStatusFlags[0] = (k % 54000) < 90 ? 0u : tracked;
    s.TrackingState.HandStatusFlags[1] = tracked;
    s.TrackerCount = kMovingTakeSensors;
    for (uint32_t i = 0; i < kMovingTakeSensors; ++i) {
      s.TrackerPoses[i].TrackerFlags = ovrTracker_Connected | ovrTracker_PoseTracked;
      s.TrackerPoses[i].Pose = Moving(3.0 * i, 3.0 + i);
      s.TrackerDescs[i] = {1.745f, 1.3f, 0.4f, 2.5f};
    }
  }
  return samples;
}

}  // namespace telvane
