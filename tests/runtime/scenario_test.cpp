/*
 * Tests how scenarios reach the virtual headset: ParseScenario on JSON text, LoadScenarioFile on
 * paths, and ovr_Initialize reading the file named by kScenarioEnvVar. Parse results come back as
 * Result values whose Ok, Error and Value are checked together. Failed starts become one printed
 * line through ReportLine(RuntimeFailure(...)). The ScenarioFileInitialize fixture runs inside a
 * private temporary folder and undoes its changes afterwards. The last tests reopen a HeadsetTest
 * session with a scenario and read the overridden or non-finite values back through the public
 * calls.
 */
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/runtime_failure.h"
#include "tests/runtime/headset_fixture.h"
#include "tests/support/temp_folder.h"
#include "text/report.h"

namespace telvane {

namespace {

// Check is a plain function pointer, so each case's lambda must capture nothing in order to
// convert to it.
struct ValidCase {
  const char* Json;
  void (*Check)(const VirtualHeadsetScenario&);
};

TEST(ScenarioParsing, ValidDocuments) {
  const ValidCase cases[] = {
      {"{}",
       [](const VirtualHeadsetScenario& s) {
         // An empty object yields the defaults that other tests rely on, such as three sensors and
         // no description override.
         EXPECT_TRUE(s.Motion);
         EXPECT_EQ(s.ConnectedControllers, 0x0107u);
         EXPECT_EQ(s.SensorCount, 3);
         EXPECT_FALSE(s.HmdDesc.has_value());
       }},
      {R"({"motion": false, "initializeFails": true, "createFails": true, "boundary": false})",
       [](const VirtualHeadsetScenario& s) {
         EXPECT_FALSE(s.Motion);
         EXPECT_TRUE(s.InitializeFails);
         EXPECT_TRUE(s.CreateFails);
         EXPECT_FALSE(s.Boundary);
       }},
      {R"({"connectedControllers": ["LTouch", "Remote", "XBox", "Object3"]})",
       [](const VirtualHeadsetScenario& s) { EXPECT_EQ(s.ConnectedControllers, 0x0815u); }},
      {R"({"connectedControllers": 2})",
       [](const VirtualHeadsetScenario& s) { EXPECT_EQ(s.ConnectedControllers, 2u); }},
      {R"({"connectedControllers": []})",
       [](const VirtualHeadsetScenario& s) { EXPECT_EQ(s.ConnectedControllers, 0u); }},
      {R"({"sensorCount": 8, "initialHudMode": -12, "boundaryExtraPointsOnFetch": 4})",
       [](const VirtualHeadsetScenario& s) {
         EXPECT_EQ(s.SensorCount, 8);
         // Negative HUD modes pass the parser.
         EXPECT_EQ(s.InitialHudMode, -12);
         EXPECT_EQ(s.BoundaryExtraPointsOnFetch, 4);
       }},
      {R"({"nonFinite": "nan"})",
       [](const VirtualHeadsetScenario& s) { EXPECT_EQ(s.NonFinite, NonFiniteKind::NaN); }},
      {R"({"nonFinite": "inf"})",
       [](const VirtualHeadsetScenario& s) { EXPECT_EQ(s.NonFinite, NonFiniteKind::Infinity); }},
      {R"({"outerBoundary": [[-2, 0, -2], [2, 0.5, -2], [0, 0, 2.25]], "playArea": []})",
       [](const VirtualHeadsetScenario& s) {
         ASSERT_TRUE(s.OuterBoundary.has_value());
         ASSERT_EQ(s.OuterBoundary->size(), 3u);
         EXPECT_EQ((*s.OuterBoundary)[1].y, 0.5f);
         EXPECT_EQ((*s.OuterBoundary)[2].z, 2.25f);
         ASSERT_TRUE(s.PlayArea.has_value());
         EXPECT_TRUE(s.PlayArea->empty());
       }},
      {R"({"fovTextureSize": [100, 0], "description": "small"})",
       [](const VirtualHeadsetScenario& s) {
         ASSERT_TRUE(s.FovTextureSize.has_value());
         EXPECT_EQ(s.FovTextureSize->w, 100);
         // Zero is within the 0 to 16384 range that the invalid cases below enforce.
         EXPECT_EQ(s.FovTextureSize->h, 0);
       }},
      {R"({"hmdDesc": {"productName": "Bench Rig", "firmware": [2, -1], "resolution": [1, 2],
                       "availableTrackingCaps": 80, "defaultEyeFov": [[1, 1, 1, 1], [2, 2, 2, 2]]}})",
       [](const VirtualHeadsetScenario& s) {
         ASSERT_TRUE(s.HmdDesc.has_value());
         EXPECT_STREQ(s.HmdDesc->ProductName, "Bench Rig");
         EXPECT_STRNE(s.HmdDesc->Manufacturer, "");  // the rest keeps the defaults
         // Only the named fields change. The firmware minor keeps its sign, decimal 80 reads back
         // as 0x50, and the refresh rate keeps its default of 90.
         EXPECT_EQ(s.HmdDesc->FirmwareMajor, 2);
         EXPECT_EQ(s.HmdDesc->FirmwareMinor, -1);
         EXPECT_EQ(s.HmdDesc->Resolution.h, 2);
         EXPECT_EQ(s.HmdDesc->AvailableTrackingCaps, 0x50u);
         EXPECT_EQ(s.HmdDesc->DefaultEyeFov[1].RightTan, 2.0f);
         EXPECT_FLOAT_EQ(s.HmdDesc->DisplayRefreshRate, 90.0f);
       }},
  };
  for (const ValidCase& c : cases) {
    const Result<VirtualHeadsetScenario> parsed = ParseScenario(c.Json);
    // Ok must be true and Error empty before Check reads Value.
    ASSERT_TRUE(parsed.Ok) << c.Json << "\n" << parsed.Error;
    EXPECT_EQ(parsed.Error, "");
    c.Check(parsed.Value);
  }
}

