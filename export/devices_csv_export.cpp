/*
 * Writes the extra devices of a recording as a CSV table, one row per device per sample. Each
 * device's name and role fields are formatted once. Then, for each sample, a per-device pointer
 * table is filled from that sample's frame. Every device gets a row that starts with the sample's
 * time prefix and holds either a gap or its pose, four flags and, for hand joints only, a radius.
 * Rows gather in one string that is written whenever it reaches 1 MiB after a sample, and the file
 * is finished only after the last sample.
 */
#include "export/devices_csv_export.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "capture/device_text.h"
#include "export/output_file.h"
#include "export/table_export.h"

namespace telvane {

namespace {

constexpr std::string_view kHeader =
    "time,runtime_time,device,role,x,y,z,qx,qy,qz,qw,position_valid,orientation_valid,"
    "position_tracked,orientation_tracked,radius\r\n";

// Checked only between samples, so the buffer can pass this size by one sample's rows.
constexpr std::size_t kFlushBytes = 1 << 20;

// A text field: quoted when it holds a comma, a quote or begins with a blank.
void AppendField(std::string& out, const std::string& raw) {
  const std::string text = SafeDeviceText(raw);
  // Quoted when it holds a comma or a quote, or begins or ends with a space: Left, rear becomes
  // "Left, rear", and a"b becomes "a""b".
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
  const int n = std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  out.append(text, static_cast<std::size_t>(n));
}

void AppendDouble(std::string& out, double value) {
  char text[40];
  // Seventeen significant digits give every double back exactly.
  const int n = std::snprintf(text, sizeof text, "%.17g", value);
  out.append(text, static_cast<std::size_t>(n));
}

// Writes its own leading comma, so each flag becomes the next column.
void AppendFlag(std::string& out, bool set) { out += set ? ",1" : ",0"; }

}  // namespace

Result<Exported> ExportDevicesCsv(std::span<const TrackingSample> samples,
                                  std::span<const SampleTiming> timing, const DeviceTrack& devices,
                                  const std::string& path, ExportControl* control) {
  OutputFile file;
  if (Result<> opened = OpenOutputFile(file, path); !opened.Ok) return FailureOf(opened);
  // Each device's name and role once, as written.
  std::vector<std::string> names;
  names.reserve(devices.Devices.size());
  for (const DeviceEntry& device : devices.Devices) {
    std::string text;
    AppendField(text, device.Name);
    text += ',';
    // With no role, the device's path fills the role column.
    AppendField(text, device.Role.empty() ? device.Path : device.Role);
    names.push_back(std::move(text));
  }
  std::string out(kHeader);
  // One slot per device, reset for each sample; null means the device has no state in that sample.
  std::vector<const DeviceState*> present(devices.Devices.size(), nullptr);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Checked once per sample; discarding the file leaves nothing at path.
    if (control != nullptr && control->Cancel.load(std::memory_order_relaxed)) {
      DiscardOutputFile(file);
      return Cancel();
    }
    std::fill(present.begin(), present.end(), nullptr);
    for (const DeviceState& state : FrameStates(devices, i)) {
      // A state whose device index lies beyond the device list is ignored.
      if (state.Device < present.size()) present[state.Device] = &state;
    }
    std::string prefix;
    AppendExactTime(prefix, samples[i].Time);  // as the long-form table writes it
    prefix += ',';
    // Left empty for samples past the end of timing.
    if (i < timing.size()) AppendDouble(prefix, timing[i].RuntimeTime);
    prefix += ',';
    for (std::size_t d = 0; d < present.size(); ++d) {
      out += prefix;
      out += names[d];
      const DeviceState* state = present[d];
      if (state == nullptr) {
        // Missing from this sample: a gap.
        out += ",,,,,,,,0,0,0,0,\r\n";
        continue;
      }
      const DeviceLocation& l = state->Location;
      for (float v : {l.Pose.Position.x, l.Pose.Position.y, l.Pose.Position.z, l.Pose.Orientation.x,
                      l.Pose.Orientation.y, l.Pose.Orientation.z, l.Pose.Orientation.w}) {
        out += ',';
        AppendFloat(out, v);
      }
      AppendFlag(out, (l.Flags & kDevicePositionValid) != 0);
      AppendFlag(out, (l.Flags & kDeviceOrientationValid) != 0);
      AppendFlag(out, (l.Flags & kDevicePositionTracked) != 0);
      AppendFlag(out, (l.Flags & kDeviceOrientationTracked) != 0);
      out += ',';
      // Only hand joints have a radius; other devices leave the last column empty.
      if (devices.Devices[d].Kind == DeviceKind::HandJoint) AppendFloat(out, l.Radius);
      out += "\r\n";
    }
    // Checked after a whole sample, so a sample's rows are never split across two writes.
    if (out.size() >= kFlushBytes) {
      if (Result<> written = WriteOutput(file, out.data(), out.size()); !written.Ok) {
        return FailureOf(written);
      }
      out.clear();
    }
    // Counted once the sample's rows are buffered, before they reach the file.
    if (control != nullptr) control->SamplesDone.fetch_add(1, std::memory_order_relaxed);
  }
  if (Result<> written = WriteOutput(file, out.data(), out.size()); !written.Ok) {
    return FailureOf(written);
  }
  // Finishing is what makes the file appear at path.
  if (Result<> finished = FinishOutputFile(file); !finished.Ok) return FailureOf(finished);
  // Samples is the sample count, not the row count; the other counts stay zero.
  return Exported{samples.size()};
}

}  // namespace telvane
