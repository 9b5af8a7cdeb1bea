/*
 * Renders the markers as CSV text in memory, then writes that text to the file by opening, writing
 * and finishing in that order. The first failed step's error is returned.
 */
#include "export/markers_csv.h"

#include <charconv>

#include "export/output_file.h"

namespace telvane {

std::string MarkersCsvText(std::span<const TakeMarker> markers) {
  std::string text = "time,name\n";
  for (const TakeMarker& marker : markers) {
    char number[64];
    const auto written =
        std::to_chars(number, number + sizeof number, marker.Time, std::chars_format::fixed, 6);
    text.append(number, written.ptr);
    text += ",\"";
    for (const char c : CleanMarkerName(marker.Name)) {
      // A quote inside a name is doubled, so a"b is written as "a""b".
      if (c == '"') text += '"';
      text += c;
    }
    text += "\"\n";
  }
  return text;
}

Result<Exported> ExportMarkersCsv(std::span<const TakeMarker> markers, const std::string& path) {
  OutputFile out;
  const std::string text = MarkersCsvText(markers);
  if (Result<> opened = OpenOutputFile(out, path); !opened.Ok) return FailureOf(opened);
  if (Result<> written = WriteOutput(out, text.data(), text.size()); !written.Ok) {
    return FailureOf(written);
  }
  if (Result<> finished = FinishOutputFile(out); !finished.Ok) return FailureOf(finished);
  return Exported{markers.size()};
}

}  // namespace telvane
