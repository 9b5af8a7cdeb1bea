#include "app/jobs/export_requests.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "runtime/virtual/virtual_headset.h"
#include "tests/app/fake_dialog_program.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/virtual_session.h"

namespace telvane {

namespace {

// The transport strip of a take of 0.5 s, then what follows the status lines.
constexpr const char* kStrip =
    "[ Record ] [ Play ] [ Stop ] [ Pause ] [ Open ] { 90 Hz } Rate Live Mode Take: recording\n"
    "{ 0.000 s } Time\n[ Set In ] [ Set Out ] [ ] Replay into Monado\n";
constexpr const char* kLines =
    "0.50s Recorded\n[ Export CSV ] [ Export DAE ] [ Export glTF ] [ Export Table ] [ Export MCAP "
    "]\n";

// The window with a status line under its strip.
std::string WithStatusLine(const std::string& line) {
  return std::string(kStrip) + line + "\n" + kLines;
}

// The argument list without the program's name, as the program receives it.
std::vector<std::string> Received(std::vector<std::string> arguments) {
  arguments.erase(arguments.begin());
  return arguments;
}

TrackingSample SampleAt(float time) {
  TrackingSample sample{};
  sample.Time = time;
  return sample;
}

class ExportRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session = OpenVirtualSession(VirtualHeadsetScenario{}, 2.0);
    ASSERT_NE(session, nullptr);
    StartHarness(harness);
    requests.DialogSearchPath = dialogs.Directory();
    for (float time : {0.0f, 0.5f}) AppendSample(recorder, SampleAt(time));
    RunFrames(harness, 2, Frame());
  }
  void TearDown() override {
    EndExportRequests(requests);
    StopHarness(harness);
    CloseVirtualSession(session);
  }

  // The Playback window, then the requests it raised, as a frame serves them.
  std::function<void()> Frame() {
    return [this] {
      // A size of its own, as the layout gives it: lines that come and go
      // do not push the buttons out of the window.
      ImGui::SetNextWindowSize(ImVec2(1000.0f, 600.0f));
      DrawPlaybackWindow(recorder, playbackTime, paused, 0.0, window);
      ServeExportRequests(requests, window, recorder, ovr_GetHmdDesc(session), owner);
    };
  }
  bool Busy() const {
    return requests.DialogFor != FileRequestKind::None || requests.Job != nullptr;
  }
  // Frames until the save dialog has answered and the export has ended.
  void RunUntilAnswered() {
    for (int i = 0; i < 2000 && Busy(); ++i) {
      RunFrame(harness, Frame());
      usleep(5000);
    }
    ASSERT_FALSE(Busy()) << "the dialog did not answer or the export did not end";
    RunFrame(harness, Frame());
  }
  bool Click(const char* label) { return ClickItem(harness, "Playback", label, Frame()); }
  std::string Text() { return harness.WindowText["Playback"]; }

  FakeDialogProgram dialogs;
  ImGuiHarness harness;
  ovrSession session = nullptr;
  Recorder recorder;
  float playbackTime = 0.0f;
  bool paused = false;
  DialogOwner owner{0x2a00005};
  PlaybackWindowState window;
  ExportRequests requests;
};

// The export writes the recording that was on screen when it was asked for,
// even when another recording starts while the destination is chosen.
TEST_F(ExportRequestsTest, TheExportWritesTheRecordingOnScreenWhenAsked) {
  FakeDialogProgram destination;
  const std::string path = destination.Directory() + "/asked.csv";
  dialogs.Install("zenity", path + "\n", 0);
  ASSERT_TRUE(Click("Export CSV"));
  ASSERT_EQ(requests.DialogFor, FileRequestKind::Csv);
  Clear(recorder);  // a new recording, started while the dialog is open
  for (int i = 0; i < 5; ++i) AppendSample(recorder, SampleAt(0.1f * static_cast<float>(i)));
  RunUntilAnswered();
  EXPECT_EQ(window.ExportLine, "Exported 2 samples to " + path);
}

