// The recording as a comma-separated table, one line per sample.
#pragma once

#include <span>
#include <string>

#include "capture/recorder.h"
#include "capture/tracking_sample.h"
#include "export/export_control.h"
#include "export/export_result.h"

namespace telvane {

// control may be null. The file appears at path only once it is complete.
Result<Exported> ExportCsv(std::span<const TrackingSample> recording, const std::string& path,
                           ExportControl* control = nullptr);

Result<Exported> ExportCsv(const Recorder& recorder, const std::string& path,
                           ExportControl* control = nullptr);

}  // namespace telvane
