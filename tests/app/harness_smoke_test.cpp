/*
 * Drives Dear ImGui through the test harness: three frames of two windows, then checks the last
 * frame's text and window order, and clicks a button and a checkbox by window and label, redrawing
 * with the same closure each time.
 */
#include <gtest/gtest.h>

#include "tests/support/imgui_harness.h"

namespace telvane {

TEST(ImGuiHarness, ClicksAButtonAndReadsText) {
  ImGuiHarness harness;
  StartHarness(harness);
  int presses = 0;
  bool flag = false;
  auto draw = [&] {
    ImGui::Begin("Probe");
    if (ImGui::Button("Press")) ++presses;
    ImGui::SameLine();
    ImGui::Checkbox("Flag", &flag);
    ImGui::LabelText("Label", "%s", "value");
    ImGui::End();
    ImGui::Begin("Second");
    ImGui::Text("hello");
    ImGui::End();
  };
  RunFrames(harness, 3, draw);
  // LabelText draws its value first and its label to the right, so the harness reads the line as
  // "value Label".
  EXPECT_TRUE(HasLine(harness, "value Label")) << harness.LastFrameText;
  EXPECT_EQ(harness.LastFrameWindows, (std::vector<std::string>{"Probe", "Second"}));
  ASSERT_TRUE(ClickItem(harness, "Probe", "Press", draw));
  EXPECT_EQ(presses, 1);
  ASSERT_TRUE(ClickItem(harness, "Probe", "Flag", draw));
  EXPECT_TRUE(flag);
  StopHarness(harness);
}

}  // namespace telvane
