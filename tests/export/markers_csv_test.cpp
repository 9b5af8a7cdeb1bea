// The markers table, compared whole with small fixtures: names of any bytes
// come out as one quoted, valid UTF-8 field each.
#include "export/markers_csv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

namespace fs = std::filesystem;

// Each case exports into a temporary folder under its fixture's name, then must match the stored
// fixture byte for byte; Samples counts the markers written.
TEST(MarkersCsv, ExportsEqualTheirFixtures) {
  struct Case {
    const char* Fixture;
    std::vector<TakeMarker> Markers;
  };
  const Case cases[] = {
      {"markers_none.csv", {}},
      {"markers_names.csv",
       {
           {0.0, "Marker 1"},
           {1.5, "start, then \"turn\""},
           {2.25, std::string("line\nbreak\ttab\x1b[31m\0nul\x7f", 24)},
           {3.125, "\xff\xfe broken \xc3 and \xed\xa0\x80 surrogate"},
           {4.0000005, "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xa5"},
           {12345.678901, ""},
       }},
  };
  TempFolder folder("telvane-markers-csv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Fixture);
    const std::string path = folder / c.Fixture;
    const Result<Exported> result = ExportMarkersCsv(c.Markers, path);
    ASSERT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(result.Value.Samples, c.Markers.size());
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(fs::path(TELVANE_FIXTURES_DIR) / c.Fixture));
  }
}

TEST(MarkersCsv, AnUnwritableDestinationIsReportedAndCreatesNothing) {
  TempFolder folder("telvane-markers-csv");
  // The "missing" subfolder is never created, so the export must fail with a non-empty error and
  // leave no file behind.
  const std::string path = folder / "missing/markers.csv";
  const Result<Exported> result = ExportMarkersCsv({{{1.0, "Marker 1"}}}, path);
  EXPECT_FALSE(result.Ok);
  EXPECT_NE(result.Error, "");
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace telvane
