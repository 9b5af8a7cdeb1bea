/*
 * Checks signal handling in forked children, one per case, because signal dispositions belong to
 * the whole process. HUP, INT and TERM must turn into a pending SDL_QUIT. A signal in the middle
 * of a frame must let that frame's export finish before the loop stops. A signal ignored at start
 * must stay ignored. Child exit codes from a spawned process must still be readable when SIGCHLD
 * was ignored. Each child reports its result only through its exit code.
 */
#include "app/shell/quit_signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "app/desktop/save_dialog.h"
#include "app/shell/frame_loop.h"
#include "capture/tracking_sample.h"
#include "export/csv_export.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

// Each case runs in a child process of its own, as signal dispositions are
// process-wide; the child's exit code tells what it saw.

TEST(QuitSignals, HangUpInterruptAndTerminateAskTheLoopToQuit) {
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
    EXPECT_EXIT(
        {
          std::signal(signal, SIG_DFL);
          InstallQuitSignals();
          SDL_Event event{};
          const bool pendingBefore = PollEventOrQuit(event);
          std::raise(signal);
          if (pendingBefore || !QuitSignalReceived()) std::_Exit(2);
          std::_Exit(PollEventOrQuit(event) && event.type == SDL_QUIT ? 0 : 3);
        },
        testing::ExitedWithCode(0), "")
        << "signal " << signal;
  }
}

// A signal that arrives while a frame writes an export: the frame's work is
// finished whole, then the loop ends at its next pass.
TEST(QuitSignals, SignalDuringAFrameEndsTheLoopAfterTheFrame) {
  const TempFolder folder("telvane-signals");
  const std::string path = folder / "export.csv";
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
    // Removed before each case, so a file left by the previous signal's child cannot count.
    std::remove(path.c_str());
    EXPECT_EXIT(
        {
          std::signal(signal, SIG_DFL);
          InstallQuitSignals();
          if (SDL_Init(SDL_INIT_EVENTS) != 0) std::_Exit(4);
          const std::vector<TrackingSample> samples(2000, TrackingSample{});
          int frames = 0;
          bool exported = false;
          FrameLoopHooks hooks;
          hooks.PollEvent = PollEventOrQuit;
          hooks.HandleEvent = [](const SDL_Event&) {};
          hooks.Tick = [] { return 0.0; };
          hooks.IsMinimised = [] { return false; };
          hooks.Sleep = [](int) {};
          hooks.MakeFrame = [&](double) {
            ++frames;
            // The signal comes at the start of the only frame, before the export runs. The export
            // still writes 2001 lines (2000 rows plus one more, expected to be the header), and
            // frames == 1 shows the loop stopped at its next pass.
            std::raise(signal);
            exported = ExportCsv(std::span<const TrackingSample>(samples), path).Ok;
          };
          RunFrameLoop(hooks);
          std::ifstream file(path);
          int lines = 0;
          for (std::string line; std::getline(file, line);) ++lines;
          std::_Exit(frames == 1 && exported && lines == 2001 ? 0 : 2);
        },
        testing::ExitedWithCode(0), "")
        << "signal " << signal;
  }
}

TEST(QuitSignals, SignalIgnoredAtStartStaysIgnored) {
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);
        InstallQuitSignals();
        std::raise(SIGHUP);
        struct sigaction now {};
        sigaction(SIGHUP, nullptr, &now);
        std::_Exit(!QuitSignalReceived() && now.sa_handler == SIG_IGN ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

TEST(QuitSignals, ChildExitStatusIsSeenWhenTheLauncherIgnoredSigchld) {
  EXPECT_EXIT(
      {
        std::signal(SIGCHLD, SIG_IGN);
        InstallQuitSignals();
        OutputProcess dialog;
        if (!StartWithOutput("/bin/sh", {"sh", "-c", "echo /tmp/take.csv"}, dialog)) std::_Exit(3);
        ProcessStatus status = ProcessStatus::Running;
        for (int i = 0; i < 1000 && status == ProcessStatus::Running; ++i) {
          // Polls up to 1000 times, 10 ms apart, about 10 s in all, before giving up.
          status = PollOutput(dialog);
          if (status == ProcessStatus::Running) usleep(10000);
        }
        std::_Exit(status == ProcessStatus::Succeeded && dialog.Text == "/tmp/take.csv\n" ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace telvane
