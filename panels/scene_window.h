// The "Scene" window: the tracked room in 3D, drawn by the app's renderer
// into a picture that the window shows and steers. The window builds what
// to draw and where the camera stands; it never calls OpenGL.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "capture/runtime_state.h"
#include "capture/tracking_sample.h"
#include "panels/devices_shown.h"
#include "panels/scene_camera.h"
#include "panels/scene_geometry.h"
#include "panels/scene_trails.h"

namespace telvane {

inline constexpr const char* kSceneWindowName = "Scene";
inline constexpr float kDefaultTrailSeconds = 5.0f;
// The devices' motion redraws the picture at most this often a second and
// in every second frame (drawing it is most of a frame's work for a
// software renderer); a change of the view or of the picture's size
// redraws it at once.
inline constexpr double kSceneMotionPicturesPerSecond = 60.0;
inline constexpr int kSceneMotionPictureFrames = 2;
// Double-clicking within this many pixels of a device centres the view on it.
inline constexpr float kScenePickRadius = 24.0f;

struct SceneWindowState {
  SceneCamera Camera;
  float TrailSeconds = kDefaultTrailSeconds;
  SceneMemory Memory;
  LiveTrails Trails;
  std::vector<SceneTrail> TrailLines;
  // The frame's picture: what to draw, from where, at what size. The
  // renderer draws it into Targets[Current] when RenderWanted.
  SceneGeometry Geometry;
  SceneProjection Projection;
  int PictureWidth = 0;  // pixels; 0 while the picture is not shown
  int PictureHeight = 0;
  ImTextureID Targets[2] = {nullptr, nullptr};  // the renderer's two pictures
  int Current = 0;                              // the one shown
  bool RenderWanted = false;
  uint64_t PictureKey = 0;            // what the shown picture was drawn from
  SceneProjection PictureProjection;  // the view the shown picture was drawn with
  double PictureTime = -1.0;          // the clock (SceneFrame::Now) when it was drawn
  int FramesSincePicture = 0;
  ImVec2 PictureOrigin{0.0f, 0.0f};  // its top-left corner on the screen
  ImVec2 KeyMin{0.0f, 0.0f};         // the key of colours over it, on the screen
  ImVec2 KeyMax{0.0f, 0.0f};
  bool SavePictureAsked = false;
  std::string PictureLine;  // what became of the last "Save Picture"
  std::string Unavailable;  // why there is no picture (no OpenGL 3)
};

// What one frame shows. Trails: the recording's in Playback (the window
// keeps live ones otherwise, on the clock `now`, seconds).
struct SceneFrame {
  const TrackingSample* Sample = nullptr;
  const DevicesShown* Devices = nullptr;
  const RuntimeState* Runtime = nullptr;
  bool Playback = false;
  std::span<const SceneTrail> RecordedTrails;
  double Now = 0.0;
  bool ShowSensors = true;
};

// The head's pose of the sample, when the head has ever been seen.
const ovrPosef* SceneHead(const SceneWindowState& state);

// The frame's picture key: changes whenever the geometry or the view does.
uint64_t ScenePictureKey(const SceneGeometry& geometry, const SceneProjection& projection);

// The mark nearest to pixel (picture coordinates) within kScenePickRadius;
// null when none.
const SceneMark* PickSceneMark(const SceneWindowState& state, ImVec2 pixel);

// Builds the frame's geometry and projection for a picture of the given
// size and decides whether a new picture must be drawn (no window involved).
void PrepareScenePicture(SceneWindowState& state, const SceneFrame& frame, int width, int height);

void DrawSceneWindow(SceneWindowState& state, const SceneFrame& frame);

}  // namespace telvane
