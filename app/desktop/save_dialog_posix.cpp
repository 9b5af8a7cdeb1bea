/*
 * Runs an external file chooser, zenity if it is on the search path and otherwise kdialog, as a
 * child process whose standard output and error go to non-blocking pipes, so the frame loop can
 * poll it without waiting. StartSaveDialog finds the program, builds its argument list and spawns
 * it through StartWithOutput. Each PollSaveDialog call goes through PollOutput, which drains both
 * pipes into the OutputProcess's Text and ErrorText and reaps the child once it has ended. The
 * chosen path is the child's output less one trailing newline. EndProcess stops a dialog that is
 * still open, and a Pid of -1 with closed descriptors marks an OutputProcess with no child.
 */
#include "app/desktop/save_dialog.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

// Passed to posix_spawn so the dialog inherits this process's environment.
extern char** environ;

namespace telvane {

namespace {

constexpr const char* kDialogTitle = "Select destination for export";
constexpr const char* kOpenDialogTitle = "Open a recording";

// Counts only when stat succeeds, the path is a regular file and execute access is granted, so a
// searchable directory of that name is skipped.
bool IsExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Any value other than Zenity gives "kdialog". The result is both the name looked up on the search
// path and argv[0].
const char* ProgramName(DialogProgram program) {
  return program == DialogProgram::Zenity ? "zenity" : "kdialog";
}

// What each kind of file is called in the dialogs, and its extension.
struct FilterText {
  const char* Zenity;
  const char* Kdialog;
  const char* Extension;
};

// Zenity strings are whole --file-filter options. Kdialog strings are one filter argument of
// "pattern|description" lines split by a newline, each ending in an Any File choice. A value
// outside the enum gets empty strings, so WithExtension would append nothing.
FilterText TextOf(DialogFilter filter) {
  switch (filter) {
    case DialogFilter::Csv:
      return {"--file-filter=CSV Files | *.csv", "*.csv|CSV Files\n*|Any File", ".csv"};
    case DialogFilter::Dae:
      return {"--file-filter=DAE Files | *.dae", "*.dae|DAE Files\n*|Any File", ".dae"};
    case DialogFilter::Gltf:
      return {"--file-filter=glTF Files | *.glb", "*.glb|glTF Files\n*|Any File", ".glb"};
    case DialogFilter::Mcap:
      return {"--file-filter=MCAP Files | *.mcap", "*.mcap|MCAP Files\n*|Any File", ".mcap"};
    case DialogFilter::TakeToOpen:
      return {"--file-filter=Telvane Recordings | *.telvane",
              "*.telvane|Telvane Recordings\n*|Any File", ".telvane"};
  }
  return {"", "", ""};
}

const char* ZenityFilter(DialogFilter filter) { return TextOf(filter).Zenity; }
const char* KdialogFilter(DialogFilter filter) { return TextOf(filter).Kdialog; }

}  // namespace

// An unset PATH gives an empty string, which FindProgram sees as a single empty entry and so finds
// nothing.
std::string ProgramSearchPath() {
  const char* path = std::getenv("PATH");
  return path != nullptr ? path : "";
}

// Tries each ':'-separated directory in order and returns the first executable match. The loop
// runs while start <= size so that a trailing empty entry is also visited: "/usr/bin:" yields
// "/usr/bin", then "" with start 9 equal to the size.
std::optional<std::string> FindProgram(const std::string& name, const std::string& searchPath) {
  std::size_t start = 0;
  while (start <= searchPath.size()) {
    std::size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    const std::string directory = searchPath.substr(start, end - start);
    // An empty entry would mean the current directory: never run a program
    // found there.
    if (!directory.empty()) {
      const std::string candidate = directory + "/" + name;
      if (IsExecutableFile(candidate)) return candidate;
    }
    // On the last entry end equals the size, so start becomes size + 1 and the loop stops.
    start = end + 1;
  }
  return std::nullopt;
}

const char* FilterExtension(DialogFilter filter) { return TextOf(filter).Extension; }

// With Csv, "/tmp/out" becomes "/tmp/out.csv" and "/tmp/out.dae" stays as it is. "/tmp/.hidden"
// has its dot at nameStart, so it becomes "/tmp/.hidden.csv". "/a.b/c" has its last dot (2) before
// nameStart (4), so ".csv" is appended.
std::string WithExtension(const std::string& path, DialogFilter filter) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // A leading dot names a hidden file, not an extension.
  const std::size_t dot = path.find_last_of('.');
  // A path that is empty or ends in '/' has no name, so it is returned unchanged.
  if (path.size() > nameStart && (dot == std::string::npos || dot <= nameStart)) {
    return path + FilterExtension(filter);
  }
  return path;
}

