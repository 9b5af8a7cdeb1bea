// The recording as a comma-separated table, one line per sample.
#pragma once

#include <string>

#include "capture/recorder.h"
#include "export/export_result.h"

namespace telvane {

ExportResult ExportCsv(const Recorder& recorder, const std::string& path);

}  // namespace telvane
