/*
 * Turns the program's arguments and the runtime environment variable into one CommandLine, or into
 * a one-line failure. ParseCommandLine applies the environment's runtime first, reads an optional
 * leading command word, then walks the rest with ArgumentWalk. Each option is accepted only under
 * the commands that use it, and its value is checked by the small parsers above. After the walk,
 * --help and --version keep nothing but the command, and each other command is checked for what it
 * needs, such as record's --out. HelpText and VersionText give the texts those two commands print.
 */
#include "app/commands/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "app/shell/program_version.h"
#include "capture/capture_rate.h"
#include "quality/take_trim.h"
#include "text/printable_text.h"

namespace telvane {

namespace {

// Accepts exactly these two lowercase names; any other text leaves runtime as it was and returns
// false.
bool ParseRuntime(std::string_view value, RuntimeChoice& runtime) {
  if (value == "virtual") {
    runtime = RuntimeChoice::Virtual;
  } else if (value == "openxr") {
    runtime = RuntimeChoice::OpenXr;
  } else {
    return false;
  }
  return true;
}

bool ParseTime(std::string_view text, double& seconds) {
  const char* end = text.data() + text.size();
  // std::from_chars skips no leading whitespace and takes no plus sign, and requiring ptr to reach
  // the end rejects trailing text: "2.5" gives 2.5, while "2.5s" and " 2" fail. Infinity, NaN and
  // negatives fail the later tests, and 0 is allowed as a start time.
  const auto [ptr, ec] = std::from_chars(text.data(), end, seconds);
  return ec == std::errc() && ptr == end && std::isfinite(seconds) && seconds >= 0.0;
}

// The longest --seconds: the grid counts its points' times in nanoseconds
// of a 64-bit clock, which a billion seconds (31 years) leaves far from full
// at any rate.
constexpr double kMaxSeconds = 1e9;

bool ParseSeconds(std::string_view text, double& seconds) {
  const char* end = text.data() + text.size();
  // Unlike ParseTime, zero is refused and the value is capped: "0" fails, "0.5" and "1e9" pass,
  // and "1e10" fails.
  const auto [ptr, ec] = std::from_chars(text.data(), end, seconds);
  return ec == std::errc() && ptr == end && std::isfinite(seconds) && seconds > 0.0 &&
         seconds <= kMaxSeconds;
}

// Walks the arguments; an option's value is either after "=" or the next
// argument.
struct ArgumentWalk {
  // Args is the whole list and Next the index of the next argument to take. Error holds a
  // missing-value message, which the caller checks after each argument.
  std::span<const char* const> Args;
  std::size_t Next = 0;
  std::string Error{};

  bool Done() const { return Next >= Args.size(); }
  // Does no bounds check, so callers test Done first.
  std::string_view Take() { return Args[Next++]; }

