/*
 * Shows the 3D room as a picture drawn by the app's renderer and steers its camera from mouse and
 * keys. DrawSceneWindow lays out the buttons, reserves the picture's area as an invisible button,
 * steers the camera from that item's input, then calls PrepareScenePicture to build geometry,
 * trails and projection and decide whether the renderer must draw a new picture. Two render
 * targets alternate: each new picture goes to the other one, and Current names the one shown.
 * Labels and the colour key are drawn over the picture with the window's draw list, and the key's
 * rectangle is kept in the state.
 */
#include "panels/scene_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "panels/device_colours.h"
#include "panels/lit_button.h"
#include "panels/live_note.h"

namespace telvane {

namespace {

constexpr float kLabelOffset = 10.0f;  // pixels right of and above a device
constexpr float kKeyOrbitPixels = 12.0f;

// One FNV-1a step per byte: xor the byte in, then multiply by the 64-bit prime.
uint64_t Mix(uint64_t hash, const void* bytes, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= p[i];
    hash *= 0x100000001B3ull;
  }
  return hash;
}

// Moves the camera by what the mouse and the keys did over the picture.
void SteerCamera(SceneWindowState& state, ImVec2 size) {
  // The item queries below refer to the last item submitted, so this runs right after the
  // picture's invisible button.
  const ImGuiIO& io = ImGui::GetIO();
  const ovrPosef* head = SceneHead(state);
  SceneCamera& camera = state.Camera;
  if (ImGui::IsItemActive()) {
    if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
      // Left drag orbits; right or middle drag pans, scaled by the picture's height.
      OrbitCamera(camera, head, io.MouseDelta.x, io.MouseDelta.y);
    } else if (ImGui::IsMouseDown(ImGuiMouseButton_Right) ||
               ImGui::IsMouseDown(ImGuiMouseButton_Middle)) {
      PanCamera(camera, head, io.MouseDelta.x, io.MouseDelta.y, size.y);
    }
  }
  if (ImGui::IsItemHovered()) {
    if (io.MouseWheel != 0.0f) ZoomCamera(camera, io.MouseWheel);
    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
      // The mouse is turned into picture coordinates, the space PickSceneMark projects into.
      const ImVec2 at(io.MousePos.x - state.PictureOrigin.x, io.MousePos.y - state.PictureOrigin.y);
      if (const SceneMark* mark = PickSceneMark(state, at)) CentreCamera(camera, mark->Position);
    }
  }
  // Keys steer only the window that has the focus.
  if (!ImGui::IsWindowFocused(ImGuiWindowFlags_None) || io.WantTextInput) return;
  // Passing true lets a held key repeat, so holding an arrow keeps orbiting by 12 pixels per
  // repeat.
  const auto pressed = [](ImGuiKey key) {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), true);
  };
  if (pressed(ImGuiKey_LeftArrow)) OrbitCamera(camera, head, -kKeyOrbitPixels, 0.0f);
  if (pressed(ImGuiKey_RightArrow)) OrbitCamera(camera, head, kKeyOrbitPixels, 0.0f);
  if (pressed(ImGuiKey_UpArrow)) OrbitCamera(camera, head, 0.0f, -kKeyOrbitPixels);
  if (pressed(ImGuiKey_DownArrow)) OrbitCamera(camera, head, 0.0f, kKeyOrbitPixels);
  if (pressed(ImGuiKey_PageUp)) ZoomCamera(camera, 1.0f);
  if (pressed(ImGuiKey_PageDown)) ZoomCamera(camera, -1.0f);
}

