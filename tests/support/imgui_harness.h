// A window-less Dear ImGui context for driving the panels in tests: it builds
// its font atlas, sets the display size and feeds mouse input by hand.
//
// Text read-back: the test programs are linked with ImGui::Begin and
// ImGui::End wrapped (ld --wrap), so that every top-level window logs what it
// draws into WindowText while a harness frame runs.
#pragma once

#include <imgui.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace telvane {

struct ImGuiHarness {
  ImGuiContext* Context = nullptr;
  // What the last frame drew as text, one line per row: items on one row are
  // separated by a blank, a LabelText reads "value label".
  std::string LastFrameText;
  std::map<std::string, std::string> WindowText;  // the same, per window
  std::vector<std::string> LastFrameWindows;      // windows begun in the last frame, in order
};

// Creates and makes current a context of 1280 x 800 pixels with the default
// font, dark style and no settings file.
void StartHarness(ImGuiHarness& harness);
void StopHarness(ImGuiHarness& harness);

// Runs one whole frame: NewFrame, draw(), Render. Records the text the frame
// drew and the windows it began.
void RunFrame(ImGuiHarness& harness, const std::function<void()>& draw);

// Runs frames until window sizes have settled (new windows auto-fit first).
void RunFrames(ImGuiHarness& harness, int count, const std::function<void()>& draw);

// Screen rectangle of the item with the given label in the given window, as
// the last frame laid it out; found through keyboard-navigation focus, which
// takes one extra frame of draw(). Returns false when there is no such item.
bool FindItemRect(ImGuiHarness& harness, const char* window, const char* label,
                  const std::function<void()>& draw, ImVec2& min, ImVec2& max);

// Clicks the item: presses the left button over its centre for one frame and
// releases it in the next. Both frames run draw(). Returns false when the item
// was not found.
bool ClickItem(ImGuiHarness& harness, const char* window, const char* label,
               const std::function<void()>& draw);

// Moves the mouse to a screen position (takes effect in the next frame).
void MoveMouse(ImGuiHarness& harness, ImVec2 position);
void SetMouseButton(ImGuiHarness& harness, bool down);

// True when the text of the last frame holds this line exactly.
bool HasLine(const ImGuiHarness& harness, const std::string& line);

}  // namespace telvane
