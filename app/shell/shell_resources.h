// The resources the shell holds for a run, each in a guard that releases it
// when the guard goes. Declared in the order of creation, they are released
// in the reverse order exactly once, on every way out of the run.
#pragma once

#include <SDL.h>

#include "app/present/graphics.h"
#include "panels/scene_window.h"
#include "runtime/ovr_api.h"

namespace telvane {

// A guard holds one resource; it is neither copied nor moved.
struct ShellGuard {
  ShellGuard() = default;
  ShellGuard(const ShellGuard&) = delete;
  ShellGuard& operator=(const ShellGuard&) = delete;
};

// SDL's video subsystem, started with the window class the program's windows
// carry on X11.
struct VideoGuard : ShellGuard {
  bool Started = false;
  ~VideoGuard();
};
// False with the reason in SDL_GetError when the subsystem did not start.
bool StartVideo(VideoGuard& video, const char* windowClass);

struct WindowGuard : ShellGuard {
  SDL_Window* Window = nullptr;
  ~WindowGuard();
};

struct GraphicsGuard : ShellGuard {
  GraphicsDevice Device;
  ~GraphicsGuard();
};

// The Dear ImGui context with its SDL platform and OpenGL renderer backends.
struct GuiGuard : ShellGuard {
  bool Context = false;
  bool Platform = false;
  bool Renderer = false;
  ~GuiGuard();
};
// False when the renderer could not load its OpenGL functions; what was set
// up until then is still released by the guard.
// scene: whose view the layout file keeps.
bool StartGui(GuiGuard& gui, SDL_Window* window, SDL_GLContext context, SceneWindowState& scene);

// The runtime link: ovr_Initialize, then ovr_Shutdown when the guard goes.
struct RuntimeLinkGuard : ShellGuard {
  bool Started = false;
  ~RuntimeLinkGuard();
};
ovrResult StartRuntimeLink(RuntimeLinkGuard& link);

// The runtime session: ovr_Create, then ovr_Destroy (also of a null session,
// as after a failed ovr_Create) when the guard goes.
struct SessionGuard : ShellGuard {
  ovrSession Session = nullptr;
  bool Created = false;
  ~SessionGuard();
};
void CreateSession(SessionGuard& session);

}  // namespace telvane
