/*
 * Clears the counts, flags and Unavailable text, lets the active link fill them if it has
 * ReadDevices, then caps Count at kMaxTrackedDevices so a link reporting more cannot push it past
 * the limit.
 */
#include "runtime/tracked_devices.h"

#include "runtime/runtime_link.h"

namespace telvane {

void ReadTrackedDevices(ovrSession session, double absTime, DeviceReadings& readings) {
  readings.Count = 0;
  readings.LeftOut = 0;
  readings.HasHands = false;
  readings.HasGaze = false;
  readings.Unavailable[0] = '\0';
  const RuntimeLink& link = ActiveRuntimeLink();
  if (link.ReadDevices != nullptr) link.ReadDevices(session, absTime, &readings);
  if (readings.Count > kMaxTrackedDevices) readings.Count = kMaxTrackedDevices;
}

}  // namespace telvane