void DrawViewButtons(SceneWindowState& state) {
  const SceneViewMode mode = state.Camera.Mode;
  // Five preset views; only Head and FollowHead are also camera modes, so only they can light up
  // as the current one.
  for (int v = 0; v < 5; ++v) {
    if (v > 0) ImGui::SameLine();
    const auto view = static_cast<ScenePresetView>(v);
    const bool lit = (view == ScenePresetView::Head && mode == SceneViewMode::Head) ||
                     (view == ScenePresetView::FollowHead && mode == SceneViewMode::FollowHead);
    if (LitButton(kScenePresetNames[v], lit)) SetPresetView(state.Camera, view);
  }
  ImGui::SameLine();
  ImGui::SetNextItemWidth(ImGui::GetFontSize() * 7.0f);
  ImGui::SliderFloat("Trails", &state.TrailSeconds, 0.0f, kMaxTrailSeconds, "%.0f s");
  // The slider can still be given a value beyond its range by typing, so it is clamped.
  state.TrailSeconds = std::clamp(state.TrailSeconds, 0.0f, kMaxTrailSeconds);
  ImGui::SameLine();
  if (ImGui::Button("Save Picture")) state.SavePictureAsked = true;
}

// Names beside the labelled devices, and the key of colours in the corner.
void DrawOverlay(SceneWindowState& state, ImDrawList* draw, ImVec2 origin, ImVec2 size) {
  // The clip rectangle keeps labels and the key inside the picture.
  draw->PushClipRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), true);
  // A name that would cover another moves down a line or more.
  std::vector<ImVec4> placed;
  const float lineHeight = ImGui::GetTextLineHeight();
  for (const SceneMark& mark : state.Geometry.Marks) {
    if (!mark.Labelled) continue;
    const auto pixel = ProjectToPixel(state.Projection, mark.Position);
    if (!pixel) continue;
    const ImVec2 size = ImGui::CalcTextSize(mark.Name.c_str());
    ImVec2 at(origin.x + pixel->X + kLabelOffset,
              origin.y + pixel->Y - kLabelOffset - size.y * 0.5f);
    // A label is moved down by a line at most four times; after that it is placed even if it still
    // covers another.
    for (int tries = 0; tries < 4; ++tries) {
      const bool covers = std::any_of(placed.begin(), placed.end(), [&](const ImVec4& r) {
        // Rectangles are stored as (left, top, right, bottom) in x, y, z, w.
        return at.x < r.z && at.x + size.x > r.x && at.y < r.w && at.y + size.y > r.y;
      });
      if (!covers) break;
      at.y += lineHeight;
    }
    placed.push_back(ImVec4(at.x, at.y, at.x + size.x, at.y + size.y));
    // Untracked devices get a dimmer white name.
    draw->AddText(at, mark.Tracked ? 0xFFFFFFFF : 0x90FFFFFF, mark.Name.c_str());
  }
  // The key: each device in its colour, then the room's sensors as one.
  struct KeyRow {
    const char* Name;
    ImU32 Colour;
    bool Tracked;
  };
  std::vector<KeyRow> rows;
  // With no rows the key keeps an empty rectangle at the origin.
  state.KeyMin = state.KeyMax = origin;
  bool sensors = false;
  for (const SceneMark& mark : state.Geometry.Marks) {
    if (mark.Moves) {
      // Every moving mark gets its own row; all non-moving marks share the one Sensors row.
      rows.push_back({mark.Name.c_str(), mark.Colour, mark.Tracked});
    } else {
      sensors = true;
    }
  }
  if (state.Geometry.GazeShown) rows.push_back({"Gaze", kGazeRayColour, true});
  if (sensors) rows.push_back({"Sensors", kRoomSensorColour, true});
  if (!rows.empty()) {
    const float line = ImGui::GetTextLineHeight();
    const float swatch = line * 0.7f;
    float widest = 0.0f;
    for (const KeyRow& row : rows) widest = std::max(widest, ImGui::CalcTextSize(row.Name).x);
    const ImVec2 key(origin.x + 6.0f, origin.y + 6.0f);
    state.KeyMin = key;
    // Width: the widest name, the swatch and 14 pixels of margins; height: one line per row plus 6
    // pixels.
    state.KeyMax = ImVec2(key.x + widest + swatch + 14.0f,
                          key.y + static_cast<float>(rows.size()) * line + 6.0f);
    draw->AddRectFilled(state.KeyMin, state.KeyMax, 0xA0202020, 3.0f);
    float y = key.y + 3.0f;
    for (const KeyRow& row : rows) {
      const float top = y + (line - swatch) * 0.5f;
      draw->AddRectFilled(ImVec2(key.x + 4.0f, top), ImVec2(key.x + 4.0f + swatch, top + swatch),
                          row.Tracked ? row.Colour : WithAlpha(row.Colour, 0x60));
      draw->AddText(ImVec2(key.x + 8.0f + swatch, y), row.Tracked ? 0xFFFFFFFF : 0xA0FFFFFF,
                    row.Name);
      y += line;
    }
  }
  draw->PopClipRect();
}

}  // namespace