TEST_F(ExportRequestsTest, ChosenDestinationGoesToTheWriterAndTheOutcomeIsShown) {
  dialogs.Install("zenity", "/nonexistent-dir/take.csv\n", 0);
  ASSERT_TRUE(Click("Export CSV"));
  RunUntilAnswered();
  EXPECT_EQ(dialogs.LastArguments(),
            Received(SaveDialogArguments(DialogProgram::Zenity, DialogFilter::Csv, owner,
                                         {"", "recording.csv"})));
  EXPECT_EQ(window.ExportLine,
            "Export failed: /nonexistent-dir/take.csv: No such file or directory");
  EXPECT_EQ(Text(), WithStatusLine(window.ExportLine));

  dialogs.Install("zenity", "/nonexistent-dir/scene.dae\n", 0);
  ASSERT_TRUE(Click("Export DAE"));
  RunUntilAnswered();
  EXPECT_EQ(dialogs.LastArguments(),
            Received(SaveDialogArguments(DialogProgram::Zenity, DialogFilter::Dae, owner,
                                         {"/nonexistent-dir", "recording.dae"})));
  EXPECT_EQ(window.ExportLine,
            "Export failed: /nonexistent-dir/scene.dae: No such file or directory");

  // Success has its line too; the file holds one line per sample.
  FakeDialogProgram destination;
  const std::string path = destination.Directory() + "/take.csv";
  dialogs.Install("zenity", path + "\n", 0);
  ASSERT_TRUE(Click("Export CSV"));
  RunUntilAnswered();
  EXPECT_EQ(window.ExportLine, "Exported 2 samples to " + path);
  EXPECT_EQ(Text(), WithStatusLine(window.ExportLine));
  std::ifstream written(path, std::ios::binary);
  std::string header;
  std::getline(written, header);
  EXPECT_EQ(header.rfind("Time,RemoteButtons,", 0), 0u);
  std::string rows((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2);

  // The glTF line tells how many keys were dropped: the two samples here
  // hold never-captured (all-zero) poses, so every node loses both.
  const std::string scene = destination.Directory() + "/take.glb";
  dialogs.Install("zenity", scene + "\n", 0);
  ASSERT_TRUE(Click("Export glTF"));
  RunUntilAnswered();
  EXPECT_EQ(dialogs.LastArguments(),
            Received(SaveDialogArguments(DialogProgram::Zenity, DialogFilter::Gltf, owner,
                                         {destination.Directory(), "recording.glb"})));
  EXPECT_EQ(window.ExportLine, "Exported 2 samples to " + scene + " (6 keys dropped)");
  std::ifstream glb(scene, std::ios::binary);
  char magic[4] = {};
  glb.read(magic, sizeof magic);
  EXPECT_EQ(std::string(magic, sizeof magic), "glTF");

  // The table and MCAP: their own names and filters.
  const std::pair<const char*, DialogFilter> others[] = {{"Export Table", DialogFilter::Csv},
                                                         {"Export MCAP", DialogFilter::Mcap}};
  for (const auto& [button, filter] : others) {
    const std::string file =
        destination.Directory() + (filter == DialogFilter::Mcap ? "/take.mcap" : "/table.csv");
    dialogs.Install("zenity", file + "\n", 0);
    ASSERT_TRUE(Click(button));
    RunUntilAnswered();
    EXPECT_EQ(dialogs.LastArguments(),
              Received(SaveDialogArguments(
                  DialogProgram::Zenity, filter, owner,
                  {destination.Directory(),
                   filter == DialogFilter::Mcap ? "recording.mcap" : "recording-table.csv"})));
    EXPECT_EQ(window.ExportLine, "Exported 2 samples to " + file);
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
  }
}

TEST_F(ExportRequestsTest, ACancelledDialogDoesNothing) {
  dialogs.Install("zenity", "", 1);
  for (const char* button :
       {"Export CSV", "Export DAE", "Export glTF", "Export Table", "Export MCAP"}) {
    ASSERT_TRUE(Click(button));
    RunUntilAnswered();
    EXPECT_TRUE(dialogs.Ran());
    EXPECT_TRUE(window.ExportLine.empty());
    EXPECT_EQ(window.PromptFor, FileRequestKind::None);
    EXPECT_EQ(Text(), std::string(kStrip) + kLines);
  }
}

// The frames go on while the dialog is open, and the export takes the
// recording as it stands when the destination arrives.
TEST_F(ExportRequestsTest, FramesGoOnWhileTheDialogIsOpen) {
  FakeDialogProgram destination;
  const std::string path = destination.Directory() + "/late.csv";
  dialogs.Install("zenity", path + "\n", 0, "0.5");
  ASSERT_TRUE(Click("Export CSV"));
  EXPECT_TRUE(window.ChoosingDestination);
  int frames = 0;
  std::size_t recorded = 0;
  while (requests.DialogFor != FileRequestKind::None && frames < 2000) {
    recorded = recorder.Samples.size() + 1;
    AppendSample(recorder, SampleAt(1.0f + static_cast<float>(frames)));
    RunFrame(harness, Frame());
    if (requests.DialogFor != FileRequestKind::None) {
      EXPECT_EQ(Text().find("[ Export CSV ]"), std::string::npos);
      EXPECT_NE(Text().find("Choosing the export destination...\n"), std::string::npos);
    }
    ++frames;
    usleep(5000);
  }
  EXPECT_GT(frames, 10);
  EXPECT_FALSE(window.ChoosingDestination);
  RunUntilAnswered();
  EXPECT_EQ(window.ExportLine, "Exported " + std::to_string(recorded) + " samples to " + path);
}

// A long export runs on its own thread: the frames go on, the window shows
// its progress, and "Cancel" stops it without leaving a file.
TEST_F(ExportRequestsTest, ALongExportShowsProgressAndCancelLeavesNoFile) {
  for (int i = 0; i < 300000; ++i) AppendSample(recorder, SampleAt(1.0f + 0.01f * i));
  FakeDialogProgram destination;
  const std::string path = destination.Directory() + "/long.dae";
  window.PromptFor = FileRequestKind::Dae;
  window.PromptPath = path;
  requests.DialogSearchPath = "";
  RunFrames(harness, 2, Frame());
  ASSERT_TRUE(Click("Save"));
  ASSERT_NE(requests.Job, nullptr) << window.ExportLine;
  EXPECT_TRUE(window.Exporting);
  RunFrame(harness, Frame());
  EXPECT_EQ(Text().find("[ Export DAE ]"), std::string::npos);
  EXPECT_NE(Text().find("[ Cancel ]"), std::string::npos);
  ASSERT_TRUE(Click("Cancel"));
  RunUntilAnswered();
  EXPECT_FALSE(window.Exporting);
  EXPECT_EQ(window.ExportLine, "");
  EXPECT_TRUE(std::filesystem::is_empty(destination.Directory()));
  EXPECT_NE(Text().find("[ Export DAE ]"), std::string::npos);
}

TEST_F(ExportRequestsTest, AnExportRunningAtTheEndIsCancelled) {
  for (int i = 0; i < 300000; ++i) AppendSample(recorder, SampleAt(1.0f + 0.01f * i));
  FakeDialogProgram destination;
  window.Request = {FileRequestKind::Csv, destination.Directory() + "/take.csv"};
  RunFrame(harness, Frame());
  ASSERT_NE(requests.Job, nullptr);
  EndExportRequests(requests);
  EXPECT_EQ(requests.Job, nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(destination.Directory()));
}

TEST_F(ExportRequestsTest, AnOpenDialogEndsWithTheProgram) {
  dialogs.Install("zenity", "/tmp/never.csv\n", 0, "30");
  ASSERT_TRUE(Click("Export DAE"));
  ASSERT_EQ(requests.DialogFor, FileRequestKind::Dae);
  const pid_t pid = requests.Dialog.Pid;
  EndExportRequests(requests);
  EXPECT_EQ(requests.DialogFor, FileRequestKind::None);
  EXPECT_NE(kill(pid, 0), 0);
}

TEST_F(ExportRequestsTest, WithoutADialogProgramThePathIsAskedInTheWindow) {
  requests.DialogSearchPath = "";
  ASSERT_TRUE(Click("Export DAE"));
  EXPECT_EQ(window.PromptFor, FileRequestKind::Dae);
  EXPECT_EQ(window.PromptPath, "recording.dae");  // proposed as the dialog would
  // Typed without an extension: the export's own is added.
  window.PromptPath = "/nonexistent-dir/scene";
  RunFrames(harness, 2, Frame());
  ASSERT_TRUE(Click("Save"));
  EXPECT_EQ(window.PromptFor, FileRequestKind::None);
  RunUntilAnswered();
  EXPECT_EQ(window.ExportLine,
            "Export failed: /nonexistent-dir/scene.dae: No such file or directory");
  RunFrame(harness, Frame());
  EXPECT_EQ(Text(), WithStatusLine(window.ExportLine));
}

}  // namespace

}  // namespace telvane