// Only TakeToOpen builds an open dialog; every other filter builds a save dialog. argv[0] is the
// bare program name.
std::vector<std::string> SaveDialogArguments(DialogProgram program, DialogFilter filter,
                                             const DialogOwner& owner, const DialogStart& start) {
  const bool opening = filter == DialogFilter::TakeToOpen;
  // An empty folder becomes ".", which is relative to the child's working directory.
  const std::string folder = start.Folder.empty() ? "." : start.Folder;
  // Where the dialog opens: the folder, with the proposed file in it.
  const std::string startPath =
      opening || start.Name.empty() ? folder + "/" : folder + "/" + start.Name;
  std::vector<std::string> arguments{ProgramName(program)};
  if (program == DialogProgram::Zenity) {
    if (opening) {
      arguments.insert(arguments.end(),
                       {"--file-selection", std::string("--title=") + kOpenDialogTitle});
    } else {
      arguments.insert(arguments.end(), {"--file-selection", "--save", "--confirm-overwrite",
                                         std::string("--title=") + kDialogTitle});
    }
    // The type's filter comes before the Any File filter.
    arguments.insert(arguments.end(), {"--filename=" + startPath, ZenityFilter(filter),
                                       "--file-filter=Any File | *"});
    // --attach is given only when the owner has a nonzero X11 window id.
    if (owner.X11Window != 0) arguments.push_back("--attach=" + std::to_string(owner.X11Window));
  } else {
    // kdialog asks before replacing a file on its own.
    arguments.insert(arguments.end(), {"--title", opening ? kOpenDialogTitle : kDialogTitle,
                                       opening ? "--getopenfilename" : "--getsavefilename",
                                       opening ? folder : startPath, KdialogFilter(filter)});
    if (owner.X11Window != 0) {
      arguments.insert(arguments.end(), {"--attach", std::to_string(owner.X11Window)});
    }
  }
  return arguments;
}

