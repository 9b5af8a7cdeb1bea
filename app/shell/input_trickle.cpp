#include "app/shell/input_trickle.h"

#include <algorithm>
#include <utility>

namespace telvane {

namespace {

// The key or button an event changes, distinct across both; 0 for others.
uint64_t ChangeOf(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return event.key.repeat != 0 ? 0 : 1 + static_cast<uint64_t>(event.key.keysym.scancode);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return (uint64_t{1} << 32) + event.button.button;
    default:
      return 0;
  }
}

}  // namespace

bool PassNow(InputTrickle& trickle, const SDL_Event& event) {
  // Once one is held, every later event waits behind it: a pointer that moved
  // after a release must not be seen before it.
  if (!trickle.Held.empty()) {
    trickle.Held.push_back(event);
    return false;
  }
  const uint64_t change = ChangeOf(event);
  if (change == 0) return true;
  std::vector<uint64_t>& changed = trickle.ChangedThisFrame;
  if (std::find(changed.begin(), changed.end(), change) != changed.end()) {
    trickle.Held.push_back(event);
    return false;
  }
  changed.push_back(change);
  return true;
}

std::vector<SDL_Event> ReleaseHeld(InputTrickle& trickle) {
  trickle.ChangedThisFrame.clear();
  std::vector<SDL_Event> held = std::exchange(trickle.Held, {});
  std::vector<SDL_Event> now;
  for (const SDL_Event& event : held) {
    if (PassNow(trickle, event)) now.push_back(event);
  }
  return now;
}

}  // namespace telvane
