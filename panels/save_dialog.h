// The desktop's save dialog for the export destinations.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace telvane {

// The main window that owns the dialog (an X11 window id; 0 when unknown).
struct DialogOwner {
  unsigned long X11Window = 0;
};

// Csv and Dae ask for an export's destination; Take asks for a recording to
// open (an existing *.telvane file).
enum class SaveFilter { Csv, Dae, Take };

// Runs the desktop's modal save dialog titled "Select destination for export"
// and yields the chosen path, or nothing when it was cancelled.
std::optional<std::string> ShowSaveDialog(SaveFilter filter, const DialogOwner& owner);

// The dialog programs understood, in order of preference.
enum class DialogProgram { Zenity, Kdialog };

enum class SaveDialogStatus {
  Chosen,       // Path holds the destination
  Cancelled,    // the user closed the dialog, or it failed
  Unavailable,  // no dialog program is installed
};

struct SaveDialogResult {
  SaveDialogStatus Status = SaveDialogStatus::Cancelled;
  std::string Path;
};

// ShowSaveDialog with the dialog programs looked up on searchPath, a
// colon-separated list of directories like the PATH environment variable.
SaveDialogResult RunSaveDialog(SaveFilter filter, const DialogOwner& owner,
                               const std::string& searchPath);

// The value of PATH, or the empty string when it is not set.
std::string ProgramSearchPath();

// The full path of an executable file called name in one of the directories
// of searchPath (empty entries are skipped), or nothing.
std::optional<std::string> FindProgram(const std::string& name, const std::string& searchPath);

// The argument list that runs the program as the save dialog, the program's
// name first.
std::vector<std::string> SaveDialogArguments(DialogProgram program, SaveFilter filter,
                                             const DialogOwner& owner);

// Runs the executable at programPath with arguments (no shell), waits for it
// to end and yields what it wrote to its standard output when it exited with
// status 0, nothing otherwise.
std::optional<std::string> RunForOutput(const std::string& programPath,
                                        const std::vector<std::string>& arguments);

}  // namespace telvane
