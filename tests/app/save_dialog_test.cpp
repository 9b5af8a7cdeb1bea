/*
 * Tests the desktop file dialog: argument lists for zenity and kdialog, adding a missing
 * extension, finding the program on a search path, and running it as a child process whose output
 * is polled. The helpers follow the frame loop's order: StartSaveDialog or StartWithOutput fills
 * an OutputProcess, PollSaveDialog or PollOutput is then called again and again with a short sleep
 * until the status leaves Running, and EndProcess ends whatever is still open. FakeDialogProgram
 * installs scripts in a folder that serves as the search path, each with an output and an exit
 * status, and reports the arguments it last received, so no real dialog is shown.
 */
#include "app/desktop/save_dialog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/app/fake_dialog_program.h"

namespace telvane {

namespace {

// The argument list without the program's name, as the program receives it.
std::vector<std::string> Received(std::vector<std::string> arguments) {
  // SaveDialogArguments puts the program's name first, as argv[0]; LastArguments lacks it, so it
  // is dropped before comparing.
  arguments.erase(arguments.begin());
  return arguments;
}

using Arguments = std::vector<std::string>;

// Polls the process until it has ended, as the frame loop does once a frame.
ProcessStatus WaitForProcess(OutputProcess& process) {
  // At most 1000 polls 5 ms apart, about five seconds, before the process is ended and counted as
  // failed.
  for (int i = 0; i < 1000; ++i) {
    const ProcessStatus status = PollOutput(process);
    if (status != ProcessStatus::Running) return status;
    usleep(5000);
  }
  ADD_FAILURE() << "the program did not end";
  EndProcess(process);
  return ProcessStatus::Failed;
}

// Starts the dialog and polls it until it has answered.
SaveDialogResult RunSaveDialog(DialogFilter filter, const DialogOwner& owner,
                               const std::string& searchPath) {
  OutputProcess dialog;
  const SaveDialogStatus started = StartSaveDialog(filter, owner, searchPath, dialog);
  // Any status but Running means no process was started, for example Unavailable when no dialog
  // program is found; the result then carries no path and no failure text.
  if (started != SaveDialogStatus::Running) return {started, {}, {}};
  for (int i = 0; i < 1000; ++i) {
    const SaveDialogResult answer = PollSaveDialog(dialog);
    if (answer.Status != SaveDialogStatus::Running) return answer;
    usleep(5000);
  }
  ADD_FAILURE() << "the dialog did not answer";
  EndProcess(dialog);
  return {};
}

// What the program wrote when it succeeded, nothing otherwise.
std::optional<std::string> RunForOutput(const std::string& programPath,
                                        const std::vector<std::string>& arguments) {
  OutputProcess process;
  if (!StartWithOutput(programPath, arguments, process)) return std::nullopt;
  if (WaitForProcess(process) != ProcessStatus::Succeeded) return std::nullopt;
  return process.Text;
}

TEST(SaveDialog, ArgumentListsStartWhereAskedAndConfirmReplacing) {
  // An empty DialogStart opens in the current folder, written ./ for both programs.
  const DialogStart here{};
  // A folder and a file name are joined with a slash into one argument, the blank kept as is.
  const DialogStart named{"/data/exports", "take one.csv"};
  const struct {
    DialogProgram Program;
    DialogFilter Filter;
    unsigned long Owner;
    DialogStart Start;
    Arguments Expected;
  } cases[] = {
      {DialogProgram::Zenity,
       DialogFilter::Csv,
       0,
       named,
       {"zenity", "--file-selection", "--save", "--confirm-overwrite",
        "--title=Select destination for export", "--filename=/data/exports/take one.csv",
        "--file-filter=CSV Files | *.csv", "--file-filter=Any File | *"}},
      {DialogProgram::Zenity,
       DialogFilter::Dae,
       0x2a00005,
       here,
       {"zenity", "--file-selection", "--save", "--confirm-overwrite",
        "--title=Select destination for export", "--filename=./", "--file-filter=DAE Files | *.dae",
        "--file-filter=Any File | *", "--attach=44040197"}},
      {DialogProgram::Kdialog,
       DialogFilter::Gltf,
       0,
       here,
       {"kdialog", "--title", "Select destination for export", "--getsavefilename", "./",
        "*.glb|glTF Files\n*|Any File"}},
      {DialogProgram::Kdialog,
       DialogFilter::Csv,
       7,
       named,
       {"kdialog", "--title", "Select destination for export", "--getsavefilename",
        "/data/exports/take one.csv", "*.csv|CSV Files\n*|Any File", "--attach", "7"}},
      // Opening a recording: an existing file, no --save, in the folder given.
      {DialogProgram::Zenity,
       DialogFilter::TakeToOpen,
       5,
       {"/home/u/recordings", ""},
       {"zenity", "--file-selection", "--title=Open a recording", "--filename=/home/u/recordings/",
        "--file-filter=Telvane Recordings | *.telvane", "--file-filter=Any File | *",
        "--attach=5"}},
      {DialogProgram::Kdialog,
       DialogFilter::TakeToOpen,
       0,
       {"/home/u/recordings", ""},
       {"kdialog", "--title", "Open a recording", "--getopenfilename", "/home/u/recordings",
        "*.telvane|Telvane Recordings\n*|Any File"}},
  };
  // Opening a take drops --save and --confirm-overwrite for zenity and uses --getopenfilename for
  // kdialog; a folder alone ends in a slash for zenity but not for kdialog.
  for (const auto& c : cases) {
    // Zenity takes --attach=N as one argument and kdialog --attach N as two; an owner of 0 adds
    // none, and 0x2a00005 is written in decimal as 44040197.
    EXPECT_EQ(SaveDialogArguments(c.Program, c.Filter, DialogOwner{c.Owner}, c.Start), c.Expected);
  }
}

TEST(SaveDialog, AddsTheExtensionOnlyWhenTheFileNameHasNone) {
  const struct {
    const char* Typed;
    DialogFilter Filter;
    const char* Kept;
  } cases[] = {
      {"/x/take", DialogFilter::Csv, "/x/take.csv"},
      {"/x/take.csv", DialogFilter::Csv, "/x/take.csv"},
      {"/x/take.txt", DialogFilter::Csv, "/x/take.txt"},
      {"/x.d/take", DialogFilter::Gltf, "/x.d/take.glb"},
      {"/x/.hidden", DialogFilter::Dae, "/x/.hidden.dae"},
      {"take", DialogFilter::Dae, "take.dae"},
      {"/x/", DialogFilter::Csv, "/x/"},
  };
  // An extension is added only when the last path component has no dot after its first character:
  // .hidden counts as having none, a dot in a folder name is ignored, take.txt keeps its own, and
  // a path ending in a slash is left alone.
  for (const auto& c : cases) EXPECT_EQ(WithExtension(c.Typed, c.Filter), c.Kept) << c.Typed;
}

TEST(SaveDialog, FindsOnlyExecutableFilesOnTheSearchPath) {
  FakeDialogProgram first;
  FakeDialogProgram second;
  // The second folder holds the runnable zenity and kdialog; the first folder shadows both names
  // with entries that must be skipped.
  second.Install("zenity", "", 0);
  // Not executable in the first directory, and a directory of that name.
  std::ofstream(first.Directory() + "/zenity") << "#!/bin/sh\n";
  // A directory named kdialog must be passed over even though a directory can carry execute
  // permission.
  std::filesystem::create_directory(first.Directory() + "/kdialog");
  second.Install("kdialog", "", 0);

  const std::string both = first.Directory() + ":" + second.Directory();
  // Entries are searched left to right and the first executable regular file wins, so the second
  // folder's copies are found.
  EXPECT_EQ(FindProgram("zenity", both), second.Directory() + "/zenity");
  EXPECT_EQ(FindProgram("kdialog", both), second.Directory() + "/kdialog");
  EXPECT_EQ(FindProgram("zenity", first.Directory()), std::nullopt);
  // An empty search path finds nothing rather than meaning the current folder.
  EXPECT_EQ(FindProgram("zenity", ""), std::nullopt);
  EXPECT_EQ(FindProgram("other", both), std::nullopt);
}

TEST(SaveDialog, NeverRunsAProgramFromTheCurrentDirectoryThroughAnEmptyEntry) {
  FakeDialogProgram program;
  program.Install("zenity", "/tmp/x.csv\n", 0);
  const std::filesystem::path before = std::filesystem::current_path();
  // The fake zenity now sits in the current folder, so any empty entry taken to mean . would find
  // it.
  std::filesystem::current_path(program.Directory());
  // An empty path, an entry empty on both sides of a colon, and two empty entries before a folder
  // that does not exist.
  for (const char* searchPath : {"", ":", "::/nonexistent"}) {
    EXPECT_EQ(FindProgram("zenity", searchPath), std::nullopt) << searchPath;
  }
  // Restores the working folder; the checks above are non-fatal, so this always runs.
  std::filesystem::current_path(before);
}

TEST(SaveDialog, YieldsTheChosenPathAsWritten) {
  // Blanks and shell characters arrive unchanged: no shell is involved.
  const std::string paths[] = {"/tmp/take 1.csv", "/tmp/a;b $(x) `y` 'q'.dae", "/tmp/no-extension",
                               "relative/out.csv"};
  FakeDialogProgram program;
  for (const std::string& path : paths) {
    std::string quoted;
    // The output is placed in the fake program's shell script, so each single quote is written as
    // '\'' for the path to come back unchanged.
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    program.Install("zenity", quoted + "\n", 0);
    const std::filesystem::path before = std::filesystem::current_path();
    const SaveDialogResult result =
        RunSaveDialog(DialogFilter::Csv, DialogOwner{}, program.Directory());
    EXPECT_EQ(result.Status, SaveDialogStatus::Chosen);
    EXPECT_EQ(result.Path, path);
    // Running the dialog must not change the test's working folder.
    EXPECT_EQ(std::filesystem::current_path(), before);
  }
  // The fake program received exactly the list SaveDialogArguments builds for a CSV with no owner
  // and no start, less the program's name.
  EXPECT_EQ(program.LastArguments(),
            Received(SaveDialogArguments(DialogProgram::Zenity, DialogFilter::Csv, {})));
}

TEST(SaveDialog, ReportsCancelFailureAndAMissingProgram) {
  const struct {
    const char* Output;
    int Status;
    SaveDialogStatus Expected;
  } cases[] = {
      {"", 1, SaveDialogStatus::Cancelled},              // cancelled
      {"/tmp/x.csv\n", 5, SaveDialogStatus::Cancelled},  // any other status
      {"", 0, SaveDialogStatus::Cancelled},              // nothing chosen
      {"/tmp/x.csv", 0, SaveDialogStatus::Chosen},       // no line end
  };
  // Only exit status 0 with some output counts as chosen, and a closing line end is not needed;
  // any other status is a cancel even when a path was printed.
  for (const auto& c : cases) {
    FakeDialogProgram program;
    program.Install("zenity", c.Output, c.Status);
    EXPECT_EQ(RunSaveDialog(DialogFilter::Dae, {}, program.Directory()).Status, c.Expected)
        << c.Output << " " << c.Status;
  }
  FakeDialogProgram empty;
  // A folder without a dialog program and an empty search path both give Unavailable, not
  // Cancelled.
  EXPECT_EQ(RunSaveDialog(DialogFilter::Csv, {}, empty.Directory()).Status,
            SaveDialogStatus::Unavailable);
  EXPECT_EQ(RunSaveDialog(DialogFilter::Csv, {}, "").Status, SaveDialogStatus::Unavailable);
}

// The dialog's standard error goes nowhere unless the dialog fails; then its
// last line says why.
TEST(SaveDialog, KeepsTheLastLineOfAFailedDialogsErrors) {
  // Failure stays empty when the dialog chose or exited with 1; otherwise it is the last non-empty
  // line of standard error or, with nothing written there, the exit status.
  const struct {
    const char* Script;
    SaveDialogStatus Status;
    const char* Failure;
  } cases[] = {
      {"echo warning >&2; echo /tmp/x.csv", SaveDialogStatus::Chosen, ""},
      {"echo warning >&2; exit 1", SaveDialogStatus::Cancelled, ""},
      {"echo first >&2; printf 'cannot open display\\n\\n' >&2; exit 255",
       SaveDialogStatus::Cancelled, "cannot open display"},
      {"exit 3", SaveDialogStatus::Cancelled, "it ended with status 3"},
  };
  for (const auto& c : cases) {
    OutputProcess dialog;
    // A shell script stands in for the dialog so it can write to standard error; StartWithOutput
    // takes the argument list with the program's name first.
    ASSERT_TRUE(StartWithOutput("/bin/sh", {"sh", "-c", c.Script}, dialog));
    SaveDialogResult result;
    // Up to 500 polls 10 ms apart.
    for (int i = 0; i < 500; ++i) {
      result = PollSaveDialog(dialog);
      if (result.Status != SaveDialogStatus::Running) break;
      usleep(10000);
    }
    EXPECT_EQ(result.Status, c.Status) << c.Script;
    EXPECT_EQ(result.Failure, c.Failure) << c.Script;
  }
}

TEST(SaveDialog, FallsBackToKdialogWhereZenityIsMissing) {
  FakeDialogProgram program;
  // Only kdialog is in the folder, so the search falls through to it and it receives the kdialog
  // argument list.
  program.Install("kdialog", "/tmp/scene.dae\n", 0);
  const SaveDialogResult result = RunSaveDialog(DialogFilter::Dae, {}, program.Directory());
  EXPECT_EQ(result.Status, SaveDialogStatus::Chosen);
  EXPECT_EQ(result.Path, "/tmp/scene.dae");
  EXPECT_EQ(program.LastArguments(),
            Received(SaveDialogArguments(DialogProgram::Kdialog, DialogFilter::Dae, {})));
}

TEST(SaveDialog, AProgramThatCannotRunOrDiesYieldsNothing) {
  EXPECT_EQ(RunForOutput("/nonexistent/zenity", {"zenity"}), std::nullopt);
  // A process killed by a signal yields nothing even though it printed a line first.
  EXPECT_EQ(RunForOutput("/bin/sh", {"sh", "-c", "echo partial; kill -9 $$"}), std::nullopt);
  EXPECT_EQ(RunForOutput("/bin/sh", {"sh", "-c", "printf 'a\\nb\\n'"}), "a\nb\n");
  // More than a pipe holds, written before the program ends.
  const std::optional<std::string> large =
      RunForOutput("/bin/sh", {"sh", "-c", "head -c 300000 /dev/zero"});
  ASSERT_TRUE(large.has_value());
  EXPECT_EQ(large->size(), 300000u);
}

TEST(SaveDialog, IsPolledWithoutWaitingAndEndsWhenAsked) {
  FakeDialogProgram program;
  // The last argument makes the fake program wait before answering, so the poll right after
  // starting still sees Running.
  program.Install("zenity", "/tmp/late.csv\n", 0, "0.3");
  OutputProcess dialog;
  ASSERT_EQ(StartSaveDialog(DialogFilter::Csv, {}, program.Directory(), dialog),
            SaveDialogStatus::Running);
  EXPECT_EQ(PollSaveDialog(dialog).Status, SaveDialogStatus::Running);
  SaveDialogResult answer;
  for (int i = 0; i < 1000 && answer.Status != SaveDialogStatus::Chosen; ++i) {
    answer = PollSaveDialog(dialog);
    if (answer.Status == SaveDialogStatus::Running) usleep(5000);
  }
  EXPECT_EQ(answer.Status, SaveDialogStatus::Chosen);
  EXPECT_EQ(answer.Path, "/tmp/late.csv");
  // Once the answer is read the process has been reaped and Pid reset to -1.
  EXPECT_EQ(dialog.Pid, -1);

  // A dialog left open when the program ends is ended with it.
  OutputProcess open;
  ASSERT_TRUE(StartWithOutput("/bin/sleep", {"sleep", "30"}, open));
  const pid_t pid = open.Pid;
  // EndProcess ends and reaps the child and closes its output, leaving Pid and Output at -1.
  EndProcess(open);
  EXPECT_EQ(open.Pid, -1);
  EXPECT_EQ(open.Output, -1);
  EXPECT_NE(kill(pid, 0), 0);  // gone and reaped
  // A second call on an ended process has nothing to do.
  EndProcess(open);            // nothing left to end
}

}  // namespace

}  // namespace telvane
