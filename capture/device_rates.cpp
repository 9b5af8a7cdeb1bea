/*
 * Tracks each device, keyed by name and path or by a fixed key for each hand and for gaze, and
 * records the sample times at which its pose bytes changed. The rate reported is the number of
 * changes within the last second.
 */
#include "capture/device_rates.h"

#include <cstring>
#include <string_view>

#include "records/hand_joints.h"

namespace telvane {

namespace {

// With a one-second window, the count of changes is the rate: 72 changes in the window read as 72
// per second.
constexpr double kWindowSeconds = 1.0;
// A device not seen for this long is forgotten.
constexpr std::size_t kMaxMeteredDevices = 256;

float Meter(DeviceRateMeter& meter, std::string_view key, const ovrPosef& pose, double seconds) {
  auto found = meter.Devices.find(key);
  if (found == meter.Devices.end()) {
    if (meter.Devices.size() >= kMaxMeteredDevices) meter.Devices.clear();
    found = meter.Devices.emplace(std::string(key), DeviceRateMeter::Device{}).first;
  }
  DeviceRateMeter::Device& device = found->second;
  if (std::memcmp(&device.Last, &pose, sizeof pose) != 0) {
    device.Last = pose;
    device.Changes.push_back(seconds);
  }
  // Drops changes a second or more old, and any later than seconds, for when sample times restart.
  // For example, with changes at 0.2, 0.9 and 1.5 and seconds at 1.6, 0.2 goes and the rate is 2.
  while (!device.Changes.empty() &&
         (device.Changes.front() <= seconds - kWindowSeconds || device.Changes.front() > seconds)) {
    device.Changes.pop_front();
  }
  return static_cast<float>(static_cast<double>(device.Changes.size()) / kWindowSeconds);
}

}  // namespace

void MeterDevices(DeviceRateMeter& meter, const DeviceReadings& readings, double seconds,
                  DeviceRates& rates) {
  // The rates are reset first, so any device absent from this reading reports 0.
  rates = DeviceRates{};
  for (uint32_t i = 0; i < readings.Count && i < kMaxTrackedDevices; ++i) {
    const DeviceReading& reading = readings.Devices[i];
    std::string key(reading.Name, strnlen(reading.Name, sizeof reading.Name));
    key += '\n';
    key.append(reading.Path, strnlen(reading.Path, sizeof reading.Path));
    rates.Trackers[i] = Meter(meter, key, reading.Location.Pose, seconds);
  }
  if (readings.HasHands) {
    static constexpr std::string_view kHandKeys[2] = {"\nleft hand", "\nright hand"};
    for (int hand = 0; hand < 2; ++hand) {
      if (!readings.Hands[hand].Active) continue;
      rates.Hands[hand] =
          Meter(meter, kHandKeys[hand], readings.Hands[hand].Joints[kHandWristJoint].Pose, seconds);
    }
  }
  if (readings.HasGaze) rates.Gaze = Meter(meter, "\ngaze", readings.Gaze.Pose, seconds);
}

}  // namespace telvane