bool StartWithOutput(const std::string& programPath, const std::vector<std::string>& arguments,
                     OutputProcess& process) {
  int pipeEnds[2];
  // Both pipes are close-on-exec, so the child does not inherit the parent's ends. The dup2 onto
  // descriptors 1 and 2 gives the child its copies without that flag.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  int errorEnds[2];
  if (pipe2(errorEnds, O_CLOEXEC) != 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return false;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errorEnds[1], STDERR_FILENO);

  std::vector<char*> argv;
  // posix_spawn takes non-const char pointers. The strings stay owned by arguments, which outlives
  // the call.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t child = -1;
  const int spawned =
      posix_spawn(&child, programPath.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends; otherwise a read would never return 0 after the child
  // exits, and DrainPipe would never close the pipe.
  close(pipeEnds[1]);
  close(errorEnds[1]);
  // On failure both read ends are closed and process is left as it was.
  if (spawned != 0) {
    close(pipeEnds[0]);
    close(errorEnds[0]);
    return false;
  }
  // Non-blocking reads make DrainPipe return on an empty pipe (EAGAIN) instead of stalling the
  // frame loop.
  fcntl(pipeEnds[0], F_SETFL, fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
  fcntl(errorEnds[0], F_SETFL, fcntl(errorEnds[0], F_GETFL) | O_NONBLOCK);
  process.Pid = child;
  process.Output = pipeEnds[0];
  process.Errors = errorEnds[0];
  process.Text.clear();
  process.ErrorText.clear();
  process.ExitStatus = 0;
  return true;
}

namespace {

// The end of a program's standard error kept to say why it failed.
constexpr std::size_t kErrorTextKept = 4096;

// Appends whatever the pipe holds now to text, keeping at most its last
// `kept` bytes; closes the pipe at its end.
void DrainPipe(int& pipe, std::string& text, std::size_t kept) {
  char buffer[4096];
  while (pipe >= 0) {
    const ssize_t count = read(pipe, buffer, sizeof buffer);
    if (count > 0) {
      text.append(buffer, static_cast<std::size_t>(count));
      // For example, with kept at 4096 and text grown to 5000 bytes, the first 904 bytes are
      // erased. A kept of npos never trims.
      if (text.size() > kept) text.erase(0, text.size() - kept);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      // Only a read of 0, the end of the pipe, closes it and sets the descriptor to -1, which ends
      // later calls at the loop condition. EAGAIN and other errors leave it open for the next
      // poll.
      if (count == 0) {
        close(pipe);
        pipe = -1;
      }
      return;  // the end, nothing more for now, or an error
    }
  }
}

void DrainOutput(OutputProcess& process) {
  // Standard output is kept whole, since it carries the path; standard error is trimmed to its
  // tail.
  DrainPipe(process.Output, process.Text, std::string::npos);
  DrainPipe(process.Errors, process.ErrorText, kErrorTextKept);
}

// Does not reap the child. Both callers reach it only after waitpid has reported the child,
// because once Pid is -1 nothing waits for it again.
void CloseProcess(OutputProcess& process) {
  if (process.Output >= 0) close(process.Output);
  if (process.Errors >= 0) close(process.Errors);
  process.Output = -1;
  process.Errors = -1;
  process.Pid = -1;
}

// The last line with something on it.
std::string LastLine(const std::string& text) {
  std::size_t end = text.find_last_not_of("\r\n \t");
  if (end == std::string::npos) return {};
  const std::size_t start = text.find_last_of('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end + 1 - (start == std::string::npos ? 0 : start + 1));
}

}  // namespace

ProcessStatus PollOutput(OutputProcess& process) {
  if (process.Pid < 0) return ProcessStatus::Failed;
  // Draining on every poll keeps a child that writes more than a pipe holds from blocking on a
  // full pipe and never ending.
  DrainOutput(process);
  int status = 0;
  pid_t ended = 0;
  // Retried only when a signal interrupts the wait. WNOHANG returns 0 while the child still runs.
  do {
    ended = waitpid(process.Pid, &status, WNOHANG);
  } while (ended < 0 && errno == EINTR);
  if (ended == 0) return ProcessStatus::Running;
  // What the program wrote before it ended is in the pipe by now.
  DrainOutput(process);
  CloseProcess(process);
  if (ended < 0) {
    process.ExitStatus = -1;
  } else {
    // A child killed by a signal reports 128 plus the signal number, so SIGTERM (15) gives 143. A
    // failed waitpid gives -1. Both count as failures.
    process.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  if (process.ExitStatus != 0) return ProcessStatus::Failed;
  return ProcessStatus::Succeeded;
}

void EndProcess(OutputProcess& process) {
  if (process.Pid < 0) return;
  kill(process.Pid, SIGTERM);
  // A dialog ends at once on the request; one that does not is killed after a
  // second.
  for (int i = 0; i < 100; ++i) {
    if (waitpid(process.Pid, nullptr, WNOHANG) != 0) {
      CloseProcess(process);
      return;
    }
    usleep(10000);
  }
  // After about a second of 10 ms polls, SIGKILL and a blocking wait reap the child so it is not
  // left unreaped.
  kill(process.Pid, SIGKILL);
  while (waitpid(process.Pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  CloseProcess(process);
}

SaveDialogStatus StartSaveDialog(DialogFilter filter, const DialogOwner& owner,
                                 const std::string& searchPath, OutputProcess& dialog,
                                 const DialogStart& start) {
  // Kdialog is tried only when zenity is not found. A program that is found but fails to spawn
  // gives Cancelled without trying the other. Unavailable means neither was found.
  for (DialogProgram program : {DialogProgram::Zenity, DialogProgram::Kdialog}) {
    const std::optional<std::string> found = FindProgram(ProgramName(program), searchPath);
    if (!found) continue;
    return StartWithOutput(*found, SaveDialogArguments(program, filter, owner, start), dialog)
               ? SaveDialogStatus::Running
               : SaveDialogStatus::Cancelled;
  }
  return SaveDialogStatus::Unavailable;
}

SaveDialogResult PollSaveDialog(OutputProcess& dialog) {
  switch (PollOutput(dialog)) {
    case ProcessStatus::Running:
      return {SaveDialogStatus::Running, {}, {}};
    case ProcessStatus::Failed: {
      // Status 1 is the user's cancel; anything else a failure.
      if (dialog.ExitStatus == 1) return {SaveDialogStatus::Cancelled, {}, {}};
      // The reason is the last non-blank line of standard error. If there is none, a status of 2
      // gives "it ended with status 2".
      std::string why = LastLine(dialog.ErrorText);
      if (why.empty()) why = "it ended with status " + std::to_string(dialog.ExitStatus);
      return {SaveDialogStatus::Cancelled, {}, why};
    }
    case ProcessStatus::Succeeded:
      break;
  }
  // The output is moved out and Text is then cleared, so no stale path stays in the shared process
  // state.
  std::string path = std::move(dialog.Text);
  dialog.Text.clear();
  // Only the newline printed after the path is removed. Empty output with a zero status counts as
  // a cancel.
  if (!path.empty() && path.back() == '\n') path.pop_back();
  if (path.empty()) return {SaveDialogStatus::Cancelled, {}, {}};
  return {SaveDialogStatus::Chosen, path, {}};
}

}  // namespace telvane
