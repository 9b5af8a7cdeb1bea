/*
 * Turns key-down events into shortcut presses and says when those presses apply.
 * QueueShortcutOfEvent, given each event, ignores repeats and appends the press ShortcutOfKey
 * finds for the scancode and modifiers, up to 64 queued. ShortcutsHaveTheKeyboard is a separate
 * check of whether the main window's shortcuts own the keyboard this frame.
 */
#include "app/shell/shortcut_keys.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace telvane {

std::optional<ShortcutPresses> ShortcutOfKey(SDL_Scancode key, Uint16 modifiers) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool super = (modifiers & KMOD_GUI) != 0;
  // Shift does not count, so Shift+R is still Record.
  const bool plain = !ctrl && !alt && !super;
  ShortcutPresses presses;
  switch (key) {
    // F1 is Help whatever modifiers are held.
    case SDL_SCANCODE_F1:
      presses.Help = true;
      return presses;
    case SDL_SCANCODE_O:
      // Ctrl+O is Open even with Shift; plain O is SetOut; Alt+O and Ctrl+Alt+O give nothing.
      if (ctrl && !alt) {
        presses.Open = true;
        return presses;
      }
      if (!plain) return std::nullopt;
      presses.SetOut = true;
      return presses;
    default:
      break;
  }
  if (!plain) return std::nullopt;
  switch (key) {
    case SDL_SCANCODE_SPACE:
      presses.PlayPause = true;
      break;
    case SDL_SCANCODE_R:
      presses.Record = true;
      break;
    case SDL_SCANCODE_S:
      presses.Stop = true;
      break;
    case SDL_SCANCODE_I:
      presses.SetIn = true;
      break;
    case SDL_SCANCODE_M:
      presses.Marker = true;
      break;
    default:
      return std::nullopt;
  }
  return presses;
}

void QueueShortcutOfEvent(const SDL_Event& event, std::vector<ShortcutPresses>& presses) {
  if (event.type != SDL_KEYDOWN || event.key.repeat != 0) return;
  // A burst of keys while frames stall keeps no more than a frame can use.
  constexpr std::size_t kMaxQueued = 64;
  // Once 64 are queued, new presses are dropped and the older ones kept.
  if (presses.size() >= kMaxQueued) return;
  if (auto shortcut = ShortcutOfKey(event.key.keysym.scancode, event.key.keysym.mod)) {
    presses.push_back(*shortcut);
  }
}

bool ShortcutsHaveTheKeyboard(bool fileDialogOpen) {
  if (fileDialogOpen) return false;
  if (ImGui::GetIO().WantTextInput) return false;
  return ImGui::GetTopMostPopupModal() == nullptr;
}

}  // namespace telvane
