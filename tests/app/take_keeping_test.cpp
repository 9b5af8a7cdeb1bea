// Takes kept on disk from the window: saved and reported, refused with the
// reason shown while the recording goes on, and exported from the command
// line exactly as the window's buttons export them.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "app/commands/export_command.h"
#include "app/jobs/open_take_request.h"
#include "app/shell/app_state.h"
#include "app/shell/frame_windows.h"
#include "app/shell/status_facts.h"
#include "takes/record_codec.h"
#include "takes/take_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/inline_capture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_session.h"

namespace telvane {

namespace {

namespace fs = std::filesystem;

// Each test drives a whole AppState against a virtual headset session: SetUp opens the session and
// starts an inline capture at kRate, and each Frame lets the capture side serve one grid interval
// before drawing the app's windows once. Saving takes, reading them back and exporting advance
// only while frames are drawn, so the helpers loop over frames with short sleeps until the state
// shows the line they wait for.
struct TakeKeepingTest : ::testing::Test {
  void SetUp() override {
    state = std::make_unique<AppState>();
    state->Recorder = CreateRecorder();
    state->Exports.DialogSearchPath = "";  // never start a dialog program
    state->Takes.Describe.ProgramVersion = "test";
    state->Takes.Describe.RuntimeLink = "Virtual headset";
    StartHarness(harness);
    session = OpenVirtualSession(VirtualHeadsetScenario{});
    ASSERT_NE(session, nullptr);
    // Playback and capture share the rate, so each frame's interval of 1 / kRate brings one
    // sample.
    state->Playback.CaptureRate = kRate;
    StartInlineCapture(capture, session, kRate);
  }
  void TearDown() override {
    FinishAllTakes(state->Takes);
    StopHarness(harness);
    CloseVirtualSession(session);
  }

  // A frame of app, the capture side having woken one grid interval later
  // (a whole number of nanoseconds at this rate, so one point per frame).
  static constexpr double kRate = 100.0;
  void Frame(AppState& app) {
    // The capture side is served before the frame is drawn, so the frame can find the point just
    // taken.
    ServeInlineCapture(capture, 1.0 / kRate);
    RunFrame(harness, [&] { DrawFrameWindows(app, &capture.Shared, 1.0 / kRate, DialogOwner{}); });
  }
  void Frame() { Frame(*state); }
  // A recording of `frames` samples: the frame that asks for it, then the
  // frames whose capture side took them.
  void Record(int frames) {
    // Clearing first makes each Record a new recording, which is kept as a new take in a file of
    // its own.
    Clear(state->Recorder);
    state->Recorder.Mode = RecorderMode::Recording;
    // This frame only starts the recording; the loop's frames are those whose samples are taken,
    // so a take holds at least frames samples.
    Frame();
    for (int i = 0; i < frames; ++i) Frame();
  }
  // Frames (each after a short wait, as a real frame loop would make them)
  // until the Playback window shows a line about the take.
  std::string WaitForTakeLine(int frames = 500) {
    // Stops as soon as a line appears or after frames tries 10 ms apart; one more frame then draws
    // the line so HasLine can find it.
    for (int i = 0; i < frames && state->Playback.TakeLine.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      Frame();
    }
    Frame();
    return state->Playback.TakeLine;
  }

  // Frames until the take just recorded has been read back for playback.
  void WaitForReadBack() {
    // The saved take is read back into Recorder.Samples off the frame; an empty list means it has
    // not arrived yet.
    for (int i = 0; i < 500 && state->Recorder.Samples.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      Frame();
    }
  }

  // An export as the window's buttons make it, served by the frames: the
  // line the window says about it.
  std::string ExportLineOf(AppState& app, FileRequestKind kind, const std::string& path) {
    // Sets the request as the window's button would, with the path in place of a dialog's answer.
    app.Playback.Request = FileRequest{kind, path};
    app.Playback.ExportLine.clear();
    // Draws until the request has been taken up, the export has finished and a line has been
    // written, at most 3000 frames 2 ms apart.
    for (int i = 0; i < 3000 && (app.Playback.Request.Kind != FileRequestKind::None ||
                                 app.Playback.Exporting || app.Playback.ExportLine.empty());
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      Frame(app);
    }
    return app.Playback.ExportLine;
  }
  void WindowExport(AppState& app, FileRequestKind kind, const std::string& path) {
    const std::string line = ExportLineOf(app, kind, path);
    // A line not starting with Exported means the window refused or failed the export.
    ASSERT_EQ(line.rfind("Exported ", 0), 0u) << line;
  }