TEST(ScenarioParsing, InvalidDocumentsNameTheProblem) {
  struct Case {
    const char* Json;
    std::vector<const char*> Fragments;
  };
  // Each case lists substrings the error must contain: a line and column for syntax faults, the
  // offending key as a quoted path such as "playArea[0][1]" or "hmdDesc.colour", and the allowed
  // range or form with the value received.
  const Case cases[] = {
      {"", {"line 1, column 1", "unexpected end of input"}},
      {"{\n  \"motion\": false,\n  \"sensorCount\" 3\n}", {"line 3, column", "syntax error"}},
      {"{\"motion\": tru}", {"line 1, column", "invalid literal"}},
      {"{\"motion\": false,}", {"line 1", "syntax error"}},
      {"[1, 2]", {"must be a JSON object"}},
      {"{\"sensorcount\": 3}", {"\"sensorcount\"", "unknown key"}},
      {"{\"line\\nbreak\": 3}", {"\"line\\nbreak\"", "unknown key"}},
      {"{\"motion\": 1}", {"\"motion\"", "true or false", "got 1"}},
      {"{\"sensorCount\": 9}", {"\"sensorCount\"", "from 0 to 8", "got 9"}},
      {"{\"sensorCount\": -1}", {"\"sensorCount\"", "from 0 to 8"}},
      {"{\"sensorCount\": 2.5}", {"\"sensorCount\"", "integer"}},
      {"{\"connectedControllers\": [\"Lefty\"]}",
       {"\"connectedControllers\"", "LTouch", "\"Lefty\""}},
      {"{\"connectedControllers\": -3}", {"\"connectedControllers\"", "integer"}},
      {"{\"connectedControllers\": \"LTouch\"}", {"\"connectedControllers\""}},
      {"{\"outerBoundary\": [[0, 0, 0], [1, 0]]}", {"\"outerBoundary[1]\"", "[x, y, z]"}},
      {"{\"playArea\": [[0, \"a\", 0]]}", {"\"playArea[0][1]\"", "number"}},
      {"{\"playArea\": {\"x\": 1}}", {"\"playArea\"", "list of points"}},
      {"{\"outerBoundary\": [[1e300, 0, 0]]}", {"\"outerBoundary[0][0]\"", "out of range"}},
      {"{\"nonFinite\": \"NaN\"}", {"\"nonFinite\"", "\"nan\"", "\"inf\""}},
      {"{\"initialHudMode\": 3000000000}", {"\"initialHudMode\"", "integer"}},
      {"{\"boundaryExtraPointsOnFetch\": 5000}", {"\"boundaryExtraPointsOnFetch\"", "1000"}},
      {"{\"fovTextureSize\": [10]}", {"\"fovTextureSize\"", "[width, height]"}},
      {"{\"fovTextureSize\": [10, -1]}", {"\"fovTextureSize[1]\"", "from 0 to 16384"}},
      {"{\"hmdDesc\": 3}", {"\"hmdDesc\"", "object"}},
      {"{\"hmdDesc\": {\"colour\": 1}}", {"\"hmdDesc.colour\"", "unknown key"}},
      {"{\"hmdDesc\": {\"serialNumber\": \"123456789012345678901234\"}}",
       {"\"hmdDesc.serialNumber\"", "at most 23 bytes"}},
      {"{\"hmdDesc\": {\"firmware\": [1]}}", {"\"hmdDesc.firmware\"", "[major, minor]"}},
      {"{\"hmdDesc\": {\"defaultEyeFov\": [[1, 1, 1, 1]]}}", {"\"hmdDesc.defaultEyeFov\"", "two"}},
  };
  for (const Case& c : cases) {
    const Result<VirtualHeadsetScenario> parsed = ParseScenario(c.Json);
    const std::string& error = parsed.Error;
    EXPECT_FALSE(parsed.Ok) << c.Json;
    for (const char* fragment : c.Fragments)
      EXPECT_NE(error.find(fragment), std::string::npos)
          << c.Json << "\nerror: " << error << "\nmissing: " << fragment;
    // The key with an escaped line break is quoted back still escaped, so every message stays on
    // one line. A failure must also leave Value at its defaults instead of partly filled.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(parsed.Value.SensorCount, VirtualHeadsetScenario{}.SensorCount)
        << "a failed parse gives no part of the scenario";
  }
}

