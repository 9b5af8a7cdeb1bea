/*
 * Keeps device data in a DeviceTrack: Devices lists each device once, and States holds every
 * frame's readings back to back as a device index with a location. Ends holds each frame's end
 * offset into States. AppendDeviceFrame turns one DeviceReadings into a frame, adding entries for
 * devices not seen before. CopyNewFrames brings a second track up to date by appending whatever
 * lies past its own lengths. JointDevices and GazeDevice cache an index plus one, with 0 meaning
 * not yet assigned.
 */
#include "capture/device_track.h"

#include <string_view>

#include "records/hand_joints.h"

namespace telvane {

namespace {

bool SameDevice(const DeviceEntry& a, const DeviceEntry& b) {
  return a.Kind == b.Kind && a.Hand == b.Hand && a.Joint == b.Joint && a.Name == b.Name &&
         a.Role == b.Role && a.Path == b.Path;
}

std::string_view FieldText(const char* field, std::size_t bytes) {
  std::size_t length = 0;
  while (length < bytes && field[length] != '\0') ++length;
  return std::string_view(field, length);
}

// The index of the device a reading names, added when new; compared as it
// stands, so that a known device costs no copy of its texts.
uint32_t DeviceOf(DeviceTrack& track, const DeviceReading& reading) {
  const std::string_view name = FieldText(reading.Name, sizeof reading.Name);
  const std::string_view role = FieldText(reading.Role, sizeof reading.Role);
  const std::string_view path = FieldText(reading.Path, sizeof reading.Path);
  for (std::size_t i = 0; i < track.Devices.size(); ++i) {
    const DeviceEntry& d = track.Devices[i];
    // Only entries with a negative Hand match here, so a hand-joint entry is never taken for a
    // tracker.
    if (d.Kind == reading.Kind && d.Hand < 0 && d.Name == name && d.Role == role &&
        d.Path == path) {
      return static_cast<uint32_t>(i);
    }
  }
  DeviceEntry entry;
  entry.Kind = reading.Kind;
  entry.Name = name;
  entry.Role = role;
  entry.Path = path;
  track.Devices.push_back(std::move(entry));
  return static_cast<uint32_t>(track.Devices.size() - 1);
}

}  // namespace

std::span<const DeviceState> FrameStates(const DeviceTrack& track, std::size_t i) {
  // An out-of-range frame gives an empty span.
  if (i >= track.Ends.size()) return {};
  // For example, with Ends {3, 5}, frame 1 spans States[3] up to States[5], which is two states.
  const uint64_t begin = i == 0 ? 0 : track.Ends[i - 1];
  return std::span<const DeviceState>(track.States.data() + begin, track.Ends[i] - begin);
}

// The linear search costs one comparison per known device.
uint32_t FindOrAddDevice(DeviceTrack& track, const DeviceEntry& entry) {
  for (std::size_t i = 0; i < track.Devices.size(); ++i) {
    if (SameDevice(track.Devices[i], entry)) return static_cast<uint32_t>(i);
  }
  track.Devices.push_back(entry);
  return static_cast<uint32_t>(track.Devices.size() - 1);
}

void AppendDeviceFrame(DeviceTrack& track, const DeviceReadings& readings) {
  const uint32_t count = readings.Count < kMaxTrackedDevices ? readings.Count : kMaxTrackedDevices;
  for (uint32_t i = 0; i < count; ++i) {
    const DeviceReading& reading = readings.Devices[i];
    track.States.push_back(DeviceState{DeviceOf(track, reading), reading.Location});
  }
  if (readings.HasHands) {
    for (int hand = 0; hand < 2; ++hand) {
      if (!readings.Hands[hand].Active) continue;
      for (int joint = 0; joint < kHandJointCount; ++joint) {
        uint32_t& known = track.JointDevices[hand][joint];
        // The stored value is the index plus one, so 0 can mean unassigned while device 0 is still
        // valid.
        if (known == 0) {
          DeviceEntry entry;
          entry.Kind = DeviceKind::HandJoint;
          entry.Hand = hand;
          entry.Joint = joint;
          entry.Name = std::string(kHandNames[hand]) + " " + kHandJointNames[joint];
          entry.Role = kHandNames[hand];
          // The index is cached so that later frames skip both building the name and searching.
          known = FindOrAddDevice(track, entry) + 1;
        }
        track.States.push_back(DeviceState{known - 1, readings.Hands[hand].Joints[joint]});
      }
    }
  }
  if (readings.HasGaze) {
    if (track.GazeDevice == 0) {
      DeviceEntry entry;
      entry.Kind = DeviceKind::Gaze;
      entry.Name = "eye gaze";
      entry.Role = "gaze";
      track.GazeDevice = FindOrAddDevice(track, entry) + 1;
    }
    track.States.push_back(DeviceState{track.GazeDevice - 1, readings.Gaze});
  }
  // An end is recorded even for a frame with no readings, so there is one frame for each appended
  // reading.
  track.Ends.push_back(track.States.size());
  // Holds the largest LeftOut seen in any frame.
  if (readings.LeftOut > track.MostLeftOut) track.MostLeftOut = readings.LeftOut;
}

// The states must already use this track's device indices.
void AppendStates(DeviceTrack& track, std::span<const DeviceState> states) {
  track.States.insert(track.States.end(), states.begin(), states.end());
  track.Ends.push_back(track.States.size());
}

// Relies on `to` holding a prefix of `from`: only what lies past to's current sizes is appended.
void CopyNewFrames(DeviceTrack& to, const DeviceTrack& from) {
  for (std::size_t i = to.Devices.size(); i < from.Devices.size(); ++i) {
    to.Devices.push_back(from.Devices[i]);
  }
  if (to.States.size() < from.States.size()) {
    to.States.insert(to.States.end(),
                     from.States.begin() + static_cast<std::ptrdiff_t>(to.States.size()),
                     from.States.end());
  }
  if (to.Ends.size() < from.Ends.size()) {
    to.Ends.insert(to.Ends.end(), from.Ends.begin() + static_cast<std::ptrdiff_t>(to.Ends.size()),
                   from.Ends.end());
  }
  to.MostLeftOut = from.MostLeftOut;
  // The cached joint and gaze indices are copied so that a later AppendDeviceFrame on `to` reuses
  // them.
  for (int hand = 0; hand < 2; ++hand) {
    for (int joint = 0; joint < kHandJointCount; ++joint) {
      to.JointDevices[hand][joint] = from.JointDevices[hand][joint];
    }
  }
  to.GazeDevice = from.GazeDevice;
}

const char* DeviceKindName(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Tracker:
      return "tracker";
    case DeviceKind::Controller:
      return "controller";
    case DeviceKind::HandJoint:
      return "hand joint";
    case DeviceKind::Gaze:
      return "gaze";
  }
  // A value outside the listed kinds falls through to "device".
  return "device";
}

}  // namespace telvane
