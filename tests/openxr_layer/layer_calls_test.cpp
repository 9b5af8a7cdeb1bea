// The layer's calls in front of a stand-in runtime whose LOCAL space is
// turned and moved in its stage: the take's devices arrive in the
// application's spaces, its inputs through the application's bindings, and
// without a take every answer is the runtime's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <string>

#include "capture/device_track.h"
#include "openxr_layer/layer_state.h"
#include "records/ovr_records.h"
#include "takes/take_file.h"
#include "tests/openxr_layer/stub_runtime.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

using namespace stub;

// Two samples a second apart: the head walks 1 m along x; the left
// controller holds the trigger at 0.25 then 0.75 and presses X in the
// second; the right controller is missing; the gaze looks from the head's
// place, turned a quarter about y in the second sample.
std::string WriteTwoSampleTake(const TempFolder& folder) {
  std::vector<TrackingSample> samples(2);
  DeviceTrack devices;
  for (int i = 0; i < 2; ++i) {
    TrackingSample& s = samples[std::size_t(i)];
    s.Time = float(i);
    s.TrackingState.HeadPose.ThePose = {{0.0f, 0.0f, 0.0f, 1.0f}, {float(i), 1.7f, 0.0f}};
    s.TrackingState.StatusFlags = ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
    s.TrackingState.HandPoses[0].ThePose = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.5f, 1.0f, float(i)}};
    s.TrackingState.HandStatusFlags[0] = ovrStatus_OrientationTracked;
    s.IndexTrigger[0] = i == 0 ? 0.25f : 0.75f;
    s.TouchButtons = i == 1 ? ovrButton_X : 0u;
    DeviceReadings readings{};
    readings.HasGaze = true;
    readings.Gaze.Flags = kDeviceLocated;
    readings.Gaze.Pose = {{0.0f, i == 0 ? 0.0f : 0.70710678f, 0.0f, i == 0 ? 1.0f : 0.70710678f},
                          {float(i), 1.7f, 0.0f}};
    AppendDeviceFrame(devices, readings);
  }
  const std::string path = folder / "two.telvane";
  EXPECT_TRUE(WriteTake(path, TakeInfo{}, samples, {}, devices).Ok);
  return path;
}

template <typename F>
F Intercepted(const char* name) {
  return reinterpret_cast<F>(InterceptedFunction(name));
}

struct Session {
  XrInstance Instance = reinterpret_cast<XrInstance>(uintptr_t(0x77));
  XrSession Handle = XR_NULL_HANDLE;
  XrSpace Local = XR_NULL_HANDLE, View = XR_NULL_HANDLE, Grips[2] = {};
  XrAction Trigger = XR_NULL_HANDLE, Click = XR_NULL_HANDLE, Grip = XR_NULL_HANDLE,
           Gaze = XR_NULL_HANDLE;
  XrSpace GazeSpace = XR_NULL_HANDLE;
  XrPath Hands[2] = {};
  XrTime Zero = 0;