TEST(ScenarioParsing, TextWithANulByteIsRefused) {
  using namespace std::string_literals;
  // The s suffix keeps each literal's full length, so the NUL and anything after it reach the
  // parser. A plain char pointer would end at the NUL.
  for (const std::string& text : {"{\"motion\": false}\0garbage"s, "{\"motion\": false}\0"s,
                                  "{\"motion\"\0: false}"s, "\0{}"s}) {
    const Result<VirtualHeadsetScenario> parsed = ParseScenario(text);
    EXPECT_FALSE(parsed.Ok);
    EXPECT_NE(parsed.Error.find("a NUL byte at offset "), std::string::npos) << parsed.Error;
  }
}

TEST(ScenarioFiles, ReadyScenariosParse) {
  const std::filesystem::path folder =
      std::filesystem::path(TELVANE_SOURCE_DIR) / "runtime" / "virtual" / "scenarios";
  int files = 0;
  // Every file shipped in the scenarios folder must load, and the count proves the folder is not
  // empty.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const Result<VirtualHeadsetScenario> loaded = LoadScenarioFile(entry.path().string());
    EXPECT_TRUE(loaded.Ok) << entry.path() << ": " << loaded.Error;
    ++files;
  }
  EXPECT_GT(files, 0);
}

TEST(ScenarioFiles, MissingAndUnreadableFiles) {
  const Result<VirtualHeadsetScenario> missing =
      LoadScenarioFile("/nonexistent/telvane/scenario.json");
  EXPECT_FALSE(missing.Ok);
  // Open failures carry the system's reason after a fixed prefix, and a directory is refused by
  // its type before any read.
  EXPECT_EQ(missing.Error, "cannot open: No such file or directory");
  const TempFolder folder("telvane-scenario");
  const Result<VirtualHeadsetScenario> folderRead = LoadScenarioFile(folder.Path.string());
  EXPECT_FALSE(folderRead.Ok);
  EXPECT_EQ(folderRead.Error, "not a regular file");
}

