/*
 * Exports small recordings with ExportCollada and compares them with fixture documents line by
 * line. It also checks that the line count grows with the sensor count, the layout of the
 * per-sample arrays, the replacement of an existing file and the reasons given on failure. Finally
 * it holds WriteColladaNumber to printf's %g for finite values and to the schema's spelling for
 * non-finite ones. The session and the temporary folder come from ColladaSessionTest, and
 * kExportTime keeps the document's timestamp equal to the fixtures'.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "export/collada_export.h"
#include "export/collada_number.h"
#include "export/output_file.h"
#include "tests/export/collada_test_recordings.h"

namespace telvane {

namespace {

using namespace collada_test;

// The lines of a CR LF document, without their line ends.
std::vector<std::string> SplitLines(const std::string& text) {
  // Splits on CR LF only, so a bare LF stays inside a line. A final CR LF adds no empty line:
  // "a\r\nb" and "a\r\nb\r\n" both give {"a", "b"}.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Names the first line where two documents differ, or returns "".
std::string FirstDifference(const std::string& actual, const std::string& expected) {
  const std::vector<std::string> a = SplitLines(actual);
  const std::vector<std::string> e = SplitLines(expected);
  for (size_t i = 0; i < std::max(a.size(), e.size()); ++i) {
    const std::string got = i < a.size() ? a[i] : "<none>";
    const std::string want = i < e.size() ? e[i] : "<none>";
    if (got != want) {
      // Both lines are cut to 300 characters so that a long array line keeps the failure message
      // readable.
      return "line " + std::to_string(i + 1) + "\n  got:  " + got.substr(0, 300) +
             "\n  want: " + want.substr(0, 300);
    }
  }
  // Lines can match while the texts differ, for example "a\r\n" against "a", because SplitLines
  // drops a final CR LF.
  return actual == expected ? "" : "same lines, different line ends";
}

// Counts CR LF pairs; fails on a CR or LF that is not part of one.
size_t CountCrLfLines(const std::string& text) {
  size_t lines = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A CR counts one line and its LF is skipped, so the LF is not reported as bare.
    if (text[i] == '\r') {
      EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "lone CR at byte " << i;
      ++lines;
      ++i;
    } else {
      EXPECT_NE(text[i], '\n') << "LF without CR at byte " << i;
    }
  }
  return lines;
}

class ColladaDocumentTest : public ColladaSessionTest {};

TEST_F(ColladaDocumentTest, WholeDocumentsMatchFixtures) {
  struct Case {
    const char* fixture;
    std::vector<TrackingSample> recording;
  };
  // An empty recording must still produce a complete document.
  const Case cases[] = {
      {"dae_empty.dae", {}},
      {"dae_identity.dae", IdentityRecording()},
      {"dae_two_sensors.dae", TwoSensorRecording()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string path = PathOf(c.fixture);
    const Result<Exported> result =
        ExportCollada(c.recording, ovr_GetHmdDesc(session_), path, kExportTime);
    ASSERT_TRUE(result.Ok) << result.Error;
    const std::string expected = ReadFile(FixturePath(c.fixture));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(FirstDifference(ReadFile(path), expected), "");
  }
}

// Every sensor adds 222 lines (19 camera, 192 animation, 11 node lines),
// whatever the number of samples. A count beyond the four stored sensors is
// held to four.
TEST_F(ColladaDocumentTest, LineCountFollowsTheLargestSensorCount) {
  struct Case {
    size_t samples;
    uint32_t largestCount;
    size_t sensors;
  };
  // Each case gives only the last sample the count. The case {3, 7, 4} shows a count of 7 held to
  // four sensors, and {1, 0, 0} shows a sample with no sensors.
  const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {5, 1, 1}, {2, 3, 3}, {4, 4, 4}, {3, 7, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.samples << " samples, largest count " << c.largestCount);
    std::vector<TrackingSample> recording(c.samples, ZeroSample());
    if (!recording.empty()) recording.back().TrackerCount = c.largestCount;
    const std::string path = PathOf("count.dae");
    ASSERT_TRUE(ExportCollada(recording, ovr_GetHmdDesc(session_), path, kExportTime).Ok);
    const std::string text = ReadFile(path);
    // With three sensors, for example, the document must hold 640 + 666 = 1306 lines.
    EXPECT_EQ(CountCrLfLines(text), 640 + 222 * c.sensors);
    // Sensor names count from zero, so the absence of "SensorN-camera" together with the presence
    // of "SensorN-1-camera" proves there are exactly N cameras.
    const std::string lastSensor = "Sensor" + std::to_string(c.sensors) + "-camera";
    EXPECT_EQ(text.find(lastSensor), std::string::npos);
    if (c.sensors > 0) {
      EXPECT_NE(text.find("Sensor" + std::to_string(c.sensors - 1) + "-camera"), std::string::npos);
    }
  }
}

TEST_F(ColladaDocumentTest, ArrayLinesHoldOneEntryAndOneBlankPerSample) {
  std::vector<TrackingSample> recording(4, ZeroSample());
  // The key times are 0, 0.25, 0.5 and 0.75.
  for (size_t k = 0; k < recording.size(); ++k) recording[k].Time = 0.25f * k;
  const std::string path = PathOf("four.dae");
  ASSERT_TRUE(ExportCollada(recording, ovr_GetHmdDesc(session_), path, kExportTime).Ok);
  const std::string text = ReadFile(path);
  // Every entry is followed by one space, including the last entry before the closing tag.
  EXPECT_NE(text.find("\t\t\t<float_array id=\"Head_rotation_euler_Z-input-array\" "
                      "count=\"4\">0 0.25 0.5 0.75 </float_array>\r\n"),
            std::string::npos);
  // The all-zero sample's right-hand Y location comes out as -0 at every key.
  EXPECT_NE(text.find("\t\t\t<float_array id=\"Right_location_Y-output-array\" "
                      "count=\"4\">-0 -0 -0 -0 </float_array>\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\t\t\t<Name_array id=\"Left_location_X-interpolation-array\" "
                      "count=\"4\">LINEAR LINEAR LINEAR LINEAR </Name_array>\r\n"),
            std::string::npos);
}

TEST_F(ColladaDocumentTest, ReplacesAnExistingFileCompletely) {
  const std::string path = PathOf("existing.dae");
  {
    std::ofstream old(path, std::ios::binary);
    old << std::string(1 << 20, 'x');
  }
  ASSERT_TRUE(ExportCollada(IdentityRecording(), ovr_GetHmdDesc(session_), path, kExportTime).Ok);
  EXPECT_EQ(FirstDifference(ReadFile(path), ReadFile(FixturePath("dae_identity.dae"))), "");
}

TEST_F(ColladaDocumentTest, FailuresReportTheSystemReason) {
  struct Case {
    std::string path;
    std::string reason;
  };
  // Reasons are compared with the strerror text. PathOf("") names the temporary folder itself, and
  // a device is refused with kNotARegularFileReason.
  const Case cases[] = {
      {PathOf("missing/dir/out.dae"), std::strerror(ENOENT)},  // cannot be created
      {PathOf(""), std::strerror(EISDIR)},                     // a directory
      {"/dev/full", kNotARegularFileReason},                   // a device is refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Result<Exported> result =
        ExportCollada(TwoSensorRecording(), ovr_GetHmdDesc(session_), c.path, kExportTime);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Error, c.reason);
  }
}

std::string ColladaText(double value) {
  char text[kNumberTextCapacity];
  // The buffer of kNumberTextCapacity bytes holds any number, and WriteColladaNumber returns the
  // end of what it wrote.
  return std::string(text, WriteColladaNumber(text, text + sizeof text, value));
}

std::string ColladaText(float value) {
  char text[kNumberTextCapacity];
  return std::string(text, WriteColladaNumber(text, text + sizeof text, value));
}

std::string PrintfText(double value) {
  char text[64];
  // %g is the reference spelling for every finite value.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The values cover both zeros, the switch to exponent notation (0.0001 against 1e-05, 123456
// against 1234567), rounding to six significant digits, subnormals and the range extremes. Each
// float is compared with printf of its value widened to double.
TEST(ColladaNumber, FiniteValuesAsPrintfWrites) {
  const double doubles[] = {0.0,     -0.0,    1.0,      100.0,     0.01,      57.29577957855229,
                            0.00001, 1e-04,   123456.0, 1234567.0, -2.5e-7,   1.5707963705062866,
                            1e300,   -1e-300, 4.9e-324, 999999.5,  45.0000013};
  for (double value : doubles) EXPECT_EQ(ColladaText(value), PrintfText(value));
  const float floats[] = {0.0f,      -0.0f,      0.1f,         -0.3f,      1.2f,
                          1e-05f,    1234567.0f, 0.011111111f, 524288.0f,  9.9999996f,
                          -1.5e-30f, 3.4e38f,    1e-45f,       0.40000001f};
  for (float value : floats) EXPECT_EQ(ColladaText(value), PrintfText(value));
}

// NaN loses its sign, while an infinity keeps it. The float overload, through kNaN and kInf, must
// spell them the same way as the double one.
TEST(ColladaNumber, NonFiniteValuesInTheSchemaSpelling) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ColladaText(nan), "NaN");
  EXPECT_EQ(ColladaText(-nan), "NaN");
  EXPECT_EQ(ColladaText(inf), "INF");
  EXPECT_EQ(ColladaText(-inf), "-INF");
  EXPECT_EQ(ColladaText(kNaN), "NaN");
  EXPECT_EQ(ColladaText(-kNaN), "NaN");
  EXPECT_EQ(ColladaText(kInf), "INF");
  EXPECT_EQ(ColladaText(-kInf), "-INF");
}

}  // namespace

}  // namespace telvane
