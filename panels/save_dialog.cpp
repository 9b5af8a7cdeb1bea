// Placeholder until the save dialog lands.
#include "panels/save_dialog.h"

std::optional<std::string> ShowSaveDialog(SaveFilter, const DialogOwner&) { return std::nullopt; }
