// MCAP exports read by the MCAP project's own reader (@mcap/core, run by
// node; see mcap_read.js), checked against the long-form table of the same
// take: a full-body take with gaps, sensors, a pose that is not a number and
// markers, and a take of head and hands alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "capture/device_text.h"
#include "export/mcap_export.h"
#include "export/table_export.h"
#include "tests/export/device_takes.h"
#include "tests/export/run_command.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

constexpr const char* kNode = "/usr/bin/node";
const std::string kToolsDir = std::string(TELVANE_SOURCE_DIR) + "/.tools";
const std::string kScript = std::string(TELVANE_SOURCE_DIR) + "/tests/export/mcap_read.js";

// Starts from a 300-sample full-body take with gaps and adds two sensors to every sample.
DeviceTake FullBodyWithSensors() {
  DeviceTake take = FullBodyTake(300, true);
  for (std::size_t k = 0; k < take.Samples.size(); ++k) {
    TrackingSample& s = take.Samples[k];
    s.TrackerCount = 2;
    for (uint32_t i = 0; i < 2; ++i) {
      // Orientation comes first, as in ovrPosef, then position: x is 0 for sensor 0 and 1.5 for
      // sensor 1.
      s.TrackerPoses[i].Pose = {{0.0f, 0.38268343f, 0.0f, 0.92387953f}, {1.5f * i, 2.0f, -1.5f}};
      // The second sensor is unplugged for a while.
      const bool connected = i == 0 || k < 100 || k >= 150;
      s.TrackerPoses[i].TrackerFlags =
          connected ? ovrTracker_Connected | ovrTracker_PoseTracked : 0u;
    }
  }
  take.Samples[7].TrackingState.HeadPose.ThePose.Position.x =
      std::numeric_limits<float>::quiet_NaN();
  return take;
}

TEST(McapReadTest, TheMcapReaderReadsWhatTheTableHolds) {
  ASSERT_EQ(::access(kNode, X_OK), 0) << kNode << " is missing (scripts/install-deps.sh)";
  ASSERT_EQ(::access((kToolsDir + "/node_modules/@mcap/core/package.json").c_str(), R_OK), 0)
      << "@mcap/core is missing: run scripts/install-deps.sh";
  const TempFolder folder("telvane-mcap-read");

  struct Case {
    const char* Name;
    DeviceTake Take;
    std::vector<TakeMarker> Markers;
  };
  // Clearing the device list leaves only the head and hands in both exports.
  DeviceTake headAndHands = FullBodyTake(120, false);
  headAndHands.Devices = {};
  const Case cases[] = {
      {"full body with gaps, sensors and markers",
       FullBodyWithSensors(),
       {{0.0, "start"},
        {1.5, "a \"quoted\", name\n\xff"},
        {1.5, "twice at 1.5 s"},
        {99.0, "late"}}},
      {"head and hands", headAndHands, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The same three paths serve every case, and each case overwrites the previous one's files.
    const std::string mcap = folder / "take.mcap";
    const std::string table = folder / "table.csv";
    const std::string markers = folder / "markers.json";
    const Result<Exported> written =
        ExportMcap(c.Take.Samples, c.Take.Devices, c.Markers, mcap, nullptr);
    ASSERT_TRUE(written.Ok) << written.Error;
    // Every input sample counts as written, including the NaN one and those with a disconnected
    // sensor.
    EXPECT_EQ(written.Value.Samples, c.Take.Samples.size());
    // The table, exported from the same samples and devices, is what the script checks the MCAP
    // contents against.
    ASSERT_TRUE(ExportTable(c.Take.Samples, c.Take.Devices, table).Ok);
    nlohmann::json expected = nlohmann::json::array();
    for (const TakeMarker& m : c.Markers) {
      // Expected names pass through SafeDeviceText, so the script compares against the converted
      // text, not raw bytes such as \xff.
      expected.push_back({{"time", m.Time}, {"name", SafeDeviceText(m.Name)}});
    }
    // The temporary stream is flushed and closed at the end of this statement, before the script
    // reads the file.
    std::ofstream(markers) << expected.dump();
    const CommandResult run =
        RunCommand(std::string(kNode) + " " + Quoted(kScript) + " " + Quoted(kToolsDir) + " " +
                   Quoted(mcap) + " " + Quoted(table) + " " + Quoted(markers));
    EXPECT_EQ(run.Status, 0) << run.Output;
    // The script output is only logged; the exit status alone decides whether the case passes.
    std::cout << c.Name << ": " << run.Output;
  }
}

}  // namespace
}  // namespace telvane
