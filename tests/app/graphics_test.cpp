/*
 * Checks when an SDL event should resize the viewport: only a size change while the window is not
 * minimised does.
 */
#include "app/present/graphics.h"

#include <gtest/gtest.h>

namespace telvane {

TEST(Graphics, ViewportFollowsSizeChangesUnlessMinimised) {
  const struct {
    const char* name;
    uint32_t type;
    uint8_t windowEvent;
    bool minimised;
    bool expected;
  } cases[] = {
      {"size change", SDL_WINDOWEVENT, SDL_WINDOWEVENT_SIZE_CHANGED, false, true},
      {"size change while minimised", SDL_WINDOWEVENT, SDL_WINDOWEVENT_SIZE_CHANGED, true, false},
      {"minimising", SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED, true, false},
      {"restoring", SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED, false, false},
      {"other event", SDL_MOUSEMOTION, 0, false, false},
  };
  for (const auto& c : cases) {
    SDL_Event event{};
    event.type = c.type;
    // The 640 by 480 size is filled in for every window event, so the expected results differ only
    // by the event kind and the minimised flag.
    if (c.type == SDL_WINDOWEVENT) {
      event.window.event = c.windowEvent;
      event.window.data1 = 640;
      event.window.data2 = 480;
    }
    EXPECT_EQ(ResizesViewport(event, c.minimised), c.expected) << c.name;
  }
}

}  // namespace telvane
