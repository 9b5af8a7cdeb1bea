/*
 * Holds the Scene window's camera as an orbit (target, yaw, pitch, distance) or a head-bound view,
 * turns it into an eye, and turns the eye into a column-major view-projection matrix that
 * ProjectToPixel applies to room points. The mouse handlers change yaw, pitch, target and
 * distance, first converting a Head view into an orbit that starts from where the headset looked.
 * Preset views set fixed angles or a head mode, and the camera round-trips through one text line
 * of the layout file, where reading rejects malformed or non-finite values and clamps the rest.
 */
#include "panels/scene_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "math/vector_math.h"

namespace telvane {

namespace {

// Pi in single precision; pitch is kept within plus or minus half of it.
constexpr float kHalfTurn = 3.14159265f;
// A 100-pixel drag turns the camera 0.8 radians, about 46 degrees.
constexpr float kRadiansPerPixel = 0.008f;
// Each wheel step multiplies the distance by 0.85: two steps up from 5 m give 5 × 0.7225 = 3.61 m;
// negative steps divide instead.
constexpr float kZoomPerStep = 0.85f;

float Dot(const ovrVector3f& a, const ovrVector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

ovrVector3f Normalised(const ovrVector3f& v) {
  const float length = std::sqrt(Dot(v, v));
  // A zero or NaN length yields the runtime's forward, -z, instead of a division by zero.
  if (!(length > 0.0f)) return {0.0f, 0.0f, -1.0f};
  return Scale(v, 1.0f / length);
}

ovrVector3f Minus(const ovrVector3f& a, const ovrVector3f& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The view direction's two angles: its yaw about the vertical and how far
// it looks down.
void AnglesOf(const ovrVector3f& forward, float& yaw, float& pitch) {
  // Inverts EyeOf's forward {-cos p sin y, -sin p, -cos p cos y}: -forward.y is sin pitch, clamped
  // so rounding just past 1 still gives a number, and atan2 of -x and -z recovers yaw.
  pitch = std::asin(std::clamp(-forward.y, -1.0f, 1.0f));
  yaw = std::atan2(-forward.x, -forward.z);
}

// Turns a head view into an orbit around the point it looked at.
void LeaveHeadView(SceneCamera& camera, const ovrPosef* head) {
  if (camera.Mode == SceneViewMode::Orbit) return;
  const SceneEye eye = EyeOf(camera, head);
  // From Head, the new target lies Distance metres along the headset's gaze and the angles come
  // from that gaze, so the orbit starts looking as the head view did; from FollowHead only the
  // target moves to the head, angles kept; with no head pose a FollowHead camera keeps its old
  // Target.
  if (camera.Mode == SceneViewMode::Head) {
    camera.Target = Add(eye.Position, Scale(eye.Forward, camera.Distance));
    AnglesOf(eye.Forward, camera.Yaw, camera.Pitch);
  } else if (head != nullptr) {
    camera.Target = head->Position;
  }
  camera.Mode = SceneViewMode::Orbit;
}

}  // namespace

// Returns a·b with element (row, col) at M[col*4+row]; applied to a point, the product applies b
// first and then a.
SceneMatrix MultiplyMatrices(const SceneMatrix& a, const SceneMatrix& b) {
  SceneMatrix r{};
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.M[k * 4 + row] * b.M[col * 4 + k];
      r.M[col * 4 + row] = sum;
    }
  }
  return r;
}

// The headset's -z and +y, rotated into the room, become forward and up.
SceneEye EyeOf(const SceneCamera& camera, const ovrPosef* head) {
  if (camera.Mode == SceneViewMode::Head && head != nullptr) {
    return {head->Position, Normalised(RotateVector(head->Orientation, {0.0f, 0.0f, -1.0f})),
            Normalised(RotateVector(head->Orientation, {0.0f, 1.0f, 0.0f}))};
  }
  const ovrVector3f target =
      camera.Mode == SceneViewMode::FollowHead && head != nullptr ? head->Position : camera.Target;
  const float cp = std::cos(camera.Pitch);
  const float sp = std::sin(camera.Pitch);
  const float cy = std::cos(camera.Yaw);
  const float sy = std::sin(camera.Yaw);
  // The eye stands behind the target along the view direction; up is the
  // direction's derivative by pitch, so it never meets the view direction.
  const ovrVector3f forward{-cp * sy, -sp, -cp * cy};
  const ovrVector3f up{-sp * sy, cp, -sp * cy};
  return {Minus(target, Scale(forward, camera.Distance)), forward, up};
}

SceneProjection ProjectionOf(const SceneEye& eye, float width, float height) {
  const ovrVector3f f = eye.Forward;
  const ovrVector3f u = eye.Up;
  const ovrVector3f s = Cross(f, u);  // to the right
  const ovrVector3f& e = eye.Position;
  // Rows s, u and -f with their translations move the eye to the origin looking along -z; stored
  // column after column, which is why s.x, u.x, -f.x open the array.
  const SceneMatrix view{{s.x, u.x, -f.x, 0.0f, s.y, u.y, -f.y, 0.0f, s.z, u.z, -f.z, 0.0f,
                          -Dot(s, e), -Dot(u, e), Dot(f, e), 1.0f}};
  const float aspect = height > 0.0f ? width / height : 1.0f;
  // With the 50 degree field this is 1/tan(25°), about 2.14.
  const float focal = 1.0f / std::tan(kSceneFieldOfView * 0.5f);
  const float n = kSceneNear;
  const float fa = kSceneFar;
  // Its last row makes clip w the point's distance in front of the eye, which ProjectToPixel tests
  // against the planes and returns as Depth.
  const SceneMatrix perspective{{focal / aspect, 0.0f, 0.0f, 0.0f, 0.0f, focal, 0.0f, 0.0f, 0.0f,
                                 0.0f, (fa + n) / (n - fa), -1.0f, 0.0f, 0.0f,
                                 2.0f * fa * n / (n - fa), 0.0f}};
  SceneProjection projection;
  projection.ViewProjection = MultiplyMatrices(perspective, view);
  projection.Width = width;
  projection.Height = height;
  // Half the picture's height spans tan(25°) metres at one metre, so a metre there covers focal ×
  // height / 2 pixels; a 400-pixel picture gives about 429.
  projection.PixelsPerUnitAtOne = focal * height * 0.5f;
  return projection;
}

std::optional<ScenePixel> ProjectToPixel(const SceneProjection& projection, const ovrVector3f& p) {
  const float* m = projection.ViewProjection.M;
  const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
  const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
  const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
  const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
  // w is the depth, so this drops points behind the eye or beyond the near and far planes; the
  // negated comparisons drop NaN too.
  if (!(w >= kSceneNear) || !(w <= kSceneFar) || !std::isfinite(x) || !std::isfinite(y) ||
      !std::isfinite(z)) {
    return std::nullopt;
  }
  // Normalised -1..1 maps to 0..Width and, flipped because pixel y grows downward, to 0..Height;
  // x/w = 0.5 on an 800-wide picture lands at 600.
  return ScenePixel{(x / w * 0.5f + 0.5f) * projection.Width,
                    (0.5f - y / w * 0.5f) * projection.Height, w};
}

void OrbitCamera(SceneCamera& camera, const ovrPosef* head, float dx, float dy) {
  // Only Head is converted; FollowHead keeps tracking the head while its angles change.
  if (camera.Mode == SceneViewMode::Head) LeaveHeadView(camera, head);
  // remainder keeps yaw within about ±π however long the drag; dragging right lowers yaw.
  camera.Yaw = std::remainder(camera.Yaw - dx * kRadiansPerPixel, 2.0f * kHalfTurn);
  camera.Pitch =
      std::clamp(camera.Pitch + dy * kRadiansPerPixel, -kHalfTurn * 0.5f, kHalfTurn * 0.5f);
}

void PanCamera(SceneCamera& camera, const ovrPosef* head, float dx, float dy, float pictureHeight) {
  // Both head modes become an orbit here, since panning moves Target, which FollowHead would
  // otherwise ignore.
  LeaveHeadView(camera, head);
  if (!(pictureHeight > 0.0f)) return;
  const SceneEye eye = EyeOf(camera, head);
  // The picture's height spans 2 × Distance × tan(25°) metres at the target: at 5 m on a 400-pixel
  // picture each pixel moves the target about 0.0117 m.
  const float metresPerPixel =
      2.0f * camera.Distance * std::tan(kSceneFieldOfView * 0.5f) / pictureHeight;
  const ovrVector3f right = Cross(eye.Forward, eye.Up);
  // Moving opposite to a rightward drag and with a downward one makes the scene follow the mouse.
  camera.Target = Add(camera.Target,
                      Add(Scale(right, -dx * metresPerPixel), Scale(eye.Up, dy * metresPerPixel)));
}

void ZoomCamera(SceneCamera& camera, float steps) {
  camera.Distance = std::clamp(camera.Distance * std::pow(kZoomPerStep, steps), kSceneMinDistance,
                               kSceneMaxDistance);
}

// Yaw, pitch and distance stay as they were, so only the pivot jumps.
void CentreCamera(SceneCamera& camera, const ovrVector3f& p) {
  camera.Mode = SceneViewMode::Orbit;
  camera.Target = p;
}

void SetPresetView(SceneCamera& camera, ScenePresetView view) {
  switch (view) {
    case ScenePresetView::Top:
      camera.Mode = SceneViewMode::Orbit;
      camera.Yaw = 0.0f;
      // Yaw 0 with pitch at its limit looks straight down, with -z toward the picture's top.
      camera.Pitch = kHalfTurn * 0.5f;
      break;
    case ScenePresetView::Front:  // facing the user, who looks along -z
      camera.Mode = SceneViewMode::Orbit;
      camera.Yaw = kHalfTurn;
      camera.Pitch = 0.0f;
      break;
    case ScenePresetView::Side:  // from the user's right
      camera.Mode = SceneViewMode::Orbit;
      camera.Yaw = kHalfTurn * 0.5f;
      camera.Pitch = 0.0f;
      break;
    case ScenePresetView::Head:
      camera.Mode = SceneViewMode::Head;
      break;
    case ScenePresetView::FollowHead:
      camera.Mode = SceneViewMode::FollowHead;
      break;
  }
}

// Parsed into a copy so a rejected line leaves camera untouched; all seven fields must read.
bool ReadSceneCamera(const char* line, SceneCamera& camera) {
  int mode = 0;
  SceneCamera read;
  if (std::sscanf(line, "View=%d %f %f %f %f %f %f", &mode, &read.Target.x, &read.Target.y,
                  &read.Target.z, &read.Yaw, &read.Pitch, &read.Distance) != 7) {
    return false;
  }
  // Mode must be one of the three SceneViewMode values; out-of-range pitch and distance are
  // clamped rather than rejected.
  if (mode < 0 || mode > 2 || !std::isfinite(read.Target.x) || !std::isfinite(read.Target.y) ||
      !std::isfinite(read.Target.z) || !std::isfinite(read.Yaw) || !std::isfinite(read.Pitch) ||
      !std::isfinite(read.Distance)) {
    return false;
  }
  read.Mode = static_cast<SceneViewMode>(mode);
  read.Pitch = std::clamp(read.Pitch, -kHalfTurn * 0.5f, kHalfTurn * 0.5f);
  read.Distance = std::clamp(read.Distance, kSceneMinDistance, kSceneMaxDistance);
  camera = read;
  return true;
}

void WriteSceneCamera(const SceneCamera& camera, char* line, int size) {
  // The format is the one ReadSceneCamera parses; snprintf truncates to size bytes.
  std::snprintf(line, static_cast<std::size_t>(size), "View=%d %.4f %.4f %.4f %.5f %.5f %.4f",
                static_cast<int>(camera.Mode), camera.Target.x, camera.Target.y, camera.Target.z,
                camera.Yaw, camera.Pitch, camera.Distance);
}

}  // namespace telvane