  std::unique_ptr<AppState> state;
  ovrSession session = nullptr;
  // capture.Shared is handed to every frame drawn, whichever AppState it draws.
  InlineCapture capture;
  ImGuiHarness harness;
};

TEST_F(TakeKeepingTest, EachTakeIsSavedWholeAndTheWindowSaysWhere) {
  TempFolder folder("telvane-keep");
  state->Takes.Folder = folder.Path.string();
  Record(60);
  state->Recorder.Mode = RecorderMode::Live;
  const std::string line = WaitForTakeLine();
  // The line names the take's full path in the chosen folder; substr(9) below drops the nine
  // characters of Saved as and its blank.
  ASSERT_EQ(line.rfind("Saved as " + folder.Path.string() + "/", 0), 0u) << line;
  EXPECT_TRUE(HasLine(harness, line));

  // Every sample the capture side took is in the take, and the take is
  // the recording in memory now, for playback.
  Take take;
  const Result<TakeRead> read = ReadTake(line.substr(9), take);
  ASSERT_TRUE(read.Ok) << read.Error;
  // RecordedSamples counts what the capture side published; the take must hold all of it, each
  // sample timed at its index over kRate, sample 50 at 0.5 s.
  EXPECT_EQ(take.Samples.size(), capture.Shared.Published.RecordedSamples);
  EXPECT_GE(take.Samples.size(), 60u);
  for (std::size_t i = 0; i < take.Samples.size(); ++i) {
    ASSERT_EQ(take.Samples[i].Time, static_cast<float>(static_cast<double>(i) / kRate)) << i;
  }
  WaitForReadBack();
  ASSERT_EQ(state->Recorder.Samples.size(), take.Samples.size());
  // Samples are compared through their encoded bytes, so every stored field is checked, not only
  // Time.
  std::vector<std::byte> saved(SampleRecordSize()), recorded(SampleRecordSize());
  for (std::size_t i = 0; i < take.Samples.size(); ++i) {
    EncodeSample(take.Samples[i], saved.data());
    EncodeSample(state->Recorder.Samples[i], recorded.data());
    ASSERT_EQ(saved, recorded) << "sample " << i;
  }
  // The headset description stored in the take matches the one the app holds, byte for byte.
  EXPECT_EQ(std::memcmp(&take.Info.HmdDesc, &state->Takes.Headset, sizeof(ovrHmdDesc)), 0);

  // The next take starts with no line and goes into a file of its own.
  Record(1);
  EXPECT_EQ(state->Playback.TakeLine, "");
  FinishAllTakes(state->Takes);
}

// Mounts a small tmpfs on folder; false (with the reason) where that is not
// permitted.
bool MountTmpfs(const fs::path& folder, unsigned long flags, const char* options,
                std::string& why) {
  // Mounting needs privileges; without them the cases that need a tmpfs are dropped and why says
  // so.
  if (mount("tmpfs", folder.c_str(), "tmpfs", flags, options) == 0) return true;
  why = std::string("cannot mount a tmpfs here (") + std::strerror(errno) + ")";
  return false;
}

// Detaches each tmpfs when the test ends, even after a failed assertion; declared after the
// TempFolder, it is destroyed first, so the folder is removable.
struct Unmount {
  std::vector<fs::path> Folders;
  ~Unmount() {
    for (const fs::path& folder : Folders) umount2(folder.c_str(), MNT_DETACH);
  }
};

TEST_F(TakeKeepingTest, ATakeThatCannotBeKeptEndsTheRecordingAndTheWindowSaysWhy) {
  TempFolder folder("telvane-keep");
  const fs::path notAFolder = folder.Path / "file";
  std::ofstream(notAFolder) << "x";

  struct Case {
    const char* Name;
    std::string Folder;
    std::string Reason;
  };
  // A path below a regular file cannot become a folder, and the system's Not a directory text
  // appears in the line.
  std::vector<Case> cases = {
      {"folder under a file", (notAFolder / "takes").string(),
       "cannot create the folder " + (notAFolder / "takes").string() + ": Not a directory"},
  };
  Unmount mounts;
  std::string why;
  const fs::path readOnly = folder.Path / "read-only";
  const fs::path full = folder.Path / "full";
  fs::create_directory(readOnly);
  fs::create_directory(full);
  // A read-only tmpfs gives Read-only file system; failing that, a non-root user gets a folder
  // without write permission and Permission denied, while root, whom permissions do not stop, gets
  // no read-only case.
  if (MountTmpfs(readOnly, MS_RDONLY, "size=1m", why)) {
    mounts.Folders.push_back(readOnly);
    cases.push_back({"read-only folder", readOnly.string(), ": Read-only file system"});
  } else if (geteuid() != 0) {
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({"read-only folder", readOnly.string(), ": Permission denied"});
  }
  // Room for the start of a take only: the disk fills during the take.
  const bool fullDisk = MountTmpfs(full, 0, "size=96k", why);
  if (fullDisk) {
    mounts.Folders.push_back(full);
    // The expected reason is the take storage's own wording, not the file system's.
    cases.push_back({"full disk", full.string(), "database or disk is full"});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    state->Takes.Folder = c.Folder;
    // One frame of recording starts a take; the refusal may come only once writing begins, so up
    // to 2000 frames are allowed.
    Record(1);
    const std::string line = WaitForTakeLine(2000);
    EXPECT_EQ(line.rfind("This take is no longer being kept on disk: ", 0), 0u) << line;
    EXPECT_NE(line.find(c.Reason), std::string::npos) << line << " (" << c.Reason << ")";
    EXPECT_TRUE(HasLine(harness, line));
    // The recording has ended, and the status bar says why too.
    for (int i = 0; i < 30 && state->Recorder.Mode == RecorderMode::Recording; ++i) Frame();
    EXPECT_EQ(state->Recorder.Mode, RecorderMode::Live);
    EXPECT_TRUE(HasLine(harness, line));
    // The same line is the status bar's take problem.
    EXPECT_EQ(GatherStatusFacts(*state).TakeProblem, line);
    // Ends the failed take before the next case sets another folder.
    FinishAllTakes(state->Takes);
  }
  // The skip only records that the full disk was not tried; failures of the cases that ran still
  // count.
  if (!fullDisk) GTEST_SKIP() << "full disk not tried: " << why;
}

// Takes from elsewhere opened in the window, then played: the window says
// what it opened (or why not, or what is missing) and goes on drawing.
TEST_F(TakeKeepingTest, TheWindowOpensTakesFromAnywhereAndSurvivesThem) {
  TempFolder folder("telvane-keep");
  // A take of 300 samples timed 0 to 299 s whose last time is then replaced.
  const auto take = [&](const char* name, float lastTime) {
    std::vector<TrackingSample> samples(300);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i].Time = static_cast<float>(i);
    samples.back().Time = lastTime;
    const std::string path = (folder.Path / name).string();
    TakeInfo info;
    info.FormatVersion = 4;  // rows unpacked: a sample's bytes are found in the file
    EXPECT_EQ(WriteTake(path, info, samples).Error, "");
    return path;
  };
  const std::string nan = take("nan.telvane", std::numeric_limits<float>::quiet_NaN());
  const std::string huge = take("huge.telvane", 3.0e38f);
  const std::string damaged = take("damaged.telvane", 299.0f);
  {
    // Finds the row of the sample timed 10 s by its first 16 encoded bytes and flips one bit of
    // byte 30 of it; reading then leaves out samples 0 to 255, keeping 44 of 300.
    std::string bytes = ReadFileBytes(damaged);
    std::vector<std::byte> record(SampleRecordSize());
    TrackingSample sample{};
    sample.Time = 10.0f;
    EncodeSample(sample, record.data());
    const std::size_t at =
        bytes.find(std::string(reinterpret_cast<const char*>(record.data()), 16));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 30] ^= 4;
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;
  }
  const std::string text = (folder.Path / "text.telvane").string();
  // Plain text, not a take.
  std::ofstream(text) << "not a take";