  // Makes the layer for a new instance in front of the stand-in, and an
  // application's session: LOCAL with an offset, VIEW, actions bound for
  // the simple and the Touch profile, grip spaces with an offset.
  void Start() {
    Layer& layer = *TheLayer();
    {
      std::lock_guard lock(layer.Mutex);
      StartLayer(layer, Instance, &StubGetInstanceProcAddr);
    }
    XrSessionCreateInfo create{XR_TYPE_SESSION_CREATE_INFO};
    Intercepted<PFN_xrCreateSession>("xrCreateSession")(Instance, &create, &Handle);
    XrReferenceSpaceCreateInfo space{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
    space.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_LOCAL;
    space.poseInReferenceSpace = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.5f, 0.0f}};
    auto createSpace = Intercepted<PFN_xrCreateReferenceSpace>("xrCreateReferenceSpace");
    createSpace(Handle, &space, &Local);
    space.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_VIEW;
    space.poseInReferenceSpace = kIdentityPose;
    createSpace(Handle, &space, &View);
    StubStringToPath(Instance, "/user/hand/left", &Hands[0]);
    StubStringToPath(Instance, "/user/hand/right", &Hands[1]);
    auto action = [&](XrActionType type) {
      XrActionCreateInfo info{XR_TYPE_ACTION_CREATE_INFO};
      info.actionType = type;
      info.countSubactionPaths = 2;
      info.subactionPaths = Hands;
      XrAction made = XR_NULL_HANDLE;
      Intercepted<PFN_xrCreateAction>("xrCreateAction")(XR_NULL_HANDLE, &info, &made);
      return made;
    };
    Trigger = action(XR_ACTION_TYPE_FLOAT_INPUT);
    Click = action(XR_ACTION_TYPE_BOOLEAN_INPUT);
    Grip = action(XR_ACTION_TYPE_POSE_INPUT);
    Gaze = action(XR_ACTION_TYPE_POSE_INPUT);
    Suggest("/interaction_profiles/ext/eye_gaze_interaction",
            {{Gaze, "/user/eyes_ext/input/gaze_ext/pose"}});
    Suggest("/interaction_profiles/khr/simple_controller",
            {{Trigger, "/user/hand/left/input/select/click"},
             {Grip, "/user/hand/left/input/grip/pose"}});
    Suggest("/interaction_profiles/oculus/touch_controller",
            {{Trigger, "/user/hand/left/input/trigger/value"},
             {Trigger, "/user/hand/right/input/trigger/value"},
             {Click, "/user/hand/left/input/x/click"},
             {Grip, "/user/hand/left/input/aim/pose"},
             {Grip, "/user/hand/right/input/grip/pose"}});
    for (int h = 0; h < 2; ++h) {
      XrActionSpaceCreateInfo info{XR_TYPE_ACTION_SPACE_CREATE_INFO};
      info.action = Grip;
      info.subactionPath = Hands[h];
      info.poseInActionSpace = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -0.1f}};
      Intercepted<PFN_xrCreateActionSpace>("xrCreateActionSpace")(Handle, &info, &Grips[h]);
    }
    XrActionSpaceCreateInfo gaze{XR_TYPE_ACTION_SPACE_CREATE_INFO};
    gaze.action = Gaze;
    gaze.poseInActionSpace = kIdentityPose;
    Intercepted<PFN_xrCreateActionSpace>("xrCreateActionSpace")(Handle, &gaze, &GazeSpace);
    XrFrameState frame{XR_TYPE_FRAME_STATE};
    Intercepted<PFN_xrWaitFrame>("xrWaitFrame")(Handle, nullptr, &frame);
    Zero = frame.predictedDisplayTime;
  }

  void Suggest(const char* profile, std::vector<std::pair<XrAction, const char*>> bindings) {
    std::vector<XrActionSuggestedBinding> suggested;
    for (const auto& [action, path] : bindings) {
      XrPath p = XR_NULL_PATH;
      StubStringToPath(Instance, path, &p);
      suggested.push_back({action, p});
    }
    XrInteractionProfileSuggestedBinding info{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
    StubStringToPath(Instance, profile, &info.interactionProfile);
    info.countSuggestedBindings = uint32_t(suggested.size());
    info.suggestedBindings = suggested.data();
    Intercepted<PFN_xrSuggestInteractionProfileBindings>("xrSuggestInteractionProfileBindings")(
        Instance, &info);
  }

  XrSpaceLocation Locate(XrSpace space, XrSpace base, double seconds) {
    XrSpaceLocation location{XR_TYPE_SPACE_LOCATION};
    EXPECT_EQ(Intercepted<PFN_xrLocateSpace>("xrLocateSpace")(
                  space, base, Zero + XrTime(seconds * 1e9), &location),
              XR_SUCCESS);
    return location;
  }

  // Syncs at a frame `seconds` after time zero, then reads an action.
  template <typename State, typename Get>
  State Read(const char* name, XrAction action, double seconds, int hand = 0) {
    Layer& layer = *TheLayer();
    {
      std::lock_guard lock(layer.Mutex);
      layer.LastNamed = Zero + XrTime(seconds * 1e9);
    }
    Intercepted<PFN_xrSyncActions>("xrSyncActions")(Handle, nullptr);
    XrActionStateGetInfo get{XR_TYPE_ACTION_STATE_GET_INFO};
    get.action = action;
    get.subactionPath = Hands[hand];
    State state{};
    Intercepted<Get>(name)(Handle, &get, &state);
    return state;
  }

  ~Session() {
    Intercepted<PFN_xrDestroySession>("xrDestroySession")(Handle);
    Intercepted<PFN_xrDestroyInstance>("xrDestroyInstance")(Instance);
  }
};

// Where a pose given in the stage is seen from the application's LOCAL
// space (the runtime's LOCAL, moved up 0.5 m by the application).
XrPosef InLocal(const XrPosef& stagePose) {
  const XrPosef local = Compose(kStubLocal, {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.5f, 0.0f}});
  return Compose(Inverse(local), stagePose);
}

void ExpectPose(const XrPosef& want, const XrPosef& got) {
  EXPECT_NEAR(got.position.x, want.position.x, 1e-5);
  EXPECT_NEAR(got.position.y, want.position.y, 1e-5);
  EXPECT_NEAR(got.position.z, want.position.z, 1e-5);
  const double dot =
      want.orientation.x * got.orientation.x + want.orientation.y * got.orientation.y +
      want.orientation.z * got.orientation.z + want.orientation.w * got.orientation.w;
  EXPECT_NEAR(std::fabs(dot), 1.0, 1e-5);
}

