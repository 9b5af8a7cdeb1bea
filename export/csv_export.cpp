// Placeholder until the CSV writer lands.
#include "export/csv_export.h"

ExportResult ExportCsv(const Recorder&, const std::string&) { return {false, "not implemented"}; }
