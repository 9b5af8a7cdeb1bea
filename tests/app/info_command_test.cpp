// "telvane info": the description and figures of a take, as text and JSON,
// and one line with exit code 1 for a file it cannot read.
#include "app/commands/info_command.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "takes/take_file.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

struct Printed {
  int Code = -1;
  std::string Out;
  std::string Errors;
};

std::string Contents(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  std::fclose(file);
  return text;
}

Printed Describe(const std::string& take, bool json) {
  CommandLine line;
  line.Command = CommandKind::Info;
  line.TakePath = take;
  line.Json = json;
  std::FILE* out = std::tmpfile();
  std::FILE* errors = std::tmpfile();
  Printed printed;
  printed.Code = DescribeTake(line, out, errors);
  printed.Out = Contents(out);
  printed.Errors = Contents(errors);
  return printed;
}

// 2 s at 10 Hz: the head still at 1.6 m, the left hand lost from 1 s on,
// the right hand never tracked.
std::string WriteSmallTake(const TempFolder& folder) {
  std::vector<TrackingSample> samples(21);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    TrackingSample& s = samples[i];
    s.Time = 0.1f * static_cast<float>(i);
    s.TrackingState.HeadPose.ThePose.Position.y = 1.6f;
    s.TrackingState.StatusFlags = ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
    s.TrackingState.HandStatusFlags[0] = i < 10 ? s.TrackingState.StatusFlags : 0u;
  }
  TakeInfo info;
  info.ProgramVersion = "9.8.7";
  info.CreatedUtc = "2026-12-17T04:36:22Z";
  info.RuntimeLink = "virtual";
  info.RuntimeVersion = "1.2.3";
  std::snprintf(info.HmdDesc.ProductName, sizeof info.HmdDesc.ProductName, "Test Headset");
  info.HmdDesc.Resolution = {2160, 1200};
  info.HmdDesc.DisplayRefreshRate = 90.0f;
  const std::string path = folder / "small.telvane";
  EXPECT_EQ(WriteTake(path, info, samples), "");
  return path;
}

TEST(InfoCommand, PrintsMetadataAndFiguresAsText) {
  TempFolder folder("telvane-info");
  const Printed printed = Describe(WriteSmallTake(folder), false);
  ASSERT_EQ(printed.Code, 0) << printed.Errors;
  EXPECT_EQ(printed.Errors, "");
  for (const char* line :
       {"Program: 9.8.7\n", "Runtime: virtual, 1.2.3\n", "Created: 2026-12-17T04:36:22Z\n",
        "Headset: Test Headset (), 2160x1200, 90 Hz\n", "Duration: 2.000 s\n", "Samples: 21\n",
        "Rate: stated not recorded, achieved 10.00 Hz\n",
        "Late, filled late and missing: not recorded\n",
        "  jitter 0.000 mm over 1 still span (1.9 s)\n",
        "Left hand: position tracked 50.0%, orientation tracked 50.0%\n",
        "  longest loss: position 1.000 s, orientation 1.000 s\n", "  jitter: no still span\n"}) {
    EXPECT_NE(printed.Out.find(line), std::string::npos) << line << "\nin:\n" << printed.Out;
  }
}

TEST(InfoCommand, PrintsTheSameAsJson) {
  TempFolder folder("telvane-info");
  const Printed printed = Describe(WriteSmallTake(folder), true);
  ASSERT_EQ(printed.Code, 0) << printed.Errors;
  const nlohmann::json json = nlohmann::json::parse(printed.Out);
  EXPECT_EQ(json["program"], "9.8.7");
  EXPECT_EQ(json["runtime"]["link"], "virtual");
  EXPECT_EQ(json["headset"]["product"], "Test Headset");
  const nlohmann::json& stats = json["statistics"];
  EXPECT_EQ(stats["samples"], 21);
  EXPECT_TRUE(stats["stated_rate_hz"].is_null());
  EXPECT_TRUE(stats["timing"].is_null());
  EXPECT_NEAR(stats["interval_s"]["p50"].get<double>(), 0.1, 1e-6);
  ASSERT_EQ(stats["devices"].size(), 3u);
  EXPECT_EQ(stats["devices"][0]["device"], "head");
  EXPECT_EQ(stats["devices"][0]["still_spans"], 1);
  EXPECT_EQ(stats["devices"][0]["jitter_m"], 0.0);
  EXPECT_TRUE(stats["devices"][2]["jitter_m"].is_null());  // the right hand, never tracked
  EXPECT_NEAR(stats["devices"][1]["position_tracked_share"].get<double>(), 0.5, 1e-6);
}

void SetFormatVersion(const std::string& path, int version) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql =
      "UPDATE metadata SET value = " + std::to_string(version) +
      " WHERE key = 'format_version'; PRAGMA user_version = " + std::to_string(version) + ";";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST(InfoCommand, RefusesWhatIsNotAReadableTakeWithOneLine) {
  TempFolder folder("telvane-info");
  const std::string foreign = folder / "foreign.telvane";
  std::FILE* file = std::fopen(foreign.c_str(), "w");
  std::fputs("not a take\n", file);
  std::fclose(file);
  const std::string newer = WriteSmallTake(folder);
  SetFormatVersion(newer, 99);
  for (const std::string& path : {std::string(folder / "missing.telvane"), foreign, newer}) {
    for (const bool json : {false, true}) {
      const Printed printed = Describe(path, json);
      EXPECT_EQ(printed.Code, 1) << path;
      EXPECT_EQ(printed.Out, "");
      ASSERT_FALSE(printed.Errors.empty());
      EXPECT_EQ(printed.Errors.find('\n'), printed.Errors.size() - 1) << printed.Errors;
      EXPECT_EQ(printed.Errors.rfind("telvane: ", 0), 0u) << printed.Errors;
    }
  }
}

}  // namespace
}  // namespace telvane
