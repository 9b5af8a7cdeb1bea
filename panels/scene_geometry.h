// What the Scene window draws, as plain lists of coloured lines, triangles
// and spheres in room coordinates, built from the frame's sample, the extra
// devices and the boundary without touching Dear ImGui's or OpenGL's state.
// The app's renderer turns the lists into a picture.
#pragma once

#include <imgui.h>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "capture/tracking_sample.h"
#include "panels/devices_shown.h"
#include "records/ovr_records.h"

namespace telvane {

struct SceneVertex {
  float X, Y, Z;
  ImU32 Colour;
  float Radius;  // a sphere's radius in metres; 0 for lines and triangles
};

// A device's place, for its label, the legend, picking and tests.
struct SceneMark {
  std::string Name;
  ImU32 Colour = 0;
  ovrVector3f Position{};
  bool Tracked = false;
  bool Labelled = false;  // its name is written beside it in the picture
  bool Moves = true;      // it leaves a trail (the room's sensors stand still)
};

// A device's way over the last seconds, oldest point first.
struct SceneTrail {
  ImU32 Colour = 0;
  std::vector<ovrVector3f> Points;
};

struct SceneGeometry {
  std::vector<SceneVertex> Lines;      // pairs
  std::vector<SceneVertex> Triangles;  // triples
  std::vector<SceneVertex> Spheres;    // one vertex each
  std::vector<SceneMark> Marks;
  bool GazeShown = false;  // the gaze ray is drawn
  void Clear();
};

// Where each device was last seen tracked: a device not tracked now is
// drawn there, faded; one never seen is not drawn.
struct SceneMemory {
  std::optional<ovrPosef> Head;
  std::optional<ovrPosef> Hands[2];
  struct Tracker {
    std::string Name;
    ovrPosef Pose{};
  };
  std::vector<Tracker> Trackers;
  std::array<std::optional<std::array<DeviceLocation, kHandJointCount>>, 2> Joints;
};

struct SceneInput {
  const TrackingSample* Sample = nullptr;
  const DevicesShown* Devices = nullptr;
  std::span<const ovrVector3f> OuterBoundary;
  std::span<const ovrVector3f> PlayArea;
  ovrFovPort HeadsetFov{};  // the headset's widest field; zero: a plain 90 degrees
  bool ShowSensors = true;
  std::span<const SceneTrail> Trails;
};

inline constexpr float kSceneFadedAlpha = 0x60;
inline constexpr ImU32 kGridColour = 0xFF5A5A5A;
inline constexpr ImU32 kOuterBoundaryLineColour = 0xFFFFFFFF;
inline constexpr ImU32 kPlayAreaLineColour = 0xFFFFFF00;

// The device's shape sizes, metres.
inline constexpr float kTrackerBoxSide = 0.07f;
inline constexpr float kHeadsetWidth = 0.18f;
inline constexpr float kGazeRayLength = 3.0f;

// Builds the frame's geometry into geometry, remembering in memory where
// each device was last tracked.
void BuildSceneGeometry(const SceneInput& input, SceneMemory& memory, SceneGeometry& geometry);

}  // namespace telvane
