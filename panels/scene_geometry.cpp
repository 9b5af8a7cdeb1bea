/*
 * Rebuilds, on each call, the lists of coloured line vertices, triangle vertices, spheres and
 * labelled marks that make up the Scene picture: floor grid, boundary outlines, trails, headset,
 * controllers, sensors, trackers, hand joints and the gaze ray. Poses pass a finite check before
 * most geometry is added. SceneMemory carries each device's last tracked pose from call to call,
 * so a device that loses tracking is still drawn, faded, where it was last seen, while one never
 * tracked is left out. BuildSceneGeometry clears its output first and stops early when there is no
 * sample or no device list.
 */
#include "panels/scene_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "math/vector_math.h"
#include "panels/device_colours.h"
#include "records/hand_joints.h"

namespace telvane {

namespace {

constexpr ImU32 kAxisX = 0xFF3030F0;
constexpr ImU32 kAxisY = 0xFF30E030;
constexpr ImU32 kAxisZ = 0xFFF06030;
constexpr float kOriginAxisLength = 0.5f;
constexpr float kDeviceAxisLength = 0.12f;
constexpr float kHeadsetFrustumLength = 0.4f;
// The grid reaches at least this far from the origin along x and z.
constexpr float kGridMinHalfSide = 4.0f;  // metres

bool Finite(const ovrVector3f& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool Finite(const ovrPosef& pose) {
  const ovrQuatf& q = pose.Orientation;
  return Finite(pose.Position) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) &&
         std::isfinite(q.w);
}

ImU32 Faded(ImU32 colour, bool tracked) {
  // An untracked device keeps its colour but takes the alpha kSceneFadedAlpha.
  return tracked ? colour : WithAlpha(colour, static_cast<ImU32>(kSceneFadedAlpha));
}

// The colour's red, green and blue times f, alpha kept.
ImU32 Shaded(ImU32 c, float f) {
  // Each 8-bit channel is scaled and capped at 255, so f above 1 brightens without spilling into
  // the next channel: 0x80 × 1.3 gives 166, 0xE0 × 1.3 caps at 255.
  const auto channel = [&](int shift) {
    return static_cast<ImU32>(std::min(255.0f, static_cast<float>((c >> shift) & 0xFF) * f))
           << shift;
  };
  return channel(0) | channel(8) | channel(16) | (c & 0xFF000000u);
}

void AddLine(SceneGeometry& g, const ovrVector3f& a, const ovrVector3f& b, ImU32 colour) {
  // A segment with a non-finite end is dropped whole, so Lines always holds pairs of ends.
  if (!Finite(a) || !Finite(b)) return;
  g.Lines.push_back({a.x, a.y, a.z, colour, 0.0f});
  g.Lines.push_back({b.x, b.y, b.z, colour, 0.0f});
}

void AddTriangle(SceneGeometry& g, const ovrVector3f& a, const ovrVector3f& b, const ovrVector3f& c,
                 ImU32 colour) {
  // Each triangle is three consecutive entries of Triangles.
  g.Triangles.push_back({a.x, a.y, a.z, colour, 0.0f});
  g.Triangles.push_back({b.x, b.y, b.z, colour, 0.0f});
  g.Triangles.push_back({c.x, c.y, c.z, colour, 0.0f});
}

ovrVector3f At(const ovrPosef& pose, const ovrVector3f& local) {
  return Add(pose.Position, RotateVector(pose.Orientation, local));
}

// A solid box around the pose, its faces lit from above so that its shape
// reads without lighting.
void AddBox(SceneGeometry& g, const ovrPosef& pose, const ovrVector3f& half, ImU32 colour) {
  if (!Finite(pose)) return;
  ovrVector3f c[8];
  // Corner i takes +half on x, y and z where bits 0, 1 and 2 of i are set: corner 6 (binary 110)
  // is (-x, +y, +z).
  for (int i = 0; i < 8; ++i) {
    c[i] = At(pose,
              {(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z});
  }
  // Each face's corners (a quad) and its shade.
  const struct {
    int a, b, c, d;
    float shade;
  } faces[6] = {
      {2, 3, 7, 6, 1.0f},   // top
      {0, 4, 5, 1, 0.45f},  // bottom
      {1, 5, 7, 3, 0.8f},   // +x
      {0, 2, 6, 4, 0.7f},   // -x
      {4, 6, 7, 5, 0.9f},   // +z
      {0, 1, 3, 2, 0.6f},   // -z
  };
  // Each quad becomes two triangles, a-b-c and a-c-d, sharing the a-c diagonal.
  for (const auto& f : faces) {
    const ImU32 shaded = Shaded(colour, f.shade);
    AddTriangle(g, c[f.a], c[f.b], c[f.c], shaded);
    AddTriangle(g, c[f.a], c[f.c], c[f.d], shaded);
  }
}

void AddAxes(SceneGeometry& g, const ovrPosef& pose, float length, bool tracked) {
  if (!Finite(pose)) return;
  AddLine(g, pose.Position, At(pose, {length, 0.0f, 0.0f}), Faded(kAxisX, tracked));
  AddLine(g, pose.Position, At(pose, {0.0f, length, 0.0f}), Faded(kAxisY, tracked));
  // The z axis is drawn toward -z, the pose's forward.
  AddLine(g, pose.Position, At(pose, {0.0f, 0.0f, -length}), Faded(kAxisZ, tracked));
}

void AddClosedOutline(SceneGeometry& g, std::span<const ovrVector3f> points, ImU32 colour) {
  // Fewer than two points draw nothing; the modulo joins the last point back to the first.
  for (std::size_t i = 0; i < points.size() && points.size() > 1; ++i) {
    const ovrVector3f a = points[i];
    const ovrVector3f b = points[(i + 1) % points.size()];
    // On the floor, whatever height the runtime gives the outline.
    AddLine(g, {a.x, 0.0f, a.z}, {b.x, 0.0f, b.z}, colour);
  }
}

void AddGrid(SceneGeometry& g, std::span<const ovrVector3f> outer) {
  float reach = kGridMinHalfSide;
  for (const ovrVector3f& p : outer) {
    // The grid extends 1 m past the farthest finite boundary point: a point at x = 5.3 gives reach
    // 6.3 and 7 lines each way; reach is capped at 50.
    if (Finite(p)) reach = std::max({reach, std::fabs(p.x) + 1.0f, std::fabs(p.z) + 1.0f});
  }
  const int half = static_cast<int>(std::ceil(std::min(reach, 50.0f)));
  const float side = static_cast<float>(half);
  for (int i = -half; i <= half; ++i) {
    const float v = static_cast<float>(i);
    if (i == 0) continue;  // the origin's axes and their dimmed halves
    AddLine(g, {v, 0.0f, -side}, {v, 0.0f, side}, kGridColour);
    AddLine(g, {-side, 0.0f, v}, {side, 0.0f, v}, kGridColour);
  }
  // The brighter centre lines stop short of the origin axes' positive halves, leaving those to the
  // coloured axes below.
  const ImU32 centre = Shaded(kGridColour, 1.3f);
  AddLine(g, {-side, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, centre);
  AddLine(g, {kOriginAxisLength, 0.0f, 0.0f}, {side, 0.0f, 0.0f}, centre);
  AddLine(g, {0.0f, 0.0f, -side}, {0.0f, 0.0f, 0.0f}, centre);
  AddLine(g, {0.0f, 0.0f, kOriginAxisLength}, {0.0f, 0.0f, side}, centre);
  AddLine(g, {0, 0, 0}, {kOriginAxisLength, 0, 0}, kAxisX);
  AddLine(g, {0, 0, 0}, {0, kOriginAxisLength, 0}, kAxisY);
  AddLine(g, {0, 0, 0}, {0, 0, kOriginAxisLength}, kAxisZ);
}

// Lines from apex to the four corners at distance far of a field with the
// given tangents, along the pose's forward (-z when forwardIsMinusZ, else +z),
// with the near and far rectangles.
void AddFrustum(SceneGeometry& g, const ovrPosef& pose, const ovrFovPort& fov, float nearZ,
                float farZ, bool forwardIsMinusZ, ImU32 colour) {
  if (!Finite(pose)) return;
  const float forward = forwardIsMinusZ ? -1.0f : 1.0f;
  const auto corner = [&](float d, float sx, float sy) {
    // A corner's x is -LeftTan or RightTan and y is -DownTan or UpTan, times d, so at distance d
    // the rectangle is d × (LeftTan + RightTan) wide.
    const float x = sx < 0.0f ? -fov.LeftTan : fov.RightTan;
    const float y = sy < 0.0f ? -fov.DownTan : fov.UpTan;
    return At(pose, {x * d, y * d, forward * d});
  };
  const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const ovrVector3f nearA = corner(nearZ, signs[i][0], signs[i][1]);
    const ovrVector3f farA = corner(farZ, signs[i][0], signs[i][1]);
    // With nearZ 0 the side edges start at the pose itself, giving a pyramid and no near
    // rectangle.
    AddLine(g, nearZ > 0.0f ? nearA : pose.Position, farA, colour);
    AddLine(g, farA, corner(farZ, signs[j][0], signs[j][1]), colour);
    if (nearZ > 0.0f) AddLine(g, nearA, corner(nearZ, signs[j][0], signs[j][1]), colour);
  }
}

void AddMark(SceneGeometry& g, const char* name, ImU32 colour, const ovrVector3f& p, bool tracked,
             bool labelled = false, bool moves = true) {
  g.Marks.push_back({name, colour, p, tracked, labelled, moves});
}

// The pose to draw a device at: its own while tracked (remembered), else the
// one remembered; none for a device never seen.
std::optional<ovrPosef> PoseToDraw(const ovrPosef& pose, bool tracked,
                                   std::optional<ovrPosef>& remembered) {
  // Only a tracked, finite pose updates memory; the result is the remembered pose, so nothing
  // until the device is first tracked.
  if (tracked && Finite(pose)) remembered = pose;
  return remembered;
}

void AddHeadset(SceneGeometry& g, const ovrPosef& head, const ovrFovPort& fov, bool tracked) {
  const ImU32 colour = Faded(kHeadColour, tracked);
  // kHeadsetWidth wide, 0.1 m tall and deep, with a pyramid along -z showing the headset's field.
  AddBox(g, head, {kHeadsetWidth * 0.5f, 0.05f, 0.05f}, colour);
  AddFrustum(g, head, fov, 0.0f, kHeadsetFrustumLength, true,
             Faded(WithAlpha(Shaded(kHeadColour, 0.8f), 0xA0), tracked));
  AddAxes(g, head, kDeviceAxisLength * 1.5f, tracked);
}

void AddController(SceneGeometry& g, const ovrPosef& pose, ImU32 colour, bool tracked) {
  const ImU32 c = Faded(colour, tracked);
  AddBox(g, pose, {0.02f, 0.02f, 0.06f}, c);
  // The ring a controller holds its tracking in, above the grip.
  AddBox(g, {pose.Orientation, At(pose, {0.0f, 0.035f, -0.03f})}, {0.035f, 0.008f, 0.035f},
         Shaded(c, 0.8f));
  AddAxes(g, pose, kDeviceAxisLength, tracked);
}

void AddSensors(SceneGeometry& g, const TrackingSample& sample) {
  // Capped at the number of tracker slots the sample stores.
  const uint32_t count = std::min(sample.TrackerCount, kMaxStoredTrackers);
  for (uint32_t i = 0; i < count; ++i) {
    const ovrPosef& pose = sample.TrackerPoses[i].Pose;
    const ovrTrackerDesc& d = sample.TrackerDescs[i];
    if (!Finite(pose)) continue;
    AddBox(g, pose, {0.04f, 0.03f, 0.03f}, kRoomSensorColour);
    // The field is clamped to 0..3 radians before halving, so tan stays finite and non-negative;
    // the same tangent serves both sides of each axis.
    const float h = std::tan(std::clamp(d.FrustumHFovInRadians, 0.0f, 3.0f) * 0.5f);
    const float v = std::tan(std::clamp(d.FrustumVFovInRadians, 0.0f, 3.0f) * 0.5f);
    const ovrFovPort fov{v, v, h, h};
    const float farZ = std::isfinite(d.FrustumFarZInMeters)
                           ? std::clamp(d.FrustumFarZInMeters, 0.0f, 20.0f)
                           : 0.0f;
    // A non-finite far or near gives 0, and near is held within [0, far], so the near rectangle
    // never lies beyond the far one.
    const float nearZ = std::isfinite(d.FrustumNearZInMeters)
                            ? std::clamp(d.FrustumNearZInMeters, 0.0f, farZ)
                            : 0.0f;
    // A sensor's field opens along its +z, as the room plan draws it.
    AddFrustum(g, pose, fov, nearZ, farZ, false, WithAlpha(kRoomSensorColour, 0x50));
    char name[24];
    std::snprintf(name, sizeof name, "Sensor %u", i);
    // Sensor marks count as tracked, carry no label and do not move.
    AddMark(g, name, kRoomSensorColour, pose.Position, true, false, false);
  }
}

void AddTrail(SceneGeometry& g, const SceneTrail& trail) {
  const std::size_t n = trail.Points.size();
  for (std::size_t i = 1; i < n; ++i) {
    // Older parts fade out.
    const auto alpha = static_cast<ImU32>(40.0f + 200.0f * static_cast<float>(i) / n);
    AddLine(g, trail.Points[i - 1], trail.Points[i], WithAlpha(trail.Colour, alpha));
  }
}

void AddHands(SceneGeometry& g, const DevicesShown& devices, SceneMemory& memory) {
  for (int h = 0; h < 2; ++h) {
    const HandShown& hand = devices.Hands[h];
    auto& remembered = memory.Joints[static_cast<std::size_t>(h)];
    // A hand counts as tracked when active with its wrist position tracked; only then are all its
    // joints copied into memory.
    const bool tracked =
        hand.Active && (hand.Joints[kHandWristJoint].Flags & kDevicePositionTracked) != 0;
    if (tracked) {
      remembered.emplace();
      std::copy(std::begin(hand.Joints), std::end(hand.Joints), remembered->begin());
    }
    if (!remembered) continue;
    const ImU32 colour = Faded(HandColour(h), tracked);
    const ImU32 bone = Faded(Shaded(HandColour(h), 0.75f), tracked);
    for (int j = 0; j < kHandJointCount; ++j) {
      const DeviceLocation& l = (*remembered)[static_cast<std::size_t>(j)];
      const ovrVector3f& p = l.Pose.Position;
      if (!Finite(p)) continue;
      // The runtime's joint radius is used up to 5 cm; a missing, zero or non-finite one gives 8
      // mm.
      const float radius =
          std::isfinite(l.Radius) && l.Radius > 0.0f ? std::min(l.Radius, 0.05f) : 0.008f;
      g.Spheres.push_back({p.x, p.y, p.z, colour, radius});
      const int parent = kHandJointParents[j];
      // Each joint is joined to its parent; joint 0 and joints with a negative parent get no bone.
      if (parent >= 0 && j != 0) {
        AddLine(g, (*remembered)[static_cast<std::size_t>(parent)].Pose.Position, p, bone);
      }
    }
  }
}

}  // namespace

void SceneGeometry::Clear() {
  Lines.clear();
  Triangles.clear();
  Spheres.clear();
  Marks.clear();
  // Reset so a gaze ray from an earlier call is not reported.
  GazeShown = false;
}

void BuildSceneGeometry(const SceneInput& input, SceneMemory& memory, SceneGeometry& g) {
  g.Clear();
  AddGrid(g, input.OuterBoundary);
  AddClosedOutline(g, input.PlayArea, kPlayAreaLineColour);
  AddClosedOutline(g, input.OuterBoundary, kOuterBoundaryLineColour);
  for (const SceneTrail& trail : input.Trails) AddTrail(g, trail);
  if (input.Sample == nullptr) return;
  const TrackingSample& sample = *input.Sample;
  const ovrTrackingState& state = sample.TrackingState;

  ovrFovPort fov = input.HeadsetFov;
  // All four headset tangents must lie strictly between 0 and 10, which also rules out NaN;
  // otherwise each becomes 1, a 90 degree field on both axes.
  if (!(fov.LeftTan > 0.0f && fov.RightTan > 0.0f && fov.UpTan > 0.0f && fov.DownTan > 0.0f) ||
      !(fov.LeftTan < 10.0f && fov.RightTan < 10.0f && fov.UpTan < 10.0f && fov.DownTan < 10.0f)) {
    fov = {1.0f, 1.0f, 1.0f, 1.0f};
  }
  const bool headTracked = (state.StatusFlags & ovrStatus_PositionTracked) != 0;
  if (auto head = PoseToDraw(state.HeadPose.ThePose, headTracked, memory.Head)) {
    AddHeadset(g, *head, fov, headTracked);
    AddMark(g, "Head", kHeadColour, head->Position, headTracked);
  }
  static constexpr const char* kControllerNames[2] = {"Left hand", "Right hand"};
  for (int h = 0; h < 2; ++h) {
    const bool tracked = (state.HandStatusFlags[h] & ovrStatus_PositionTracked) != 0;
    if (auto pose = PoseToDraw(state.HandPoses[h].ThePose, tracked, memory.Hands[h])) {
      AddController(g, *pose, HandColour(h), tracked);
      AddMark(g, kControllerNames[h], HandColour(h), pose->Position, tracked);
    }
  }
  if (input.ShowSensors) AddSensors(g, sample);
  if (input.Devices == nullptr) return;
  const DevicesShown& devices = *input.Devices;
  // Trackers are remembered by Name, so one keeps its last pose when its index in the list
  // changes; two rows sharing a name share one entry, while the colour follows the index i.
  for (std::size_t i = 0; i < devices.Trackers.size(); ++i) {
    const DeviceRow& row = devices.Trackers[i];
    const bool tracked = (row.Location.Flags & kDevicePositionTracked) != 0;
    auto known = std::find_if(memory.Trackers.begin(), memory.Trackers.end(),
                              [&](const SceneMemory::Tracker& t) { return t.Name == row.Name; });
    if (tracked && Finite(row.Location.Pose)) {
      if (known == memory.Trackers.end()) {
        memory.Trackers.push_back({row.Name, row.Location.Pose});
        known = memory.Trackers.end() - 1;
      } else {
        known->Pose = row.Location.Pose;
      }
    }
    // A tracker never seen tracked is not drawn.
    if (known == memory.Trackers.end()) continue;
    const ImU32 colour = TrackerColour(row.RoleOrPath, i);
    const float half = kTrackerBoxSide * 0.5f;
    // A box kTrackerBoxSide wide and deep and 0.6 of that tall.
    AddBox(g, known->Pose, {half, half * 0.6f, half}, Faded(colour, tracked));
    AddMark(g, row.Name.c_str(), colour, known->Pose.Position, tracked, true);
  }
  AddHands(g, devices, memory);
  // The gaze ray is drawn only when gaze is offered and active with a finite pose, kGazeRayLength
  // along its -z.
  if (devices.GazeOffered && devices.GazeActive && Finite(devices.Gaze.Pose)) {
    const ovrPosef& gaze = devices.Gaze.Pose;
    AddLine(g, gaze.Position, At(gaze, {0.0f, 0.0f, -kGazeRayLength}), kGazeRayColour);
    g.GazeShown = true;
  }
}

}  // namespace telvane
