/*
 * Builds the DevicesShown summary from either live readings or one frame of a recorded
 * DeviceTrack, together with each device's pose update rate. Live readings arrive with rates
 * already measured. For a recording, RecordedRates counts pose changes over the second of samples
 * ending at the frame. Text fields pass through SafeDeviceText, and ShowsAnything tells whether
 * the result holds anything to list.
 */
#include "panels/devices_shown.h"

#include <cstring>
#include <string_view>

#include "capture/device_text.h"
#include "records/hand_joints.h"

namespace telvane {

namespace {

// The reading's text fields are fixed-size arrays that need not end in a NUL; strnlen stops at the
// array's size.
std::string FieldText(const char* field, std::size_t bytes) {
  return SafeDeviceText(std::string_view(field, strnlen(field, bytes)));
}

// How often each device's pose changed in the second of samples up to frame.
std::vector<float> RecordedRates(const DeviceTrack& track, std::size_t frame,
                                 std::span<const TrackingSample> samples) {
  std::vector<float> rates(track.Devices.size(), -1.0f);
  // -1 marks a rate that could not be measured, and a frame outside the samples or the track
  // leaves every rate at -1.
  if (frame >= samples.size() || frame >= FrameCount(track)) return rates;
  const float now = samples[frame].Time;
  // Walks back while the previous sample lies within one second of now. With times 0, 0.5, 1.0 and
  // 1.5, frame 3 stops at first = 2, because 0.5 is not later than 1.5 - 1.
  std::size_t first = frame;
  while (first > 0 && samples[first - 1].Time > now - 1.0f) --first;
  // A window that starts after sample 0 counts as a full second; otherwise the span from sample 0
  // is used. Frame 1 at 0.5 s gives 0.5, and frame 0 gives 0 and so no rates.
  const double seconds = first > 0 ? 1.0 : static_cast<double>(now - samples[first].Time);
  if (!(seconds > 0.0)) return rates;
  // last points at each device's previous pose inside the track's own storage; the byte comparison
  // counts a change only when the pose bytes differ.
  std::vector<const ovrPosef*> last(track.Devices.size(), nullptr);
  std::vector<int> changes(track.Devices.size(), 0);
  for (std::size_t i = first; i <= frame; ++i) {
    for (const DeviceState& state : FrameStates(track, i)) {
      if (state.Device >= last.size()) continue;
      const ovrPosef*& before = last[state.Device];
      if (before != nullptr && std::memcmp(before, &state.Location.Pose, sizeof(ovrPosef)) != 0) {
        ++changes[state.Device];
      }
      before = &state.Location.Pose;
    }
  }
  // A device that never changed, or never appeared in the window, gets 0, not -1.
  for (std::size_t d = 0; d < rates.size(); ++d) {
    rates[d] = static_cast<float>(changes[d] / seconds);
  }
  return rates;
}

}  // namespace

DevicesShown LiveDevices(const DeviceReadings& readings, const DeviceRates& rates) {
  DevicesShown shown;
  // Readings past kMaxTrackedDevices are not shown, and each tracker's rate is taken at the same
  // index i.
  const uint32_t count = std::min(readings.Count, kMaxTrackedDevices);
  for (uint32_t i = 0; i < count; ++i) {
    const DeviceReading& reading = readings.Devices[i];
    DeviceRow row;
    row.Name = FieldText(reading.Name, sizeof reading.Name);
    // The role is preferred, and the path stands in when the role is empty.
    row.RoleOrPath = reading.Role[0] != '\0' ? FieldText(reading.Role, sizeof reading.Role)
                                             : FieldText(reading.Path, sizeof reading.Path);
    row.Kind = reading.Kind;
    row.Location = reading.Location;
    row.Rate = rates.Trackers[i];
    shown.Trackers.push_back(std::move(row));
  }
  shown.HandsOffered = readings.HasHands;
  // Hand data is copied only when the reading offers hands; otherwise the hands keep their
  // defaults.
  for (int hand = 0; hand < 2 && readings.HasHands; ++hand) {
    shown.Hands[hand].Active = readings.Hands[hand].Active;
    std::memcpy(shown.Hands[hand].Joints, readings.Hands[hand].Joints,
                sizeof shown.Hands[hand].Joints);
    shown.Hands[hand].Rate = rates.Hands[hand];
  }
  // Live gaze is active whenever it is offered.
  shown.GazeOffered = shown.GazeActive = readings.HasGaze;
  shown.Gaze = readings.Gaze;
  shown.GazeRate = rates.Gaze;
  shown.LeftOut = readings.LeftOut;
  shown.Unavailable = FieldText(readings.Unavailable, sizeof readings.Unavailable);
  return shown;
}

DevicesShown RecordedDevices(const DeviceTrack& track, std::size_t frame,
                             std::span<const TrackingSample> samples) {
  DevicesShown shown;
  const std::vector<float> rates = RecordedRates(track, frame, samples);
  for (const DeviceState& state : FrameStates(track, frame)) {
    if (state.Device >= track.Devices.size()) continue;
    const DeviceEntry& device = track.Devices[state.Device];
    // Each state of the frame goes by its device's kind: hand joints fill a hand, gaze fills the
    // gaze, and trackers and controllers add a row.
    switch (device.Kind) {
      case DeviceKind::HandJoint:
        // A joint whose hand or joint index is out of range is skipped, so nothing is written
        // outside the arrays.
        if (device.Hand < 0 || device.Hand > 1 || device.Joint < 0 ||
            device.Joint >= kHandJointCount) {
          break;
        }
        shown.HandsOffered = true;
        shown.Hands[device.Hand].Active = true;
        shown.Hands[device.Hand].Joints[device.Joint] = state.Location;
        // A hand's rate is the rate of its wrist joint.
        if (device.Joint == kHandWristJoint) shown.Hands[device.Hand].Rate = rates[state.Device];
        break;
      case DeviceKind::Gaze:
        shown.GazeOffered = shown.GazeActive = true;
        shown.Gaze = state.Location;
        shown.GazeRate = rates[state.Device];
        break;
      case DeviceKind::Tracker:
      case DeviceKind::Controller: {
        DeviceRow row;
        row.Name = SafeDeviceText(device.Name);
        row.RoleOrPath = SafeDeviceText(device.Role.empty() ? device.Path : device.Role);
        row.Kind = device.Kind;
        row.Location = state.Location;
        row.Rate = rates[state.Device];
        shown.Trackers.push_back(std::move(row));
        break;
      }
    }
  }
  // A recorded frame reports no devices left out.
  shown.LeftOut = 0;
  return shown;
}

// A hand or the gaze counts only when active; being offered is not enough.
bool ShowsAnything(const DevicesShown& shown) {
  return !shown.Trackers.empty() || shown.Hands[0].Active || shown.Hands[1].Active ||
         shown.GazeActive;
}

}  // namespace telvane
