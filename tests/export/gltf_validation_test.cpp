// glTF exports checked by the Khronos glTF Validator, run by node: no error
// and no warning for takes with 0 to 4 sensors, non-finite poses, repeated
// times, never-captured samples and no sample at all, and for takes with
// trackers, both hands' joints and the gaze, with and without gaps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "export/gltf_export.h"
#include "tests/export/device_takes.h"
#include "tests/export/gltf_test_takes.h"
#include "tests/export/run_command.h"
#include "tests/support/temp_folder.h"

namespace telvane {

namespace {

using namespace gltf_test;

// Checked for execute permission before anything is exported, so a machine without node fails here
// with an install hint instead of at the validator run.
constexpr const char* kNode = "/usr/bin/node";
// scripts/install-deps.sh installs the validator package here.
const std::string kValidatorDir =
    std::string(TELVANE_SOURCE_DIR) + "/.tools/node_modules/gltf-validator";
// The script gets the validator folder, then the .glb paths in case order; the loop below reads
// its output as one JSON line per file, in that same order.
const std::string kScript = std::string(TELVANE_SOURCE_DIR) + "/tests/export/gltf_validate.js";

// A moving take of n samples at 90 Hz with the given number of sensors.
std::vector<TrackingSample> MovingTake(size_t n, uint32_t sensors) {
  std::vector<TrackingSample> take(n, TrackingSample{});
  for (size_t k = 0; k < n; ++k) {
    TrackingSample& s = take[k];
    // t is k / 90 seconds, so sample 90 falls at 1 s; a = 0.5 sin(t) stays within ±0.5, e.g. k =
    // 45 gives t = 0.5 and a ≈ 0.24.
    const double t = k / 90.0;
    const float a = static_cast<float>(0.5 * std::sin(t));
    // {0, sin a, 0, cos a} has unit length for any a, so every sample's orientation is a valid
    // turn of 2a about Y.
    const ovrQuatf turn = {0, std::sin(a), 0, std::cos(a)};
    s.Time = static_cast<float>(t);
    s.TrackingState.HandPoses[0].ThePose = Pose({a, 1.1f, -0.3f}, turn);
    s.TrackingState.HandPoses[1].ThePose = Pose({-a, 1.0f, -0.3f}, turn);
    s.TrackingState.HeadPose.ThePose = Pose({0, 1.6f, a}, turn);
    s.TrackerCount = sensors;
    for (uint32_t i = 0; i < sensors; ++i) {
      // Sensors stand 1.5 m apart along x and hold still, so only the head and hands move.
      s.TrackerPoses[i].Pose = Pose({1.5f * i, 2, -1.5f}, kEighthAboutY);
      s.TrackerDescs[i] = {1.745f, 1.3f, 0.4f, 2.5f};
    }
  }
  return take;
}

std::vector<TrackingSample> Damaged() {
  // Each fault below sits among valid samples of a clean 40-sample, two-sensor take.
  std::vector<TrackingSample> take = MovingTake(40, 2);
  take[3].TrackingState.HeadPose.ThePose.Position.x = kNaN;
  take[4].TrackingState.HandPoses[0].ThePose.Orientation.w = kInf;
  take[5].TrackerPoses[1].Pose.Position.z = -kInf;
  take[6].Time = take[5].Time;                                                 // repeated time
  take[9].Time = take[2].Time;                                                 // time going back
  take[10].Time = kNaN;                                                        // no time at all
  take[11].TrackingState.HandPoses[1].ThePose = ovrPosef{};                    // never captured
  // Applied to all 40 samples, so sensor 0 has no finite orientation anywhere, while sensor 1
  // stays finite apart from sample 5's position.
  for (TrackingSample& s : take) s.TrackerPoses[0].Pose.Orientation.x = kNaN;  // never a key
  return take;
}

TEST(GltfValidationTest, TheKhronosValidatorFindsNoErrorAndNoWarning) {
  ASSERT_EQ(::access(kNode, X_OK), 0) << kNode << " is missing: install the Debian package "
                                      << "nodejs (scripts/install-deps.sh)";
  ASSERT_EQ(::access((kValidatorDir + "/package.json").c_str(), R_OK), 0)
      << kValidatorDir << " is missing: run scripts/install-deps.sh";

  // An empty path means the folder could not be made.
  const TempFolder folder("telvane-gltf-validation");
  ASSERT_FALSE(folder.Path.empty());
  const std::filesystem::path& dir = folder.Path;

  struct Case {
    const char* Name;
    std::vector<TrackingSample> Take;
    // Defaults to empty, so only the markers case has to list any.
    std::vector<TakeMarker> Markers = {};
  };
  // The two full-body cases keep an empty Take; their data comes from fullBody and withGaps,
  // picked by name in the loop.
  const Case cases[] = {
      {"no sample", {}},
      {"no sensor", MovingTake(200, 0)},
      {"one sensor", MovingTake(200, 1)},
      {"two sensors", MovingTake(200, 2)},
      {"three sensors", MovingTake(200, 3)},
      {"four sensors", MovingTake(200, 4)},
      {"non-finite poses and times, repeated times", Damaged()},
      {"one sample", MovingTake(1, 1)},
      {"never captured (all-zero samples)", std::vector<TrackingSample>(1000, TrackingSample{})},
      {"the small take", SmallTake()},
      {"the small take with markers", SmallTake(), SmallTakeMarkers()},
      {"full body", {}},
      {"full body with gaps", {}},
  };
  const DeviceTake fullBody = FullBodyTake(200, false);
  const DeviceTake withGaps = FullBodyTake(200, true);
  // One validator run for all files: node takes a second to start.
  std::string commandLine =
      std::string(kNode) + " " + Quoted(kScript) + " " + Quoted(kValidatorDir);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Name);
    // Files are named by index, 0.glb upward, and appended to the command in the same order the
    // report lines are read back.
    const std::string path = (dir / (std::to_string(i) + ".glb")).string();
    const std::string name = cases[i].Name;
    // Chosen by exact name: renaming either full-body case without changing these strings would
    // export its empty Take instead.
    const DeviceTake* devices = name == "full body"             ? &fullBody
                                : name == "full body with gaps" ? &withGaps
                                                                : nullptr;
    // Device takes are exported with the device list and no markers; every other case passes its
    // own markers and no device list.
    const Result<Exported> result =
        devices != nullptr
            ? ExportGltf(devices->Samples, Headset(), path, nullptr, {}, &devices->Devices)
            : ExportGltf(cases[i].Take, Headset(), path, nullptr, cases[i].Markers);
    // The first failed export ends the test before node is started.
    ASSERT_TRUE(result.Ok) << result.Error;
    commandLine += ' ';
    commandLine += Quoted(path);
  }
  const CommandResult run = RunCommand(commandLine);
  ASSERT_EQ(run.Status, 0) << run.Output;
  std::istringstream lines(run.Output);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string line;
    // Fewer lines than cases means the validator skipped or failed a file.
    ASSERT_TRUE(std::getline(lines, line)) << run.Output;
    // With exceptions off, a line that is not JSON yields a discarded value instead of throwing,
    // so the assert below can print it.
    const nlohmann::json report = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << line;
    EXPECT_EQ(report["errors"], 0) << report["messages"].dump(1);
    EXPECT_EQ(report["warnings"], 0) << report["messages"].dump(1);
  }
}

}  // namespace

}  // namespace telvane
