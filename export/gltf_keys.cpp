#include "export/gltf_keys.h"

#include <cmath>

#include "export/collada_animation.h"

namespace telvane {

namespace {

// Readers reject a rotation whose length is more than 0.00769 from 1; the
// runtime's orientations are unit to within float rounding.
constexpr double kUnitLengthTolerance = 0.005;

}  // namespace

float KeyTimeOrigin(std::span<const TrackingSample> recording) {
  for (const TrackingSample& sample : recording) {
    if (std::isfinite(sample.Time)) return sample.Time;
  }
  return 0.0f;
}

float KeyTime(float sampleTime, float origin) {
  return static_cast<float>(double{sampleTime} - double{origin});
}

bool IsUsablePose(const ovrPosef& pose) {
  const ovrVector3f& p = pose.Position;
  const ovrQuatf& q = pose.Orientation;
  for (const float value : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) {
    if (!std::isfinite(value)) return false;
  }
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  return std::abs(std::sqrt(x * x + y * y + z * z + w * w) - 1.0) <= kUnitLengthTolerance;
}

std::vector<uint32_t> SelectKeySamples(std::span<const TrackingSample> recording, int node,
                                       float origin) {
  std::vector<uint32_t> keys;
  keys.reserve(recording.size());
  float previous = 0.0f;
  for (size_t k = 0; k < recording.size(); ++k) {
    const float time = KeyTime(recording[k].Time, origin);
    if (!std::isfinite(time) || time < 0.0f) continue;
    if (!keys.empty() && !(time > previous)) continue;
    if (!IsUsablePose(ColladaNodePose(recording[k], node))) continue;
    keys.push_back(static_cast<uint32_t>(k));
    previous = time;
  }
  return keys;
}

ovrPosef RestPose(std::span<const TrackingSample> recording, int node) {
  for (const TrackingSample& sample : recording) {
    const ovrPosef& pose = ColladaNodePose(sample, node);
    if (IsUsablePose(pose)) return pose;
  }
  return ovrPosef{{0, 0, 0, 1}, {0, 0, 0}};
}

}  // namespace telvane
