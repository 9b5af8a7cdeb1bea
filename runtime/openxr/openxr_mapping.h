// How OpenXR's answers become the runtime records of ovr_records.h. Pure
// functions: the link calls the runtime, these convert what it got.
#pragma once

#include <array>
#include <vector>

#include "records/ovr_records.h"
#include "runtime/openxr/openxr_functions.h"

namespace telvane {

// One hand's controls as the action set read them; all zero while the hand
// has no active binding.
struct HandControls {
  bool Active = false;  // the grip pose is bound and the controller is there
  bool PrimaryClick = false, PrimaryTouch = false;
  bool SecondaryClick = false, SecondaryTouch = false;
  bool ThumbstickClick = false, ThumbstickTouch = false;
  bool ThumbrestTouch = false, TriggerTouch = false;
  bool Menu = false, System = false;
  float IndexTrigger = 0.0f, HandTrigger = 0.0f;
  ovrVector2f Thumbstick{0.0f, 0.0f};
};

ovrPosef PoseFromXr(const XrPosef& pose);

// The located pose with its velocities; the parts the runtime marks invalid
// stay zero.
ovrPoseStatef PoseStateFromXr(const XrSpaceLocation& location, const XrSpaceVelocity& velocity,
                              double seconds);

// ovrStatus_* bits from the location flags: tracked orientation and position.
uint32_t StatusFromLocationFlags(XrSpaceLocationFlags flags);

// Tangents of the half angles; OpenXR gives left and down as negative angles.
ovrFovPort FovPortFromXr(const XrFovf& fov);

// The play area's rectangle on the floor, centred on the stage's origin; no
// points for an empty extent.
std::vector<ovrVector3f> PlayAreaFromBounds(const XrExtent2Df& bounds);

// The Touch input record from both hands (0 left, 1 right) and the types of
// the connected ones.
ovrInputState InputStateFromHands(const std::array<HandControls, 2>& hands, double seconds);

unsigned int ControllerTypesFromHands(const std::array<HandControls, 2>& hands);

// XrTime (nanoseconds) and the seconds of the runtime records.
double SecondsFromXrTime(XrTime time);
XrTime XrTimeFromSeconds(double seconds);

}  // namespace telvane
