// The desktop's save dialog for the export destinations, run as a separate
// program beside the frame loop: started once, then polled every frame
// without waiting for it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop/dialog_owner.h"

namespace telvane {

// Csv, Dae and Gltf ask for an export's destination; TakeToOpen asks for a
// recording to open (an existing *.telvane file).
enum class DialogFilter { Csv, Dae, Gltf, Mcap, TakeToOpen };

// Where a dialog starts: in Folder (the working directory when empty), with
// Name proposed as the file to save.
struct DialogStart {
  std::string Folder;
  std::string Name;
};

// The extension an export kind's files take (".csv", ".dae", ".glb",
// ".telvane").
const char* FilterExtension(DialogFilter filter);

// path with the filter's extension added when its file name has none.
std::string WithExtension(const std::string& path, DialogFilter filter);

// The dialog programs understood, in order of preference.
enum class DialogProgram { Zenity, Kdialog };

enum class SaveDialogStatus {
  Running,      // the dialog is open
  Chosen,       // Path holds the destination
  Cancelled,    // the user closed the dialog, or it failed
  Unavailable,  // no dialog program is installed
};

struct SaveDialogResult {
  SaveDialogStatus Status = SaveDialogStatus::Cancelled;
  std::string Path;
  // A dialog that failed (not one closed by the user): the last line it
  // wrote on its standard error, else why it ended.
  std::string Failure;
};

// A program started with its standard output on a pipe that is read without
// waiting. Pid is -1 when no program runs.
struct FileDialogThread;
struct OutputProcess {
  pid_t Pid = -1;
  int Output = -1;   // the pipe's reading end, non-blocking; -1 when closed
  std::string Text;  // what the program has written so far
  // Its standard error, which goes nowhere else: the end of what it wrote
  // there, kept to say why it failed.
  int Errors = -1;
  std::string ErrorText;
  int ExitStatus = 0;  // once ended: its exit status, or 128 + the signal that ended it
  // Windows: the system's file dialog, open on a thread of its own.
  std::shared_ptr<FileDialogThread> Dialog;
};

enum class ProcessStatus { Running, Succeeded, Failed };

// Starts the executable at programPath with arguments (no shell). False when
// it could not be started.
bool StartWithOutput(const std::string& programPath, const std::vector<std::string>& arguments,
                     OutputProcess& process);

// Takes what the program has written so far, without waiting. Once it has
// ended: Succeeded when it exited with status 0, Failed otherwise (ExitStatus
// says how), and the process record is closed.
ProcessStatus PollOutput(OutputProcess& process);

// Ends the program if it still runs (a polite request, then a kill) and waits
// for it. Does nothing when no program runs.
void EndProcess(OutputProcess& process);

// Starts the first dialog program found on searchPath, titled "Select
// destination for export": Running when it was started, Unavailable when
// none is installed, Cancelled when it could not be started.
SaveDialogStatus StartSaveDialog(DialogFilter filter, const DialogOwner& owner,
                                 const std::string& searchPath, OutputProcess& dialog,
                                 const DialogStart& start = {});

// The dialog's answer once it has closed, Running until then.
SaveDialogResult PollSaveDialog(OutputProcess& dialog);

// The value of PATH, or the empty string when it is not set.
std::string ProgramSearchPath();

// The full path of an executable file called name in one of the directories
// of searchPath (empty entries are skipped), or nothing.
std::optional<std::string> FindProgram(const std::string& name, const std::string& searchPath);

// The argument list that runs the program as the save dialog, the program's
// name first. A save asks before it replaces a file.
std::vector<std::string> SaveDialogArguments(DialogProgram program, DialogFilter filter,
                                             const DialogOwner& owner,
                                             const DialogStart& start = {});

}  // namespace telvane
