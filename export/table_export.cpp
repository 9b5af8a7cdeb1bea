/*
 * Writes the long-form CSV table in three calls: StartTable opens the output and seeds the buffer
 * with the header, WriteTableSample appends one row per device of a sample and writes the buffer
 * out once it reaches 1 MiB, and FinishTable writes the rest and finishes the file. The writer's
 * Samples counter gives each sample its index, so samples go through one writer in order. Each
 * other device's name and role text is built once and cached in Names. ExportTable drives the
 * three calls over a whole recording.
 */
#include "export/table_export.h"

#include <charconv>
#include <cstring>

#include "capture/device_text.h"
#include "export/number_text.h"

namespace telvane {

namespace {

// Once a sample leaves Out at this size or more it is written out, so the buffer holds about 1 MiB
// plus one sample's rows.
constexpr std::size_t kFlushBytes = 1 << 20;

// A text field: quoted when it holds a comma, a quote or begins or ends with
// a blank (as in the devices table).
void AppendField(std::string& out, const std::string& raw) {
  const std::string text = SafeDeviceText(raw);
  // Quoting is decided on the text after SafeDeviceText: a comma or quote anywhere, or a blank at
  // either end. Example: say "hi" becomes "say ""hi""" with each inner quote doubled; an empty
  // name is written as nothing.
  const bool quote = text.find_first_of(",\"") != std::string::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Nine significant digits give every float back exactly.
void AppendFloat(std::string& out, float value) {
  char text[32];
  const std::to_chars_result end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9);
  out.append(text, end.ptr);
}

void AppendValues(std::string& out, const ovrPosef& pose) {
  for (float v : {pose.Position.x, pose.Position.y, pose.Position.z, pose.Orientation.x,
                  pose.Orientation.y, pose.Orientation.z, pose.Orientation.w}) {
    out += ',';
    AppendFloat(out, v);
  }
}

void AppendVelocities(std::string& out, const ovrVector3f& linear, const ovrVector3f& angular) {
  for (float v : {linear.x, linear.y, linear.z, angular.x, angular.y, angular.z}) {
    out += ',';
    AppendFloat(out, v);
  }
}

void AppendFlags(std::string& out, bool positionValid, bool orientationValid, bool positionTracked,
                 bool orientationTracked) {
  for (bool set : {positionValid, orientationValid, positionTracked, orientationTracked}) {
    out += set ? ",1" : ",0";
  }
}

// The beginning of every row of a sample: its index and time.
void AppendPrefix(std::string& out, uint64_t index, float time) {
  char text[24];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, index);
  out.append(text, end.ptr);
  out += ',';
  AppendExactTime(out, time);
  out += ',';
}

// Head and hands carry the runtime's status flags: tracked means valid.
void AppendPoseState(std::string& out, uint64_t index, float time, const char* device,
                     const ovrPoseStatef& state, uint32_t status) {
  AppendPrefix(out, index, time);
  out += device;
  AppendValues(out, state.ThePose);
  AppendVelocities(out, state.LinearVelocity, state.AngularVelocity);
  const bool orientation = (status & ovrStatus_OrientationTracked) != 0;
  const bool position = (status & ovrStatus_PositionTracked) != 0;
  // The runtime gives only tracked bits, so each tracked bit also fills its matching valid column;
  // the closing ",\r\n" leaves the radius column empty.
  AppendFlags(out, position, orientation, position, orientation);
  out += ",\r\n";
}

constexpr const char* kSensorNames[kMaxStoredTrackers] = {"sensor 0,sensor", "sensor 1,sensor",
                                                          "sensor 2,sensor", "sensor 3,sensor"};

}  // namespace

void AppendExactTime(std::string& out, float seconds) { AppendFloat(out, seconds); }

void CountCsvTime(CsvTimeRepeats& repeats, float seconds) {
  char text[40] = {};
  // Formats the time as the main CSV does. A repeat is counted only after the first call (Any),
  // when the text matches the previous one while the float differs: two different times that both
  // print as 1.23457 add one, two equal times add none.
  WriteGeneral6(text, text + kNumberTextCapacity, seconds);
  if (repeats.Any && std::strcmp(text, repeats.Last) == 0 && seconds != repeats.LastTime) {
    ++repeats.Repeats;
  }
  std::memcpy(repeats.Last, text, sizeof text);
  repeats.LastTime = seconds;
  repeats.Any = true;
}

Result<> StartTable(TableWriter& writer, const std::string& path) {
  if (Result<> opened = OpenOutputFile(writer.File, path); !opened.Ok) return opened;
  // The header starts the buffer, and Names is cleared so device name text is rebuilt for this
  // table.
  writer.Out = kTableHeader;
  writer.Names.clear();
  writer.Samples = 0;
  return Done{};
}

