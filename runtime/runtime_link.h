// The runtime links behind the runtime operations of ovr_api.h. Each link
// (the built-in virtual headset in runtime/virtual, OpenXR in runtime/openxr)
// serves every operation; the program chooses one before ovr_Initialize and
// the global ovr_* operations forward to it.
// The record holds one member per operation of runtime/ovr_operations.h,
// named as the operation and in the list's order.
#pragma once

#include "records/ovr_records.h"
#include "records/tracked_devices.h"
#include "runtime/ovr_operations.h"

namespace telvane {

// The Title of the built-in virtual headset's link.
inline constexpr const char* kVirtualLinkTitle = "virtual headset";

struct RuntimeLink {
  const char* Name;  // the link's own name: "virtual" or "OpenXR"
  // What the windows call the link: "virtual headset", "OpenXR".
  const char* Title;
  // Whether the link writes the performance HUD mode ("PerfHudMode").
  bool WritesHudMode;
  // The name of the controllers the runtime bound for a hand (0 left, 1
  // right), such as "Index"; null where the link has no such names.
  const char* (*HandProfile)(int hand);

#define TELVANE_RUNTIME_LINK_MEMBER(Result, Op, Params, Args) Result(*Op) Params;
  TELVANE_OVR_OPERATIONS(TELVANE_RUNTIME_LINK_MEMBER)
#undef TELVANE_RUNTIME_LINK_MEMBER

  // Trackers, hand joints and gaze at absTime; null for a link without them.
  void (*ReadDevices)(ovrSession session, double absTime, DeviceReadings* readings) = nullptr;
};

// The link the operations forward to. Using the runtime before a link is
// selected is a fault of the program: it is reported and the process ends.
const RuntimeLink& ActiveRuntimeLink();

// Makes `link` serve the operations from now on. Select before
// ovr_Initialize, or after ovr_Shutdown: a link does not take over another's
// session.
void SelectRuntimeLink(const RuntimeLink& link);

}  // namespace telvane
