// "telvane info": the description and figures of a take, as text and JSON,
// and one line with exit code 1 for a file it cannot read.
#include "app/commands/info_command.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "takes/take_file.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

// Code stays -1 until DescribeTake returns; Out and Errors hold everything written to each stream.
struct Printed {
  int Code = -1;
  std::string Out;
  std::string Errors;
};

// Rewinds before reading, because the writer left the position at the end. Reads in 4096-byte
// chunks until fread returns 0, then closes the file, so a stream passed in here must not be used
// again.
std::string Contents(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  std::fclose(file);
  return text;
}

// Runs the Info command against two temporary files instead of the real standard streams. The
// return code and each stream's full text are captured, and both files are closed by Contents.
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
// the right hand never tracked. With a rate, the take says it was captured
// at 10 Hz and keeps the given timing; without, it is an "Every frame" take.
std::string WriteSmallTake(const TempFolder& folder, std::optional<double> rate = std::nullopt,
                           const std::vector<SampleTiming>& timing = {},
                           const std::string& runtimeVersion = "1.2.3") {
  // 21 samples 0.1 s apart give times 0.0 to 2.0 s, hence "Duration: 2.000 s" and an achieved rate
  // of 10.00 Hz.
  std::vector<TrackingSample> samples(21);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    TrackingSample& s = samples[i];
    s.Time = 0.1f * static_cast<float>(i);
    s.TrackingState.HeadPose.ThePose.Position.y = 1.6f;
    s.TrackingState.StatusFlags = ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
    // Samples 0 to 9 (0.0 to 0.9 s) copy the head's flags to the left hand, and from sample 10
    // (1.0 s) on they are 0. The expected figures for this are 50.0% tracked and a longest loss of
    // 1.000 s. HandStatusFlags[1] is left at zero, so the right hand is never tracked.
    s.TrackingState.HandStatusFlags[0] = i < 10 ? s.TrackingState.StatusFlags : 0u;
  }
  TakeInfo info;
  info.ProgramVersion = "9.8.7";
  info.CreatedUtc = "2026-12-17T04:36:22Z";
  info.RuntimeLink = "virtual";
  info.RuntimeVersion = runtimeVersion;
  // snprintf bounds the copy by the fixed array's size and always terminates it.
  std::snprintf(info.HmdDesc.ProductName, sizeof info.HmdDesc.ProductName, "Test Headset");
  info.HmdDesc.Resolution = {2160, 1200};
  info.HmdDesc.DisplayRefreshRate = 90.0f;
  info.CaptureRate = rate;
  // The name depends only on whether a rate is given, so a second call of the same kind in one
  // folder writes to the same path.
  const std::string path = folder / (rate ? "timed.telvane" : "small.telvane");
  EXPECT_EQ(WriteTake(path, info, samples, timing).Error, "");
  return path;
}