  const struct {
    std::string Path;
    std::string Line;
    std::size_t Samples;
  } cases[] = {
      {nan, "Opened " + nan, 300},
      {huge, "Opened " + huge, 300},
      {damaged,
       "Opened " + damaged +
           ": samples 0 to 255 (from the start to 256.00 s) are damaged and left out",
       44},
      {text, text + " is not a Telvane recording", 44},  // the last take stays
  };
  for (const auto& c : cases) {
    // Each open goes through a request as the window's Open button makes it, and one frame serves
    // it.
    state->Playback.Request = FileRequest{FileRequestKind::OpenTake, c.Path};
    Frame();
    EXPECT_EQ(state->Playback.OpenLine, c.Line);
    // A NaN or huge last time still opens all 300 samples; the text file is refused and leaves the
    // damaged take's 44 samples loaded.
    EXPECT_EQ(state->Recorder.Samples.size(), c.Samples);
    // Thirty frames of playback check that drawing goes on with such times.
    state->Recorder.Mode = RecorderMode::Playback;
    for (int i = 0; i < 30; ++i) Frame();
    state->Recorder.Mode = RecorderMode::Live;
    Frame();
  }
}

TEST_F(TakeKeepingTest, HeadlessExportMatchesTheWindowsExportByteForByte) {
  TempFolder folder("telvane-keep");
  // A folder that does not exist yet; saving creates it.
  state->Takes.Folder = (folder.Path / "takes").string();
  Record(120);
  state->Recorder.Mode = RecorderMode::Live;
  const std::string line = WaitForTakeLine();
  ASSERT_EQ(line.rfind("Saved as ", 0), 0u) << line;
  const std::string takePath = line.substr(9);

  // The COLLADA document carries the export time in seconds: the exports
  // are repeated in the rare case that a second boundary fell between them.
  const fs::path out = folder.Path;
  // Up to three tries; the loop stops once the window's and the command line's DAE files agree,
  // and the checks after it compare what the last try wrote.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The fresh take, exported by the window.
    WindowExport(*state, FileRequestKind::Csv, (out / "fresh.csv").string());
    WindowExport(*state, FileRequestKind::Dae, (out / "fresh.dae").string());
    // The take opened in the window, exported by the window.
    auto opened = std::make_unique<AppState>();
    opened->Recorder = CreateRecorder();
    opened->Exports.DialogSearchPath = "";
    opened->Playback.Request = FileRequest{FileRequestKind::OpenTake, takePath};
    Frame();
    Frame(*opened);
    ASSERT_EQ(opened->Playback.OpenLine, "Opened " + takePath);
    WindowExport(*opened, FileRequestKind::Csv, (out / "opened.csv").string());
    WindowExport(*opened, FileRequestKind::Dae, (out / "opened.dae").string());
    // The same take exported from the command line.
    CommandLine command;
    command.Command = CommandKind::Export;
    command.TakePath = takePath;
    command.CsvPath = (out / "headless.csv").string();
    command.DaePath = (out / "headless.dae").string();
    command.Force = true;  // the files of the try before are replaced
    std::FILE* errors = std::tmpfile();
    // Only the error stream is given; the files, not the messages, are compared.
    ASSERT_EQ(ExportTake(command, errors, false), 0);
    std::fclose(errors);
    // Only the DAE carries the export time, so it alone shows whether a second boundary fell
    // between the exports.
    if (ReadFileBytes(out / "fresh.dae") == ReadFileBytes(out / "headless.dae")) break;
  }
  const std::string csv = ReadFileBytes(out / "fresh.csv");
  const std::string dae = ReadFileBytes(out / "fresh.dae");
  // At least 120 samples give a CSV well over 1000 bytes, so an empty or header-only export cannot
  // pass.
  ASSERT_GT(csv.size(), 1000u);
  EXPECT_EQ(ReadFileBytes(out / "opened.csv"), csv);
  EXPECT_EQ(ReadFileBytes(out / "headless.csv"), csv);
  EXPECT_EQ(ReadFileBytes(out / "opened.dae"), dae);
  EXPECT_EQ(ReadFileBytes(out / "headless.dae"), dae);
}