const ovrPosef* SceneHead(const SceneWindowState& state) {
  // Null until the head has been tracked at least once, since Memory.Head is only set then.
  return state.Memory.Head ? &*state.Memory.Head : nullptr;
}

// The key covers the projection's bytes and every vertex, then the three counts, so vertices
// moving between lists also change it.
uint64_t ScenePictureKey(const SceneGeometry& geometry, const SceneProjection& projection) {
  uint64_t hash = 0xCBF29CE484222325ull;
  hash = Mix(hash, &projection, sizeof projection);
  hash = Mix(hash, geometry.Lines.data(), geometry.Lines.size() * sizeof(SceneVertex));
  hash = Mix(hash, geometry.Triangles.data(), geometry.Triangles.size() * sizeof(SceneVertex));
  hash = Mix(hash, geometry.Spheres.data(), geometry.Spheres.size() * sizeof(SceneVertex));
  const std::size_t counts[3] = {geometry.Lines.size(), geometry.Triangles.size(),
                                 geometry.Spheres.size()};
  return Mix(hash, counts, sizeof counts);
}

const SceneMark* PickSceneMark(const SceneWindowState& state, ImVec2 pixel) {
  const SceneMark* nearest = nullptr;
  // A radius of 24 pixels gives a squared limit of 576; the limit shrinks to the nearest distance
  // found so far.
  float best = kScenePickRadius * kScenePickRadius;
  for (const SceneMark& mark : state.Geometry.Marks) {
    const auto p = ProjectToPixel(state.Projection, mark.Position);
    if (!p) continue;
    const float dx = p->X - pixel.x;
    const float dy = p->Y - pixel.y;
    // With <=, a later mark at the same distance replaces an earlier one.
    if (dx * dx + dy * dy <= best) {
      best = dx * dx + dy * dy;
      nearest = &mark;
    }
  }
  return nearest;
}