// Runs ovr_Initialize with the environment naming `path`; returns its result
// and the line the program prints for it (none after a success).
ovrResult InitializeWithScenarioFile(const std::string& path, std::string& printed) {
  // A scenario set by the caller wins over the variable, as tested below, so the headset is reset
  // before the variable is set. Setting the variable to an empty string afterwards selects the
  // default scenario.
  ResetVirtualHeadset();
  setenv(kScenarioEnvVar, path.c_str(), 1);
  const ovrInitParams params = RuntimeStartParams();
  const ovrResult result = ovr_Initialize(&params);
  // The printed line is what the program would report. RuntimeFailure returns its argument when no
  // reason is kept, as InitializeAndCreateFailures shows.
  printed = OVR_FAILURE(result) ? ReportLine(RuntimeFailure("")) : "";
  setenv(kScenarioEnvVar, "", 1);
  return result;
}

// The files are written to a private folder, the current directory while a
// test runs, and named relative to it: the messages quote a path whole only
// while it is short.
class ScenarioFileInitialize : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.Path.empty());
    std::filesystem::current_path(folder_.Path);
  }
  void TearDown() override {
    std::filesystem::current_path(caller_);
    setenv(kScenarioEnvVar, "", 1);
    // Shutdown, the headset reset and clearing the fixed clock undo whatever the test started.
    ovr_Shutdown();
    ResetVirtualHeadset();
    SetVirtualHeadsetClock(std::nullopt);
  }
  static std::string Write(const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the file is complete on
    // return. Returning the name lets cases build their path inline.
    std::ofstream(name) << text;
    return name;
  }
  // Declared before folder_, so the starting directory is read at construction, before SetUp
  // changes it. TearDown restores it before folder_ is destroyed.
  const std::filesystem::path caller_ = std::filesystem::current_path();
  TempFolder folder_{"telvane-scenario"};
};

TEST_F(ScenarioFileInitialize, BadFilesFailWithOneLineNamingFileAndProblem) {
  struct Case {
    std::string Path;
    const char* Problem;
  };
  const Case cases[] = {
      {"/nonexistent/gone.json", "cannot open: No such file or directory"},
      {Write("telvane_bad_syntax.json", "{\n  \"motion\": false\n  \"sensorCount\": 2\n}"),
       "line 3, column"},
      {Write("telvane_bad_value.json", "{\"sensorCount\": 12}"), "\"sensorCount\""},
  };
  for (const Case& c : cases) {
    std::string printed;
    EXPECT_TRUE(OVR_FAILURE(InitializeWithScenarioFile(c.Path, printed))) << c.Path;
    // The printed line must start with the quoted path, contain the problem and end in its only
    // newline. ovr_Create after the failed start must fail and leave session null.
    const std::string prefix = "telvane: scenario file \"" + c.Path + "\": ";
    EXPECT_EQ(printed.rfind(prefix, 0), 0u) << printed;
    EXPECT_NE(printed.find(c.Problem), std::string::npos) << printed;
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
    ovrSession session = nullptr;
    EXPECT_TRUE(OVR_FAILURE(ovr_Create(&session, nullptr)));
    EXPECT_EQ(session, nullptr);
  }
}