TEST_F(TakeKeepingTest, TheWindowNeverExportsOverTheTakeBeingRecorded) {
  TempFolder folder("telvane-keep");
  state->Takes.Folder = (folder.Path / "takes").string();
  Record(10);
  std::string path;
  // The writer and its path exist only once the take has started, which may take a few frames.
  for (int i = 0; i < 200 && path.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Frame();
    if (state->Takes.Current.Writer) path = TakeStatus(*state->Takes.Current.Writer).Path;
  }
  ASSERT_FALSE(path.empty());
  const std::string link = (folder.Path / "link.csv").string();
  // A symbolic link to the take being written, under a .csv name.
  fs::create_symlink(path, link);
  // The path itself and a link resolving to it are both refused, and the recording goes on.
  for (const std::string& destination : {path, link}) {
    EXPECT_EQ(ExportLineOf(*state, FileRequestKind::Csv, destination),
              "Export failed: " + destination + ": it is the take being recorded");
    EXPECT_EQ(state->Recorder.Mode, RecorderMode::Recording);
  }
  state->Recorder.Mode = RecorderMode::Live;
  // Stopping then saves the take at the very path the exports named.
  EXPECT_EQ(WaitForTakeLine(), "Saved as " + path);
  Take take;
  const Result<TakeRead> read = ReadTake(path, take);
  EXPECT_TRUE(read.Ok) << read.Error;
  // No warning: the refused exports left the take whole.
  EXPECT_EQ(read.Value.Warning, "");
  WaitForReadBack();
  EXPECT_EQ(take.Samples.size(), state->Recorder.Samples.size());
}

