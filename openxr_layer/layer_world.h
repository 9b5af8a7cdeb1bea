// What the layer's calls share: the application's clock, where its spaces
// are in the take's space (the stage), which suggested bindings it reads,
// and record mode's samples. All of it runs under Layer::Mutex.
#pragma once

#include "openxr_layer/layer_state.h"

namespace telvane {

inline constexpr XrSpaceLocationFlags kValid =
    XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT;
inline constexpr XrSpaceLocationFlags kTracked =
    XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT;

// Where a space is in the take's space (the stage) at one time.
struct World {
  XrPosef Pose = kIdentityPose;
  XrSpaceLocationFlags Flags = 0;
  bool Velocity = false;  // the velocities are known
  XrVector3f Linear{0.0f, 0.0f, 0.0f};
  XrVector3f Angular{0.0f, 0.0f, 0.0f};
};

// A take is replayed into the layer's session.
bool Replaying(const Layer& layer);

// Seconds since the application's time zero.
double SecondsOf(const Layer& layer, XrTime time);

// Where the take is at an application time.
ReplayPoint PointAt(Layer& layer, XrTime time);

// The application named a time: the first is its time zero; in record
// mode a later one closes the sample of the one before.
void NameTime(Layer& layer, XrTime time);

// The runtime's clock now, where the application let the layer read it
// (XR_KHR_convert_timespec_time).
bool RuntimeNow(Layer& layer, XrTime& now);

// A take's location offset by a pose given in the device's frame.
World FromTake(const ReplayLocation& location, const XrPosef& offset);

// The runtime's answer for a space in the layer's stage.
bool FromRuntime(Layer& layer, XrSpace space, XrTime time, World& world);

// The suggested profile the layer reads each user path's bindings from:
// Touch where the application bound it (a take holds Touch controllers),
// else the one the runtime chose, else the first the application suggested.
void ChooseProfiles(Layer& layer);

// Whether an action asked for subaction covers a user path: the one named,
// or all.
bool UserAsked(const Layer& layer, int user, XrPath subaction);

// The pose an action stands for, when it is bound to one the take holds.
bool PoseDeviceOf(Layer& layer, XrAction action, XrPath subaction, ReplayDevice& device);

// What a space stands for, worked out at its first use; null for a space
// the layer does not know.
SpaceInfo* Resolve(Layer& layer, XrSpace space, XrTime time);

// The take gives the space's pose.
bool FromTake(const SpaceInfo* info);

// Where the space is in the stage at time (the take's point there).
bool WorldOf(Layer& layer, XrSpace space, const SpaceInfo* info, XrTime time,
             const ReplayPoint& point, World& world);

// target's pose in base's frame, with its velocity when base stands still
// in the stage.
World Relative(const World& base, const World& target, bool baseMoves);

// Record mode: writes the sample being gathered, for its time, as the
// application was given it.
void CloseRecordedSample(Layer& layer);

// The action calls (layer_actions.cpp) by name, or null.
PFN_xrVoidFunction ActionFunction(const char* name);

// Forgets when each action last changed (a new instance).
void ForgetActionChanges();

template <typename T>
T* FindInChain(void* next, XrStructureType type) {
  for (auto* s = static_cast<XrBaseOutStructure*>(next); s != nullptr; s = s->next)
    if (s->type == type) return reinterpret_cast<T*>(s);
  return nullptr;
}

}  // namespace telvane
