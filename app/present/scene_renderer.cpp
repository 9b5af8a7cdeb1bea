/*
 * Draws the Scene window's triangles, lines and spheres with an OpenGL 3 program into one of two
 * offscreen colour textures that share a depth renderbuffer, and can read a picture back.
 * CreateSceneRenderer, with the context current, loads the functions, links the program and
 * records the SceneVertex layout in a vertex array. It also builds both framebuffers at 16 x 16 to
 * check they are complete, releasing everything on failure. RenderScene resizes both pictures when
 * the requested size changes, streams all vertices through one buffer as three draw ranges, then
 * restores the viewport, framebuffer, scissor and blend state it found; ReadScenePicture reads at
 * that last size.
 */
#include "app/present/scene_renderer.h"

#include <algorithm>
#include <cstddef>

namespace telvane {

namespace {

// GLSL 1.30, the language of OpenGL 3.0; spheres are round points shaded as
// balls, their size in pixels from their radius and distance.
constexpr const char* kVertexShader = R"(#version 130
uniform mat4 ViewProjection;
uniform float PointScale;
in vec3 Position;
in vec4 Colour;
in float Radius;
out vec4 VertexColour;
void main() {
  gl_Position = ViewProjection * vec4(Position, 1.0);
  gl_PointSize = max(2.0, 2.0 * Radius * PointScale / max(gl_Position.w, 0.001));
  VertexColour = Colour;
}
)";

// With Spheres set, each point becomes a disc: gl_PointCoord is mapped to -1..1, fragments outside
// the unit circle are dropped, and colour is scaled from 1.0 at the centre (r = 0) to 0.55 at the
// rim (r = 1), leaving alpha as is.
constexpr const char* kFragmentShader = R"(#version 130
uniform int Spheres;
in vec4 VertexColour;
out vec4 FragmentColour;
void main() {
  vec4 c = VertexColour;
  if (Spheres != 0) {
    vec2 d = gl_PointCoord * 2.0 - 1.0;
    float r = dot(d, d);
    if (r > 1.0) discard;
    c.rgb *= 0.55 + 0.45 * sqrt(1.0 - r);
  }
  FragmentColour = c;
}
)";

constexpr GLenum kProgramPointSize = 0x8642;  // GL_PROGRAM_POINT_SIZE
constexpr GLenum kPointSprite = 0x8861;       // GL_POINT_SPRITE, compatibility contexts only

// Returns the compiled shader; on failure it deletes the shader and fails with at most 511
// characters of the driver's log.
Result<GLuint> CompileShader(const GlFunctions& gl, GLenum kind, const char* source) {
  const GLuint shader = gl.CreateShader(kind);
  gl.ShaderSource(shader, 1, &source, nullptr);
  gl.CompileShader(shader);
  GLint ok = 0;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  char log[512] = {};
  gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
  gl.DeleteShader(shader);
  return Fail(std::string("the scene's shader does not compile: ") + log);
}

// Locations 0, 1 and 2 are bound before linking so they match the attribute indices
// CreateSceneRenderer sets up. Deleting the attached shaders after linking only frees them once
// the program is deleted.
Result<GLuint> LinkProgram(const GlFunctions& gl) {
  const Result<GLuint> vertex = CompileShader(gl, GL_VERTEX_SHADER, kVertexShader);
  if (!vertex.Ok) return FailureOf(vertex);
  const Result<GLuint> fragment = CompileShader(gl, GL_FRAGMENT_SHADER, kFragmentShader);
  if (!fragment.Ok) {
    // The vertex shader is freed here, since the caller gets only the failure.
    gl.DeleteShader(vertex.Value);
    return FailureOf(fragment);
  }
  const GLuint program = gl.CreateProgram();
  gl.AttachShader(program, vertex.Value);
  gl.AttachShader(program, fragment.Value);
  gl.BindAttribLocation(program, 0, "Position");
  gl.BindAttribLocation(program, 1, "Colour");
  gl.BindAttribLocation(program, 2, "Radius");
  gl.LinkProgram(program);
  gl.DeleteShader(vertex.Value);
  gl.DeleteShader(fragment.Value);
  GLint ok = 0;
  gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return program;
  char log[512] = {};
  gl.GetProgramInfoLog(program, sizeof log, nullptr, log);
  gl.DeleteProgram(program);
  return Fail(std::string("the scene's shaders do not link: ") + log);
}

