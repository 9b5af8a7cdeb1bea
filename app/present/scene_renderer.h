// Draws the Scene window's geometry into one of two pictures (colour
// textures with a depth buffer) that Dear ImGui then shows in the window.
#pragma once

#include <SDL_opengl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/present/gl_functions.h"
#include "panels/scene_camera.h"
#include "panels/scene_geometry.h"
#include "text/result.h"

namespace telvane {

struct SceneRenderer {
  GlFunctions Gl;
  GLuint Program = 0;
  GLint ViewProjection = -1;  // uniform locations
  GLint PointScale = -1;
  GLint Spheres = -1;
  GLuint VertexArray = 0;
  GLuint Buffer = 0;
  GLuint Framebuffers[2] = {0, 0};
  GLuint Pictures[2] = {0, 0};  // colour textures
  GLuint Depth = 0;             // shared by both
  int Width = 0;
  int Height = 0;
  std::vector<SceneVertex> Upload;  // kept to reuse its memory
};

inline constexpr float kSceneBackground[4] = {0.11f, 0.12f, 0.14f, 1.0f};

// Needs the window's context current. Fails, with the reason, where the
// context lacks OpenGL 3 or the shaders do not build; nothing is kept then.
Result<> CreateSceneRenderer(SceneRenderer& renderer);
void ReleaseSceneRenderer(SceneRenderer& renderer);

// The picture's texture, for ImGui::Image.
inline void* ScenePicture(const SceneRenderer& renderer, int target) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(renderer.Pictures[target]));
}

// Draws geometry seen through projection into picture target (0 or 1),
// resizing both pictures to width x height when needed. Leaves the
// framebuffer, viewport and the state Dear ImGui's renderer relies on as it
// found them.
void RenderScene(SceneRenderer& renderer, int target, const SceneGeometry& geometry,
                 const SceneProjection& projection, int width, int height);

// The picture's pixels, RGBA, top row first.
std::vector<uint8_t> ReadScenePicture(SceneRenderer& renderer, int target);

}  // namespace telvane