// Files built to break the reader, and files an unlucky user may name: each
// ends in one short printable line on standard error and a failed link.
TEST_F(ScenarioFileInitialize, HostileFilesGiveOneShortPrintableLine) {
  const std::string fifo = "telvane_scenario_fifo";
  // A FIFO in the folder must be refused as not a regular file, so it is never read.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string deep(70000, '[');
  struct Case {
    std::string Path;
    std::vector<const char*> Fragments;
  };
  const Case cases[] = {
      {Write("telvane_deep.json", "{\"motion\": " + deep + std::string(70000, ']') + "}"),
       {"line 1, column 75", "nested more than 64 deep"}},
      {Write("telvane_deep_open.json", "{\"a\":\n" + deep), {"line 2, column 64", "nested"}},
      {fifo, {"not a regular file"}},
      {folder_.Path.string(), {"not a regular file"}},
      {"/dev/zero", {"not a regular file"}},
      {Write("telvane_overflow.json", "{\n  \"sensorCount\": 1e400\n}"),
       {"line 2, column 22", "number overflow"}},
      {Write("telvane_long_string.json", "{\"description\": \"" + std::string(1000000, 'a')),
       {"line 1, column", "missing closing quote", "..."}},
      {Write("telvane_long_key.json", "{\"" + std::string(500000, 'k') + "\": 1}"),
       {"unknown key", "..."}},
      {Write("telvane_raw_bytes.json", "{\"motion\": \xff\xfe\x1b[2J}"),
       {"line 1, column", "\\xff"}},
      {Write("telvane_raw_key.json", "{\"mo\xc3\xa9\\u0007tion\": true}"),
       {"\"mo\\xc3\\xa9\\u0007tion\"", "unknown key"}},
      {Write("telvane_raw_value.json", "{\"nonFinite\": \"\\u009b\\u001b\"}"),
       {"\"nonFinite\"", "(got \"\\xc2\\x9b\\u001b\")"}},
      {Write("telvane_raw_string.json", "{\"description\": \"ok\xff\"}"),
       {"line 1, column 20", "UTF-8", "\\xff"}},
      {Write("telvane_too_large.json", std::string((1 << 20) + 1, ' ')), {"too large"}},
  };
  for (const Case& c : cases) {
    std::string printed;
    EXPECT_TRUE(OVR_FAILURE(InitializeWithScenarioFile(c.Path, printed))) << c.Path;
    ASSERT_FALSE(printed.empty()) << c.Path;
    // Every line must be non-empty and end in its only newline. It may hold at most 200 characters
    // of printable ASCII, 0x20 to 0x7e, and no text from the JSON library's exceptions. Long
    // inputs are cut with "..." and raw bytes are escaped.
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed.substr(0, 300);
    const std::string line = printed.substr(0, printed.size() - 1);
    EXPECT_LE(line.size(), 200u) << line.substr(0, 300);
    for (unsigned char byte : line)
      EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << "byte " << int(byte) << " in " << line;
    EXPECT_EQ(line.find("json.exception"), std::string::npos) << line;
    for (const char* fragment : c.Fragments)
      EXPECT_NE(line.find(fragment), std::string::npos) << line << "\nmissing: " << fragment;
  }
}

TEST_F(ScenarioFileInitialize, UnprintablePathIsEscapedAndCut) {
  // The name holds the bytes \x1b and a newline before 200 letters. Both are escaped in the
  // message and the path is cut with "...", so the whole print, newline included, fits in 201
  // bytes.
  const std::string path = Write(std::string("telvane_\x1b]0;\n_") + std::string(200, 'p'), "{");
  std::string printed;
  EXPECT_TRUE(OVR_FAILURE(InitializeWithScenarioFile(path, printed)));
  EXPECT_NE(printed.find("telvane_\\x1b]0;\\n_ppp"), std::string::npos) << printed;
  EXPECT_NE(printed.find("...\": line 1, column"), std::string::npos) << printed;
  EXPECT_LE(printed.size(), 201u) << printed;
}

