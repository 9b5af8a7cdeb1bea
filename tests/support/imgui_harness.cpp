/*
 * Records what Dear ImGui draws as text and drives frames and mouse input for tests. Link-time
 * wrappers of Begin, End and SetTooltip switch ImGui's log buffer on for each top-level window and
 * copy its text out on End. The wrappers act only while gCapturing is set, which RunFrame does
 * around draw(). FindItemRect finds an item through navigation focus, and ClickItem uses that
 * rectangle to press and release the mouse over it. StartHarness must create the context before
 * any other call.
 */
#include "tests/support/imgui_harness.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstdarg>
#include <sstream>

namespace telvane {

namespace {
// Null outside RunFrame's draw(), so the wrappers then pass straight through.
ImGuiHarness* gCapturing = nullptr;  // the harness whose frame is running

// Null, child, popup and tooltip windows are not top level. Children therefore log into the buffer
// their parent opened.
bool IsTopLevel(ImGuiWindow* window) {
  return window != nullptr &&
         !(window->Flags &
           (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip));
}
}  // namespace

// The mangled names of ImGui::Begin(const char*, bool*, int) and ImGui::End(). With ld --wrap,
// __real_ reaches the original and callers reach __wrap_.
extern "C" bool __real__ZN5ImGui5BeginEPKcPbi(const char* name, bool* open, int flags);
extern "C" void __real__ZN5ImGui3EndEv();

// ImGui::Begin, wrapped: starts logging the window's text.
extern "C" bool __wrap__ZN5ImGui5BeginEPKcPbi(const char* name, bool* open, int flags) {
  // Begins first so the current window is the one just begun. The log is left alone when it is
  // already on.
  const bool result = __real__ZN5ImGui5BeginEPKcPbi(name, open, flags);
  if (gCapturing != nullptr && IsTopLevel(ImGui::GetCurrentWindow()) && !GImGui->LogEnabled) {
    ImGui::LogToBuffer();
  }
  return result;
}

// ImGui::End, wrapped: keeps the window's text before End stops the log.
extern "C" void __wrap__ZN5ImGui3EndEv() {
  // Taken before the real End, which leaves this window.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (gCapturing != nullptr && IsTopLevel(window) && GImGui->LogEnabled) {
    std::string text = GImGui->LogBuffer.c_str();
    // Dear ImGui's log ends lines with CR LF on Windows: the transcripts
    // read alike on every system.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
      text.erase(at, 1);
    }
    // A trailing newline keeps the next window's text on a line of its own.
    if (!text.empty() && text.back() != '\n') text += '\n';
    // += lets a window begun twice in a frame collect both parts.
    gCapturing->WindowText[window->Name] += text;
    gCapturing->LastFrameText += text;
  }
  __real__ZN5ImGui3EndEv();
}

// ImGui::SetTooltip, wrapped: a tooltip is a window of its own whose end
// stops the log, so the text of the window it belongs to so far is kept and
// the log goes on after it (the tooltip's own text is left out).
extern "C" void __wrap__ZN5ImGui10SetTooltipEPKcz(const char* fmt, ...) {
  const bool logging = gCapturing != nullptr && GImGui->LogEnabled;
  const std::string before = logging ? GImGui->LogBuffer.c_str() : "";
  va_list args;
  va_start(args, fmt);
  ImGui::SetTooltipV(fmt, args);
  va_end(args);
  // Only when the log was on before and the tooltip's end switched it off.
  if (logging && !GImGui->LogEnabled) {
    ImGui::LogToBuffer();
    GImGui->LogBuffer.append(before.c_str());
  }
}

void StartHarness(ImGuiHarness& harness) {
  harness.Context = ImGui::CreateContext();
  ImGui::SetCurrentContext(harness.Context);
  ImGuiIO& io = ImGui::GetIO();
  // No settings file is read or written, so earlier runs cannot change window placement.
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1280.0f, 800.0f);
  io.DeltaTime = 1.0f / 60.0f;
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  // Builds the font atlas here, since no renderer backend does it. NewFrame needs a built atlas.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  // Nothing uploads the pixels; the texture ID only needs to be set.
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(1));
  ImGui::StyleColorsDark();
}

