/*
 * Finds a desktop file dialog program on a colon-separated search path, trying zenity before
 * kdialog, builds its argument list for an export destination or for a recording to open, and runs
 * it through posix_spawn with no shell. The dialog's standard output comes back through a pipe:
 * RunForOutput reads it to the end, then reaps the child and keeps the text only on exit status 0.
 * RunSaveDialog strips one trailing newline and maps failed or empty output to Cancelled,
 * reporting Unavailable only when neither program is found. ShowSaveDialog reads PATH and turns
 * every status but Chosen into nothing.
 */
#include "panels/save_dialog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

// The process environment, handed unchanged to the spawned dialog so it runs with the same
// variables as this program.
extern char** environ;

namespace telvane {

namespace {

constexpr const char* kDialogTitle = "Select destination for export";
constexpr const char* kOpenDialogTitle = "Open a recording";

// stat follows symlinks, so a link to a regular executable counts; directories and other
// non-regular files are rejected even when they carry execute permission.
bool IsExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

const char* ProgramName(DialogProgram program) {
  return program == DialogProgram::Zenity ? "zenity" : "kdialog";
}

}  // namespace

std::string ProgramSearchPath() {
  const char* path = std::getenv("PATH");
  return path != nullptr ? path : "";
}

std::optional<std::string> FindProgram(const std::string& name, const std::string& searchPath) {
  std::size_t start = 0;
  // The <= lets an empty last entry after a trailing colon be visited and skipped; e.g. "/a:/b"
  // visits "/a" (end 2), then "/b" (end 5), then start 6 ends the loop.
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
    start = end + 1;
  }
  return std::nullopt;
}

std::vector<std::string> SaveDialogArguments(DialogProgram program, SaveFilter filter,
                                             const DialogOwner& owner) {
  const bool csv = filter == SaveFilter::Csv;
  std::vector<std::string> arguments{ProgramName(program)};
  // Take opens an existing file, so it returns early with open-file arguments; kdialog takes the
  // start directory "." and a filter string holding one "pattern|label" per line.
  if (filter == SaveFilter::Take) {
    if (program == DialogProgram::Zenity) {
      arguments.insert(
          arguments.end(),
          {"--file-selection", std::string("--title=") + kOpenDialogTitle,
           "--file-filter=Telvane Recordings | *.telvane", "--file-filter=Any File | *"});
      // The dialog is attached to the main window only when its X11 id is known; 0 leaves it
      // unattached.
      if (owner.X11Window != 0) {
        arguments.push_back("--attach=" + std::to_string(owner.X11Window));
      }
    } else {
      arguments.insert(arguments.end(), {"--title", kOpenDialogTitle, "--getopenfilename", ".",
                                         "*.telvane|Telvane Recordings\n*|Any File"});
      if (owner.X11Window != 0) {
        arguments.insert(arguments.end(), {"--attach", std::to_string(owner.X11Window)});
      }
    }
    return arguments;
  }
  if (program == DialogProgram::Zenity) {
    // No --confirm-overwrite: an existing file is replaced without a question.
    arguments.insert(arguments.end(),
                     {"--file-selection", "--save", std::string("--title=") + kDialogTitle,
                      csv ? "--file-filter=CSV Files | *.csv" : "--file-filter=DAE Files | *.dae",
                      "--file-filter=Any File | *"});
    if (owner.X11Window != 0) arguments.push_back("--attach=" + std::to_string(owner.X11Window));
  } else {
    arguments.insert(arguments.end(),
                     {"--title", kDialogTitle, "--getsavefilename", ".",
                      csv ? "*.csv|CSV Files\n*|Any File" : "*.dae|DAE Files\n*|Any File"});
    if (owner.X11Window != 0) {
      arguments.insert(arguments.end(), {"--attach", std::to_string(owner.X11Window)});
    }
  }
  return arguments;
}

std::optional<std::string> RunForOutput(const std::string& programPath,
                                        const std::vector<std::string>& arguments) {
  int pipeEnds[2];
  // O_CLOEXEC closes both original ends in the child at exec, leaving it only the dup2 copy as
  // standard output; a leftover write end there would keep the read loop from ever seeing end of
  // file.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);

  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t child = -1;
  const int spawned =
      posix_spawn(&child, programPath.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's own write end must go before reading, or read would never return 0 while this
  // process still holds a writer.
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    return std::nullopt;
  }

  // Blocks until the dialog closes its output, as a modal dialog would.
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
    if (count > 0) {
      output.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipeEnds[0]);

  int status = 0;
  // Retried on EINTR so the child is reaped; any other waitpid failure yields nothing.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  // Death by a signal or any non-zero exit status yields nothing, which RunSaveDialog reports as
  // Cancelled.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

SaveDialogResult RunSaveDialog(SaveFilter filter, const DialogOwner& owner,
                               const std::string& searchPath) {
  // Only the first program found is run: once zenity exists, its cancel or failure is final and
  // kdialog is not tried.
  for (DialogProgram program : {DialogProgram::Zenity, DialogProgram::Kdialog}) {
    const std::optional<std::string> found = FindProgram(ProgramName(program), searchPath);
    if (!found) continue;
    std::optional<std::string> output =
        RunForOutput(*found, SaveDialogArguments(program, filter, owner));
    // One trailing newline is stripped, so "/tmp/a.csv\n" becomes "/tmp/a.csv"; output of just
    // "\n" becomes empty and counts as Cancelled.
    if (output && !output->empty() && output->back() == '\n') output->pop_back();
    if (!output || output->empty()) return {SaveDialogStatus::Cancelled, {}};
    return {SaveDialogStatus::Chosen, *output};
  }
  return {SaveDialogStatus::Unavailable, {}};
}

std::optional<std::string> ShowSaveDialog(SaveFilter filter, const DialogOwner& owner) {
  SaveDialogResult result = RunSaveDialog(filter, owner, ProgramSearchPath());
  if (result.Status != SaveDialogStatus::Chosen) return std::nullopt;
  return result.Path;
}

}  // namespace telvane
