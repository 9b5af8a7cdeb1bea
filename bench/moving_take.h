// The take the COLLADA and glTF export benchmarks write: 216,000 samples at
// 90 Hz with four sensors, hands and head turning and moving smoothly, so
// every key differs from the one before.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "capture/tracking_sample.h"
#include "runtime/ovr_api.h"

namespace telvane {

inline constexpr std::size_t kMovingTakeSamples = 216000;
inline constexpr uint32_t kMovingTakeSensors = 4;

// Ry(yaw) * Rx(pitch) * Rz(roll)
inline ovrQuatf Turn(double yaw, double pitch, double roll) {
  // Quaternions use half angles, so each of the three angles is halved before its cosine and sine
  // are taken. Example: yaw = pi with pitch = roll = 0 gives cy = 0 and sy = 1, so the result is
  // (0, 1, 0, 0), a half turn about y.
  const double cy = std::cos(yaw / 2), sy = std::sin(yaw / 2);
  const double cp = std::cos(pitch / 2), sp = std::sin(pitch / 2);
  const double cr = std::cos(roll / 2), sr = std::sin(roll / 2);
  return {static_cast<float>(cy * sp * cr + sy * cp * sr),
          static_cast<float>(sy * cp * cr - cy * sp * sr),
          static_cast<float>(cy * cp * sr - sy * sp * cr),
          static_cast<float>(cy * cp * cr + sy * sp * sr)};
}

// Each axis uses its own frequency, so the path does not soon repeat. Position stays within x
// ±0.8, y 1.3 to 1.7 and z ±0.6. Yaw swings up to ±2.5 rad. The phase argument keeps devices made
// at the same t apart.
inline ovrPosef Moving(double t, double phase) {
  const ovrVector3f position = {static_cast<float>(0.8 * std::sin(0.7 * t + phase)),
                                static_cast<float>(1.5 + 0.2 * std::sin(1.3 * t + phase)),
                                static_cast<float>(-0.6 * std::cos(0.5 * t + phase))};
  return {Turn(2.5 * std::sin(0.3 * t + phase), 0.6 * std::sin(0.9 * t + phase),
               0.4 * std::cos(1.1 * t + phase)),
          position};
}

inline const std::vector<TrackingSample>& MovingTake() {
  // The lambda runs only on the first call, and function-local statics are initialised once even
  // across threads. The 216,000 samples at 90 Hz, which is 2400 s, are built a single time per
  // process and shared by every caller.
  static const std::vector<TrackingSample> take = [] {
    std::vector<TrackingSample> samples(kMovingTakeSamples, TrackingSample{});
    for (std::size_t k = 0; k < samples.size(); ++k) {
      TrackingSample& s = samples[k];
      const double t = static_cast<double>(k) / 90.0;
      s.Time = static_cast<float>(t);
      s.TrackingState.HandPoses[0].ThePose = Moving(t, 0.0);
      s.TrackingState.HandPoses[1].ThePose = Moving(t, 1.0);
      s.TrackingState.HeadPose.ThePose = Moving(t, 2.0);
      s.TrackerCount = kMovingTakeSensors;
      for (uint32_t i = 0; i < kMovingTakeSensors; ++i) {
        // Scaling t by 0.01 keeps the sensors drifting slowly. The phase 3 + i separates the four
        // sensors from each other and from the head and hands.
        s.TrackerPoses[i].Pose = Moving(t * 0.01, 3.0 + i);
        s.TrackerDescs[i] = {1.745f, 1.3f, 0.4f, 2.5f};
      }
    }
    return samples;
  }();
  return take;
}

}  // namespace telvane
