// Key and mouse-button events handed to Dear ImGui at most one change per key
// or button a frame. Dear ImGui 1.86 reads the keys and buttons as they stand
// when a frame starts: a press and its release between two frames would
// never be seen (a quick tap of Escape, a fast click). The release, and every
// event after it, is held for the next frame.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace telvane {

struct InputTrickle {
  std::vector<SDL_Event> Held;             // in arrival order
  std::vector<uint64_t> ChangedThisFrame;  // the keys and buttons changed since the frame began
};

// Whether event goes to Dear ImGui now; when not, it is held.
bool PassNow(InputTrickle& trickle, const SDL_Event& event);

// At the start of a frame, before its input is read: the held events that go
// now, in order; the others stay held.
std::vector<SDL_Event> ReleaseHeld(InputTrickle& trickle);

}  // namespace telvane
