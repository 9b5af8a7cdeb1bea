#include "app/shell/input_trickle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace telvane {
namespace {

SDL_Event Key(Uint32 type, SDL_Scancode key) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.scancode = key;
  return event;
}

SDL_Event Button(Uint32 type) {
  SDL_Event event{};
  event.type = type;
  event.button.button = SDL_BUTTON_LEFT;
  return event;
}

// "d" "u" for key Escape down and up, "D" "U" for the left button, "m" a
// mouse move; the events arrive between frames in the groups given, and
// each frame gets the held events first. The result: what went to Dear
// ImGui before each frame, the groups joined by "|".
std::string Trickled(const std::vector<std::string>& groups) {
  InputTrickle trickle;
  std::string passed;
  for (const std::string& group : groups) {
    for (const SDL_Event& event : ReleaseHeld(trickle)) {
      passed += event.type == SDL_MOUSEMOTION     ? "m"
                : event.type == SDL_KEYDOWN       ? "d"
                : event.type == SDL_KEYUP         ? "u"
                : event.type == SDL_MOUSEBUTTONUP ? "U"
                                                  : "D";
    }
    for (char c : group) {
      SDL_Event event{};
      if (c == 'd') event = Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
      if (c == 'u') event = Key(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
      if (c == 'D') event = Button(SDL_MOUSEBUTTONDOWN);
      if (c == 'U') event = Button(SDL_MOUSEBUTTONUP);
      if (c == 'm') event.type = SDL_MOUSEMOTION;
      if (PassNow(trickle, event)) passed += c;
    }
    passed += "|";
  }
  return passed;
}

TEST(InputTrickle, EachKeyOrButtonChangesAtMostOnceAFrame) {
  const struct {
    std::vector<std::string> Groups;
    std::string Passed;
  } cases[] = {
      {{"d", "u", ""}, "d|u||"},           // a key held across frames: as it came
      {{"du", "", ""}, "d|u||"},           // a tap between two frames
      {{"dudu", "", "", ""}, "d|u|d|u|"},  // two taps
      {{"duDU", "", ""}, "d|uD|U|"},       // the click waits behind the held key
      {{"mdmu", ""}, "mdm|u|"},            // others wait only behind a held one
      {{"duD", "U", ""}, "d|uD|U|"},       // one change a frame for the button too
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trickled(c.Groups), c.Passed) << c.Groups[0];
  }
}

}  // namespace
}  // namespace telvane
