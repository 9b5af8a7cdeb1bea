// The shell's side of the Scene window: its view kept in the layout file,
// its picture drawn by the renderer when it changed, and saved when asked.
#pragma once

#include <string>

#include "app/present/scene_renderer.h"
#include "panels/scene_window.h"

namespace telvane {

// Registers the [Scene][View] section of the layout file, read into and
// written from scene. Call after the Dear ImGui context is made and before
// the layout file is loaded; scene must outlive the context.
void KeepSceneViewInLayout(SceneWindowState& scene);

// Hands the renderer's pictures to the window, or why there are none.
void ConnectSceneRenderer(SceneWindowState& scene, const SceneRenderer& renderer,
                          const Result<>& created);

// Run after the windows, before Dear ImGui renders: draws the picture the
// window asked for and saves it as a PNG in folder when asked
// ("scene-<UTC time>.png").
void ServeScenePicture(SceneWindowState& scene, SceneRenderer& renderer, const std::string& folder);

}  // namespace telvane