// Every destination is checked before any is written: one refused destination means no file at all
// and status 1.
TEST(ExportCommand, ReportsEachFailureAndExitsNonZero) {
  TempFolder folder("telvane-keep");
  std::vector<TrackingSample> samples(5);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i].Time = 0.1f * static_cast<float>(i);
  const std::string take = (folder.Path / "take.telvane").string();
  ASSERT_EQ(WriteTake(take, TakeInfo{}, samples).Error, "");

  CommandLine command;
  command.Command = CommandKind::Export;
  command.TakePath = take;
  // A CSV path in a folder that does not exist, beside a DAE path that would succeed.
  command.CsvPath = (folder.Path / "missing-folder/out.csv").string();
  command.DaePath = (folder.Path / "out.dae").string();
  std::FILE* errors = std::tmpfile();
  EXPECT_EQ(ExportTake(command, errors, false), 1);
  std::rewind(errors);
  char text[4096] = "";
  text[std::fread(text, 1, sizeof text - 1, errors)] = '\0';
  std::fclose(errors);
  EXPECT_EQ(std::string(text), "telvane: CSV export refused: " + *command.CsvPath +
                                   ": its folder " + (folder.Path / "missing-folder").string() +
                                   " does not exist\n"
                                   "telvane: nothing exported: 1 of 2 exports refused\n");
  EXPECT_FALSE(fs::exists(*command.DaePath));  // nor the other export
  command.CsvPath.reset();                     // the DAE alone is written
  errors = std::tmpfile();
  ASSERT_EQ(ExportTake(command, errors, false), 0);
  std::fclose(errors);

  // A DAE file is not a take: reading it fails before any export, with one line and status 1.
  command.TakePath = (folder.Path / "out.dae").string();  // not a recording
  command.DaePath = (folder.Path / "again.dae").string();
  errors = std::tmpfile();
  EXPECT_EQ(ExportTake(command, errors, false), 1);
  std::rewind(errors);
  // text still holds the earlier message; the terminator is written just after the bytes read now.
  text[std::fread(text, 1, sizeof text - 1, errors)] = '\0';
  std::fclose(errors);
  EXPECT_EQ(std::string(text), "telvane: " + command.TakePath + " is not a Telvane recording\n");
}

