/*
 * Formats a tracked pose as text to two decimals: position, the orientation quaternion in w, x, y,
 * z order, and linear velocity. It draws these as three labelled lines whose tooltip gives the
 * units. When the position is not tracked, the lines are greyed out and the tooltip says so.
 */
#include "panels/pose_lines.h"

#include <imgui.h>

#include <cstdio>

namespace telvane {

namespace {

std::string FormatVector(const ovrVector3f& v) {
  char text[128];
  std::snprintf(text, sizeof(text), "%0.2f, %0.2f, %0.2f", static_cast<double>(v.x),
                static_cast<double>(v.y), static_cast<double>(v.z));
  return text;
}

void LineWithUnits(const char* label, const std::string& value, const char* units,
                   bool positionTracked) {
  ImGui::LabelText(label, "%s", value.c_str());
  // The units tooltip belongs to the line just drawn and shows only while the mouse is over it.
  if (!ImGui::IsItemHovered()) return;
  if (positionTracked) {
    ImGui::SetTooltip("%s", units);
  } else {
    ImGui::SetTooltip("%s\nThe position is not tracked", units);
  }
}

}  // namespace

PoseLineTexts MakePoseLineTexts(const ovrPoseStatef& pose) {
  const ovrQuatf& q = pose.ThePose.Orientation;
  PoseLineTexts texts;
  texts.Pos = FormatVector(pose.ThePose.Position);
  char orientation[160];
  // Puts w first, ahead of x, y and z.
  std::snprintf(orientation, sizeof(orientation), "%0.2f, %0.2f, %0.2f, %0.2f",
                static_cast<double>(q.w), static_cast<double>(q.x), static_cast<double>(q.y),
                static_cast<double>(q.z));
  texts.Orientation = orientation;
  texts.Vel = FormatVector(pose.LinearVelocity);
  return texts;
}

void DrawPoseLines(const ovrPoseStatef& pose, bool positionTracked) {
  const PoseLineTexts texts = MakePoseLineTexts(pose);
  // The grey text colour is pushed and popped under the same condition, so the style stack stays
  // balanced.
  if (!positionTracked)
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetColorU32(ImGuiCol_TextDisabled));
  LineWithUnits("Pos", texts.Pos, kPosUnits, positionTracked);
  LineWithUnits("Orientation", texts.Orientation, kOrientationUnits, positionTracked);
  LineWithUnits("Vel", texts.Vel, kVelUnits, positionTracked);
  if (!positionTracked) ImGui::PopStyleColor();
}

}  // namespace telvane
