/*
 * Checks the virtual headset's default description, the performance HUD integer, the render sizes,
 * and how each call answers a null session, all on the HeadsetTest fixture's session_.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "tests/runtime/headset_fixture.h"

namespace telvane {

namespace {

TEST_F(HeadsetTest, DescriptionLooksLikeAVirtualDebugHeadset) {
  ASSERT_NE(session_, nullptr);
  const ovrHmdDesc desc = ovr_GetHmdDesc(session_);
  EXPECT_GT(std::strlen(desc.ProductName), 0u);
  EXPECT_GT(std::strlen(desc.Manufacturer), 0u);
  EXPECT_GT(std::strlen(desc.SerialNumber), 0u);
  EXPECT_EQ(desc.FirmwareMajor, 1);
  EXPECT_EQ(desc.Resolution.w, 2160);
  EXPECT_EQ(desc.Resolution.h, 1200);
  EXPECT_EQ(desc.AvailableTrackingCaps, 0x70u);
  EXPECT_NE(desc.AvailableHmdCaps & ovrHmdCap_DebugDevice, 0u);
  EXPECT_FLOAT_EQ(desc.DisplayRefreshRate, 90.0f);
  for (int eye = 0; eye < 2; ++eye) {
    EXPECT_GT(desc.DefaultEyeFov[eye].UpTan, 0.5f);
    // On both eyes, the maximum field of view may not be narrower than the default on either side.
    EXPECT_GE(desc.MaxEyeFov[eye].LeftTan, desc.DefaultEyeFov[eye].LeftTan);
    EXPECT_GE(desc.MaxEyeFov[eye].RightTan, desc.DefaultEyeFov[eye].RightTan);
  }
  EXPECT_STRNE(ovr_GetVersionString(), "");
}

TEST_F(HeadsetTest, PerfHudModeIsRemembered) {
  // The default scenario starts at 0. A set returns ovrTrue and is read back, while a reopened
  // session starts from InitialHudMode.
  EXPECT_EQ(ovr_GetInt(session_, OVR_PERF_HUD_MODE, 0), 0);
  EXPECT_EQ(ovr_SetInt(session_, OVR_PERF_HUD_MODE, 4), ovrTrue);
  EXPECT_EQ(ovr_GetInt(session_, OVR_PERF_HUD_MODE, 0), 4);
  // Without a session the caller's default comes back and nothing is stored.
  EXPECT_EQ(ovr_GetInt(nullptr, OVR_PERF_HUD_MODE, 7), 7);
  EXPECT_EQ(ovr_SetInt(nullptr, OVR_PERF_HUD_MODE, 2), ovrFalse);
  EXPECT_EQ(ovr_GetInt(session_, OVR_PERF_HUD_MODE, 0), 4);

  VirtualHeadsetScenario scenario;
  scenario.InitialHudMode = 9;
  Reopen(scenario);
  EXPECT_EQ(ovr_GetInt(session_, OVR_PERF_HUD_MODE, 0), 9);
}

TEST_F(HeadsetTest, RenderSizeFollowsFieldOfViewAndDensity) {
  const ovrFovPort fov = ovr_GetHmdDesc(session_).DefaultEyeFov[ovrEye_Left];
  const ovrSizei one = ovr_GetFovTextureSize(session_, ovrEye_Left, fov, 1.0f);
  const ovrSizei two = ovr_GetFovTextureSize(session_, ovrEye_Left, fov, 2.0f);
  // At density 1 the size is 1344 by 1600, which the non-finite test also expects. A larger
  // density or a wider left tangent grows it.
  EXPECT_EQ(one.w, 1344);
  EXPECT_EQ(one.h, 1600);
  EXPECT_GT(two.w, one.w);
  EXPECT_GT(two.h, one.h);
  ovrFovPort wider = fov;
  wider.LeftTan *= 1.5f;
  EXPECT_GT(ovr_GetFovTextureSize(session_, ovrEye_Left, wider, 1.0f).w, one.w);
  // Zero, negative, NaN and infinite densities each give an empty 0 by 0 size.
  for (float density : {0.0f, -1.0f, NAN, INFINITY}) {
    const ovrSizei size = ovr_GetFovTextureSize(session_, ovrEye_Left, fov, density);
    EXPECT_EQ(size.w, 0) << density;
    EXPECT_EQ(size.h, 0) << density;
  }
}

TEST_F(HeadsetTest, NullSessionIsAnsweredWithZeros) {
  EXPECT_EQ(ovr_GetHmdDesc(nullptr).Resolution.w, 0);
  EXPECT_EQ(ovr_GetConnectedControllerTypes(nullptr), 0u);
  EXPECT_EQ(ovr_GetTrackerCount(nullptr), 0u);
  EXPECT_EQ(ovr_GetTrackingState(nullptr, 0.0, ovrFalse).StatusFlags, 0u);
  ovrInputState input;
  EXPECT_TRUE(OVR_FAILURE(ovr_GetInputState(nullptr, ovrControllerType_Touch, &input)));
  int count = 5;
  EXPECT_TRUE(OVR_FAILURE(ovr_GetBoundaryGeometry(nullptr, ovrBoundary_Outer, nullptr, &count)));
  // Even a failed boundary query clears the caller's count from 5 to 0.
  EXPECT_EQ(count, 0);
  // Destroying a null session must simply return.
  ovr_Destroy(nullptr);
}

}  // namespace

}  // namespace telvane
