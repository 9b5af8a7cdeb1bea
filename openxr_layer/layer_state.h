// The layer's state for the one instance it serves: the next layer's (or
// the runtime's) functions, what the application made (spaces, actions,
// suggested bindings, hand trackers), the take it replays and its clock,
// and the take it records. Every intercepted call takes Mutex.
#pragma once

#define XR_USE_TIMESPEC
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>
#include <time.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "openxr_layer/input_bindings.h"
#include "openxr_layer/layer_options.h"
#include "openxr_layer/replay_take.h"

namespace telvane {

// The functions the layer calls further down, looked up after the instance
// is made. The extensions' ones are null when not enabled.
#define TELVANE_LAYER_NEXT_FUNCTIONS(X) \
  X(DestroyInstance)                    \
  X(GetInstanceProperties)              \
  X(PollEvent)                          \
  X(CreateSession)                      \
  X(DestroySession)                     \
  X(WaitFrame)                          \
  X(CreateReferenceSpace)               \
  X(CreateActionSpace)                  \
  X(DestroySpace)                       \
  X(LocateSpace)                        \
  X(LocateViews)                        \
  X(StringToPath)                       \
  X(PathToString)                       \
  X(CreateAction)                       \
  X(DestroyAction)                      \
  X(SuggestInteractionProfileBindings)  \
  X(GetCurrentInteractionProfile)       \
  X(SyncActions)                        \
  X(GetActionStateBoolean)              \
  X(GetActionStateFloat)                \
  X(GetActionStateVector2f)             \
  X(GetActionStatePose)
#define TELVANE_LAYER_EXTENSION_FUNCTIONS(X) \
  X(CreateHandTrackerEXT)                    \
  X(DestroyHandTrackerEXT)                   \
  X(LocateHandJointsEXT)                     \
  X(ConvertTimespecTimeToTimeKHR)

struct NextFunctions {
  PFN_xrGetInstanceProcAddr GetInstanceProcAddr = nullptr;
#define TELVANE_LAYER_MEMBER(name) PFN_xr##name name = nullptr;
  TELVANE_LAYER_NEXT_FUNCTIONS(TELVANE_LAYER_MEMBER)
  TELVANE_LAYER_EXTENSION_FUNCTIONS(TELVANE_LAYER_MEMBER)
#undef TELVANE_LAYER_MEMBER
};

// What a space stands for, worked out when first located.
enum class SpaceSource : int {
  Unknown,  // not yet worked out
  Runtime,  // the runtime locates it
  Fixed,    // a reference space whose place in the stage is known (Relation)
  Take,     // a device of the take (Device, Aim), offset by Offset
};

struct SpaceInfo {
  bool IsReference = false;
  XrReferenceSpaceType ReferenceType = XR_REFERENCE_SPACE_TYPE_VIEW;
  XrAction Action = XR_NULL_HANDLE;
  XrPath Subaction = XR_NULL_PATH;
  XrPosef Offset = kIdentityPose;  // poseInReferenceSpace, poseInActionSpace
  SpaceSource Source = SpaceSource::Unknown;
  ReplayDevice Device = ReplayDevice::Head;
  XrPosef Relation = kIdentityPose;  // Fixed: the space in the stage
};

struct ActionInfo {
  XrActionType Type = XR_ACTION_TYPE_BOOLEAN_INPUT;
};

struct SuggestedProfile {
  XrPath Profile = XR_NULL_PATH;
  std::string Name;
  std::vector<std::pair<XrAction, ParsedBinding>> Bindings;
};

struct LayerRecording;

struct Layer {
  std::mutex Mutex;
  XrInstance Instance = XR_NULL_HANDLE;
  NextFunctions Next;
  bool Active = false;  // every core function was found: the calls are intercepted

  std::unique_ptr<ReplayTake> Take;  // null: nothing is replayed
  ReplayClock Clock;
  std::size_t Hint = 0;  // the frame of the last look-up

  XrSession Session = XR_NULL_HANDLE;  // the session replayed into
  XrSpace Stage = XR_NULL_HANDLE;      // the layer's own: the take's space
  XrSpace View = XR_NULL_HANDLE;       // the layer's own: the head, for the eyes' offsets
  std::unordered_map<XrSpace, SpaceInfo> Spaces;
  std::unordered_map<XrAction, ActionInfo> Actions;
  std::vector<SuggestedProfile> Profiles;
  XrPath UserPaths[int(UserPath::Count)] = {};
  // The suggested profile used for each user path (index into Profiles), -1
  // for none; worked out at first use.
  int Chosen[int(UserPath::Count)] = {-1, -1, -1};
  bool ChosenKnown = false;
  std::unordered_map<XrHandTrackerEXT, int> HandTrackers;

  // The application's clock: time zero, the last time it named, the time
  // the inputs were last synced at and the one before.
  bool HasZero = false;
  XrTime Zero = 0;
  bool WaitsFrames = false;
  XrTime LastNamed = 0;
  XrTime SyncTime = 0;
  XrTime PreviousSyncTime = 0;
  bool Focused = true;

  std::unordered_set<std::string> Said;  // one line per kind of trouble
  std::unique_ptr<LayerRecording> Recording;
};

// The layer of the instance, or null for another instance (which the layer
// passes through untouched).
Layer* LayerOf(XrInstance instance);
Layer* TheLayer();

// The layer's intercepted functions by name, or null.
PFN_xrVoidFunction InterceptedFunction(const char* name);

// Sets the layer up for a new instance: options, the take to replay, the
// take to record, the next functions. Never fails: trouble is said in one
// line and the calls pass through.
void StartLayer(Layer& layer, XrInstance instance, PFN_xrGetInstanceProcAddr next);

// Lets the instance go: finishes the recorded take.
void StopLayer(Layer& layer);

// One line on standard error, once per kind.
void SayOnce(Layer& layer, const std::string& kind, const std::string& line);

}  // namespace telvane