TEST_F(ScenarioFileInitialize, GoodFileIsUsedAndEmptyVariableMeansDefault) {
  std::string printed;
  const std::string path =
      Write("telvane_good.json", "{\"sensorCount\": 6, \"initialHudMode\": 9}");
  // The file's six sensors and HUD mode 9 show it was used, and a successful start prints nothing.
  ASSERT_EQ(InitializeWithScenarioFile(path, printed), ovrSuccess);
  EXPECT_EQ(printed, "");
  ovrSession session = nullptr;
  ASSERT_EQ(ovr_Create(&session, nullptr), ovrSuccess);
  EXPECT_EQ(ovr_GetTrackerCount(session), 6u);
  EXPECT_EQ(ovr_GetInt(session, OVR_PERF_HUD_MODE, 0), 9);

  // An empty path sets the variable to its empty value, which gives the default three sensors.
  ASSERT_EQ(InitializeWithScenarioFile("", printed), ovrSuccess);
  ASSERT_EQ(ovr_Create(&session, nullptr), ovrSuccess);
  EXPECT_EQ(ovr_GetTrackerCount(session), 3u);

  // A scenario set by the caller wins over the environment.
  VirtualHeadsetScenario scenario;
  scenario.SensorCount = 1;
  SetVirtualHeadsetScenario(scenario);
  // The variable names a missing file, yet the start succeeds with the caller's single sensor.
  setenv(kScenarioEnvVar, "/nonexistent/gone.json", 1);
  const ovrInitParams params = RuntimeStartParams();
  ASSERT_EQ(ovr_Initialize(&params), ovrSuccess);
  ASSERT_EQ(ovr_Create(&session, nullptr), ovrSuccess);
  EXPECT_EQ(ovr_GetTrackerCount(session), 1u);
}

TEST_F(ScenarioFileInitialize, InitializeAndCreateFailures) {
  EXPECT_EQ(ovr_Initialize(nullptr), ovrError_InvalidParameter);
  // Pointing session at itself makes it non-null, so the check below proves that a failed create
  // writes nullptr.
  ovrSession session = reinterpret_cast<ovrSession>(&session);
  EXPECT_TRUE(OVR_FAILURE(ovr_Create(&session, nullptr))) << "not initialised";
  EXPECT_EQ(session, nullptr);

  VirtualHeadsetScenario scenario;
  scenario.InitializeFails = true;
  SetVirtualHeadsetScenario(scenario);
  const ovrInitParams params = RuntimeStartParams();
  EXPECT_TRUE(OVR_FAILURE(ovr_Initialize(&params)));
  EXPECT_EQ(RuntimeFailure(""), "the virtual headset refuses to start, as its scenario asks");

  scenario.InitializeFails = false;
  scenario.CreateFails = true;
  SetVirtualHeadsetScenario(scenario);
  ASSERT_EQ(ovr_Initialize(&params), ovrSuccess);
  // With no reason kept after a success, RuntimeFailure hands back its argument.
  EXPECT_EQ(RuntimeFailure("none"), "none") << "a start that succeeds forgets the refusal";
  ovrGraphicsLuid luid;
  EXPECT_TRUE(OVR_FAILURE(ovr_Create(&session, &luid)));
  EXPECT_EQ(session, nullptr);
  // The null session left by the failed create reads back the caller's default of 0. ovr_Destroy
  // is then called with that null session, and ovr_Create refuses a null out pointer.
  EXPECT_EQ(ovr_GetInt(session, OVR_PERF_HUD_MODE, 0), 0);
  ovr_Destroy(session);
  EXPECT_TRUE(OVR_FAILURE(ovr_Create(nullptr, nullptr)));

  // A destroyed session answers no more.
  scenario.CreateFails = false;
  SetVirtualHeadsetScenario(scenario);
  ASSERT_EQ(ovr_Initialize(&params), ovrSuccess);
  ASSERT_EQ(ovr_Create(&session, &luid), ovrSuccess);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(ovr_GetTrackerCount(session), 3u);
  ovr_Destroy(session);
  // The same handle reports zero trackers once destroyed.
  EXPECT_EQ(ovr_GetTrackerCount(session), 0u);
}

