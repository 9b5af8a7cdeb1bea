/*
 * Decides, sample by sample, which recorded poses become glTF animation keys. Key times are sample
 * times minus an origin (the first finite sample time), subtracted in double and stored as float.
 * SelectKeys reads each node's pose through a byte offset found once per node. It keeps only
 * finite, unit-length poses with strictly later times per node, and returns one bit mask per
 * sample. RestPose gives the pose for a node that no sample keys.
 */
#include "export/gltf_keys.h"

#include <cmath>

namespace telvane {

namespace {

// Readers reject a rotation whose length is more than 0.00769 from 1; the
// runtime's orientations are unit to within float rounding. Compared as
// squared lengths, which also fails NaN and infinite components.
constexpr double kUnitLengthTolerance = 0.005;
// 0.995 squared is 0.990025 and 1.005 squared is 1.010025; a squared length between the two
// passes.
constexpr double kMinLengthSquared = (1 - kUnitLengthTolerance) * (1 - kUnitLengthTolerance);
constexpr double kMaxLengthSquared = (1 + kUnitLengthTolerance) * (1 + kUnitLengthTolerance);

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
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  const ovrQuatf& q = pose.Orientation;
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  const double lengthSquared = x * x + y * y + z * z + w * w;
  return lengthSquared >= kMinLengthSquared && lengthSquared <= kMaxLengthSquared;
}

// Measures, on one default-constructed sample, how far ColladaNodePose's result lies from the
// sample's start; SelectKeys reuses that distance for every sample.
size_t NodePoseOffset(int node) {
  static const TrackingSample sample{};
  return static_cast<size_t>(reinterpret_cast<const char*>(&ColladaNodePose(sample, node)) -
                             reinterpret_cast<const char*>(&sample));
}

std::vector<KeyMask> SelectKeys(std::span<const TrackingSample> recording, int nodeCount,
                                float origin) {
  size_t offsets[kMaxGltfNodes];
  for (int node = 0; node < nodeCount; ++node) offsets[node] = NodePoseOffset(node);
  // previous[node] is left unset and is read only after the node's bit is set in keyed.
  float previous[kMaxGltfNodes];
  KeyMask keyed = 0;  // nodes that have a key so far

  std::vector<KeyMask> keys(recording.size(), 0);
  for (size_t k = 0; k < recording.size(); ++k) {
    const float time = KeyTime(recording[k].Time, origin);
    // Samples before the origin, or with a non-finite time, key no node.
    if (!std::isfinite(time) || time < 0.0f) continue;
    KeyMask mask = 0;
    for (int node = 0; node < nodeCount; ++node) {
      const KeyMask bit = static_cast<KeyMask>(1u << node);
      // A time equal to the node's previous key time fails this test, so duplicate times keep only
      // the first usable pose.
      if ((keyed & bit) && !(time > previous[node])) continue;
      if (!IsUsablePose(NodePoseAt(recording[k], offsets[node]))) continue;
      mask |= bit;
      previous[node] = time;
    }
    keyed |= mask;
    keys[k] = mask;
  }
  return keys;
}

ovrPosef RestPose(std::span<const TrackingSample> recording, int node) {
  for (const TrackingSample& sample : recording) {
    const ovrPosef& pose = ColladaNodePose(sample, node);
    if (IsUsablePose(pose)) return pose;
  }
  // Fields are orientation then position, so this is the identity rotation at the origin.
  return ovrPosef{{0, 0, 0, 1}, {0, 0, 0}};
}

}  // namespace telvane