// The output of ExportTake on errors, and its status.
std::pair<int, std::string> RunExport(const CommandLine& command) {
  std::FILE* errors = std::tmpfile();
  const int status = ExportTake(command, errors, false);
  std::rewind(errors);
  // At most 8192 bytes are read back.
  std::string text(8192, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), errors));
  std::fclose(errors);
  return {status, text};
}

TEST(ExportCommand, NeverWritesOverATake) {
  TempFolder folder("telvane-keep");
  std::vector<TrackingSample> samples(5);
  const std::string take = (folder.Path / "take.telvane").string();
  // A take under a .csv name: it is recognised by its content, not its name.
  const std::string other = (folder.Path / "other-take.csv").string();  // a take, by content
  ASSERT_EQ(WriteTake(take, TakeInfo{}, samples).Error, "");
  ASSERT_EQ(WriteTake(other, TakeInfo{}, samples).Error, "");
  const std::string link = (folder.Path / "link.csv").string();
  fs::create_symlink(take, link);
  const std::string hardLink = (folder.Path / "hard.glb").string();
  // A hard link is the take's own file under another name, so only a check of the file itself can
  // tell.
  fs::create_hard_link(take, hardLink);
  const std::string takeBytes = ReadFileBytes(take);
  const std::string otherBytes = ReadFileBytes(other);

  const std::string aTake = "it is a Telvane recording, which an export never replaces";
  const std::string itself = "it is the take being exported";
  const struct {
    std::optional<std::string> Csv, Dae, Gltf;
    std::string Expected;
  } cases[] = {
      {take, {}, {}, "telvane: CSV export refused: " + take + ": " + itself + "\n"},
      {link, {}, {}, "telvane: CSV export refused: " + link + ": " + itself + "\n"},
      {{}, {}, hardLink, "telvane: glTF export refused: " + hardLink + ": " + itself + "\n"},
      {{}, other, {}, "telvane: DAE export refused: " + other + ": " + aTake + "\n"},
      // Nothing is written when any destination is refused.
      {(folder.Path / "fine.csv").string(),
       other,
       {},
       "telvane: DAE export refused: " + other + ": " + aTake +
           "\ntelvane: nothing exported: 1 of 2 exports refused\n"},
  };
  // The first three cases reach the take through its path, a symbolic link and a hard link; the
  // last two aim the DAE at a different take.
  for (const auto& c : cases) {
    CommandLine command;
    command.Command = CommandKind::Export;
    command.TakePath = take;
    command.CsvPath = c.Csv;
    command.DaePath = c.Dae;
    command.GltfPath = c.Gltf;
    const auto [status, text] = RunExport(command);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(text, c.Expected);
  }
  // None of the refused exports changed either take.
  EXPECT_EQ(ReadFileBytes(take), takeBytes);
  EXPECT_EQ(ReadFileBytes(other), otherBytes);
  EXPECT_FALSE(fs::exists(folder.Path / "fine.csv"));
  // The folder still holds just the four entries made above: take, other, link and hard link.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path), fs::directory_iterator{}), 4);
}

