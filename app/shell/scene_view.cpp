/*
 * Keeps the Scene window's camera and trail length in the Dear ImGui layout file as a
 * [Scene][View] section, through a settings handler whose UserData points at the window's state.
 * ConnectSceneRenderer hands the renderer's two pictures to the window, or stores why none can be
 * drawn. Each frame ServeScenePicture draws the picture when the window wants one, then, once per
 * request, writes the current picture as a PNG named by UTC time and leaves the outcome in
 * PictureLine.
 */
#include "app/shell/scene_view.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "app/present/picture_file.h"

namespace telvane {

namespace {

constexpr const char* kSettingsType = "Scene";
constexpr const char* kSettingsEntry = "View";

// Only the entry named View maps to the scene state; any other entry gets null, and Dear ImGui
// then skips its lines.
void* OpenEntry(ImGuiContext*, ImGuiSettingsHandler* handler, const char* name) {
  return std::strcmp(name, kSettingsEntry) == 0 ? handler->UserData : nullptr;
}

void ReadLine(ImGuiContext*, ImGuiSettingsHandler*, void* entry, const char* line) {
  auto& scene = *static_cast<SceneWindowState*>(entry);
  float seconds = 0.0f;
  // A Trails value outside 0 to kMaxTrailSeconds is dropped and the current one kept; every other
  // line goes to the camera reader, whose result is ignored.
  if (std::sscanf(line, "Trails=%f", &seconds) == 1) {
    if (seconds >= 0.0f && seconds <= kMaxTrailSeconds) scene.TrailSeconds = seconds;
    return;
  }
  (void)ReadSceneCamera(line, scene.Camera);
}

void WriteAll(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* out) {
  const auto& scene = *static_cast<const SceneWindowState*>(handler->UserData);
  char view[160];
  WriteSceneCamera(scene.Camera, view, sizeof view);
  // Trails is written with one decimal, so 2.46 seconds is read back as 2.5.
  out->appendf("[%s][%s]\n%s\nTrails=%.1f\n\n", kSettingsType, kSettingsEntry, view,
               scene.TrailSeconds);
}

// Names carry the time to the second, so two saves in the same second get the same name.
std::string PictureName() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);  // MinGW-w64 offers it with _POSIX_THREAD_SAFE_FUNCTIONS
  char name[64];
  std::strftime(name, sizeof name, "scene-%Y%m%d-%H%M%S.png", &utc);
  return name;
}

}  // namespace

void KeepSceneViewInLayout(SceneWindowState& scene) {
  ImGuiSettingsHandler handler;
  handler.TypeName = kSettingsType;
  // Dear ImGui finds the handler by this hash when it reads a section header, so it must be the
  // hash of TypeName.
  handler.TypeHash = ImHashStr(kSettingsType);
  handler.ReadOpenFn = OpenEntry;
  handler.ReadLineFn = ReadLine;
  handler.WriteAllFn = WriteAll;
  handler.UserData = &scene;
  ImGui::GetCurrentContext()->SettingsHandlers.push_back(handler);
}

void ConnectSceneRenderer(SceneWindowState& scene, const SceneRenderer& renderer,
                          const Result<>& created) {
  // On failure the Targets are left untouched and Unavailable holds the reason.
  if (!created.Ok) {
    scene.Unavailable = "The scene cannot be drawn: " + created.Error;
    return;
  }
  scene.Targets[0] = ScenePicture(renderer, 0);
  scene.Targets[1] = ScenePicture(renderer, 1);
}

void ServeScenePicture(SceneWindowState& scene, SceneRenderer& renderer,
                       const std::string& folder) {
  if (scene.RenderWanted && scene.PictureWidth > 0 && scene.PictureHeight > 0) {
    RenderScene(renderer, scene.Current, scene.Geometry, scene.Projection, scene.PictureWidth,
                scene.PictureHeight);
  }
  // The request is cleared before any check, so a save that fails is not tried again on the next
  // frame.
  if (!scene.SavePictureAsked) return;
  scene.SavePictureAsked = false;
  if (renderer.Program == 0 || scene.PictureWidth <= 0) {
    scene.PictureLine = "No picture to save";
    return;
  }
  std::error_code error;
  // A folder that cannot be made is not reported here; it surfaces as the write failure in
  // PictureLine.
  std::filesystem::create_directories(folder, error);
  const std::string path = (std::filesystem::path(folder) / PictureName()).string();
  // The file takes the renderer's own size, not the size the window asked for.
  const Result<> written = WritePngFile(path, renderer.Width, renderer.Height,
                                        ReadScenePicture(renderer, scene.Current));
  scene.PictureLine =
      written.Ok ? "Saved " + path : "Could not save " + path + ": " + written.Error;
}

}  // namespace telvane
