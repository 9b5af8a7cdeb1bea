// Small recordings and a virtual-headset session for the COLLADA tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "capture/tracking_sample.h"
#include "runtime/ovr_api.h"
#include "runtime/virtual/virtual_headset.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_session.h"

namespace telvane {

namespace collada_test {

// 2026-12-16T21:34:00Z
inline constexpr std::time_t kExportTime = 1797456840;

// The headset's left-eye tangents: 1 gives an xfov of 45; the upper one is a
// tangent for which atanf and a double arc tangent print different angles.
inline constexpr float kLeftTan = 1.0f;
inline constexpr float kUpTan = 0x1.017228p-1f;

inline constexpr float kHalfSqrt2 = 0.70710677f;
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

inline ovrPosef Pose(ovrVector3f position, ovrQuatf orientation) {
  return ovrPosef{orientation, position};
}

inline constexpr ovrQuatf kIdentity = {0, 0, 0, 1};
inline constexpr ovrQuatf kQuarterAboutY = {0, kHalfSqrt2, 0, kHalfSqrt2};
inline constexpr ovrQuatf kQuarterAboutX = {kHalfSqrt2, 0, 0, kHalfSqrt2};  // north pole
inline constexpr ovrQuatf kMinusQuarterAboutX = {-kHalfSqrt2, 0, 0, kHalfSqrt2};
inline constexpr ovrQuatf kEighthAboutZ = {0, 0, 0.38268343f, 0.9238795f};
inline constexpr ovrQuatf kEighthAboutY = {0, 0.38268343f, 0, 0.9238795f};
inline constexpr ovrQuatf kTwelfthAboutX = {0.25881904f, 0, 0, 0.9659258f};  // 30 degrees
// 30 degrees about y after 90 about x: a pole with the yaw folded into roll.
inline constexpr ovrQuatf kPoleWithTurn = {0.6830127f, 0.1830127f, -0.1830127f, 0.6830127f};
inline constexpr ovrQuatf kGeneral = {0.1f, 0.2f, 0.3f, 0.9273618f};

inline TrackingSample ZeroSample() { return TrackingSample{}; }

// One key at the origin: the left hand with the identity orientation, every
// other pose all zero (which converts like the identity).
inline std::vector<TrackingSample> IdentityRecording() {
  TrackingSample sample = ZeroSample();
  sample.TrackingState.HandPoses[0].ThePose = Pose({0, 0, 0}, kIdentity);
  return {sample};
}

// Three samples, two sensors. The first sample reports one sensor, so the
// second sensor's camera comes from what its entry holds behind the count.
// The poses cover quarter turns, both poles, a pole with a folded turn, the
// all-zero orientation, negative zeros, exponent notation and non-finite
// values (NaN of both signs, both infinities).
inline std::vector<TrackingSample> TwoSensorRecording() {
  std::vector<TrackingSample> recording(3, ZeroSample());

  TrackingSample& first = recording[0];
  first.Time = 0.0f;
  first.TrackerCount = 1;
  first.TrackingState.HandPoses[0].ThePose = Pose({0.1f, 1.2f, -0.3f}, kQuarterAboutY);
  first.TrackingState.HandPoses[1].ThePose = Pose({0.25f, 0.9f, 0.5f}, kQuarterAboutX);
  first.TrackingState.HeadPose.ThePose = Pose({1e-05f, 1.65f, 1234567.0f}, kIdentity);
  first.TrackerPoses[0].Pose = Pose({0, 2, -1.5f}, kEighthAboutY);
  first.TrackerPoses[1].Pose = Pose({9, 9, 9}, kIdentity);
  first.TrackerDescs[0] = {1.0f, 0.75f, 0.4f, 2.5f};
  first.TrackerDescs[1] = {1.2f, 0.9f, 0.1f, 6.0f};

  TrackingSample& second = recording[1];
  second.Time = 0.011111111f;
  second.TrackerCount = 2;
  second.TrackingState.HandPoses[0].ThePose = Pose({0.1f, 1.2f, -0.3f}, kTwelfthAboutX);
  second.TrackingState.HandPoses[1].ThePose = Pose({-0.25f, 0.9f, 0.5f}, kMinusQuarterAboutX);
  second.TrackingState.HeadPose.ThePose = Pose({0, 1.7f, 0}, kEighthAboutZ);
  second.TrackerPoses[0].Pose = Pose({0, 2, -1.5f}, kEighthAboutY);
  second.TrackerPoses[1].Pose = Pose({-2, 2.1f, 1.5f}, kGeneral);
  // Later descriptions never reach the cameras.
  second.TrackerDescs[0] = {2, 2, 2, 2};
  second.TrackerDescs[1] = {3, 3, 3, 3};

  TrackingSample& third = recording[2];
  third.Time = 1234567.0f;
  third.TrackerCount = 2;
  third.TrackingState.HandPoses[1].ThePose = Pose({0, 0, 0}, kPoleWithTurn);
  third.TrackingState.HeadPose.ThePose = Pose({-0.0f, 1.5f, -0.0f}, kGeneral);
  third.TrackerPoses[0].Pose = Pose({-kNaN, 0, 0}, kEighthAboutY);
  third.TrackerPoses[1].Pose = Pose({kNaN, -kInf, -kInf}, {kNaN, 0, 0, 1});
  third.TrackerDescs[0] = {2, 2, 2, 2};
  third.TrackerDescs[1] = {3, 3, 3, 3};
  return recording;
}

// A session of the virtual headset whose description carries the tangents
// above, and a private directory for the exported files.
class ColladaSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VirtualHeadsetScenario scenario;
    ovrHmdDesc desc{};
    desc.MaxEyeFov[ovrEye_Left].LeftTan = kLeftTan;
    desc.MaxEyeFov[ovrEye_Left].UpTan = kUpTan;
    scenario.HmdDesc = desc;
    session_ = OpenVirtualSession(scenario);
    ASSERT_NE(session_, nullptr);
    ASSERT_FALSE(folder_.Path.empty());
  }

  void TearDown() override { CloseVirtualSession(session_); }

  std::string PathOf(const std::string& name) const { return folder_ / name.c_str(); }

  ovrSession session_ = nullptr;
  TempFolder folder_{"telvane-collada"};
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string FixturePath(const std::string& name) {
  return std::string(TELVANE_FIXTURES_DIR) + "/" + name;
}

}  // namespace collada_test

}  // namespace telvane