TEST(LayerCalls, TheTakeArrivesInTheApplicationsSpacesAndBindings) {
  TempFolder folder("layer-calls");
  setenv("TELVANE_REPLAY_TAKE", WriteTwoSampleTake(folder).c_str(), 1);
  Session app;
  app.Start();
  unsetenv("TELVANE_REPLAY_TAKE");

  // The head halfway between the samples, in LOCAL.
  const XrSpaceLocation head = app.Locate(app.View, app.Local, 0.5);
  EXPECT_EQ(head.locationFlags, 0xfu);
  ExpectPose(InLocal({{0.0f, 0.0f, 0.0f, 1.0f}, {0.5f, 1.7f, 0.0f}}), head.pose);
  // The left controller (bound by Touch's aim/pose: the take's one pose),
  // offset as the application asked; its position untracked, as in the take.
  const XrSpaceLocation left = app.Locate(app.Grips[0], app.Local, 0.5);
  EXPECT_EQ(left.locationFlags, 0x7u);
  ExpectPose(InLocal({{0.0f, 0.0f, 0.0f, 1.0f}, {0.5f, 1.0f, 0.4f}}), left.pose);
  // The head seen from the controller: both from the take.
  ExpectPose({{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.7f, -0.4f}},
             app.Locate(app.View, app.Grips[0], 0.5).pose);
  // The right controller is not in the take: the runtime's, once said.
  const XrSpaceLocation right = app.Locate(app.Grips[1], app.Local, 0.5);
  XrSpaceLocation runtime{XR_TYPE_SPACE_LOCATION};
  StubLocateSpace(app.Grips[1], app.Local, 0, &runtime);
  ExpectPose(runtime.pose, right.pose);

  // The gaze halfway through its turn: an eighth of a turn about y.
  ExpectPose(InLocal({{0.0f, 0.38268343f, 0.0f, 0.92387953f}, {0.5f, 1.7f, 0.0f}}),
             app.Locate(app.GazeSpace, app.Local, 0.5).pose);

  // The eyes: the runtime's offsets on the take's head.
  XrViewLocateInfo info{XR_TYPE_VIEW_LOCATE_INFO};
  info.displayTime = app.Zero + 500'000'000;
  info.space = app.Local;
  XrViewState viewState{XR_TYPE_VIEW_STATE};
  XrView views[2] = {{XR_TYPE_VIEW}, {XR_TYPE_VIEW}};
  uint32_t count = 0;
  ASSERT_EQ(Intercepted<PFN_xrLocateViews>("xrLocateViews")(app.Handle, &info, &viewState, 2,
                                                            &count, views),
            XR_SUCCESS);
  ASSERT_EQ(count, 2u);
  ExpectPose(InLocal({{0.0f, 0.0f, 0.0f, 1.0f}, {0.5f + 0.032f, 1.7f, 0.0f}}), views[1].pose);
  EXPECT_EQ(views[1].fov.angleRight, 0.8f);

  // Inputs hold from sample to sample, read through the Touch bindings.
  using Float = XrActionStateFloat;
  using Boolean = XrActionStateBoolean;
  const Float early =
      app.Read<Float, PFN_xrGetActionStateFloat>("xrGetActionStateFloat", app.Trigger, 0.9);
  EXPECT_TRUE(early.isActive);
  EXPECT_EQ(early.currentState, 0.25f);
  const Boolean up =
      app.Read<Boolean, PFN_xrGetActionStateBoolean>("xrGetActionStateBoolean", app.Click, 0.95);
  EXPECT_FALSE(up.currentState);
  const Boolean down =
      app.Read<Boolean, PFN_xrGetActionStateBoolean>("xrGetActionStateBoolean", app.Click, 1.0);
  EXPECT_TRUE(down.currentState);
  EXPECT_TRUE(down.changedSinceLastSync);
  const Float late =
      app.Read<Float, PFN_xrGetActionStateFloat>("xrGetActionStateFloat", app.Trigger, 1.5);
  EXPECT_EQ(late.currentState, 0.75f);
  // The right controller is not in the take: its trigger is the runtime's.
  const Float rightTrigger =
      app.Read<Float, PFN_xrGetActionStateFloat>("xrGetActionStateFloat", app.Trigger, 1.5, 1);
  EXPECT_EQ(rightTrigger.currentState, 0.25f);
}

TEST(LayerCalls, WithoutATakeEveryAnswerIsTheRuntimes) {
  unsetenv("TELVANE_REPLAY_TAKE");
  Session app;
  app.Start();
  XrSpaceLocation runtime{XR_TYPE_SPACE_LOCATION};
  StubLocateSpace(app.View, app.Local, 0, &runtime);
  ExpectPose(runtime.pose, app.Locate(app.View, app.Local, 0.5).pose);
  const XrActionStateFloat trigger = app.Read<XrActionStateFloat, PFN_xrGetActionStateFloat>(
      "xrGetActionStateFloat", app.Trigger, 0.5);
  EXPECT_EQ(trigger.currentState, 0.25f);  // the stand-in's value
}

}  // namespace
}  // namespace telvane
