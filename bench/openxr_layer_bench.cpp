// What the OpenXR API layer adds to an application's calls: the built layer
// library, loaded as the loader loads it, in front of a stand-in runtime that
// answers at once, so that the layer's own work is what is timed. Each case
// runs with the layer replaying a take, with the layer passing every call
// through (no take), and straight on the stand-in (the application without
// the layer); the added cost is the difference. Goal: at most 5 microseconds
// per xrLocateSpace and per frame (median).
//
//   openxr_layer_bench --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "openxr_layer/loader_interface.h"
#include "takes/take_file.h"
#include "tests/openxr_layer/stub_runtime.h"
#include "tests/support/temp_folder.h"

namespace telvane {

using namespace stub;

namespace {

// ---- The application ----

// The functions an application calls, from the layer or the stand-in.
struct Calls {
  PFN_xrGetInstanceProcAddr GetInstanceProcAddr = nullptr;
  template <typename F>
  F Get(XrInstance instance, const char* name) const {
    // The lookup's result code is ignored. An unknown name leaves f null, so the caller receives a
    // null function pointer.
    PFN_xrVoidFunction f = nullptr;
    GetInstanceProcAddr(instance, name, &f);
    return reinterpret_cast<F>(f);
  }
};

// An application's session: its spaces and actions, bound for Touch.
struct App {
  XrInstance Instance = XR_NULL_HANDLE;
  XrSession Session = XR_NULL_HANDLE;
  XrSpace Local = XR_NULL_HANDLE;
  XrSpace Grips[2] = {};
  XrAction Menu = XR_NULL_HANDLE, Trigger = XR_NULL_HANDLE, Stick = XR_NULL_HANDLE,
           Grip = XR_NULL_HANDLE;
  XrPath Left = XR_NULL_PATH;
  // These members are filled once by StartApp, so the timed loops call through plain pointers and
  // never pay for a lookup.
  PFN_xrWaitFrame WaitFrame;
  PFN_xrSyncActions SyncActions;
  PFN_xrGetActionStateBoolean Boolean;
  PFN_xrGetActionStateFloat Float;
  PFN_xrGetActionStateVector2f Vector;
  PFN_xrGetActionStatePose Pose;
  PFN_xrLocateViews LocateViews;
  PFN_xrLocateSpace LocateSpace;
  PFN_xrDestroyInstance DestroyInstance;
};

// The layer library is opened once and stays open for the rest of the run, so every later case
// reuses the same handle and entry points.
void* gLayer = nullptr;
PFN_xrCreateApiLayerInstance gLayerCreate = nullptr;
PFN_xrGetInstanceProcAddr gLayerLookUp = nullptr;

bool LoadLayer() {
  // If an earlier attempt failed, gLayer is still null, so the next call tries to load the library
  // again.
  if (gLayer != nullptr) return true;
  // RTLD_NOW resolves all of the layer's symbols at load, so an unresolved one fails here rather
  // than during a timed loop. RTLD_LOCAL keeps the layer's symbols from serving other libraries.
  gLayer = dlopen(TELVANE_LAYER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (gLayer == nullptr) return false;
  auto negotiate = reinterpret_cast<XrResult(XRAPI_PTR*)(const XrNegotiateLoaderInfo*, const char*,
                                                         XrNegotiateApiLayerRequest*)>(
      dlsym(gLayer, "xrNegotiateLoaderApiLayerInterface"));
  // Loader interface version 1 only, and OpenXR API versions from 1.0.0 up to the largest 1.0
  // patch. The layer answers by filling request with its entry points.
  XrNegotiateLoaderInfo loader{XR_LOADER_INTERFACE_STRUCT_LOADER_INFO,
                               XR_LOADER_INFO_STRUCT_VERSION,
                               sizeof(XrNegotiateLoaderInfo),
                               1,
                               1,
                               XR_MAKE_VERSION(1, 0, 0),
                               XR_MAKE_VERSION(1, 0xffff, 0xffff)};
  XrNegotiateApiLayerRequest request{XR_LOADER_INTERFACE_STRUCT_API_LAYER_REQUEST,
                                     XR_API_LAYER_INFO_STRUCT_VERSION,
                                     sizeof(XrNegotiateApiLayerRequest)};
  // The name passed here is the same one StartApp writes into the next-info.
  if (negotiate == nullptr || XR_FAILED(negotiate(&loader, "XR_APILAYER_TELVANE_replay", &request)))
    return false;
  // Only these two pointers are needed afterwards. gLayerCreate makes instances, and gLayerLookUp
  // resolves every other function through the layer.
  gLayerCreate = request.createApiLayerInstance;
  gLayerLookUp = request.getInstanceProcAddr;
  return true;
}

// Opens the application's session, through the layer or straight on the
// stand-in.
bool StartApp(App& app, bool throughLayer) {
  Calls calls;
  if (throughLayer) {
    if (!LoadLayer()) return false;
    XrApiLayerNextInfo next{XR_LOADER_INTERFACE_STRUCT_API_LAYER_NEXT_INFO,
                            XR_API_LAYER_NEXT_INFO_STRUCT_VERSION, sizeof(XrApiLayerNextInfo)};
    std::snprintf(next.layerName, sizeof next.layerName, "XR_APILAYER_TELVANE_replay");
    next.nextGetInstanceProcAddr = &StubGetInstanceProcAddr;
    next.nextCreateApiLayerInstance = &StubCreateApiLayerInstance;
    XrApiLayerCreateInfo info{XR_LOADER_INTERFACE_STRUCT_API_LAYER_CREATE_INFO,
                              XR_API_LAYER_CREATE_INFO_STRUCT_VERSION,
                              sizeof(XrApiLayerCreateInfo)};
    info.nextInfo = &next;
    XrInstanceCreateInfo create{XR_TYPE_INSTANCE_CREATE_INFO};
    if (XR_FAILED(gLayerCreate(&create, &info, &app.Instance))) return false;
    calls.GetInstanceProcAddr = gLayerLookUp;
  } else {
    app.Instance = NewHandle<XrInstance>();
    calls.GetInstanceProcAddr = &StubGetInstanceProcAddr;
  }
  const XrInstance in = app.Instance;
  // Result codes are ignored, so a string that fails to convert stays XR_NULL_PATH.
  auto path = [&](const char* text) {
    XrPath p = XR_NULL_PATH;
    calls.Get<PFN_xrStringToPath>(in, "xrStringToPath")(in, text, &p);
    return p;
  };
  XrSessionCreateInfo session{XR_TYPE_SESSION_CREATE_INFO};
  calls.Get<PFN_xrCreateSession>(in, "xrCreateSession")(in, &session, &app.Session);
  XrReferenceSpaceCreateInfo local{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
  local.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_LOCAL;
  // A zero-filled quaternion is not a rotation. Setting w to 1 makes the offset the identity.
  local.poseInReferenceSpace.orientation.w = 1.0f;
  calls.Get<PFN_xrCreateReferenceSpace>(in, "xrCreateReferenceSpace")(app.Session, &local,
                                                                      &app.Local);
  app.Left = path("/user/hand/left");
  const XrPath hands[2] = {app.Left, path("/user/hand/right")};
  // Each action names both hands as subaction paths, so its state can be asked for per hand.
  auto action = [&](XrActionType type) {
    XrActionCreateInfo info{XR_TYPE_ACTION_CREATE_INFO};
    info.actionType = type;
    info.countSubactionPaths = 2;
    info.subactionPaths = hands;
    XrAction made = XR_NULL_HANDLE;
    calls.Get<PFN_xrCreateAction>(in, "xrCreateAction")(XR_NULL_HANDLE, &info, &made);
    return made;
  };
  app.Menu = action(XR_ACTION_TYPE_BOOLEAN_INPUT);
  app.Trigger = action(XR_ACTION_TYPE_FLOAT_INPUT);
  app.Stick = action(XR_ACTION_TYPE_VECTOR2F_INPUT);
  app.Grip = action(XR_ACTION_TYPE_POSE_INPUT);
  // Menu and stick are bound on the left hand only, trigger and grip on both. The count of 6 set
  // below must match this array's length.
  const XrActionSuggestedBinding bindings[] = {
      {app.Menu, path("/user/hand/left/input/menu/click")},
      {app.Trigger, path("/user/hand/left/input/trigger/value")},
      {app.Trigger, path("/user/hand/right/input/trigger/value")},
      {app.Stick, path("/user/hand/left/input/thumbstick")},
      {app.Grip, path("/user/hand/left/input/grip/pose")},
      {app.Grip, path("/user/hand/right/input/grip/pose")},
  };
  XrInteractionProfileSuggestedBinding suggested{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
  suggested.interactionProfile = path("/interaction_profiles/oculus/touch_controller");
  suggested.countSuggestedBindings = 6;
  suggested.suggestedBindings = bindings;
  calls.Get<PFN_xrSuggestInteractionProfileBindings>(in, "xrSuggestInteractionProfileBindings")(
      in, &suggested);
  // Each hand gets one action space on the grip pose action with an identity offset. Frame locates
  // both.
  for (int h = 0; h < 2; ++h) {
    XrActionSpaceCreateInfo info{XR_TYPE_ACTION_SPACE_CREATE_INFO};
    info.action = app.Grip;
    info.subactionPath = hands[h];
    info.poseInActionSpace.orientation.w = 1.0f;
    calls.Get<PFN_xrCreateActionSpace>(in, "xrCreateActionSpace")(app.Session, &info,
                                                                  &app.Grips[h]);
  }
  app.WaitFrame = calls.Get<PFN_xrWaitFrame>(in, "xrWaitFrame");
  app.SyncActions = calls.Get<PFN_xrSyncActions>(in, "xrSyncActions");
  app.Boolean = calls.Get<PFN_xrGetActionStateBoolean>(in, "xrGetActionStateBoolean");
  app.Float = calls.Get<PFN_xrGetActionStateFloat>(in, "xrGetActionStateFloat");
  app.Vector = calls.Get<PFN_xrGetActionStateVector2f>(in, "xrGetActionStateVector2f");
  app.Pose = calls.Get<PFN_xrGetActionStatePose>(in, "xrGetActionStatePose");
  app.LocateViews = calls.Get<PFN_xrLocateViews>(in, "xrLocateViews");
  app.LocateSpace = calls.Get<PFN_xrLocateSpace>(in, "xrLocateSpace");
  app.DestroyInstance = calls.Get<PFN_xrDestroyInstance>(in, "xrDestroyInstance");
  return true;
}

// One frame as an application makes it: wait, read its inputs, locate the
// eyes and both controllers.
void Frame(App& app) {
  XrFrameState frame{XR_TYPE_FRAME_STATE};
  // predictedDisplayTime from this wait is the time at which the views and both grips are then
  // located.
  app.WaitFrame(app.Session, nullptr, &frame);
  app.SyncActions(app.Session, nullptr);
  XrActionStateGetInfo get{XR_TYPE_ACTION_STATE_GET_INFO};
  // The subaction path stays the left hand for all four reads, so the right hand's trigger and
  // grip states are never read.
  get.subactionPath = app.Left;
  XrActionStateBoolean menu{XR_TYPE_ACTION_STATE_BOOLEAN};
  get.action = app.Menu;
  app.Boolean(app.Session, &get, &menu);
  XrActionStateFloat trigger{XR_TYPE_ACTION_STATE_FLOAT};
  get.action = app.Trigger;
  app.Float(app.Session, &get, &trigger);
  XrActionStateVector2f stick{XR_TYPE_ACTION_STATE_VECTOR2F};
  get.action = app.Stick;
  app.Vector(app.Session, &get, &stick);
  XrActionStatePose grip{XR_TYPE_ACTION_STATE_POSE};
  get.action = app.Grip;
  app.Pose(app.Session, &get, &grip);
  XrViewLocateInfo locate{XR_TYPE_VIEW_LOCATE_INFO};
  locate.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
  locate.displayTime = frame.predictedDisplayTime;
  locate.space = app.Local;
  XrViewState viewState{XR_TYPE_VIEW_STATE};
  XrView views[2] = {{XR_TYPE_VIEW}, {XR_TYPE_VIEW}};
  uint32_t count = 0;
  // A capacity of 2 matches the primary stereo configuration's two views.
  app.LocateViews(app.Session, &locate, &viewState, 2, &count, views);
  for (XrSpace grip : app.Grips) {
    XrSpaceLocation location{XR_TYPE_SPACE_LOCATION};
    app.LocateSpace(grip, app.Local, frame.predictedDisplayTime, &location);
    // DoNotOptimize keeps the compiler from dropping calls whose results would otherwise go
    // unused.
    benchmark::DoNotOptimize(location);
  }
  benchmark::DoNotOptimize(views);
  benchmark::DoNotOptimize(stick);
}

// A take of a minute at 90 Hz with the head and both controllers moving.
const std::string& BenchTake() {
  // The static folder lives until exit, so the take written in it stays for every case in the run.
  static const TempFolder folder("telvane-layer-bench");
  static const std::string path = (folder.Path / "bench.telvane").string();
  // The file is written on the first call only, and later Replaying cases reuse it.
  if (std::filesystem::exists(path)) return path;
  // 5400 samples at 90 Hz is 60 s.
  std::vector<TrackingSample> samples(5400);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float t = float(i) / 90.0f;
    TrackingSample& s = samples[i];
    s.Time = t;
    s.TrackingState.HeadPose.ThePose = {{0.0f, std::sin(t) * 0.3f, 0.0f, 1.0f},
                                        {std::sin(t), 1.6f, std::cos(t)}};
    s.TrackingState.StatusFlags = 3;
    for (int h = 0; h < 2; ++h) {
      // h - 0.5 places the left hand at x = -0.5 and the right at 0.5.
      s.TrackingState.HandPoses[h].ThePose = {{0.0f, 0.0f, 0.0f, 1.0f},
                                              {h - 0.5f, 1.0f + 0.1f * std::sin(t), -0.3f}};
      s.TrackingState.HandStatusFlags[h] = 3;
      // The trigger swings between 0 and 1 with sin(t).
      s.IndexTrigger[h] = 0.5f + 0.5f * std::sin(t);
    }
    // i / 45 steps every half second, so the button is off for samples 0 to 44, on for 45 to 89,
    // and so on.
    s.TouchButtons = (i / 45) % 2 != 0 ? ovrButton_Enter : 0u;
  }
  TakeInfo info;
  info.ProgramVersion = "bench";
  // On failure only a message is printed, and the path is returned either way.
  if (!WriteTake(path, info, samples).Ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return path;
}

enum class Mode { Replaying, PassingThrough, WithoutLayer };

bool Start(benchmark::State& state, App& app, Mode mode) {
  if (mode == Mode::Replaying) {
    // The variables are set before StartApp creates the instance. The other modes clear them so an
    // earlier Replaying case leaves no take in the environment.
    setenv("TELVANE_REPLAY_TAKE", BenchTake().c_str(), 1);
    setenv("TELVANE_REPLAY_LOOP", "1", 1);
  } else {
    unsetenv("TELVANE_REPLAY_TAKE");
    unsetenv("TELVANE_REPLAY_LOOP");
  }
  if (!StartApp(app, mode != Mode::WithoutLayer)) {
    state.SkipWithError("the layer library did not load");
    return false;
  }
  // Ten frames run before timing starts, so first-call work is not counted.
  for (int i = 0; i < 10; ++i) Frame(app);
  return true;
}

void LocateSpace(benchmark::State& state, Mode mode) {
  App app;
  if (!Start(state, app, mode)) return;
  for (auto _ : state) {
    // XrTime counts nanoseconds, so each call asks for a time 1 ms after the previous one instead
    // of repeating the same time.
    gNow += 1'000'000;
    XrSpaceLocation location{XR_TYPE_SPACE_LOCATION};
    app.LocateSpace(app.Grips[0], app.Local, gNow, &location);
    benchmark::DoNotOptimize(location);
  }
  app.DestroyInstance(app.Instance);
}

void WholeFrame(benchmark::State& state, Mode mode) {
  App app;
  if (!Start(state, app, mode)) return;
  for (auto _ : state) Frame(app);
  app.DestroyInstance(app.Instance);
}

// Google Benchmark calls this per case over the five repetitions' values. An empty list gives 0.
double Min(const std::vector<double>& v) {
  double m = v.empty() ? 0.0 : v[0];
  for (double x : v) m = x < m ? x : m;
  return m;
}

}  // namespace

// Each case is named function/mode, for example LocateSpace/Replaying. It runs five repetitions
// and reports only the aggregates, with a min statistic added beside the library's own.
#define TELVANE_LAYER_BENCH(function, mode)     \
  BENCHMARK_CAPTURE(function, mode, Mode::mode) \
      ->Unit(benchmark::kMicrosecond)           \
      ->Repetitions(5)                          \
      ->ComputeStatistics("min", Min)           \
      ->ReportAggregatesOnly(true);
TELVANE_LAYER_BENCH(LocateSpace, Replaying)
TELVANE_LAYER_BENCH(LocateSpace, PassingThrough)
TELVANE_LAYER_BENCH(LocateSpace, WithoutLayer)
TELVANE_LAYER_BENCH(WholeFrame, Replaying)
TELVANE_LAYER_BENCH(WholeFrame, PassingThrough)
TELVANE_LAYER_BENCH(WholeFrame, WithoutLayer)
#undef TELVANE_LAYER_BENCH

}  // namespace telvane

// BENCHMARK_MAIN has to sit outside the namespace because it defines main.
BENCHMARK_MAIN();
