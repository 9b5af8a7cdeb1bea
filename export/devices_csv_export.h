// The extra devices of a recording as a comma-separated table: one row per
// device per sample, a device missing from a sample written as a gap (not
// valid, not tracked, no pose).
#pragma once

#include <span>
#include <string>

#include "capture/device_track.h"
#include "capture/sample_timing.h"
#include "capture/tracking_sample.h"
#include "export/export_control.h"
#include "export/export_result.h"

namespace telvane {

// timing may be empty (runtime_time then stays empty); devices holds one
// frame per sample (samples without a frame have every device missing).
// control may be null. The file appears at path only once it is complete.
Result<Exported> ExportDevicesCsv(std::span<const TrackingSample> samples,
                                  std::span<const SampleTiming> timing, const DeviceTrack& devices,
                                  const std::string& path, ExportControl* control = nullptr);

}  // namespace telvane