// Both textures and the one depth buffer both framebuffers use are reallocated together, and their
// contents are undefined until drawn again; an unchanged size does nothing.
void SizePictures(SceneRenderer& r, int width, int height) {
  const GlFunctions& gl = r.Gl;
  if (r.Width == width && r.Height == height) return;
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_2D, r.Pictures[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  gl.BindRenderbuffer(GL_RENDERBUFFER, r.Depth);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  r.Width = width;
  r.Height = height;
}

}  // namespace

// Must be called with the context current, before any other call here.
Result<> CreateSceneRenderer(SceneRenderer& r) {
  if (!LoadGlFunctions(r.Gl)) return Fail("the OpenGL context lacks OpenGL 3 functions");
  const GlFunctions& gl = r.Gl;
  const Result<GLuint> program = LinkProgram(gl);
  if (!program.Ok) return FailureOf(program);
  r.Program = program.Value;
  r.ViewProjection = gl.GetUniformLocation(r.Program, "ViewProjection");
  r.PointScale = gl.GetUniformLocation(r.Program, "PointScale");
  r.Spheres = gl.GetUniformLocation(r.Program, "Spheres");

  gl.GenVertexArrays(1, &r.VertexArray);
  gl.GenBuffers(1, &r.Buffer);
  gl.BindVertexArray(r.VertexArray);
  gl.BindBuffer(GL_ARRAY_BUFFER, r.Buffer);
  // Position is 3 floats, Colour 4 unsigned bytes normalised to 0..1 and Radius one float, each at
  // its offset in SceneVertex.
  const auto stride = static_cast<GLsizei>(sizeof(SceneVertex));
  gl.EnableVertexAttribArray(0);
  gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                         reinterpret_cast<void*>(offsetof(SceneVertex, X)));
  gl.EnableVertexAttribArray(1);
  gl.VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                         reinterpret_cast<void*>(offsetof(SceneVertex, Colour)));
  gl.EnableVertexAttribArray(2);
  gl.VertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride,
                         reinterpret_cast<void*>(offsetof(SceneVertex, Radius)));
  // Each attribute pointer already recorded r.Buffer in the vertex array, so unbinding the array
  // buffer afterwards does not detach it.
  gl.BindVertexArray(0);
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);

  glGenTextures(2, r.Pictures);
  gl.GenRenderbuffers(1, &r.Depth);
  gl.GenFramebuffers(2, r.Framebuffers);
  // Width and Height start at 0, so this call always allocates, giving the attachments storage for
  // the completeness check; RenderScene sets the real size later.
  SizePictures(r, 16, 16);
  bool complete = true;
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_2D, r.Pictures[i]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.BindFramebuffer(GL_FRAMEBUFFER, r.Framebuffers[i]);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, r.Pictures[i], 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, r.Depth);
    // complete stays false once either framebuffer fails.
    complete = complete && gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (!complete) {
    // ReleaseSceneRenderer resets r to its defaults, so a failed creation keeps nothing.
    ReleaseSceneRenderer(r);
    return Fail("the scene's picture cannot be drawn into (framebuffer incomplete)");
  }
  return Done{};
}

// After the reset the function pointers are null again, so a second call returns at the first
// check; OpenGL ignores name 0 when deleting textures and framebuffers.
void ReleaseSceneRenderer(SceneRenderer& r) {
  const GlFunctions& gl = r.Gl;
  if (gl.DeleteFramebuffers == nullptr) return;  // never created
  if (r.Program != 0) gl.DeleteProgram(r.Program);
  if (r.VertexArray != 0) gl.DeleteVertexArrays(1, &r.VertexArray);
  if (r.Buffer != 0) gl.DeleteBuffers(1, &r.Buffer);
  gl.DeleteFramebuffers(2, r.Framebuffers);
  if (r.Depth != 0) gl.DeleteRenderbuffers(1, &r.Depth);
  glDeleteTextures(2, r.Pictures);
  r = SceneRenderer{};
}

