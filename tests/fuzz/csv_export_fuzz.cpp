// The CSV writer on recordings made from arbitrary bytes: the header and one
// line per sample, every line ended by CR LF, as many values on a line as the
// sample has (up to four sensors), and every value the text printf's %g
// gives for it, so that it reads back as the float it came from, rounded to
// the file's six significant digits.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "export/csv_export.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/samples_from_bytes.h"

namespace {

using namespace telvane;

std::string PrintfText(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

void PushPose(std::vector<std::string>& values, const ovrPosef& pose) {
  for (const float v : {pose.Position.x, pose.Position.y, pose.Position.z, pose.Orientation.w,
                        pose.Orientation.x, pose.Orientation.y, pose.Orientation.z})
    values.push_back(PrintfText(v));
}

// The values of a sample's line, in the file's order.
std::vector<std::string> ExpectedValues(const TrackingSample& s) {
  std::vector<std::string> values = {PrintfText(s.Time),
                                     std::to_string(s.RemoteButtons),
                                     std::to_string(s.TouchButtons),
                                     std::to_string(s.TouchTouches),
                                     PrintfText(s.IndexTrigger[0]),
                                     PrintfText(s.IndexTrigger[1]),
                                     PrintfText(s.HandTrigger[0]),
                                     PrintfText(s.HandTrigger[1])};
  PushPose(values, s.TrackingState.HandPoses[0].ThePose);
  PushPose(values, s.TrackingState.HandPoses[1].ThePose);
  PushPose(values, s.TrackingState.HeadPose.ThePose);
  for (uint32_t i = 0; i < std::min(s.TrackerCount, kMaxStoredTrackers); ++i)
    PushPose(values, s.TrackerPoses[i].Pose);
  return values;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields(1);
  for (const char c : line) {
    if (c == ',')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<TrackingSample> samples = SamplesFromBytes(data, size);
  static const std::string path = FuzzOutputPath("telvane-fuzz.csv");
  const Result<Exported> result = ExportCsv(std::span<const TrackingSample>(samples), path);
  FUZZ_CHECK(result.Ok, "export failed: %s", result.Error.c_str());

  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  FUZZ_CHECK(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n",
             "the file does not end with CR LF");
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    FUZZ_CHECK(end != std::string::npos, "a line without CR LF");
    lines.push_back(text.substr(start, end - start));
    FUZZ_CHECK(lines.back().find_first_of("\r\n") == std::string::npos,
               "a bare CR or LF in line %zu", lines.size());
    start = end + 2;
  }
  FUZZ_CHECK(lines.size() == samples.size() + 1, "%zu lines for %zu samples", lines.size(),
             samples.size());
  FUZZ_CHECK(Split(lines[0]).size() == 57, "header of %zu names", Split(lines[0]).size());

  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::vector<std::string> expected = ExpectedValues(samples[i]);
    std::vector<std::string> fields = Split(lines[i + 1]);
    // Every value is followed by a comma, the last one too.
    FUZZ_CHECK(fields.back().empty(), "line %zu does not end with a comma", i + 2);
    fields.pop_back();
    FUZZ_CHECK(fields.size() == expected.size(), "line %zu: %zu values, expected %zu", i + 2,
               fields.size(), expected.size());
    for (std::size_t v = 0; v < fields.size(); ++v)
      FUZZ_CHECK(fields[v] == expected[v], "line %zu value %zu: \"%s\", expected \"%s\"", i + 2,
                 v + 1, fields[v].c_str(), expected[v].c_str());
  }
  return 0;
}
