#include "app/shell/shell_resources.h"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/shell/layout_file.h"
#include "app/shell/scene_view.h"
#include "runtime/start_params.h"

namespace telvane {

namespace {
constexpr const char* kClassEnvVar = "SDL_VIDEO_X11_WMCLASS";
}  // namespace

VideoGuard::~VideoGuard() {
  if (Started) SDL_Quit();
}

bool StartVideo(VideoGuard& video, const char* windowClass) {
  // SDL takes the X11 class of its windows from this variable when its video
  // subsystem starts; the variable is put back afterwards so that programs
  // started from here (the save dialog) do not inherit it.
  const char* previous = std::getenv(kClassEnvVar);
  const std::optional<std::string> saved =
      previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
  setenv(kClassEnvVar, windowClass, 1);
  video.Started = SDL_Init(SDL_INIT_VIDEO) == 0;
  if (saved) {
    setenv(kClassEnvVar, saved->c_str(), 1);
  } else {
    unsetenv(kClassEnvVar);
  }
  return video.Started;
}

WindowGuard::~WindowGuard() {
  if (Window != nullptr) SDL_DestroyWindow(Window);
}

GraphicsGuard::~GraphicsGuard() { ReleaseGraphics(Device); }

GuiGuard::~GuiGuard() {
  if (Renderer) ImGui_ImplOpenGL3_Shutdown();
  if (Platform) ImGui_ImplSDL2_Shutdown();
  if (Context) {
    (void)SaveLayoutFile(kLayoutFile);  // nobody is left to tell at the end
    ImGui::DestroyContext();
  }
}

bool StartGui(GuiGuard& gui, SDL_Window* window, SDL_GLContext context, SceneWindowState& scene) {
  ImGui::CreateContext();
  gui.Context = true;
  KeepSceneViewInLayout(scene);
  LoadLayoutFile(kLayoutFile);
  gui.Platform = ImGui_ImplSDL2_InitForOpenGL(window, context);
  gui.Renderer = ImGui_ImplOpenGL3_Init(nullptr);
  if (!gui.Renderer) return false;
  ImGui::StyleColorsDark();
  // Windows and pop-ups are opaque: one over another hides it instead of
  // mixing both texts.
  ImGuiStyle& style = ImGui::GetStyle();
  style.Colors[ImGuiCol_WindowBg].w = 1.0f;
  style.Colors[ImGuiCol_PopupBg].w = 1.0f;
  return true;
}

RuntimeLinkGuard::~RuntimeLinkGuard() {
  if (Started) ovr_Shutdown();
}

ovrResult StartRuntimeLink(RuntimeLinkGuard& link) {
  const ovrInitParams params = RuntimeStartParams();
  const ovrResult result = ovr_Initialize(&params);
  link.Started = OVR_SUCCESS(result);
  return result;
}

SessionGuard::~SessionGuard() {
  if (Created) ovr_Destroy(Session);
}

void CreateSession(SessionGuard& session) {
  // The graphics adapter the runtime names is not used: the context stays on
  // the default one.
  ovrGraphicsLuid luid{};
  ovr_Create(&session.Session, &luid);
  session.Created = true;
}

}  // namespace telvane