// The text written to a temporary file by write.
template <typename Write>
std::string WrittenText(Write write) {
  // Hands write a temporary file, then reads back at most 8192 bytes of what it wrote.
  std::FILE* file = std::tmpfile();
  write(file);
  std::rewind(file);
  std::string text(8192, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fclose(file);
  return text;
}

TEST(ExportCommand, ReplacesAFileOnlyWhenForcedAndSaysWhatItWrote) {
  TempFolder folder("telvane-keep");
  const std::string take = (folder.Path / "take.telvane").string();
  ASSERT_EQ(WriteTake(take, TakeInfo{}, std::vector<TrackingSample>(7)).Error, "");
  const std::string csv = (folder.Path / "out.csv").string();
  const std::string dae = (folder.Path / "out.dae").string();
  // A directory named like a CSV, which even --force must not replace.
  const std::string dir = (folder.Path / "folder.csv").string();
  fs::create_directory(dir);

  const struct {
    const char* Name;
    std::optional<std::string> Csv, Dae;
    bool Force;
    int Status;
    std::string Errors, Results;
  } cases[] = {
      {"fresh", csv, dae, false, 0, "",
       "Exported 7 samples to " + csv + "\nExported 7 samples to " + dae + "\n"},
      {"again",
       csv,
       {},
       false,
       1,
       "telvane: CSV export refused: " + csv + ": the file exists (--force replaces it)\n",
       ""},
      {"one of two exists", (folder.Path / "new.csv").string(), dae, false, 1,
       "telvane: DAE export refused: " + dae +
           ": the file exists (--force replaces it)\n"
           "telvane: nothing exported: 1 of 2 exports refused\n",
       ""},
      {"forced", csv, {}, true, 0, "", "Exported 7 samples to " + csv + "\n"},
      {"a directory",
       dir,
       {},
       true,
       1,
       "telvane: CSV export refused: " + dir + ": it is a directory\n",
       ""},
  };
  // The cases share out.csv and out.dae in order: fresh creates them, so again and one of two
  // exists find them present, and forced replaces the CSV.
  for (const auto& c : cases) {
    CommandLine command;
    command.Command = CommandKind::Export;
    command.TakePath = take;
    command.CsvPath = c.Csv;
    command.DaePath = c.Dae;
    command.Force = c.Force;
    std::string results;
    int status = -1;
    // The nested calls give ExportTake two temporary files at once, one for errors and one for
    // results.
    const std::string errors = WrittenText([&](std::FILE* errorFile) {
      results = WrittenText([&](std::FILE* resultFile) {
        status = ExportTake(command, errorFile, false, resultFile);
      });
    });
    EXPECT_EQ(status, c.Status) << c.Name;
    EXPECT_EQ(errors, c.Errors) << c.Name;
    EXPECT_EQ(results, c.Results) << c.Name;
  }
  // The refusal in one of two exists stopped the whole run, so new.csv was never written.
  EXPECT_FALSE(fs::exists(folder.Path / "new.csv"));
}

TEST(ExportCommand, QuotesNamesAndSaysWhatADamagedTakeLacks) {
  TempFolder folder("telvane-keep");
  // A line break in the take's name, which the error line must not carry as is.
  const std::string take = (folder.Path / "two\nlines.telvane").string();
  std::vector<TrackingSample> samples(300);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i].Time = static_cast<float>(i);
  // Rows as format version 4 stored them, unpacked, so that a sample's bytes
  // are found in the file.
  TakeInfo info;
  info.FormatVersion = 4;
  ASSERT_EQ(WriteTake(take, info, samples).Error, "");
  // One byte of the first row of samples changed.
  std::string bytes = ReadFileBytes(take);
  std::vector<std::byte> record(SampleRecordSize());
  EncodeSample(samples[100], record.data());
  // Finds sample 100's row by its first 16 encoded bytes and flips the lowest bit of byte 20;
  // samples 0 to 255 are then reported damaged.
  const std::size_t at = bytes.find(std::string(reinterpret_cast<const char*>(record.data()), 16));
  ASSERT_NE(at, std::string::npos);
  bytes[at + 20] ^= 1;
  std::ofstream(take, std::ios::binary | std::ios::trunc) << bytes;

  CommandLine command;
  command.Command = CommandKind::Export;
  command.TakePath = take;
  // An escape character in the CSV name; the file is still written under it.
  command.CsvPath = (folder.Path / "out\x1b.csv").string();
  const auto [status, text] = RunExport(command);
  // A damaged take still exports with status 0, the damage reported on the error stream.
  EXPECT_EQ(status, 0);
  // The line break is written as a backslash and n, so the message stays on one line.
  const std::string quoted = (folder.Path / "two\\nlines.telvane").string();
  EXPECT_EQ(text, "telvane: " + quoted +
                      ": samples 0 to 255 (from the start to 256.00 s) are damaged and left "
                      "out\n");
  EXPECT_TRUE(fs::exists(*command.CsvPath));
}

}  // namespace

}  // namespace telvane
