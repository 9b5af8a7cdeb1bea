// The window layout Dear ImGui keeps (imgui.ini in the working folder),
// read and written by the program rather than by Dear ImGui: the file is
// replaced whole through a temporary file and a rename, so a symbolic link
// in its place is replaced, never followed, and a crash never leaves half a
// file.
#pragma once

#include <string>

#include "text/result.h"

namespace telvane {

inline constexpr const char* kLayoutFile = "imgui.ini";

// Stops Dear ImGui writing the file itself and loads the layout from path,
// when it is a readable regular file of at most 1 MiB.
void LoadLayoutFile(const std::string& path);

// Writes the current layout to path; a failure carries the system's reason.
Result<> SaveLayoutFile(const std::string& path);

// Saves the layout when Dear ImGui asks for it (once a frame, after Render).
void SaveLayoutWhenAsked(const std::string& path);

}  // namespace telvane