TEST(InfoCommand, PrintsMetadataAndFiguresAsText) {
  TempFolder folder("telvane-info");
  const Printed printed = Describe(WriteSmallTake(folder), false);
  ASSERT_EQ(printed.Code, 0) << printed.Errors;
  EXPECT_EQ(printed.Errors, "");
  // Each expected line is searched for as a substring ending in its newline, so every line must
  // appear whole, but their order is not checked.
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

// A take is shared input: its texts reach the terminal as printable text.
TEST(InfoCommand, PrintsTheTakesTextsEscaped) {
  TempFolder folder("telvane-info");
  // This runtime version holds ESC, BEL and a newline, control bytes that would act on a terminal
  // if printed raw.
  const std::string take = WriteSmallTake(folder, std::nullopt, {}, "1.2\x1b]0;owned\x07\n");
  const Printed text = Describe(take, false);
  ASSERT_EQ(text.Code, 0) << text.Errors;
  // Text output shows each control byte as a backslash escape; the trailing "\n" is the real line
  // end.
  EXPECT_NE(text.Out.find("Runtime: virtual, 1.2\\x1b]0;owned\\x07\\n\n"), std::string::npos)
      << text.Out;
  const Printed json = Describe(take, true);
  ASSERT_EQ(json.Code, 0) << json.Errors;
  EXPECT_EQ(json.Out.find('\x1b'), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(json.Out)["runtime"]["version"], "1.2\x1b]0;owned\x07\n");

  // So does its name.
  const std::string named = folder / "two\nlines\x1b[2J.telvane";
  // The take is moved, so only the new, escaped name refers to it from here on.
  std::filesystem::rename(take, named);
  const Printed renamed = Describe(named, false);
  ASSERT_EQ(renamed.Code, 0) << renamed.Errors;
  // The "Take:" line prints the full path with the newline and ESC of the file name escaped.
  EXPECT_NE(renamed.Out.find("Take: " + folder.Path.string() + "/two\\nlines\\x1b[2J.telvane\n"),
            std::string::npos)
      << renamed.Out;
  EXPECT_EQ(renamed.Out.find('\x1b'), std::string::npos);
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
  // No capture rate and no timing were written, so both figures are null rather than zero.
  EXPECT_TRUE(stats["stated_rate_hz"].is_null());
  EXPECT_TRUE(stats["timing"].is_null());
  EXPECT_NEAR(stats["interval_s"]["p50"].get<double>(), 0.1, 1e-6);
  // Devices come in the order head, left hand, right hand.
  ASSERT_EQ(stats["devices"].size(), 3u);
  EXPECT_EQ(stats["devices"][0]["device"], "head");
  EXPECT_EQ(stats["devices"][0]["still_spans"], 1);
  EXPECT_EQ(stats["devices"][0]["jitter_m"], 0.0);
  // A still head gives a jitter of exactly 0.0, while a device that was never tracked has no still
  // span and gets null.
  EXPECT_TRUE(stats["devices"][2]["jitter_m"].is_null());  // the right hand, never tracked
  EXPECT_NEAR(stats["devices"][1]["position_tracked_share"].get<double>(), 0.5, 1e-6);
}

// The timing of the small take on the runtime's clock: one sample late, two
// filled in after a late wake-up, one gap.
std::vector<SampleTiming> SmallTakeTiming() {
  // The runtime clock starts at 5000 s and steps 0.1 s like the sample times. Sample 3 is late by
  // 0.07 s, samples 5 and 6 are filled and late, and sample 8 is a gap with reason TooLate. The
  // expected counts are late 1, filled late 2 and missing 1, so the filled samples are not counted
  // again as late.
  std::vector<SampleTiming> timing(21);
  for (std::size_t i = 0; i < timing.size(); ++i) {
    timing[i].RuntimeTime = 5000.0 + 0.1 * static_cast<double>(i);
  }
  timing[3].Flags = kSampleLate;
  timing[3].LateSeconds = 0.07f;
  timing[5].Flags = timing[6].Flags = kSampleFilled | kSampleLate;
  timing[8].Flags = GapFlags(GapReason::TooLate);
  return timing;
}

// Late, filled and missing samples are counted from the flags a take kept,
// and said to be not recorded for a take without them, however its rows'
// timing records read.
TEST(InfoCommand, TimingFiguresComeFromTheFlagsTheTakeKept) {
  TempFolder folder("telvane-info");
  struct Case {
    const char* Name;
    std::optional<double> Rate;
    const char* RateLine;
    const char* TimingLine;
    nlohmann::json Timing;
  };
  // Both cases write the same timing rows; only the stated rate differs. Without a rate, the
  // figures must read "not recorded" and JSON null despite the flags in those rows.
  const Case cases[] = {
      {"captured at 10 Hz", 10.0, "Rate: stated 10.00 Hz, achieved 10.00 Hz\n",
       "Late: 1, filled late: 2, missing: 1\n",
       nlohmann::json{{"late", 1}, {"filled", 2}, {"missing", 1}}},
      {"every frame", std::nullopt, "Rate: stated not recorded, achieved 10.00 Hz\n",
       "Late, filled late and missing: not recorded\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A rate picks "timed.telvane" and no rate "small.telvane", so the two cases never overwrite
    // each other's take.
    const std::string path = WriteSmallTake(folder, c.Rate, SmallTakeTiming());
    const Printed text = Describe(path, false);
    ASSERT_EQ(text.Code, 0) << text.Errors;
    for (const char* line : {c.RateLine, c.TimingLine, "Duration: 2.000 s\n"}) {
      EXPECT_NE(text.Out.find(line), std::string::npos) << line << "\nin:\n" << text.Out;
    }
    const Printed json = Describe(path, true);
    ASSERT_EQ(json.Code, 0) << json.Errors;
    const nlohmann::json stats = nlohmann::json::parse(json.Out)["statistics"];
    EXPECT_EQ(stats["timing"], c.Timing);
    EXPECT_NEAR(stats["duration_s"].get<double>(), 2.0, 1e-9);
    // The maximum interval is still 0.1 s with sample 8 flagged as a gap, because sample times
    // stay evenly spaced.
    EXPECT_NEAR(stats["interval_s"]["max"].get<double>(), 0.1, 1e-6);
  }
}

void SetFormatVersion(const std::string& path, int version) {
  sqlite3* db = nullptr;
  // A fatal assertion in a void helper returns only from the helper; the calling test carries on.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql =
      "UPDATE metadata SET value = " + std::to_string(version) +
      " WHERE key = 'format_version'; PRAGMA user_version = " + std::to_string(version) + ";";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// Three inputs, each described as text and as JSON: a missing path, a plain text file, and a real
// take claiming a newer format.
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
      // The first newline being the last character means the error is exactly one line.
      EXPECT_EQ(printed.Errors.find('\n'), printed.Errors.size() - 1) << printed.Errors;
      // rfind with start position 0 can only match at 0, so this checks the "telvane: " prefix.
      EXPECT_EQ(printed.Errors.rfind("telvane: ", 0), 0u) << printed.Errors;
    }
  }
}

}  // namespace
}  // namespace telvane
