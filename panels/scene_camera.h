// The Scene window's camera: where it looks from, the matrices that take a
// room point to the picture, and how the mouse and the view buttons move it.
// Room coordinates: metres, y up, the runtime's forward is -z. Pixels count
// from the picture's top-left corner, x to the right and y down.
#pragma once

#include <optional>

#include "records/ovr_records.h"

namespace telvane {

// A 4 x 4 matrix, column after column (as OpenGL reads it).
struct SceneMatrix {
  float M[16];
};

SceneMatrix MultiplyMatrices(const SceneMatrix& a, const SceneMatrix& b);

enum class SceneViewMode : int {
  Orbit = 0,       // around Target
  Head = 1,        // through the headset's eyes
  FollowHead = 2,  // around the head, wherever it goes
};

inline constexpr float kSceneFieldOfView = 0.87266463f;  // 50 degrees, vertical
inline constexpr float kSceneNear = 0.03f;               // metres
inline constexpr float kSceneFar = 200.0f;
inline constexpr float kSceneMinDistance = 0.2f;
inline constexpr float kSceneMaxDistance = 100.0f;

struct SceneCamera {
  SceneViewMode Mode = SceneViewMode::Orbit;
  ovrVector3f Target{0.0f, 1.0f, 0.0f};
  float Yaw = 0.6f;    // radians about the vertical; 0 looks along -z from +z
  float Pitch = 0.5f;  // radians; positive looks down from above
  float Distance = 5.0f;
};

// Where the picture is taken from.
struct SceneEye {
  ovrVector3f Position;
  ovrVector3f Forward;  // unit
  ovrVector3f Up;       // unit, at right angles to Forward
};

// The eye of camera; head (the headset's pose) serves the head views, which
// without it look as Orbit does.
SceneEye EyeOf(const SceneCamera& camera, const ovrPosef* head);

struct SceneProjection {
  SceneMatrix ViewProjection;
  float Width = 0.0f;  // the picture, pixels
  float Height = 0.0f;
  float PixelsPerUnitAtOne = 0.0f;  // pixels one metre spans one metre in front of the eye
};

SceneProjection ProjectionOf(const SceneEye& eye, float width, float height);

struct ScenePixel {
  float X;
  float Y;
  float Depth;  // metres in front of the eye
};

// The pixel a room point lands on; none behind the eye or outside the
// near and far planes. Points beside the picture give pixels outside it.
std::optional<ScenePixel> ProjectToPixel(const SceneProjection& projection, const ovrVector3f& p);

// Mouse moves, in pixels of the picture. Orbiting or panning a head view
// turns it into an orbit around where it looked.
void OrbitCamera(SceneCamera& camera, const ovrPosef* head, float dx, float dy);
void PanCamera(SceneCamera& camera, const ovrPosef* head, float dx, float dy, float pictureHeight);
// Wheel steps; up (positive) comes closer.
void ZoomCamera(SceneCamera& camera, float steps);
// Orbits around p from where the camera stands now.
void CentreCamera(SceneCamera& camera, const ovrVector3f& p);

enum class ScenePresetView { Top, Front, Side, Head, FollowHead };
inline constexpr const char* kScenePresetNames[] = {"Top", "Front", "Side", "Head", "Follow head"};
void SetPresetView(SceneCamera& camera, ScenePresetView view);

// The camera as a line of the layout file and back; a line that does not
// read leaves the camera as it was and returns false.
bool ReadSceneCamera(const char* line, SceneCamera& camera);
void WriteSceneCamera(const SceneCamera& camera, char* line, int size);

}  // namespace telvane
