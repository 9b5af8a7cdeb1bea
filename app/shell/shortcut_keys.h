// The shortcut keys, read from the queued key events rather than from the
// key state of a frame: a key pressed and released between two frames is
// still one press.
#pragma once

#include <SDL.h>

#include <optional>
#include <vector>

#include "panels/shortcuts.h"

namespace telvane {

// The shortcut a key press stands for, given the modifiers held with it;
// none for any other key.
std::optional<ShortcutPresses> ShortcutOfKey(SDL_Scancode key, Uint16 modifiers);

// Queues the shortcut of a key-down event (not its repeats) in presses.
void QueueShortcutOfEvent(const SDL_Event& event, std::vector<ShortcutPresses>& presses);

// Whether the keyboard belongs to the main window's shortcuts this frame: not
// while a text field takes the keys, a modal pop-up is open, or a dialog is
// open for a file (the keys typed there are not ours).
bool ShortcutsHaveTheKeyboard(bool fileDialogOpen);

}  // namespace telvane
