// What the "Devices" window and the room plan show of the extra devices:
// built once a frame from the capture side's newest readings (live) or from
// the recording's frame at the playback cursor, with every text made
// printable.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "capture/device_rates.h"
#include "capture/device_track.h"
#include "capture/tracking_sample.h"
#include "records/tracked_devices.h"

namespace telvane {

struct DeviceRow {
  std::string Name;        // printable
  std::string RoleOrPath;  // the role, or the path when the runtime gives no role
  DeviceKind Kind = DeviceKind::Tracker;
  DeviceLocation Location{};
  float Rate = -1.0f;  // updates per second; below 0 when not known
};

struct HandShown {
  bool Active = false;
  DeviceLocation Joints[kHandJointCount]{};
  float Rate = -1.0f;
};

struct DevicesShown {
  std::vector<DeviceRow> Trackers;  // trackers and other devices, in listed order
  bool HandsOffered = false;
  HandShown Hands[2];
  bool GazeOffered = false;
  bool GazeActive = false;
  DeviceLocation Gaze{};
  float GazeRate = -1.0f;
  uint32_t LeftOut = 0;     // devices the runtime listed beyond the kept ones
  std::string Unavailable;  // what the runtime does not offer, printable
};

DevicesShown LiveDevices(const DeviceReadings& readings, const DeviceRates& rates);

// The frame of sample `frame` of a recording; an empty view past its frames.
// With the recording's samples, each device's rate is how often its pose
// changed in the second of samples up to the frame.
DevicesShown RecordedDevices(const DeviceTrack& track, std::size_t frame,
                             std::span<const TrackingSample> samples = {});

bool ShowsAnything(const DevicesShown& shown);

}  // namespace telvane