TEST_F(HeadsetTest, NonFiniteScenariosReachEveryKindOfRecord) {
  // For each kind, every reading the public calls give is checked: head and hand poses, Touch
  // input, the tracker description and pose, the first object's device pose and the last point of
  // both boundaries.
  for (NonFiniteKind kind : {NonFiniteKind::NaN, NonFiniteKind::Infinity}) {
    VirtualHeadsetScenario scenario;
    scenario.NonFinite = kind;
    Reopen(scenario);
    const auto bad = [kind](float v) {
      return kind == NonFiniteKind::NaN ? std::isnan(v) : std::isinf(v);
    };
    const ovrTrackingState s = ovr_GetTrackingState(session_, 0.0, ovrFalse);
    EXPECT_TRUE(bad(s.HeadPose.ThePose.Position.x));
    EXPECT_TRUE(bad(s.HandPoses[0].ThePose.Position.y));
    EXPECT_TRUE(bad(s.HandPoses[1].ThePose.Orientation.x));
    ovrInputState input;
    ASSERT_EQ(ovr_GetInputState(session_, ovrControllerType_Touch, &input), ovrSuccess);
    EXPECT_TRUE(bad(input.IndexTrigger[0]));
    EXPECT_TRUE(bad(input.ThumbstickRaw[0].x));
    EXPECT_TRUE(bad(ovr_GetTrackerDesc(session_, 0).FrustumHFovInRadians));
    EXPECT_TRUE(bad(ovr_GetTrackerPose(session_, 0).Pose.Position.x));
    ovrTrackedDeviceType object = ovrTrackedDevice_Object0;
    ovrPoseStatef pose;
    ovr_GetDevicePoses(session_, &object, 1, 0.0, &pose);
    EXPECT_TRUE(bad(pose.ThePose.Position.x));
    for (ovrBoundaryType type : {ovrBoundary_Outer, ovrBoundary_PlayArea}) {
      int count = 0;
      ovr_GetBoundaryGeometry(session_, type, nullptr, &count);
      std::vector<ovrVector3f> points(count);
      ovr_GetBoundaryGeometry(session_, type, points.data(), &count);
      EXPECT_TRUE(bad(points.back().z)) << type;
    }
    // The description stays sound: the render size is still computed.
    EXPECT_EQ(ovr_GetFovTextureSize(session_, ovrEye_Left,
                                    ovr_GetHmdDesc(session_).DefaultEyeFov[0], 1.0f)
                  .w,
              1344);
  }
}

TEST_F(HeadsetTest, DescriptionAndRenderSizeOverrides) {
  const Result<VirtualHeadsetScenario> parsed =
      ParseScenario(R"({"hmdDesc": {"serialNumber": "X1", "availableHmdCaps": 0},
                        "fovTextureSize": [640, 480]})");
  ASSERT_TRUE(parsed.Ok) << parsed.Error;
  Reopen(parsed.Value);
  const ovrHmdDesc desc = ovr_GetHmdDesc(session_);
  EXPECT_STREQ(desc.SerialNumber, "X1");
  EXPECT_EQ(desc.AvailableHmdCaps, 0u);
  // The override fixes the size whatever the density, here 3.0.
  const ovrSizei size = ovr_GetFovTextureSize(session_, ovrEye_Left, desc.DefaultEyeFov[0], 3.0f);
  EXPECT_EQ(size.w, 640);
  EXPECT_EQ(size.h, 480);
}

}  // namespace

}  // namespace telvane
