// The "Takes" window: the takes in the recordings folder with their start
// time, duration, samples, size and runtime; each can be opened, renamed and
// (after a confirmation) deleted. The window only shows rows it is given and
// raises requests; the shell serves them off the frame.
#pragma once

#include <string>
#include <vector>

namespace telvane {

inline constexpr const char* kTakesWindowName = "Takes";

// One take as shown: every column already text.
struct TakeRow {
  std::string Path;
  std::string Name;  // the take's name, or its file's
  std::string Start;
  std::string Duration;
  std::string Samples;
  std::string Size;
  std::string Runtime;
  std::string Problem;     // why it cannot be read; then it can only be deleted
  bool Recording = false;  // the take being recorded: shown growing, no actions
};

struct TakesWindowState {
  std::vector<TakeRow> Rows;
  bool Listed = false;  // Rows holds a listing (else: not yet read)
  bool Busy = false;    // the folder is being read or changed
  std::string Folder;
  std::string Line;  // the outcome of the last rename or delete
  // Requests, raised by the window and cleared by the shell.
  bool RefreshRequested = false;
  std::string OpenRequested;
  std::string RenamePath;
  std::string RenameTo;
  std::string DeletePath;
  // The window's own: the row being renamed and its text, the row whose
  // deletion waits for a confirmation.
  std::string Renaming;
  std::string RenameText;
  bool FocusRename = false;
  std::string ConfirmDelete;
};

// The name of the row of path, or path itself when no row has it.
std::string ShownName(const TakesWindowState& state, const std::string& path);

// "2026-12-17 04:36:22" from "2026-12-17T04:36:22Z"; other texts unchanged.
std::string StartText(const std::string& createdUtc);

void DrawTakesWindow(TakesWindowState& state, bool openOffered);

}  // namespace telvane
