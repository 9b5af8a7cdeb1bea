// Each extra device's own update rate: how often its pose changed over the
// last second of samples, measured on the capture side where every sample is
// seen.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "records/tracked_devices.h"

namespace telvane {

struct DeviceRates {
  float Trackers[kMaxTrackedDevices] = {};  // per entry of DeviceReadings::Devices
  float Hands[2] = {};
  float Gaze = 0.0f;
};

struct DeviceRateMeter {
  struct Device {
    ovrPosef Last{};
    std::deque<double> Changes;  // seconds of the changes within the last second
  };
  std::map<std::string, Device, std::less<>> Devices;  // by name and path
};

// Counts the changes of readings taken at `seconds` and writes every listed
// device's rate to rates.
void MeterDevices(DeviceRateMeter& meter, const DeviceReadings& readings, double seconds,
                  DeviceRates& rates);

}  // namespace telvane
