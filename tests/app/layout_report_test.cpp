/*
 * Reports buttons through the layout report: four buttons covering every pairing of lit and
 * disabled are drawn inside report frames. Each one is recorded right after it is drawn. Once the
 * harness stops, the JSON file is read and each item's window, kind, label and the two flags are
 * checked in drawing order.
 */
#include "app/probes/layout_report.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/imgui_harness.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

// Each button of the reported frame carries whether it was drawn lit and
// whether it responds (not inside a disabled block).
TEST(LayoutReport, ButtonsCarryTheirLitAndEnabledState) {
  struct Case {
    const char* Label;
    bool Lit;
    bool Enabled;
  };
  const Case cases[] = {
      {"Plain", false, true},
      {"Lit", true, true},
      {"Disabled", false, false},
      {"Lit and disabled", true, false},
  };
  const TempFolder folder("telvane-layout-report");
  const std::string path = folder / "layout.json";
  LayoutReportState state = CreateLayoutReportState(path.c_str());
  ImGuiHarness harness;
  StartHarness(harness);
  // Runs as many frames as kLayoutReportFrame, each between BeginLayoutReportFrame and
  // EndLayoutReportFrame.
  RunFrames(harness, kLayoutReportFrame, [&] {
    BeginLayoutReportFrame(state);
    ImGui::Begin("Probe");
    for (const Case& c : cases) {
      ImGui::BeginDisabled(!c.Enabled);
      ImGui::Button(c.Label);
      // Called while the button is still the last item and inside its disabled block, so the
      // recorded item gets the state the button was drawn with.
      RecordLastItem("Button", c.Label, {}, 0.0f, c.Lit);
      ImGui::EndDisabled();
    }
    ImGui::End();
    EndLayoutReportFrame(state);
  });
  StopHarness(harness);

  std::ifstream file(path);
  // With exceptions off, a missing or malformed file gives a discarded value instead of throwing,
  // so the next line can fail with the path.
  const nlohmann::json report = nlohmann::json::parse(file, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << "no layout report at " << path;
  ASSERT_EQ(report["items"].size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const nlohmann::json& item = report["items"][i];
    SCOPED_TRACE(cases[i].Label);
    EXPECT_EQ(item["window"], "Probe");
    EXPECT_EQ(item["kind"], "Button");
    EXPECT_EQ(item["label"], cases[i].Label);
    EXPECT_EQ(item["lit"], cases[i].Lit);
    EXPECT_EQ(item["enabled"], cases[i].Enabled);
  }
}

}  // namespace
}  // namespace telvane
