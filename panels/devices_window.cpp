/*
 * Draws the Devices window from a DevicesShown built elsewhere, and formats the tracking, rate and
 * left-out texts it shows. The export button only writes a request into the playback state that
 * the Playback window's exports share. Below it come the notes on what the runtime does not offer
 * or lists beyond the kept devices, then one section per tracker row, both hands when offered, and
 * the eye gaze when active. Every pose goes through DrawLocation, and each section pushes its own
 * ImGui ID so that repeated labels stay apart.
 */
#include "panels/devices_window.h"

#include <imgui.h>

#include <cstdio>

#include "panels/device_colours.h"
#include "panels/device_marks.h"
#include "panels/lit_button.h"
#include "panels/pose_lines.h"
#include "records/hand_joints.h"

namespace telvane {

namespace {

// Copies the pose and both velocities into a value-initialised record, so every other field of it
// stays zero.
ovrPoseStatef PoseStateOf(const DeviceLocation& location) {
  ovrPoseStatef pose{};
  pose.ThePose = location.Pose;
  pose.LinearVelocity = location.LinearVelocity;
  pose.AngularVelocity = location.AngularVelocity;
  return pose;
}

void DrawLocation(const DeviceLocation& location, float rate) {
  // Only the position-tracked bit is passed on to DrawPoseLines; the orientation bits reach the
  // text alone.
  DrawPoseLines(PoseStateOf(location), (location.Flags & kDevicePositionTracked) != 0);
  ImGui::LabelText("Tracking", "%s", DeviceTrackingText(location.Flags).c_str());
  ImGui::LabelText("Rate", "%s", DeviceRateText(rate).c_str());
}

// The pushed ID keeps the two hands' equal "hand" node IDs and labels apart, and both the early
// return and the end pop it.
void DrawHand(int hand, const HandShown& shown) {
  ImGui::PushID(hand);
  if (!shown.Active) {
    ImGui::Text("%s: not tracked", kHandNames[hand]);
    ImGui::PopID();
    return;
  }
  // The hand's name in its colour, as the Scene and the room plan draw it.
  ImGui::PushStyleColor(ImGuiCol_Text, HandColour(hand));
  // Only the header takes the hand's colour: it is popped right after, before the joints are
  // drawn.
  const bool open = ImGui::TreeNode("hand", "%s: %d joints", kHandNames[hand], kHandJointCount);
  ImGui::PopStyleColor();
  // The wrist joint stands for the whole hand's pose and tracking, and it is shown whether the
  // node is open or not.
  DrawLocation(shown.Joints[kHandWristJoint], shown.Rate);
  if (open) {
    for (int joint = 0; joint < kHandJointCount; ++joint) {
      const DeviceLocation& location = shown.Joints[joint];
      const ovrVector3f& p = location.Pose.Position;
      // The radius is shown in millimetres, so 0.012 shows as "12.0 mm".
      ImGui::Text("%s  %0.3f, %0.3f, %0.3f  r %0.1f mm  %s", kHandJointNames[joint],
                  static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z),
                  static_cast<double>(location.Radius) * 1000.0,
                  DeviceTrackingText(location.Flags).c_str());
    }
    // TreePop pairs only with a TreeNode that returned true.
    ImGui::TreePop();
  }
  ImGui::PopID();
}

}  // namespace

// The checks run in order. With position and orientation both tracked the text is "Tracked". With
// neither valid bit set it is "Not located". With orientation tracked but not position it is
// "Position not tracked". With a valid bit set but nothing tracked it is "Not tracked".
std::string DeviceTrackingText(uint32_t flags) {
  const bool position = (flags & kDevicePositionTracked) != 0;
  const bool orientation = (flags & kDeviceOrientationTracked) != 0;
  if (position && orientation) return "Tracked";
  if ((flags & (kDevicePositionValid | kDeviceOrientationValid)) == 0) return "Not located";
  if (orientation) return "Position not tracked";
  if (position) return "Orientation not tracked";
  return "Not tracked";
}

std::string DeviceRateText(float rate) {
  // The negated test also sends NaN, not only negative rates, to "-".
  if (!(rate >= 0.0f)) return "-";
  char text[32];
  // The rate is rounded to a whole number, so 249.6 becomes "250 Hz".
  std::snprintf(text, sizeof text, "%.0f Hz", static_cast<double>(rate));
  return text;
}

std::string LeftOutText(uint32_t leftOut) {
  return "The runtime lists " + std::to_string(leftOut) + " more devices than the " +
         std::to_string(kMaxTrackedDevices) + " kept: the first " +
         std::to_string(kMaxTrackedDevices) + " are shown";
}

void DrawDevicesWindow(const DevicesShown& shown, const Recorder& recorder,
                       bool recordingHasDevices, PlaybackWindowState& playback) {
  ImGui::Begin("Devices", nullptr, 0);
  // Offered once there is a recording; greyed out, saying why, while it can
  // do nothing.
  const char* whyNot = nullptr;
  // When several reasons apply, a take without devices wins over a busy export.
  if (!recordingHasDevices) {
    whyNot = "No trackers, hand joints or eye gaze in this take";
  } else if (playback.Exporting || playback.ChoosingDestination ||
             playback.Request.Kind != FileRequestKind::None) {
    whyNot = "Another export is under way";
  }
  // The button is drawn only once a recording exists, and OfferedButton returns false while whyNot
  // is set.
  if (HasRecording(recorder) && OfferedButton("Export Devices CSV", false, whyNot)) {
    // The path is left empty. Clearing ExportLine keeps the last export's status line from
    // standing beside the new request.
    playback.Request = FileRequest{FileRequestKind::DevicesCsv, {}};
    playback.ExportLine.clear();
  }
  ImGui::PushTextWrapPos(0.0f);
  if (!shown.Unavailable.empty()) {
    ImGui::Text("Not offered by the runtime: %s", shown.Unavailable.c_str());
  }
  if (shown.LeftOut > 0) ImGui::TextUnformatted(LeftOutText(shown.LeftOut).c_str());
  if (!ShowsAnything(shown)) ImGui::TextUnformatted("No trackers, hand joints or eye gaze");
  ImGui::PopTextWrapPos();
  for (std::size_t i = 0; i < shown.Trackers.size(); ++i) {
    const DeviceRow& row = shown.Trackers[i];
    // The row index serves as both the ImGui ID and TrackerColour's fallback, so two rows with the
    // same name stay distinct.
    ImGui::PushID(static_cast<int>(i));
    ImGui::Separator();
    ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(TrackerColour(row.RoleOrPath, i)), "%s",
                       row.Name.c_str());
    ImGui::LabelText("Role", "%s", row.RoleOrPath.c_str());
    DrawLocation(row.Location, row.Rate);
    ImGui::PopID();
  }
  // Both hands are listed once hands are offered; an inactive one shows as "not tracked".
  if (shown.HandsOffered) {
    for (int hand = 0; hand < 2; ++hand) {
      ImGui::Separator();
      DrawHand(hand, shown.Hands[hand]);
    }
  }
  // Gaze is drawn only while active: GazeOffered alone adds nothing here.
  if (shown.GazeActive) {
    ImGui::Separator();
    ImGui::PushID("gaze");
    ImGui::TextUnformatted("Eye gaze");
    DrawLocation(shown.Gaze, shown.GazeRate);
    ImGui::PopID();
  }
  ImGui::End();
}

}  // namespace telvane
