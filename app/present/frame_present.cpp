#include "app/present/frame_present.h"

#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>

#include <string_view>

namespace telvane {

namespace {

void Clear(const float clearColour[4]) {
  glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Clears the rectangles alone, leaving the rest of the back buffer as it is.
void ClearRects(const std::vector<PixelRect>& rects, int framebufferHeight,
                const float clearColour[4]) {
  glEnable(GL_SCISSOR_TEST);
  for (const PixelRect& rect : rects) {
    glScissor(rect.X, framebufferHeight - (rect.Y + rect.Height), rect.Width, rect.Height);
    Clear(clearColour);
  }
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace

FramePresenting CreateFramePresenting(SDL_Window* window, const char* wholeFrames) {
  FramePresenting presenting;
  if (wholeFrames != nullptr && std::string_view(wholeFrames) == "1") return presenting;
  presenting.Presenter = CreateSubBufferPresenter(window);
  presenting.Check = CreateRedrawCheck();
  return presenting;
}

void DrawAndPresent(FramePresenting& presenting, SDL_Window* window, ImDrawData& frame,
                    const float clearColour[4], bool partial) {
  if (!partial || !Available(presenting.Presenter) || presenting.SwapsAfterResize > 0) {
    Clear(clearColour);
    ImGui_ImplOpenGL3_RenderDrawData(&frame);
    SDL_GL_SwapWindow(window);
    presenting.BackBufferLost = true;  // a swapped back buffer holds no known pixels
    if (presenting.SwapsAfterResize > 0) --presenting.SwapsAfterResize;
    return;
  }
  const RedrawDamage damage =
      FindRedrawDamage(frame, clearColour, presenting.Tiles, presenting.BackBufferLost);
  if (damage.Everything) {
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    Clear(clearColour);
    ImGui_ImplOpenGL3_RenderDrawData(&frame);
    PresentRects(presenting.Presenter, {{0, 0, drawableWidth, drawableHeight}}, drawableHeight);
    presenting.BackBufferLost = false;
    return;
  }
  // Rows are counted from the bottom of the framebuffer the renderer draws
  // this frame for, as its own scissor boxes are.
  const int width = static_cast<int>(frame.DisplaySize.x * frame.FramebufferScale.x);
  const int height = static_cast<int>(frame.DisplaySize.y * frame.FramebufferScale.y);
  if (damage.Rects.empty()) return;  // the window already shows this frame
  if (presenting.Check.Enabled) KeepWholeFrame(presenting.Check, frame);
  ClearRects(damage.Rects, height, clearColour);
  RestrictToRects(frame, damage.Rects, presenting.Tiles);
  ImGui_ImplOpenGL3_RenderDrawData(&frame);
  if (presenting.Check.Enabled) {
    CompareWithWholeFrame(presenting.Check, frame, clearColour, width, height);
  }
  PresentRects(presenting.Presenter, damage.Rects, height);
}

void FollowWindowEvent(FramePresenting& presenting, const SDL_Event& event) {
  if (event.type != SDL_WINDOWEVENT) return;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // The frame drawn right after the change may still go to the buffer
      // of the old size; the one after the swap goes to the new one.
      presenting.SwapsAfterResize = 2;
      presenting.BackBufferLost = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
      presenting.BackBufferLost = true;
      break;
    default:
      break;
  }
}

}  // namespace telvane