void StopHarness(ImGuiHarness& harness) {
  if (harness.Context != nullptr) {
    ImGui::DestroyContext(harness.Context);
    // Cleared, so a second call does nothing.
    harness.Context = nullptr;
  }
}

void RunFrame(ImGuiHarness& harness, const std::function<void()>& draw) {
  ImGui::SetCurrentContext(harness.Context);
  ImGui::NewFrame();
  // Cleared after NewFrame and before draw(), so only this frame's text remains.
  harness.LastFrameText.clear();
  harness.WindowText.clear();
  // Set only around draw(), so End calls made elsewhere are not recorded.
  gCapturing = &harness;
  draw();
  gCapturing = nullptr;
  ImGuiContext& g = *harness.Context;
  harness.LastFrameWindows.clear();
  std::vector<std::pair<int, std::string>> begun;
  for (ImGuiWindow* window : g.Windows) {
    // Windows active this frame that are not children, leaving out the implicit debug window that
    // ImGui begins on its own.
    if (window->LastFrameActive == g.FrameCount &&
        !(window->Flags & ImGuiWindowFlags_ChildWindow) &&
        std::string(window->Name) != "Debug##Default") {
      begun.emplace_back(window->BeginOrderWithinContext, window->Name);
    }
  }
  // Sorted by begin order, so LastFrameWindows lists the windows in the order draw() began them.
  std::sort(begun.begin(), begun.end());
  for (auto& entry : begun) harness.LastFrameWindows.push_back(entry.second);
  ImGui::Render();
}

void RunFrames(ImGuiHarness& harness, int count, const std::function<void()>& draw) {
  for (int i = 0; i < count; ++i) RunFrame(harness, draw);
}

bool FindItemRect(ImGuiHarness& harness, const char* windowName, const char* label,
                  const std::function<void()>& draw, ImVec2& min, ImVec2& max) {
  ImGui::SetCurrentContext(harness.Context);
  ImGuiWindow* window = ImGui::FindWindowByName(windowName);
  if (window == nullptr) return false;
  ImGuiID id = window->GetID(label);
  // Giving the label's ID navigation focus makes ImGui store that item's rectangle when the next
  // frame submits it.
  ImGui::FocusWindow(window);
  ImGui::SetFocusID(id, window);
  ImGuiContext& g = *harness.Context;
  // Reset so that a rectangle from an earlier frame cannot pass the width check.
  window->NavRectRel[0] = ImRect();
  RunFrame(harness, draw);
  // Fails when the item was not submitted this frame or focus moved away.
  if (g.NavId != id || window->NavRectRel[0].GetWidth() <= 0.0f) return false;
  // Navigation rectangles are relative to where the window content starts.
  const ImRect& rect = window->NavRectRel[0];
  const ImVec2 origin = window->DC.CursorStartPos;
  min = ImVec2(rect.Min.x + origin.x, rect.Min.y + origin.y);
  max = ImVec2(rect.Max.x + origin.x, rect.Max.y + origin.y);
  return true;
}

bool ClickItem(ImGuiHarness& harness, const char* window, const char* label,
               const std::function<void()>& draw) {
  ImVec2 min;
  ImVec2 max;
  if (!FindItemRect(harness, window, label, draw, min, max)) return false;
  // Moves to the centre before the press frame, since input takes effect in the next frame.
  MoveMouse(harness, ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f));
  SetMouseButton(harness, true);
  RunFrame(harness, draw);
  SetMouseButton(harness, false);
  RunFrame(harness, draw);
  return true;
}

void MoveMouse(ImGuiHarness& harness, ImVec2 position) {
  ImGui::SetCurrentContext(harness.Context);
  ImGui::GetIO().MousePos = position;
}

void SetMouseButton(ImGuiHarness& harness, bool down) {
  ImGui::SetCurrentContext(harness.Context);
  ImGui::GetIO().MouseDown[0] = down;
}

bool HasLine(const ImGuiHarness& harness, const std::string& line) {
  std::istringstream lines(harness.LastFrameText);
  std::string current;
  while (std::getline(lines, current)) {
    // A trailing CR is dropped, so the comparison sees only the line's text.
    if (!current.empty() && current.back() == '\r') current.pop_back();
    if (current == line) return true;
  }
  return false;
}

}  // namespace telvane