void PrepareScenePicture(SceneWindowState& state, const SceneFrame& frame, int width, int height) {
  SceneInput input;
  input.Sample = frame.Sample;
  input.Devices = frame.Devices;
  input.ShowSensors = frame.ShowSensors;
  if (frame.Runtime != nullptr) {
    input.OuterBoundary = frame.Runtime->OuterBoundary;
    input.PlayArea = frame.Runtime->PlayArea;
    // The headset's field joins both eyes: the larger up and down tangents, eye 0's left and eye
    // 1's right.
    const ovrFovPort* eyes = frame.Runtime->HmdDesc.DefaultEyeFov;
    input.HeadsetFov = {std::max(eyes[0].UpTan, eyes[1].UpTan),
                        std::max(eyes[0].DownTan, eyes[1].DownTan), eyes[0].LeftTan,
                        eyes[1].RightTan};
  }
  // Trails are set before BuildSceneGeometry reads them: the recording's in Playback, else last
  // frame's live lines.
  if (frame.Playback) {
    input.Trails = frame.RecordedTrails;
  } else {
    input.Trails = state.TrailLines;
  }
  BuildSceneGeometry(input, state.Memory, state.Geometry);
  if (!frame.Playback) {
    // Live trails follow the devices drawn this frame; they show next frame.
    FollowLiveTrails(state.Trails, state.Geometry.Marks, frame.Now, state.TrailSeconds);
    // A trail length of 0 clears the lines so that none are drawn.
    if (state.TrailSeconds > 0.0f) {
      LiveTrailLines(state.Trails, state.TrailLines);
    } else {
      state.TrailLines.clear();
    }
  }
  state.PictureWidth = width;
  state.PictureHeight = height;
  state.Projection = ProjectionOf(EyeOf(state.Camera, SceneHead(state)), static_cast<float>(width),
                                  static_cast<float>(height));
  // The key is taken after the projection is set, since it hashes both.
  const uint64_t key = ScenePictureKey(state.Geometry, state.Projection);
  const bool viewChanged =
      std::memcmp(&state.Projection, &state.PictureProjection, sizeof(SceneProjection)) != 0;
  const double period = 1.0 / kSceneMotionPicturesPerSecond;
  ++state.FramesSincePicture;
  // Motion redraws need both a period of 1/60 s passed (or the clock gone back) and at least two
  // frames since the last picture.
  const bool due = (frame.Now - state.PictureTime >= period || frame.Now < state.PictureTime) &&
                   state.FramesSincePicture >= kSceneMotionPictureFrames;
  // A new picture goes to the other target, so that what is shown changes
  // with it (the partial redraw compares what each frame draws).
  state.RenderWanted =
      state.Targets[state.Current] == nullptr || viewChanged || (key != state.PictureKey && due);
  // A missing target, a changed view, or changed geometry when due: the picture flips to the other
  // target and its key, view and time are recorded.
  if (state.RenderWanted) {
    state.Current = 1 - state.Current;
    state.PictureKey = key;
    state.PictureProjection = state.Projection;
    state.FramesSincePicture = 0;
    // On the rate's own grid, so that frames a little shorter than the
    // period still draw at the rate.
    state.PictureTime = frame.Now < state.PictureTime
                            ? frame.Now
                            : std::max(state.PictureTime + period, frame.Now - period);
  }
}

void DrawSceneWindow(SceneWindowState& state, const SceneFrame& frame) {
  // Cleared first, so a collapsed or unavailable window asks the renderer for nothing this frame.
  state.PictureWidth = state.PictureHeight = 0;
  state.RenderWanted = false;
  const bool open = ImGui::Begin(kSceneWindowName, nullptr,
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  if (!open) {
    ImGui::End();
    return;
  }
  DrawViewButtons(state);
  if (!state.PictureLine.empty()) ImGui::TextUnformatted(state.PictureLine.c_str());
  if (frame.Playback) DrawLiveNote(kLiveRoomNote);
  if (!state.Unavailable.empty()) {
    ImGui::TextUnformatted(state.Unavailable.c_str());
    ImGui::End();
    return;
  }
  const ImVec2 room = ImGui::GetContentRegionAvail();
  // At least 16 pixels each way, floored to whole pixels to match the integer picture size.
  const ImVec2 size(std::floor(std::max(room.x, 16.0f)), std::floor(std::max(room.y, 16.0f)));
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  state.PictureOrigin = origin;
  ImGui::InvisibleButton("##scene", size,
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                             ImGuiButtonFlags_MouseButtonMiddle);
  // Steering must follow the invisible button, and the picture is prepared after it so the
  // camera's move shows this frame.
  SteerCamera(state, size);
  PrepareScenePicture(state, frame, static_cast<int>(size.x), static_cast<int>(size.y));
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // Until the renderer has made the target nothing is shown, but the overlay is still drawn.
  if (state.Targets[state.Current] != nullptr) {
    // The picture's rows run bottom to top.
    draw->AddImage(state.Targets[state.Current], origin,
                   ImVec2(origin.x + size.x, origin.y + size.y), ImVec2(0.0f, 1.0f),
                   ImVec2(1.0f, 0.0f));
  }
  DrawOverlay(state, draw, origin, size);
  ImGui::End();
}

}  // namespace telvane
