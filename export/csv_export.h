// The recording as a comma-separated table, one line per sample.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "capture/recorder.h"
#include "capture/tracking_sample.h"
#include "export/export_control.h"
#include "export/export_result.h"
#include "export/output_file.h"

namespace telvane {

// control may be null. The file appears at path only once it is complete.
Result<Exported> ExportCsv(std::span<const TrackingSample> recording, const std::string& path,
                           ExportControl* control = nullptr);

Result<Exported> ExportCsv(const Recorder& recorder, const std::string& path,
                           ExportControl* control = nullptr);

// The same table written a run of samples at a time, for a take read from
// disk a chunk at a time: the runs together give exactly ExportCsv's bytes
// for all their samples. Dropping the export unfinished leaves no file.
struct CsvExport {
  OutputFile File;
  std::uint64_t Samples = 0;  // written so far
};

// Opens the file and writes the header.
Result<> BeginCsvExport(CsvExport& csv, const std::string& path, ExportControl* control = nullptr);
// Writes the lines of samples after those written before.
Result<> AppendCsvSamples(CsvExport& csv, std::span<const TrackingSample> samples,
                          ExportControl* control = nullptr);
// Completes the file under its name.
Result<Exported> FinishCsvExport(CsvExport& csv);

}  // namespace telvane
