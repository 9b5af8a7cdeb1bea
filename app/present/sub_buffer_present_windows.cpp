#include "app/present/sub_buffer_present.h"

namespace telvane {

// WGL has no copy of part of the back buffer: every frame is drawn whole and
// swapped.
SubBufferPresenter CreateSubBufferPresenter(SDL_Window*) { return {}; }

bool Available(const SubBufferPresenter& presenter) { return presenter.CopySubBuffer != nullptr; }

void PresentRects(const SubBufferPresenter&, const std::vector<PixelRect>&, int) {}

}  // namespace telvane
