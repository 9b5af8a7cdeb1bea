// The extra devices of a recording (trackers, hand joints, gaze): the table
// of devices met so far and, for each sample, the states of the devices
// listed then. A device missing from a sample has no state there: its gap
// stays a gap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "records/tracked_devices.h"

namespace telvane {

struct DeviceEntry {
  DeviceKind Kind = DeviceKind::Tracker;
  int32_t Hand = -1;   // 0 left, 1 right for a hand joint
  int32_t Joint = -1;  // a hand joint's index, 0 to kHandJointCount - 1
  std::string Name;    // bytes as the runtime gave them
  std::string Role;
  std::string Path;
};

struct DeviceState {
  uint32_t Device;  // index into DeviceTrack::Devices
  DeviceLocation Location;
};

struct DeviceTrack {
  std::vector<DeviceEntry> Devices;
  std::vector<DeviceState> States;
  std::vector<uint64_t> Ends;  // Ends[i]: where sample i's states end in States
  uint32_t MostLeftOut = 0;    // the most devices a sample had to leave out
  // Each hand joint's and the gaze's index in Devices plus one; 0 while not
  // met yet.
  uint32_t JointDevices[2][kHandJointCount] = {};
  uint32_t GazeDevice = 0;
};

inline std::size_t FrameCount(const DeviceTrack& track) { return track.Ends.size(); }

// The states of sample i; none past the last frame.
std::span<const DeviceState> FrameStates(const DeviceTrack& track, std::size_t i);

// Appends one sample's readings, adding devices met for the first time.
void AppendDeviceFrame(DeviceTrack& track, const DeviceReadings& readings);

// Appends one sample's states as they are (indexes into track.Devices).
void AppendStates(DeviceTrack& track, std::span<const DeviceState> states);

// Appends the frames of from that to lacks, to being an earlier copy of from.
void CopyNewFrames(DeviceTrack& to, const DeviceTrack& from);

// The index of the device, added when new.
uint32_t FindOrAddDevice(DeviceTrack& track, const DeviceEntry& entry);

const char* DeviceKindName(DeviceKind kind);

}  // namespace telvane
