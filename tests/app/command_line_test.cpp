/*
 * Tests ParseCommandLine through a small Parse wrapper that takes the arguments (no program name
 * in front) and an optional runtime value from the environment. The tests cover how the runtime is
 * chosen, the options each command reads, inputs that must be refused with a one-line error, the
 * allowed range and syntax of --rate, repeated or misplaced options named in the error, and how
 * --help and --version take over. Results come back as Result<CommandLine>, so each test checks Ok
 * before it reads Value.
 */
#include "app/commands/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace telvane {
namespace {

// env is the environment's runtime value as ParseCommandLine receives it. nullptr stands for an
// unset variable, and the first cases show that nullptr and an empty string both fall back to the
// virtual runtime.
Result<CommandLine> Parse(std::vector<const char*> args, const char* env = nullptr) {
  return ParseCommandLine(args, env);
}

TEST(CommandLine, ChoosesTheRuntimeFromTheOptionOrTheEnvironment) {
  struct Case {
    std::vector<const char*> Args;
    const char* Env;
    RuntimeChoice Expected;
  };
  // The option beats the environment: the last case sets openxr in env but still gets Virtual from
  // --runtime=virtual. The option is read both as --runtime=value and as two separate words.
  const Case cases[] = {
      {{}, nullptr, RuntimeChoice::Virtual},
      {{}, "", RuntimeChoice::Virtual},
      {{}, "openxr", RuntimeChoice::OpenXr},
      {{"--runtime=openxr"}, nullptr, RuntimeChoice::OpenXr},
      {{"--runtime", "openxr"}, nullptr, RuntimeChoice::OpenXr},
      {{"--runtime=virtual"}, "openxr", RuntimeChoice::Virtual},
  };
  for (const Case& c : cases) {
    const Result<CommandLine> result = Parse(c.Args, c.Env);
    ASSERT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(result.Value.Runtime, c.Expected);
    // With no command word, the parser picks the window command, whatever runtime was chosen.
    EXPECT_EQ(result.Value.Command, CommandKind::Window);
  }
}

TEST(CommandLine, ReadsTheRecordAndExportCommands) {
  Result<CommandLine> record = Parse({"record", "--seconds", "2.5", "--out", "a.telvane"});
  ASSERT_TRUE(record.Ok) << record.Error;
  EXPECT_EQ(record.Value.Command, CommandKind::Record);
  EXPECT_EQ(record.Value.Seconds, 2.5);
  EXPECT_EQ(record.Value.OutPath, "a.telvane");

  // Export paths are optionals. A path that is not given stays unset rather than empty, so
  // EXPECT_FALSE checks that it is absent, and the = and separate-word forms may be mixed in one
  // line.
  Result<CommandLine> exported = Parse({"export", "t.telvane", "--csv=o.csv", "--gltf", "o.glb"});
  ASSERT_TRUE(exported.Ok) << exported.Error;
  EXPECT_EQ(exported.Value.Command, CommandKind::Export);
  EXPECT_EQ(exported.Value.TakePath, "t.telvane");
  EXPECT_EQ(exported.Value.CsvPath, "o.csv");
  EXPECT_FALSE(exported.Value.DaePath);
  EXPECT_EQ(exported.Value.GltfPath, "o.glb");
  EXPECT_FALSE(exported.Value.DevicesCsvPath);

  Result<CommandLine> devices = Parse({"export", "t.telvane", "--devices-csv", "d.csv"});
  ASSERT_TRUE(devices.Ok) << devices.Error;
  EXPECT_EQ(devices.Value.DevicesCsvPath, "d.csv");
  EXPECT_FALSE(devices.Value.CsvPath);
  // --devices-csv is an export option only, so record refuses it even with a valid --out.
  EXPECT_FALSE(Parse({"record", "--devices-csv", "d.csv", "--out", "a.telvane"}).Ok);
  EXPECT_FALSE(exported.Value.MarkersPath);

  // The markers alone are an export too.
  Result<CommandLine> markers = Parse({"export", "t.telvane", "--markers", "m.csv"});
  ASSERT_TRUE(markers.Ok) << markers.Error;
  EXPECT_EQ(markers.Value.MarkersPath, "m.csv");

  // info takes exactly one take path, and --json is a flag that defaults to false.
  Result<CommandLine> info = Parse({"info", "t.telvane", "--json"});
  ASSERT_TRUE(info.Ok) << info.Error;
  EXPECT_EQ(info.Value.Command, CommandKind::Info);
  EXPECT_EQ(info.Value.TakePath, "t.telvane");
  EXPECT_TRUE(info.Value.Json);
  EXPECT_FALSE(Parse({"info", "t.telvane"}).Value.Json);

  // For export, --from and --to are seconds that trim the take: 1.5 and 2 here, with From at or
  // before To.
  Result<CommandLine> trimmed =
      Parse({"export", "t.telvane", "--csv", "o.csv", "--from=1.5", "--to", "2"});
  ASSERT_TRUE(trimmed.Ok) << trimmed.Error;
  EXPECT_EQ(trimmed.Value.From, 1.5);
  EXPECT_EQ(trimmed.Value.To, 2.0);

  // "--to" names seconds for export and a destination for stream and replay.
  Result<CommandLine> replay =
      Parse({"replay", "t.telvane", "--to", "monado-remote://127.0.0.1:4242", "--loop"});
  ASSERT_TRUE(replay.Ok) << replay.Error;
  EXPECT_EQ(replay.Value.Command, CommandKind::Replay);
  EXPECT_EQ(replay.Value.TakePath, "t.telvane");
  EXPECT_EQ(replay.Value.Destination, "monado-remote://127.0.0.1:4242");
  EXPECT_TRUE(replay.Value.Loop);
  // For stream and replay, --to fills Destination instead, so To stays unset. The word's meaning
  // depends on the command.
  Result<CommandLine> stream = Parse({"stream", "--to=osc://127.0.0.1:39539", "--seconds", "1"});
  ASSERT_TRUE(stream.Ok) << stream.Error;
  EXPECT_EQ(stream.Value.Destination, "osc://127.0.0.1:39539");
  EXPECT_FALSE(stream.Value.To);

  Result<CommandLine> window = Parse({"--open", "t.telvane", "--plots"});
  ASSERT_TRUE(window.Ok) << window.Error;
  EXPECT_TRUE(window.Value.ShowPlots);
}

TEST(CommandLine, RefusesWhatItCannotUseWithOneLine) {
  // Each entry must fail. They include an unknown or valueless --runtime, an unknown option, and
  // record without --out. They also include seconds that are negative, NaN, hex, or beyond what
  // the grid counts, export or info without a take, and info with two takes. The rest are options
  // from another command, and --from after --to or below zero.
  const std::vector<std::vector<const char*>> bad = {
      {"--runtime=steam"},
      {"--runtime"},
      {"--frobnicate"},
      {"record"},
      {"record", "--seconds", "-1", "--out", "x"},
      {"record", "--seconds", "nan", "--out", "x"},
      {"record", "--seconds", "1.03e17", "--out", "x"},  // more than the grid counts
      {"stream", "--seconds", "1000000001", "--to", "osc://127.0.0.1:9000"},
      {"record", "--seconds", "0x10", "--out", "x"},
      {"export", "t.telvane"},
      {"export", "--csv", "o.csv"},
      {"--csv", "o.csv"},
      {"info"},
      {"info", "--json"},
      {"info", "a.telvane", "b.telvane"},
      {"export", "t.telvane", "--csv", "o.csv", "--json"},
      {"export", "t.telvane", "--csv", "o.csv", "--from", "3", "--to", "2"},
      {"export", "t.telvane", "--csv", "o.csv", "--from", "-1"},
      {"export", "t.telvane", "--csv", "o.csv", "--to", "soon"},
      {"info", "t.telvane", "--from", "1"},
  };
  for (const auto& args : bad) {
    const Result<CommandLine> result = Parse(args);
    EXPECT_FALSE(result.Ok) << args[0];
    EXPECT_FALSE(result.Error.empty());
    // Every refusal is a single line, so it can be printed as one message.
    EXPECT_EQ(result.Error.find('\n'), std::string::npos);
  }
  // An unknown runtime coming from the environment is refused the same way as one from the option.
  EXPECT_FALSE(Parse({}, "steam").Ok);
}

TEST(CommandLine, RateIsTakenForTheWindowAndRecordOnlyInItsRange) {
  struct Case {
    std::vector<const char*> Args;
    std::optional<double> Rate;  // unset: refused
  };
  // The rate must be a plain decimal from 1 to 1000. Zero, negatives, 0.5, surrounding spaces, a
  // leading plus and hex are all refused, and export does not take --rate at all.
  const Case cases[] = {
      {{"--rate", "250"}, 250.0},
      {{"--rate=1000"}, 1000.0},
      {{"record", "--rate", "60", "--out", "x"}, 60.0},
      {{"record", "--rate=72", "--out", "x"}, 72.0},
      {{"--rate", "0"}, std::nullopt},
      {{"--rate", "-90"}, std::nullopt},
      {{"--rate", "fast"}, std::nullopt},
      {{"--rate", "1001"}, std::nullopt},
      // One number syntax: decimal, nothing around it; and no rate so low
      // that the grid cannot serve it.
      {{"--rate", "1"}, 1.0},
      {{"--rate", "0.5"}, std::nullopt},
      {{"--rate", "1e-10"}, std::nullopt},
      {{"--rate", "0x5A"}, std::nullopt},
      {{"--rate", " 90"}, std::nullopt},
      {{"--rate", "90 "}, std::nullopt},
      {{"--rate", "+90"}, std::nullopt},
      {{"record", "--rate", "nan", "--out", "x"}, std::nullopt},
      {{"export", "t.telvane", "--csv", "o.csv", "--rate", "90"}, std::nullopt},
  };
  // For refused non-export cases, the error must name the allowed range. Export's refusal is for
  // --rate itself, not its value, so its wording is not checked here.
  for (const Case& c : cases) {
    const Result<CommandLine> result = Parse(c.Args);
    EXPECT_EQ(result.Ok, c.Rate.has_value()) << result.Error;
    if (c.Rate) {
      EXPECT_EQ(result.Value.Rate, c.Rate);
    } else if (std::string(c.Args[0]) != "export") {
      // One line naming the values allowed.
      EXPECT_NE(result.Error.find("from 1 to 1000"), std::string::npos) << result.Error;
      EXPECT_EQ(result.Error.find('\n'), std::string::npos);
    }
  }
  // Without --rate, Rate stays unset, leaving the choice to the command.
  EXPECT_FALSE(Parse({}).Value.Rate);
}

TEST(CommandLine, RefusesRepeatedAndMeaninglessOptionsNamingThem) {
  const struct {
    std::vector<const char*> Args;
    const char* Error;
  } cases[] = {
      {{"--runtime=virtual", "--runtime", "openxr"}, "--runtime is given more than once"},
      {{"--open", "a.telvane", "--open=b.telvane"}, "--open is given more than once"},
      {{"--recordings-dir", "a", "--recordings-dir", "b"},
       "--recordings-dir is given more than once"},
      {{"record", "--out", "a", "--seconds", "1", "--out", "b"}, "--out is given more than once"},
      {{"record", "--seconds=1", "--seconds=2", "--out", "a"}, "--seconds is given more than once"},
      {{"export", "t.telvane", "--csv", "a.csv", "--csv", "b.csv"},
       "--csv is given more than once"},
      {{"export", "t.telvane", "--gltf=a", "--dae", "b", "--gltf=c"},
       "--gltf is given more than once"},
      {{"record", "--out", "a", "--recordings-dir", "d"},
       "--recordings-dir is not used by record (it names where the window keeps its takes)"},
      {{"export", "t.telvane", "--csv", "a.csv", "--recordings-dir=d"},
       "--recordings-dir is not used by export (it names where the window keeps its takes)"},
      {{"stream", "--to", "osc://h:1", "--recordings-dir", "d"},
       "--recordings-dir is not used by stream (it names where the window keeps its takes)"},
      {{"--two\nlines\x1b"}, "unknown argument \"--two\\nlines\\x1b\" (see --help)"},
  };
  // Messages are compared exactly. Control characters in an unknown argument appear escaped as \n
  // and \x1b, which keeps the message on one line.
  for (const auto& c : cases) {
    const Result<CommandLine> result = Parse(c.Args);
    EXPECT_FALSE(result.Ok) << c.Error;
    EXPECT_EQ(result.Error, c.Error);
  }
  // --help may come twice; it asks for nothing else.
  EXPECT_TRUE(Parse({"--help", "--help"}).Ok);
}

// --help wins over --version in either order. --version ignores the other options given with it,
// and a command followed by --help becomes Help.
TEST(CommandLine, VersionAndHelpAskForNothingElse) {
  const struct {
    std::vector<const char*> Args;
    CommandKind Expected;
  } cases[] = {
      {{"--version"}, CommandKind::Version},
      {{"--runtime=openxr", "--version"}, CommandKind::Version},
      {{"--version", "--version"}, CommandKind::Version},
      {{"--version", "--help"}, CommandKind::Help},
      {{"--help", "--version"}, CommandKind::Help},
      {{"record", "--help"}, CommandKind::Help},
  };
  for (const auto& c : cases) {
    const Result<CommandLine> result = Parse(c.Args);
    ASSERT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(result.Value.Command, c.Expected) << c.Args.back();
  }
  // The version text ends in a newline, and the help text must mention both --version and --force.
  EXPECT_EQ(VersionText(), "telvane 0.1.0\n");
  EXPECT_NE(HelpText().find("--version"), std::string::npos);
  EXPECT_NE(HelpText().find("--force"), std::string::npos);
}

TEST(CommandLine, ForceIsAnExportOptionGivenOnce) {
  const Result<CommandLine> forced = Parse({"export", "t.telvane", "--csv", "a.csv", "--force"});
  ASSERT_TRUE(forced.Ok) << forced.Error;
  EXPECT_TRUE(forced.Value.Force);
  EXPECT_FALSE(Parse({"export", "t.telvane", "--csv", "a.csv"}).Value.Force);
  EXPECT_EQ(Parse({"export", "t.telvane", "--force", "--csv", "a.csv", "--force"}).Error,
            "--force is given more than once");
  // Outside export, --force is reported as unknown, not as an option the command does not use.
  // That differs from --recordings-dir, which is a known option and gets the "not used by"
  // message.
  EXPECT_EQ(Parse({"record", "--out", "a", "--force"}).Error,
            "unknown argument \"--force\" (see --help)");
  EXPECT_EQ(Parse({"--force"}).Error, "unknown argument \"--force\" (see --help)");
}

}  // namespace
}  // namespace telvane
