// Small takes, a headset description and a private folder for the glTF tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "capture/take_marker.h"
#include "capture/tracking_sample.h"
#include "runtime/ovr_api.h"
#include "tests/support/temp_folder.h"

namespace telvane {

namespace gltf_test {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();
inline constexpr ovrQuatf kIdentity = {0, 0, 0, 1};
inline constexpr ovrQuatf kQuarterAboutY = {0, 0.70710677f, 0, 0.70710677f};
inline constexpr ovrQuatf kEighthAboutY = {0, 0.38268343f, 0, 0.9238795f};
inline constexpr ovrQuatf kTwelfthAboutX = {0.25881904f, 0, 0, 0.9659258f};
inline constexpr ovrQuatf kGeneral = {0.1f, 0.2f, 0.3f, 0.9273618f};

inline ovrPosef Pose(ovrVector3f position, ovrQuatf orientation) {
  return ovrPosef{orientation, position};
}

// The left eye's maximum field: 1.2 up, 1.0 down, 1.1 left, 0.9 right.
inline ovrHmdDesc Headset() {
  ovrHmdDesc hmd{};
  hmd.MaxEyeFov[ovrEye_Left] = ovrFovPort{1.2f, 1.0f, 1.1f, 0.9f};
  return hmd;
}

// Five samples, one sensor, the clock starting at 10 s. Sample 2 repeats
// sample 1's time, the head is NaN in sample 3, the right hand is never
// captured (all-zero orientation), and the sensor reports an infinite
// position in sample 4.
inline std::vector<TrackingSample> SmallTake() {
  std::vector<TrackingSample> take(5, TrackingSample{});
  const float times[] = {10.0f, 10.011111f, 10.011111f, 10.033333f, 10.044444f};
  for (size_t k = 0; k < take.size(); ++k) {
    TrackingSample& s = take[k];
    const float step = static_cast<float>(k);
    s.Time = times[k];
    s.TrackerCount = 1;
    s.TrackingState.HandPoses[0].ThePose = Pose({0.1f * step, 1.2f, -0.3f}, kQuarterAboutY);
    s.TrackingState.HeadPose.ThePose = Pose({0, 1.65f, 0.01f * step}, kTwelfthAboutX);
    s.TrackerPoses[0].Pose = Pose({0, 2, -1.5f}, kEighthAboutY);
    s.TrackerDescs[0] = {1.745f, 1.3f, 0.4f, 2.5f};
  }
  take[3].TrackingState.HeadPose.ThePose.Position.y = kNaN;
  take[4].TrackerPoses[0].Pose.Position.x = kInf;
  return take;
}

// Markers of the small take: at its start, between two samples, and one
// whose name is not valid UTF-8 and holds a line break.
inline std::vector<TakeMarker> SmallTakeMarkers() {
  return {{10.0, "Marker 1"}, {10.02, "turn \"left\""}, {10.04, "bad \xff\nname"}};
}

// A private folder for the written files, removed at the end.
class GltfFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.Path.empty()); }
  std::string PathOf(const std::string& name) const { return folder_ / name.c_str(); }

  TempFolder folder_{"telvane-gltf"};
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace gltf_test

}  // namespace telvane
