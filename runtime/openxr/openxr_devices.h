// The OpenXR link's extra devices, each through an extension used only when
// the runtime lists it: both hands' joints (XR_EXT_hand_tracking), the eye
// gaze (XR_EXT_eye_gaze_interaction), trackers by role
// (XR_HTCX_vive_tracker_interaction) and every other device with a pose
// (XR_MNDX_xdev_space). What the runtime does not offer is named for the
// window, never an error.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "records/tracked_devices.h"
#include "runtime/openxr/openxr_functions.h"
#include "runtime/openxr/xdev_space.h"

namespace telvane {

struct OpenXrLinkState;

struct OpenXrDevices {
  // Enabled on the instance (the runtime lists them).
  bool HandTracking = false;
  bool EyeGaze = false;
  bool ViveTrackers = false;
  bool XDevSpace = false;
  std::string Unavailable;  // "hand tracking (XR_EXT_hand_tracking), ..."

  PFN_xrCreateHandTrackerEXT CreateHandTracker = nullptr;
  PFN_xrDestroyHandTrackerEXT DestroyHandTracker = nullptr;
  PFN_xrLocateHandJointsEXT LocateHandJoints = nullptr;
  PFN_xrCreateXDevListMNDX CreateXDevList = nullptr;
  PFN_xrEnumerateXDevsMNDX EnumerateXDevs = nullptr;
  PFN_xrGetXDevPropertiesMNDX GetXDevProperties = nullptr;
  PFN_xrDestroyXDevListMNDX DestroyXDevList = nullptr;
  PFN_xrCreateXDevSpaceMNDX CreateXDevSpace = nullptr;

  std::array<XrHandTrackerEXT, 2> Hands{};
  XrAction GazeAction = XR_NULL_HANDLE;
  XrSpace GazeSpace = XR_NULL_HANDLE;
  XrAction TrackerAction = XR_NULL_HANDLE;
  std::vector<XrPath> TrackerRoles;
  std::vector<XrSpace> TrackerSpaces;  // one per role
  XrXDevListMNDX XDevList = XR_NULL_HANDLE;
  struct XDev {
    std::string Name;
    std::string Serial;
    XrSpace Space = XR_NULL_HANDLE;
  };
  std::vector<XDev> XDevs;  // those with a pose
};

// The device extensions of offered to enable; fills devices' flags and
// Unavailable.
void ChooseDeviceExtensions(const std::vector<std::string>& offered, OpenXrDevices& devices,
                            std::vector<const char*>& enabled);

// Looks up the enabled extensions' functions; an extension whose functions
// are missing is treated as not offered.
void LoadDeviceFunctions(XrInstance instance, OpenXrDevices& devices);

// Creates the gaze and tracker actions in the link's action set, and their
// suggested bindings; before the action set is attached.
void CreateDeviceActions(OpenXrLinkState& state);

// After the action set is attached: the action spaces, the hand trackers
// and the spaces of every device of the runtime's list.
void CreateDeviceSpaces(OpenXrLinkState& state);

// Lets everything made for the session go (not after the runtime was lost).
void ReleaseDevices(OpenXrLinkState& state);

// The link's ReadDevices.
void ReadOpenXrDevices(OpenXrLinkState& state, double absTime, DeviceReadings& readings);

// A device location from a space location, with its velocity where given.
DeviceLocation DeviceLocationFromXr(const XrSpaceLocation& location,
                                    const XrSpaceVelocity* velocity);

}  // namespace telvane
