// Exports checked by outside readers: the COLLADA 1.4.1 schema through
// xmllint, and pycollada as an importer would load them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "export/collada_export.h"
#include "tests/export/collada_test_recordings.h"
#include "tests/export/run_command.h"

namespace telvane {

namespace {

using namespace collada_test;

// These tools are looked up at fixed system paths. There is no search of PATH.
constexpr const char* kXmllint = "/usr/bin/xmllint";
constexpr const char* kSchema = "/usr/lib/opencollada/collada_schema_1_4_1.xsd";
// The W3C schema the COLLADA schema imports, mapped by the catalog below.
constexpr const char* kXmlSchemaCopy = "/usr/lib/python3/dist-packages/collada/resources/xsd.xml";
constexpr const char* kPython = "/usr/bin/python3";

// Fails the test with the package to install when a tool is missing.
::testing::AssertionResult Present(const char* path, const char* package) {
  // Only read access is checked. A missing tool fails the test, with the package to install,
  // rather than skipping it.
  if (::access(path, R_OK) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path << " is missing: install the Debian package "
                                       << package << " (scripts/install-deps.sh)";
}

class ColladaValidationTest : public ColladaSessionTest {};

TEST_F(ColladaValidationTest, ExportsValidateAgainstTheSchema) {
  ASSERT_TRUE(Present(kXmllint, "libxml2-utils"));
  ASSERT_TRUE(Present(kSchema, "opencollada-tools"));
  ASSERT_TRUE(Present(kXmlSchemaCopy, "python3-collada"));
  const std::string catalog = FixturePath("xml-catalog.xml");
  // The catalog redirects the schema's import of the W3C schema to the local copy, so xmllint can
  // validate with --nonet. The 1 replaces any value already in the environment.
  ASSERT_EQ(::setenv("XML_CATALOG_FILES", catalog.c_str(), 1), 0);

  struct Case {
    const char* name;
    std::vector<TrackingSample> recording;
  };
  // The second recording holds NaN and both infinities.
  std::vector<TrackingSample> fourSensors(2, ZeroSample());
  // Only the second sample reports four sensors, and that largest count gives the document four
  // cameras.
  fourSensors[1].TrackerCount = 4;
  const Case cases[] = {{"empty.dae", {}},
                        {"two_sensors.dae", TwoSensorRecording()},
                        {"four_sensors.dae", fourSensors}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf(c.name);
    ASSERT_TRUE(ExportCollada(c.recording, ovr_GetHmdDesc(session_), path, kExportTime).Ok);
    // --noout keeps xmllint from echoing the document, so the output holds only its findings,
    // shown on failure. A status of 0 means the document is valid.
    const CommandResult result = RunCommand(std::string(kXmllint) + " --noout --nonet --schema " +
                                            Quoted(kSchema) + " " + Quoted(path));
    EXPECT_EQ(result.Status, 0) << result.Output;
  }
}

TEST_F(ColladaValidationTest, PyColladaLoadsNodesCamerasAndKeys) {
  ASSERT_TRUE(Present(kPython, "python3"));
  ASSERT_TRUE(Present(kXmlSchemaCopy, "python3-collada"));
  const std::string path = PathOf("read.dae");
  ASSERT_TRUE(ExportCollada(TwoSensorRecording(), ovr_GetHmdDesc(session_), path, kExportTime).Ok);
  const std::string script =
      std::string(TELVANE_SOURCE_DIR) + "/tests/export/collada_read_check.py";
  // The script gets the node names it must find and the key count, which is 3 for the three
  // samples of TwoSensorRecording.
  const CommandResult result = RunCommand(std::string(kPython) + " " + Quoted(script) + " " +
                                          Quoted(path) + " Left,Right,Head,Sensor0,Sensor1 3");
  EXPECT_EQ(result.Status, 0) << result.Output;
  // Beyond a zero status, the script must print exactly "ok" and nothing else.
  EXPECT_EQ(result.Output, "ok\n");
}

}  // namespace

}  // namespace telvane