Result<> WriteTableSample(TableWriter& writer, const TrackingSample& sample,
                          const DeviceTrack& devices, std::span<const DeviceState> states) {
  std::string& out = writer.Out;
  const uint64_t index = writer.Samples++;
  const float time = sample.Time;
  const ovrTrackingState& tracking = sample.TrackingState;
  AppendPoseState(out, index, time, "head,head", tracking.HeadPose, tracking.StatusFlags);
  AppendPoseState(out, index, time, "left hand,left hand", tracking.HandPoses[0],
                  tracking.HandStatusFlags[0]);
  AppendPoseState(out, index, time, "right hand,right hand", tracking.HandPoses[1],
                  tracking.HandStatusFlags[1]);
  // At most kMaxStoredTrackers sensors, which is also the size of kSensorNames indexed by s.
  const uint32_t sensors =
      sample.TrackerCount < kMaxStoredTrackers ? sample.TrackerCount : kMaxStoredTrackers;
  for (uint32_t s = 0; s < sensors; ++s) {
    const ovrTrackerPose& pose = sample.TrackerPoses[s];
    AppendPrefix(out, index, time);
    out += kSensorNames[s];
    AppendValues(out, pose.Pose);
    out += ",,,,,,";  // a sensor reports no velocity
    const bool connected = (pose.TrackerFlags & ovrTracker_Connected) != 0;
    const bool tracked = (pose.TrackerFlags & ovrTracker_PoseTracked) != 0;
    // Connected fills both valid columns, pose-tracked both tracked columns.
    AppendFlags(out, connected, connected, tracked, tracked);
    out += ",\r\n";
  }
  // Names is only ever appended to, so the cache grows to the current device list and each entry
  // keeps its device index; the role column falls back to the path when Role is empty.
  while (writer.Names.size() < devices.Devices.size()) {
    const DeviceEntry& device = devices.Devices[writer.Names.size()];
    std::string text;
    AppendField(text, device.Name);
    text += ',';
    AppendField(text, device.Role.empty() ? device.Path : device.Role);
    writer.Names.push_back(std::move(text));
  }
  for (const DeviceState& state : states) {
    if (state.Device >= writer.Names.size()) continue;
    const DeviceLocation& l = state.Location;
    AppendPrefix(out, index, time);
    out += writer.Names[state.Device];
    AppendValues(out, l.Pose);
    AppendVelocities(out, l.LinearVelocity, l.AngularVelocity);
    AppendFlags(out, (l.Flags & kDevicePositionValid) != 0,
                (l.Flags & kDeviceOrientationValid) != 0, (l.Flags & kDevicePositionTracked) != 0,
                (l.Flags & kDeviceOrientationTracked) != 0);
    out += ',';
    // Only hand joints fill radius; other devices leave the field empty after the comma.
    if (devices.Devices[state.Device].Kind == DeviceKind::HandJoint) AppendFloat(out, l.Radius);
    out += "\r\n";
  }
  if (out.size() >= kFlushBytes) {
    if (Result<> written = WriteOutput(writer.File, out.data(), out.size()); !written.Ok) {
      return written;
    }
    out.clear();
  }
  return Done{};
}

Result<Exported> FinishTable(TableWriter& writer) {
  // Whatever remains in the buffer, possibly only the header for an empty recording, is written
  // before the file is finished.
  if (Result<> written = WriteOutput(writer.File, writer.Out.data(), writer.Out.size());
      !written.Ok) {
    return FailureOf(written);
  }
  writer.Out.clear();
  if (Result<> finished = FinishOutputFile(writer.File); !finished.Ok) return FailureOf(finished);
  return Exported{writer.Samples};
}

Result<Exported> ExportTable(std::span<const TrackingSample> samples, const DeviceTrack& devices,
                             const std::string& path, ExportControl* control) {
  TableWriter writer;
  if (Result<> started = StartTable(writer, path); !started.Ok) return FailureOf(started);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Cancellation is checked before each sample and discards the partial file; the relaxed
    // operations carry only the flag and the progress count.
    if (control != nullptr && control->Cancel.load(std::memory_order_relaxed)) {
      DiscardOutputFile(writer.File);
      return Cancel();
    }
    if (Result<> written = WriteTableSample(writer, samples[i], devices, FrameStates(devices, i));
        !written.Ok) {
      return FailureOf(written);
    }
    if (control != nullptr) control->SamplesDone.fetch_add(1, std::memory_order_relaxed);
  }
  return FinishTable(writer);
}

}  // namespace telvane
