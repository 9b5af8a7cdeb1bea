// The recording as one exact long-form table: a row for every device of
// every sample (head, hands, the sensors, trackers, hand joints and gaze)
// with the sample's index and its time in nine significant digits, which
// give every stored time back exactly. The writer is fed the samples one by
// one, in order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "capture/device_track.h"
#include "capture/tracking_sample.h"
#include "export/export_control.h"
#include "export/export_result.h"
#include "export/output_file.h"

namespace telvane {

inline constexpr const char* kTableHeader =
    "sample,time,device,role,x,y,z,qx,qy,qz,qw,vx,vy,vz,wx,wy,wz,position_valid,"
    "orientation_valid,position_tracked,orientation_tracked,radius\r\n";

struct TableWriter {
  OutputFile File;
  std::string Out;
  std::vector<std::string> Names;  // "name,role" of each listed device, as written
  uint64_t Samples = 0;
};

// Creates the file (it takes path's name only once finished).
Result<> StartTable(TableWriter& writer, const std::string& path);

// Writes the rows of the next sample: devices holds the take's devices,
// states the sample's states (see FrameStates).
Result<> WriteTableSample(TableWriter& writer, const TrackingSample& sample,
                          const DeviceTrack& devices, std::span<const DeviceState> states);

Result<Exported> FinishTable(TableWriter& writer);

// The whole recording; devices holds one frame per sample, or none. control
// may be null.
Result<Exported> ExportTable(std::span<const TrackingSample> samples, const DeviceTrack& devices,
                             const std::string& path, ExportControl* control = nullptr);

// A time as both tables write it: nine significant digits.
void AppendExactTime(std::string& out, float seconds);

// Counts the samples whose Time the main CSV writes as the sample before's
// (six significant digits) although the times differ, fed one sample at a
// time. Times that are the same are the same in the table too.
struct CsvTimeRepeats {
  char Last[40] = {};
  float LastTime = 0.0f;
  uint64_t Repeats = 0;
  bool Any = false;
};
void CountCsvTime(CsvTimeRepeats& repeats, float seconds);

}  // namespace telvane