void RenderScene(SceneRenderer& r, int target, const SceneGeometry& geometry,
                 const SceneProjection& projection, int width, int height) {
  const GlFunctions& gl = r.Gl;
  if (r.Program == 0 || width <= 0 || height <= 0 || target < 0 || target > 1) return;
  // The viewport, scissor test and blending are saved so the GUI renderer's state can be put back
  // at the end.
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  const GLboolean blend = glIsEnabled(GL_BLEND);
  SizePictures(r, width, height);

  gl.BindFramebuffer(GL_FRAMEBUFFER, r.Framebuffers[target]);
  glViewport(0, 0, width, height);
  // Scissoring is off so the clear reaches the whole picture, not just the last box the GUI
  // clipped to.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(kSceneBackground[0], kSceneBackground[1], kSceneBackground[2], kSceneBackground[3]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // LEQUAL lets a later primitive at equal depth, such as a line along a triangle's edge, still be
  // drawn.
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Lets gl_PointSize from the vertex shader set each sphere's size in pixels.
  glEnable(kProgramPointSize);
  glEnable(kPointSprite);
  // Draining the queue keeps the error from enabling kPointSprite on a core context from reaching
  // later glGetError callers.
  while (glGetError() != GL_NO_ERROR) {
  }  // a core context knows no point sprites: they are always on there

  // One buffer: triangles, then lines, then spheres.
  r.Upload.clear();
  // The draw ranges follow this order: 6 triangle vertices, 4 line vertices and 3 spheres give
  // draws over 0..5, 6..9 and 10..12.
  r.Upload.insert(r.Upload.end(), geometry.Triangles.begin(), geometry.Triangles.end());
  r.Upload.insert(r.Upload.end(), geometry.Lines.begin(), geometry.Lines.end());
  r.Upload.insert(r.Upload.end(), geometry.Spheres.begin(), geometry.Spheres.end());
  gl.UseProgram(r.Program);
  // GL_FALSE means the 16 floats of M are read column by column.
  gl.UniformMatrix4fv(r.ViewProjection, 1, GL_FALSE, projection.ViewProjection.M);
  gl.Uniform1f(r.PointScale, projection.PixelsPerUnitAtOne);
  gl.BindVertexArray(r.VertexArray);
  gl.BindBuffer(GL_ARRAY_BUFFER, r.Buffer);
  // The buffer is reallocated each frame with GL_STREAM_DRAW, sized to this frame's vertices.
  gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.Upload.size() * sizeof(SceneVertex)),
                r.Upload.data(), GL_STREAM_DRAW);
  const auto triangles = static_cast<GLsizei>(geometry.Triangles.size());
  const auto lines = static_cast<GLsizei>(geometry.Lines.size());
  const auto spheres = static_cast<GLsizei>(geometry.Spheres.size());
  // Spheres is 0 for triangles and lines so the fragment shader leaves them unshaped; it is set to
  // 1 only for the points.
  gl.Uniform1i(r.Spheres, 0);
  if (triangles > 0) glDrawArrays(GL_TRIANGLES, 0, triangles);
  if (lines > 0) glDrawArrays(GL_LINES, triangles, lines);
  if (spheres > 0) {
    gl.Uniform1i(r.Spheres, 1);
    glDrawArrays(GL_POINTS, triangles + lines, spheres);
  }

  // Depth testing and program point size are always turned off; blending is turned off only if it
  // was off before, scissoring back on only if it was on, then the default framebuffer and saved
  // viewport return.
  gl.BindVertexArray(0);
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  gl.UseProgram(0);
  glDisable(kProgramPointSize);
  glDisable(GL_DEPTH_TEST);
  if (blend == GL_FALSE) glDisable(GL_BLEND);
  if (scissor == GL_TRUE) glEnable(GL_SCISSOR_TEST);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// Returns an empty vector before creation or for a target other than 0 or 1; otherwise Width x
// Height x 4 bytes at the size of the last RenderScene.
std::vector<uint8_t> ReadScenePicture(SceneRenderer& r, int target) {
  std::vector<uint8_t> pixels;
  if (r.Program == 0 || target < 0 || target > 1 || r.Width <= 0 || r.Height <= 0) return pixels;
  const auto row = static_cast<std::size_t>(r.Width) * 4;
  std::vector<uint8_t> bottomUp(row * static_cast<std::size_t>(r.Height));
  r.Gl.BindFramebuffer(GL_FRAMEBUFFER, r.Framebuffers[target]);
  // Alignment 1 keeps rows packed at Width * 4 bytes with no padding, matching the row size used
  // below.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, r.Width, r.Height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  r.Gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  pixels.resize(bottomUp.size());
  // glReadPixels returns the bottom row first, so rows are reversed: with Height 3, output row 0
  // is read row 2.
  for (int y = 0; y < r.Height; ++y) {
    const uint8_t* from = bottomUp.data() + static_cast<std::size_t>(r.Height - 1 - y) * row;
    std::copy(from, from + row, pixels.data() + static_cast<std::size_t>(y) * row);
  }
  return pixels;
}

}  // namespace telvane
