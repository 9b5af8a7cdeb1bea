// The COLLADA writer on recordings made from arbitrary bytes: every line
// ended by CR LF, every number array holding as many entries as its count
// says (one per sample for the animations), every entry a number or one of
// the schema's spellings NaN, INF and -INF, the key times the samples' times,
// and the locations the samples' positions (runtime y up becomes Z, z becomes
// -Y), each written as printf's %g writes it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "export/collada_animation.h"
#include "export/collada_export.h"
#include "runtime/ovr_api.h"
#include "runtime/virtual/hmd_model.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/samples_from_bytes.h"

namespace {

using namespace telvane;

// Non-finite values take the schema's spellings. Other values go through %g, widened to double,
// which keeps six significant digits and drops trailing zeros: 0.3333333f becomes "0.333333".
std::string Spelled(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char text[64];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// The animated node an array id such as "Sensor2_location_X-output-array"
// belongs to, or -1.
int NodeOf(std::string_view id) {
  // With no underscore, find returns npos and substr keeps the whole id. For
  // "Sensor2_location_X-output-array" the name is "Sensor2", which gives kFirstSensorNode + 2.
  // Only one-digit sensor numbers are recognised.
  const std::string_view name = id.substr(0, id.find('_'));
  if (name == "Left") return kLeftNode;
  if (name == "Right") return kRightNode;
  if (name == "Head") return kHeadNode;
  if (name.size() == 7 && name.starts_with("Sensor") && name[6] >= '0' && name[6] <= '9')
    return kFirstSensorNode + (name[6] - '0');
  return -1;
}

std::string Attribute(std::string_view line, std::string_view name) {
  const std::string key = std::string(name) + "=\"";
  const std::size_t at = line.find(key);
  // A missing attribute yields an empty string. For count, that fails the comparison with the
  // entry count; for id, it makes NodeOf return -1.
  if (at == std::string_view::npos) return {};
  const std::size_t start = at + key.size();
  return std::string(line.substr(start, line.find('"', start) - start));
}

void CheckArray(std::string_view line, const std::vector<TrackingSample>& samples) {
  const std::string id = Attribute(line, "id");
  const std::string count = Attribute(line, "count");
  const std::size_t open = line.find('>');
  const std::size_t close = line.find("</float_array>");
  FUZZ_CHECK(open != std::string_view::npos && close != std::string_view::npos && open < close,
             "array %s not on one line", id.c_str());
  std::vector<std::string> entries;
  const std::string_view body = line.substr(open + 1, close - open - 1);
  std::size_t start = 0;
  // Entries are split on single spaces, and empty pieces from runs of spaces are dropped. After
  // the last entry, start reaches size + 1, which ends the loop.
  while (start < body.size()) {
    std::size_t end = body.find(' ', start);
    if (end == std::string_view::npos) end = body.size();
    if (end > start) entries.emplace_back(body.substr(start, end - start));
    start = end + 1;
  }
  // The count is compared as text, so "03" fails even when three entries are present.
  FUZZ_CHECK(count == std::to_string(entries.size()), "array %s: count \"%s\", %zu entries",
             id.c_str(), count.c_str(), entries.size());
  for (const std::string& entry : entries) {
    // strtod would also parse "inf" or "nan", but isfinite rejects those. *end must be the
    // terminator, so trailing text fails too.
    if (entry == "NaN" || entry == "INF" || entry == "-INF") continue;
    char* end = nullptr;
    const double value = std::strtod(entry.c_str(), &end);
    FUZZ_CHECK(*end == '\0' && std::isfinite(value), "array %s: entry \"%s\"", id.c_str(),
               entry.c_str());
  }

  const int node = NodeOf(id);
  // Arrays of no animated node are checked only for their count and number format.
  if (node < 0) return;
  // This size check also covers arrays of a node whose suffix the loop below does not compare.
  FUZZ_CHECK(entries.size() == samples.size(), "array %s: %zu entries for %zu samples", id.c_str(),
             entries.size(), samples.size());
  for (std::size_t k = 0; k < samples.size(); ++k) {
    const ovrVector3f& p = ColladaNodePose(samples[k], node).Position;
    std::string expected;
    // Runtime y up becomes Z and z becomes -Y, so a position (1, 2, 3) expects X, Y and Z entries
    // "1", "-3" and "2". Input arrays must hold the sample times.
    if (id.ends_with("-input-array"))
      expected = Spelled(samples[k].Time);
    else if (id.ends_with("_location_X-output-array"))
      expected = Spelled(p.x);
    else if (id.ends_with("_location_Y-output-array"))
      expected = Spelled(-p.z);
    else if (id.ends_with("_location_Z-output-array"))
      expected = Spelled(p.y);
    else
      continue;
    FUZZ_CHECK(entries[k] == expected, "array %s entry %zu: \"%s\", expected \"%s\"", id.c_str(), k,
               entries[k].c_str(), expected.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<TrackingSample> samples = SamplesFromBytes(data, size);
  // The output path and the headset description are made once per process and reused for every
  // input.
  static const std::string path = FuzzOutputPath("telvane-fuzz.dae");
  static const ovrHmdDesc desc = DefaultHmdDesc();
  const Result<Exported> result = ExportCollada(samples, desc, path, 1797456840);
  FUZZ_CHECK(result.Ok, "export failed: %s", result.Error.c_str());

  // The file is read in binary mode so that the CR LF pairs reach the checks unchanged.
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  FUZZ_CHECK(text.size() >= 2 && text.ends_with("\r\n"), "the file does not end with CR LF");
  std::size_t start = 0;
  std::size_t lineNumber = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    FUZZ_CHECK(end != std::string::npos, "a line without CR LF after line %zu", lineNumber);
    const std::string_view line(text.data() + start, end - start);
    ++lineNumber;
    // Any CR or LF left between two CR LF pairs is a lone one.
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos, "a bare CR or LF in line %zu",
               lineNumber);
    // Only lines holding a float_array tag are checked, so an array split over several lines fails
    // CheckArray's one-line check.
    if (line.find("<float_array") != std::string_view::npos) CheckArray(line, samples);
    start = end + 2;
  }
  return 0;
}
