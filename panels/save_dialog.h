// The desktop's save dialog for the export destinations.
#pragma once

#include <optional>
#include <string>

// The main window that owns the dialog (an X11 window id; 0 when unknown).
struct DialogOwner {
  unsigned long X11Window = 0;
};

enum class SaveFilter { Csv, Dae };

// Runs the desktop's modal save dialog titled "Select destination for export"
// and yields the chosen path, or nothing when it was cancelled.
std::optional<std::string> ShowSaveDialog(SaveFilter filter, const DialogOwner& owner);
