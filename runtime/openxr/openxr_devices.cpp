/*
 * Reads the optional OpenXR devices into one DeviceReadings per sample: tracker roles, every posed
 * device in the runtime's list, both hands' joints and the eye gaze. The steps run in order:
 * ChooseDeviceExtensions picks names to enable, LoadDeviceFunctions looks up functions on the
 * instance, CreateDeviceActions runs before the action set is attached and CreateDeviceSpaces
 * after it, then ReadOpenXrDevices runs per sample and ReleaseDevices runs at the end. All state
 * lives in state.Devices, where a null handle marks a device that could not be set up and is
 * skipped from then on.
 */
#include "runtime/openxr/openxr_devices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/openxr/openxr_link_state.h"
#include "runtime/openxr/openxr_mapping.h"
#include "runtime/openxr/tracker_roles.h"
#include "text/report.h"

namespace telvane {

namespace {

// The gaze has no hand, so its action takes no subaction path.
constexpr const char* kGazeProfile = "/interaction_profiles/ext/eye_gaze_interaction";
constexpr const char* kGazePath = "/user/eyes_ext/input/gaze_ext/pose";
constexpr const char* kTrackerProfile = "/interaction_profiles/htc/vive_tracker_htcx";

// function is written only when the runtime returns a non-null pointer; on false it keeps its old
// value.
template <typename Function>
bool Look(XrInstance instance, const char* name, Function& function) {
  PFN_xrVoidFunction found = nullptr;
  if (XR_FAILED(xrGetInstanceProcAddr(instance, name, &found)) || found == nullptr) return false;
  function = reinterpret_cast<Function>(found);
  return true;
}

bool Listed(const std::vector<std::string>& offered, const char* name) {
  return std::find(offered.begin(), offered.end(), name) != offered.end();
}

// The call's result is not checked; path starts as XR_NULL_PATH.
XrPath PathOf(OpenXrLinkState& state, const char* text) {
  XrPath path = XR_NULL_PATH;
  state.Xr.StringToPath(state.Instance, text, &path);
  return path;
}

// absTime is in seconds; 0, a negative or a non-finite value asks for the current time, itself 0
// when the clock cannot be converted.
XrTime TimeOf(OpenXrLinkState& state, double absTime) {
  if (std::isfinite(absTime) && absTime > 0.0) return XrTimeFromSeconds(absTime);
  return OpenXrNow(state);
}

// Copies at most size - 1 bytes and always terminates, so size must be at least 1; a 70-byte name
// into Name's 64 bytes keeps 63, possibly cutting a multi-byte character.
void CopyText(char* to, std::size_t size, const std::string& from) {
  const std::size_t length = std::min(from.size(), size - 1);
  std::memcpy(to, from.data(), length);
  to[length] = '\0';
}

// Value-initialisation zeroes the offset and w = 1 makes it the identity, so the space sits at the
// action's pose. A failure returns XR_NULL_HANDLE, which LocateDevice turns into no reading.
XrSpace ActionSpace(OpenXrLinkState& state, XrAction action, XrPath subaction) {
  XrActionSpaceCreateInfo info{XR_TYPE_ACTION_SPACE_CREATE_INFO};
  info.action = action;
  info.subactionPath = subaction;
  info.poseInActionSpace.orientation.w = 1.0f;
  XrSpace space = XR_NULL_HANDLE;
  if (!CheckOpenXrResult(state, state.Xr.CreateActionSpace(state.Session, &info, &space)))
    return XR_NULL_HANDLE;
  return space;
}

// True only when the query succeeds and the runtime reports the pose active.
bool PoseActive(OpenXrLinkState& state, XrAction action, XrPath subaction) {
  XrActionStateGetInfo info{XR_TYPE_ACTION_STATE_GET_INFO};
  info.action = action;
  info.subactionPath = subaction;
  XrActionStatePose pose{XR_TYPE_ACTION_STATE_POSE};
  return CheckOpenXrResult(state, state.Xr.GetActionStatePose(state.Session, &info, &pose)) &&
         pose.isActive == XR_TRUE;
}

// The velocity is chained through next so one call gives both, relative to state.BaseSpace; out is
// written only on success.
bool LocateDevice(OpenXrLinkState& state, XrSpace space, XrTime time, DeviceLocation& out) {
  if (space == XR_NULL_HANDLE) return false;
  XrSpaceVelocity velocity{XR_TYPE_SPACE_VELOCITY};
  XrSpaceLocation location{XR_TYPE_SPACE_LOCATION, &velocity};
  if (!CheckOpenXrResult(state, state.Xr.LocateSpace(space, state.BaseSpace, time, &location)))
    return false;
  out = DeviceLocationFromXr(location, &velocity);
  return true;
}

// listed counts every device, kept or not, so listed - Count gives those dropped: 20 located
// devices keep 16 and leave 4 out.
void AddReading(DeviceReadings& readings, uint32_t& listed, const std::string& name,
                const std::string& role, const std::string& path, DeviceKind kind,
                const DeviceLocation& location) {
  ++listed;
  if (readings.Count >= kMaxTrackedDevices) return;
  DeviceReading& reading = readings.Devices[readings.Count++];
  CopyText(reading.Name, sizeof reading.Name, name);
  CopyText(reading.Role, sizeof reading.Role, role);
  CopyText(reading.Path, sizeof reading.Path, path);
  reading.Kind = kind;
  reading.Location = location;
}

// Uses the two-call pattern: ask the count, fill that many ids, then shrink to the count the
// second call reports. Only devices that can create a space, and whose space is created, join
// XDevs; a failure on one device skips just that device.
void ListXDevs(OpenXrLinkState& state) {
  OpenXrDevices& d = state.Devices;
  XrCreateXDevListInfoMNDX create{kTypeCreateXDevListInfo, nullptr};
  if (!CheckOpenXrResult(state, d.CreateXDevList(state.Session, &create, &d.XDevList))) {
    d.XDevList = XR_NULL_HANDLE;
    return;
  }
  uint32_t count = 0;
  if (!CheckOpenXrResult(state, d.EnumerateXDevs(d.XDevList, 0, &count, nullptr))) return;
  std::vector<XrXDevIdMNDX> ids(count);
  if (!CheckOpenXrResult(state, d.EnumerateXDevs(d.XDevList, count, &count, ids.data()))) return;
  ids.resize(std::min<std::size_t>(count, ids.size()));
  for (const XrXDevIdMNDX id : ids) {
    XrGetXDevInfoMNDX info{kTypeGetXDevInfo, nullptr, id};
    XrXDevPropertiesMNDX properties{};
    properties.type = kTypeXDevProperties;
    if (!CheckOpenXrResult(state, d.GetXDevProperties(d.XDevList, &info, &properties))) continue;
    if (properties.canCreateSpace != XR_TRUE) continue;
    XrCreateXDevSpaceInfoMNDX spaceInfo{kTypeCreateXDevSpaceInfo, nullptr, d.XDevList, id, {}};
    spaceInfo.offset.orientation.w = 1.0f;
    XrSpace space = XR_NULL_HANDLE;
    if (!CheckOpenXrResult(state, d.CreateXDevSpace(state.Session, &spaceInfo, &space))) continue;
    OpenXrDevices::XDev xdev;
    // A NUL in the last byte keeps a full name or serial buffer from running past its end.
    properties.name[sizeof properties.name - 1] = '\0';
    properties.serial[sizeof properties.serial - 1] = '\0';
    xdev.Name = properties.name;
    xdev.Serial = properties.serial;
    xdev.Space = space;
    d.XDevs.push_back(std::move(xdev));
  }
}

}  // namespace

// Starts from all zeros and copies each of orientation, position and the two velocities only when
// its valid bit is set, so an invalid part reads as zeros, the orientation included. Radius stays
// 0.
DeviceLocation DeviceLocationFromXr(const XrSpaceLocation& location,
                                    const XrSpaceVelocity* velocity) {
  DeviceLocation out{};
  const XrSpaceLocationFlags flags = location.locationFlags;
  // The same bits as a space's location flags.
  out.Flags = static_cast<uint32_t>(flags) & kDeviceLocated;
  const ovrPosef pose = PoseFromXr(location.pose);
  if ((flags & XR_SPACE_LOCATION_ORIENTATION_VALID_BIT) != 0)
    out.Pose.Orientation = pose.Orientation;
  if ((flags & XR_SPACE_LOCATION_POSITION_VALID_BIT) != 0) out.Pose.Position = pose.Position;
  if (velocity != nullptr) {
    if ((velocity->velocityFlags & XR_SPACE_VELOCITY_LINEAR_VALID_BIT) != 0) {
      out.LinearVelocity = {velocity->linearVelocity.x, velocity->linearVelocity.y,
                            velocity->linearVelocity.z};
    }
    if ((velocity->velocityFlags & XR_SPACE_VELOCITY_ANGULAR_VALID_BIT) != 0) {
      out.AngularVelocity = {velocity->angularVelocity.x, velocity->angularVelocity.y,
                             velocity->angularVelocity.z};
    }
  }
  return out;
}

// Each row ties an extension to its window text and, by pointer to member, to its flag. Offered
// names are appended to enabled, which is not cleared. Missing ones are joined into Unavailable,
// which is cleared first; with only hand tracking missing, it becomes "hand tracking
// (XR_EXT_hand_tracking)".
void ChooseDeviceExtensions(const std::vector<std::string>& offered, OpenXrDevices& devices,
                            std::vector<const char*>& enabled) {
  struct Extension {
    const char* Name;
    const char* What;
    bool OpenXrDevices::*Flag;
  };
  static constexpr Extension kExtensions[] = {
      {XR_EXT_HAND_TRACKING_EXTENSION_NAME, "hand tracking", &OpenXrDevices::HandTracking},
      {XR_EXT_EYE_GAZE_INTERACTION_EXTENSION_NAME, "eye gaze", &OpenXrDevices::EyeGaze},
      {XR_HTCX_VIVE_TRACKER_INTERACTION_EXTENSION_NAME, "trackers by role",
       &OpenXrDevices::ViveTrackers},
      {kXDevSpaceExtensionName, "every tracked device", &OpenXrDevices::XDevSpace},
  };
  devices.Unavailable.clear();
  for (const Extension& e : kExtensions) {
    devices.*e.Flag = Listed(offered, e.Name);
    if (devices.*e.Flag) {
      enabled.push_back(e.Name);
    } else {
      if (!devices.Unavailable.empty()) devices.Unavailable += ", ";
      devices.Unavailable += std::string(e.What) + " (" + e.Name + ")";
    }
  }
}

// Each && chain stops at the first missing function and clears the flag, so later steps skip that
// extension. Unavailable is not updated here.
void LoadDeviceFunctions(XrInstance instance, OpenXrDevices& d) {
  if (d.HandTracking) {
    d.HandTracking = Look(instance, "xrCreateHandTrackerEXT", d.CreateHandTracker) &&
                     Look(instance, "xrDestroyHandTrackerEXT", d.DestroyHandTracker) &&
                     Look(instance, "xrLocateHandJointsEXT", d.LocateHandJoints);
  }
  if (d.XDevSpace) {
    d.XDevSpace = Look(instance, "xrCreateXDevListMNDX", d.CreateXDevList) &&
                  Look(instance, "xrEnumerateXDevsMNDX", d.EnumerateXDevs) &&
                  Look(instance, "xrGetXDevPropertiesMNDX", d.GetXDevProperties) &&
                  Look(instance, "xrDestroyXDevListMNDX", d.DestroyXDevList) &&
                  Look(instance, "xrCreateXDevSpaceMNDX", d.CreateXDevSpace);
  }
}

// A failed action stays XR_NULL_HANDLE, which skips its bindings here and its spaces later. A
// refused binding is only reported. TrackerRoles follows TrackerRolePaths() order, so index i in
// TrackerRoles, TrackerSpaces and TrackerRolePaths() names one role.
void CreateDeviceActions(OpenXrLinkState& state) {
  OpenXrDevices& d = state.Devices;
  const auto createPose = [&](const char* name, std::vector<XrPath> subactions, XrAction& action) {
    XrActionCreateInfo info{XR_TYPE_ACTION_CREATE_INFO};
    std::snprintf(info.actionName, sizeof info.actionName, "%s", name);
    std::snprintf(info.localizedActionName, sizeof info.localizedActionName, "%s", name);
    info.actionType = XR_ACTION_TYPE_POSE_INPUT;
    info.countSubactionPaths = static_cast<uint32_t>(subactions.size());
    info.subactionPaths = subactions.empty() ? nullptr : subactions.data();
    if (!CheckOpenXrResult(state, state.Xr.CreateAction(state.ActionSet, &info, &action)))
      action = XR_NULL_HANDLE;
  };
  const auto suggest = [&](const char* profile, const std::vector<XrActionSuggestedBinding>& b) {
    XrInteractionProfileSuggestedBinding suggested{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
    suggested.interactionProfile = PathOf(state, profile);
    suggested.countSuggestedBindings = static_cast<uint32_t>(b.size());
    suggested.suggestedBindings = b.data();
    if (!CheckOpenXrResult(state,
                           state.Xr.SuggestInteractionProfileBindings(state.Instance, &suggested)))
      Report(std::string("the OpenXR runtime refused the bindings for ") + profile);
  };
  if (d.EyeGaze) {
    createPose("gaze", {}, d.GazeAction);
    if (d.GazeAction != XR_NULL_HANDLE) {
      suggest(kGazeProfile, {{d.GazeAction, PathOf(state, kGazePath)}});
    }
  }
  if (d.ViveTrackers) {
    for (const char* role : TrackerRolePaths()) d.TrackerRoles.push_back(PathOf(state, role));
    createPose("tracker", d.TrackerRoles, d.TrackerAction);
    if (d.TrackerAction != XR_NULL_HANDLE) {
      std::vector<XrActionSuggestedBinding> bindings;
      for (const char* role : TrackerRolePaths()) {
        const std::string path = std::string(role) + "/input/grip/pose";
        bindings.push_back({d.TrackerAction, PathOf(state, path.c_str())});
      }
      suggest(kTrackerProfile, bindings);
    }
  }
}

// One tracker space is pushed per role even when creation fails, keeping TrackerSpaces aligned
// with TrackerRoles. Hand trackers are made only when the system reports support, and a failed
// hand does not stop the other.
void CreateDeviceSpaces(OpenXrLinkState& state) {
  OpenXrDevices& d = state.Devices;
  if (d.GazeAction != XR_NULL_HANDLE) d.GazeSpace = ActionSpace(state, d.GazeAction, XR_NULL_PATH);
  if (d.TrackerAction != XR_NULL_HANDLE) {
    for (const XrPath role : d.TrackerRoles) {
      d.TrackerSpaces.push_back(ActionSpace(state, d.TrackerAction, role));
    }
  }
  if (d.HandTracking) {
    XrSystemHandTrackingPropertiesEXT hands{XR_TYPE_SYSTEM_HAND_TRACKING_PROPERTIES_EXT};
    XrSystemProperties properties{XR_TYPE_SYSTEM_PROPERTIES, &hands};
    const bool supported =
        CheckOpenXrResult(
            state, state.Xr.GetSystemProperties(state.Instance, state.System, &properties)) &&
        hands.supportsHandTracking == XR_TRUE;
    for (int hand = 0; hand < 2 && supported; ++hand) {
      XrHandTrackerCreateInfoEXT create{XR_TYPE_HAND_TRACKER_CREATE_INFO_EXT};
      create.hand = hand == 0 ? XR_HAND_LEFT_EXT : XR_HAND_RIGHT_EXT;
      create.handJointSet = XR_HAND_JOINT_SET_DEFAULT_EXT;
      if (!CheckOpenXrResult(state, d.CreateHandTracker(state.Session, &create, &d.Hands[hand]))) {
        d.Hands[hand] = XR_NULL_HANDLE;
      }
    }
  }
  if (d.XDevSpace) ListXDevs(state);
}

// After the runtime was lost, nothing is destroyed; each handle is only reset to null. The vectors
// are cleared because CreateDeviceActions and CreateDeviceSpaces append to them.
void ReleaseDevices(OpenXrLinkState& state) {
  OpenXrDevices& d = state.Devices;
  const bool alive = !state.Lost;
  for (XrHandTrackerEXT& hand : d.Hands) {
    if (hand != XR_NULL_HANDLE && alive) d.DestroyHandTracker(hand);
    hand = XR_NULL_HANDLE;
  }
  const auto destroy = [&](XrSpace& space) {
    if (space != XR_NULL_HANDLE && alive) state.Xr.DestroySpace(space);
    space = XR_NULL_HANDLE;
  };
  destroy(d.GazeSpace);
  for (XrSpace& space : d.TrackerSpaces) destroy(space);
  for (OpenXrDevices::XDev& xdev : d.XDevs) destroy(xdev.Space);
  d.TrackerSpaces.clear();
  d.TrackerRoles.clear();
  d.XDevs.clear();
  if (d.XDevList != XR_NULL_HANDLE && alive) d.DestroyXDevList(d.XDevList);
  d.XDevList = XR_NULL_HANDLE;
  // The actions go with the action set.
  d.GazeAction = d.TrackerAction = XR_NULL_HANDLE;
}

// Unavailable, HasHands and HasGaze are set before the early returns, so they are filled even
// while the session is not running. Devices are appended after readings.Count as given, and
// LeftOut is right only when Count starts at 0.
void ReadOpenXrDevices(OpenXrLinkState& state, double absTime, DeviceReadings& readings) {
  OpenXrDevices& d = state.Devices;
  CopyText(readings.Unavailable, sizeof readings.Unavailable, d.Unavailable);
  readings.HasHands = d.Hands[0] != XR_NULL_HANDLE || d.Hands[1] != XR_NULL_HANDLE;
  readings.HasGaze = d.GazeSpace != XR_NULL_HANDLE;
  if (!state.Running || state.Lost) return;
  const XrTime time = TimeOf(state, absTime);
  // 0 means the clock could not be read, so no device is located.
  if (time == 0) return;
  uint32_t listed = 0;
  for (std::size_t i = 0; i < d.TrackerSpaces.size(); ++i) {
    // An inactive role is neither located nor counted in listed.
    if (!PoseActive(state, d.TrackerAction, d.TrackerRoles[i])) continue;
    DeviceLocation location{};
    if (!LocateDevice(state, d.TrackerSpaces[i], time, location)) continue;
    const char* path = TrackerRolePaths()[i];
    AddReading(readings, listed, std::string("Tracker (") + TrackerRoleText(path) + ")",
               TrackerRoleText(path), path, DeviceKind::Tracker, location);
  }
  for (const OpenXrDevices::XDev& xdev : d.XDevs) {
    DeviceLocation location{};
    if (!LocateDevice(state, xdev.Space, time, location)) continue;
    // Devices from the runtime's list have no role; their serial goes in Path.
    AddReading(readings, listed, xdev.Name, "", xdev.Serial, DeviceKind::Tracker, location);
  }
  readings.LeftOut = listed - readings.Count;
  for (int hand = 0; hand < 2; ++hand) {
    HandReading& out = readings.Hands[hand];
    // Reset first so a hand without a tracker or data reads inactive with zeroed joints.
    out = HandReading{};
    if (d.Hands[hand] == XR_NULL_HANDLE) continue;
    XrHandJointVelocityEXT velocities[kHandJointCount];
    XrHandJointLocationEXT locations[kHandJointCount];
    XrHandJointVelocitiesEXT jointVelocities{XR_TYPE_HAND_JOINT_VELOCITIES_EXT};
    jointVelocities.jointCount = kHandJointCount;
    jointVelocities.jointVelocities = velocities;
    XrHandJointLocationsEXT jointLocations{XR_TYPE_HAND_JOINT_LOCATIONS_EXT, &jointVelocities};
    jointLocations.jointCount = kHandJointCount;
    jointLocations.jointLocations = locations;
    XrHandJointsLocateInfoEXT info{XR_TYPE_HAND_JOINTS_LOCATE_INFO_EXT};
    info.baseSpace = state.BaseSpace;
    info.time = time;
    if (!CheckOpenXrResult(state, d.LocateHandJoints(d.Hands[hand], &info, &jointLocations)) ||
        jointLocations.isActive != XR_TRUE) {
      continue;
    }
    out.Active = true;
    // Each joint is repacked as a space location so DeviceLocationFromXr applies the same validity
    // rules; the radius is set afterwards, since that function leaves it 0.
    for (int joint = 0; joint < kHandJointCount; ++joint) {
      XrSpaceLocation location{XR_TYPE_SPACE_LOCATION};
      location.locationFlags = locations[joint].locationFlags;
      location.pose = locations[joint].pose;
      XrSpaceVelocity velocity{XR_TYPE_SPACE_VELOCITY};
      velocity.velocityFlags = velocities[joint].velocityFlags;
      velocity.linearVelocity = velocities[joint].linearVelocity;
      velocity.angularVelocity = velocities[joint].angularVelocity;
      out.Joints[joint] = DeviceLocationFromXr(location, &velocity);
      out.Joints[joint].Radius = locations[joint].radius;
    }
  }
  // HasGaze is cleared when the gaze pose is inactive, even though the space exists.
  if (d.GazeSpace != XR_NULL_HANDLE && PoseActive(state, d.GazeAction, XR_NULL_PATH)) {
    LocateDevice(state, d.GazeSpace, time, readings.Gaze);
  } else {
    readings.HasGaze = false;
  }
}

}  // namespace telvane