  // If arg is --name or --name=value, stores the value and returns true.
  bool Option(std::string_view arg, std::string_view name, std::string& value) {
    // The name is matched as a prefix, so "--rate", "--rate=60" and "--rates" all pass this test;
    // the check on the remainder below rejects the last.
    if (arg.substr(0, name.size()) != name) return false;
    const std::string_view rest = arg.substr(name.size());
    if (rest.empty()) {
      // A bare name as the last argument still returns true, so the caller's branch for that
      // option runs with an empty value. That branch must skip its own parsing when Error is set,
      // and the loop then fails with Error.
      if (Done()) {
        Error = std::string(name) + " needs a value";
        value.clear();
        return true;
      }
      // The next argument is taken whatever it looks like, so "--out --help" stores "--help" as
      // the path.
      value = std::string(Take());
      return true;
    }
    if (rest[0] != '=') return false;
    // An empty value after "=" is accepted here: "--out=" stores an empty string.
    value = std::string(rest.substr(1));
    return true;
  }
};

// An argument quoted in an error line: printable, and short.
std::string Quoted(std::string_view text) { return PrintableLine(text, 200); }

}  // namespace

Result<CommandLine> ParseCommandLine(std::span<const char* const> args, const char* runtimeEnv) {
  CommandLine line;
  // An empty variable counts as unset. The variable is applied before the arguments so that a
  // later --runtime overwrites it, and a bad value fails even when --help is given.
  if (runtimeEnv != nullptr && runtimeEnv[0] != '\0' && !ParseRuntime(runtimeEnv, line.Runtime)) {
    return Fail(std::string("unknown runtime \"") + Quoted(runtimeEnv) + "\" in " + kRuntimeEnvVar +
                " (expected virtual or openxr)");
  }

  ArgumentWalk walk{args, 0, {}};
  // A recognised first word sets the command and is skipped. Any other first argument leaves the
  // command as Window and Next at 0, so the loop parses it as an option.
  if (!walk.Done()) {
    const std::string_view first = args[0];
    if (first == "record") {
      line.Command = CommandKind::Record;
      walk.Next = 1;
    } else if (first == "export") {
      line.Command = CommandKind::Export;
      walk.Next = 1;
    } else if (first == "stream") {
      line.Command = CommandKind::Stream;
      walk.Next = 1;
    } else if (first == "replay") {
      line.Command = CommandKind::Replay;
      walk.Next = 1;
    } else if (first == "info") {
      line.Command = CommandKind::Info;
      walk.Next = 1;
    }
  }

  // Each option counts once: a second value would silently win.
  std::vector<std::string_view> given;
  // Keys on the text before "=", so "--rate 60" and "--rate=60" count as the same option. Values
  // taken from the next argument never reach this check, and -h and arguments without "--" are not
  // tracked.
  const auto givenTwice = [&given](std::string_view name) {
    if (std::find(given.begin(), given.end(), name) != given.end()) return true;
    given.push_back(name);
    return false;
  };
  while (!walk.Done()) {
    const std::string_view arg = walk.Take();
    std::string value;
    const std::string_view option = arg.substr(0, arg.find('='));
    // --help and --version are left out so they may repeat freely.
    if (option.starts_with("--") && option != "--help" && option != "--version" &&
        givenTwice(option)) {
      return Fail(std::string(option) + " is given more than once");
    }
    // Help overrides whatever command was chosen, Version included. The check below keeps Version
    // from replacing Help, so the two together give Help in either order.
    if (arg == "--help" || arg == "-h") {
      line.Command = CommandKind::Help;
    } else if (arg == "--version") {
      if (line.Command != CommandKind::Help) line.Command = CommandKind::Version;
    } else if (line.Command == CommandKind::Export && arg == "--force") {
      line.Force = true;
    } else if (walk.Option(arg, "--runtime", value)) {
      // Parsing is skipped when Error is set; the check after the branches reports the missing
      // value.
      if (walk.Error.empty() && !ParseRuntime(value, line.Runtime)) {
        return Fail("unknown runtime \"" + Quoted(value) + "\" (expected virtual or openxr)");
      }
    } else if (walk.Option(arg, "--recordings-dir", value)) {
      // Only the window and the two printing commands take this option. A command kind other than
      // these three comes only from the first word, so args[0] in the message is that word.
      if (line.Command != CommandKind::Window && line.Command != CommandKind::Help &&
          line.Command != CommandKind::Version) {
        return Fail(std::string("--recordings-dir is not used by ") + args[0] +
                    " (it names where the window keeps its takes)");
      }
      line.RecordingsDir = value;
    } else if (line.Command == CommandKind::Window && walk.Option(arg, "--open", value)) {
      line.OpenPath = value;
    } else if (line.Command == CommandKind::Window && arg == "--plots") {
      line.ShowPlots = true;
    } else if ((line.Command == CommandKind::Window || line.Command == CommandKind::Record ||
                line.Command == CommandKind::Stream) &&
               walk.Option(arg, "--rate", value)) {
      if (walk.Error.empty()) {
        line.Rate = ParseCaptureRate(value);
        if (!line.Rate) return Fail(std::string(kRateAllowedText) + ", not \"" + value + "\"");
      }
    } else if ((line.Command == CommandKind::Record || line.Command == CommandKind::Stream) &&
               walk.Option(arg, "--seconds", value)) {
      double seconds = 0.0;
      if (walk.Error.empty() && !ParseSeconds(value, seconds)) {
        return Fail("--seconds needs a positive number of seconds up to 1000000000, not \"" +
                    Quoted(value) + "\"");
      }
      // When Error is set, 0 is stored here, but the loop fails right after the branch.
      line.Seconds = seconds;
    } else if (line.Command == CommandKind::Record && walk.Option(arg, "--out", value)) {
      line.OutPath = value;
    } else if (line.Command == CommandKind::Export && walk.Option(arg, "--csv", value)) {
      line.CsvPath = value;
    } else if (line.Command == CommandKind::Export && walk.Option(arg, "--dae", value)) {
      line.DaePath = value;
    } else if (line.Command == CommandKind::Export && walk.Option(arg, "--gltf", value)) {
      line.GltfPath = value;
    } else if (line.Command == CommandKind::Export && walk.Option(arg, "--devices-csv", value)) {
      line.DevicesCsvPath = value;
    } else if (line.Command == CommandKind::Export && walk.Option(arg, "--markers", value)) {
      line.MarkersPath = value;
    } else if ((line.Command == CommandKind::Stream || line.Command == CommandKind::Replay) &&
               walk.Option(arg, "--to", value)) {
      line.Destination = value;
    } else if (line.Command == CommandKind::Stream && walk.Option(arg, "--format", value)) {
      const std::optional<OscFormat> format = ParseOscFormat(value);
      if (walk.Error.empty() && !format) {
        return Fail("unknown format \"" + value + "\" (expected vmc or telvane)");
      }
      // Format is set only from a parsed value; a missing value still fails right after the
      // branch.
      if (format) line.Format = *format;
    } else if (line.Command == CommandKind::Stream && walk.Option(arg, "--take", value)) {
      line.StreamTakePath = value;
    } else if (line.Command == CommandKind::Replay && arg == "--loop") {
      line.Loop = true;
    } else if (line.Command == CommandKind::Export &&
               (walk.Option(arg, "--from", value) || walk.Option(arg, "--to", value))) {
      double seconds = 0.0;
      // Option matched one of the two names, so the first six characters tell which: "--from=3"
      // and "--from" give from, and "--to=3" gives to.
      const bool from = arg.substr(0, 6) == "--from";
      if (walk.Error.empty() && !ParseTime(value, seconds)) {
        return Fail(std::string(from ? "--from" : "--to") +
                    " needs a number of seconds from 0 on, not \"" + value + "\"");
      }
      (from ? line.From : line.To) = seconds;
    } else if (line.Command == CommandKind::Info && arg == "--json") {
      line.Json = true;
    } else if ((line.Command == CommandKind::Export || line.Command == CommandKind::Info ||
                line.Command == CommandKind::Replay) &&
               line.TakePath.empty() && !arg.empty() && arg[0] != '-') {
      line.TakePath = std::string(arg);
    } else {
      return Fail("unknown argument \"" + Quoted(arg) + "\" (see --help)");
    }
    // Each branch above runs even when its value was missing; this is where that case becomes a
    // failure.
    if (!walk.Error.empty()) return Fail(walk.Error);
  }

  // Everything else parsed is dropped, runtime included, so "record --help" needs no --out and
  // yields just Help.
  if (line.Command == CommandKind::Help || line.Command == CommandKind::Version) {
    CommandLine asked;
    asked.Command = line.Command;
    return asked;
  }
  if (line.Command == CommandKind::Record && line.OutPath.empty()) {
    return Fail("record needs --out TAKE.telvane");
  }
  if (line.Command == CommandKind::Export) {
    if (line.TakePath.empty()) return Fail("export needs a take file");
    if (!line.CsvPath && !line.DaePath && !line.GltfPath && !line.MarkersPath &&
        !line.DevicesCsvPath) {
      return Fail("export needs at least one of --csv, --dae, --gltf, --markers, --devices-csv");
    }
    // Only an inverted pair is caught here, without reading the take; whether the range fits the
    // take is checked when the export reads it.
    if (line.From && line.To && *line.From > *line.To) {
      return FailureOf(CheckTrimRange({*line.From, *line.To}, 0.0, *line.To));
    }
  }
  if (line.Command == CommandKind::Info && line.TakePath.empty()) {
    return Fail("info needs a take file");
  }
  if (line.Command == CommandKind::Stream && line.Destination.empty()) {
    return Fail("stream needs --to osc://HOST:PORT");
  }
  if (line.Command == CommandKind::Replay) {
    if (line.TakePath.empty()) return Fail("replay needs a take file");
    if (line.Destination.empty()) return Fail("replay needs --to monado-remote://HOST:PORT");
  }
  return line;
}

std::string HelpText() {
  return "Usage:\n"
         "  telvane [--runtime=virtual|openxr] [--recordings-dir DIR] [--open TAKE.telvane]\n"
         "          [--rate HZ] [--plots]\n"
         "  telvane record [--runtime=virtual|openxr] [--rate HZ] [--seconds N] --out "
         "TAKE.telvane\n"
         "  telvane export TAKE.telvane [--csv OUT.csv] [--dae OUT.dae] [--gltf OUT.glb]\n"
         "                 [--markers OUT.csv] [--devices-csv OUT.csv] [--force]\n"
         "  telvane stream --to osc://HOST:PORT [--format vmc|telvane] [--seconds N]\n"
         "                 [--take TAKE.telvane] [--runtime=virtual|openxr] [--rate HZ]\n"
         "  telvane replay TAKE.telvane --to monado-remote://HOST:PORT [--loop]\n"
         "\n"
         "Options:\n"
         "  --runtime=virtual|openxr  the runtime link (default: virtual, or TELVANE_RUNTIME)\n"
         "  --recordings-dir DIR      where takes are kept while they are recorded\n"
         "                            (default: $XDG_DATA_HOME/telvane/recordings)\n"
         "  --open FILE               open a recorded take in the Playback window\n"
         "  --plots                   open the Plots window at start\n"
         "  --rate HZ                 samples per second, from 1 to 1000\n"
         "                            (default: the headset's refresh rate)\n"
         "  --seconds N               record or stream for N seconds (default: until Ctrl+C,\n"
         "                            SIGINT or SIGTERM, or the take's end)\n"
         "  --out FILE                the take that \"record\" writes\n"
         "  --csv, --dae, --gltf FILE the exports that \"export\" writes\n"
         "  --markers FILE            the take's markers as CSV (time, name)\n"
         "  --devices-csv FILE        the trackers, hand joints and gaze as a table\n"
         "  --force                   \"export\" replaces files that exist (refused without it)\n"
         "  --to URL                  where \"stream\" sends OSC, where \"replay\" feeds\n"
         "                            a Monado remote driver\n"
         "  --format vmc|telvane      the OSC messages \"stream\" sends (default: vmc)\n"
         "  --take FILE               stream a recorded take at its own timing\n"
         "  --loop                    replay the take again and again until stopped\n"
         "  --from S, --to S          export only the take from S to S seconds, times\n"
         "                            counted from --from (the take is not changed)\n"
         "  --json                    \"info\" prints JSON instead of text\n"
         "  --version                 the program's version\n"
         "  --help                    this text\n";
}

// Ends with a newline like HelpText, so callers print it as it is.
std::string VersionText() { return std::string("telvane ") + kProgramVersion + "\n"; }

}  // namespace telvane
