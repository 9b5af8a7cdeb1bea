/*
 * Checks FindRedrawDamage and RestrictToRects against frames drawn through an ImGui harness. The
 * fixture keeps one RedrawTiles across calls, so each Frame call compares the new draw data with
 * what the tiles hold from the frame before, and the order of Frame calls within a test is part of
 * what is tested. Each test first runs a few frames to let the layout settle. The first comparison
 * is whole, an unchanged frame yields no rects, and changed text, a moved window or a new clear
 * colour yield rects over just those places. RestrictToRects must then cut the draw data down to
 * commands clipped inside those rects.
 */
#include "app/present/redraw_damage.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "tests/support/imgui_harness.h"

namespace telvane {

namespace {

// The clear colour given to each comparison unless a test passes another; a different colour
// between frames is what marks every tile damaged.
const float kClear[4] = {0.45f, 0.55f, 0.60f, 1.00f};

// Two fixed windows: the first shows text, the second sits at secondAt.
void DrawWindows(const char* text, ImVec2 secondAt) {
  ImGui::SetNextWindowPos({40, 40});
  ImGui::SetNextWindowSize({300, 200});
  ImGui::Begin("First");
  ImGui::TextUnformatted(text);
  ImGui::TextUnformatted("a line that stays");
  ImGui::End();
  ImGui::SetNextWindowPos(secondAt);
  ImGui::SetNextWindowSize({200, 100});
  ImGui::Begin("Second");
  ImGui::TextUnformatted("unchanged");
  ImGui::End();
}

// True when pixel (x, y) lies in any rect, right and bottom edges excluded: a rect at X 32 of
// width 320 covers x 32 to 351.
bool Covers(const std::vector<PixelRect>& rects, int x, int y) {
  for (const PixelRect& r : rects) {
    if (x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height) return true;
  }
  return false;
}

// ImGui stores a clip rectangle as min x, min y, max x, max y in x, y, z, w; the clip must fit
// wholly inside a single rect, so one spanning two adjacent rects counts as outside.
bool Within(const ImVec4& clip, const std::vector<PixelRect>& rects) {
  for (const PixelRect& r : rects) {
    if (clip.x >= r.X && clip.y >= r.Y && clip.z <= r.X + r.Width && clip.w <= r.Y + r.Height) {
      return true;
    }
  }
  return false;
}

// ImGui draws triangles only, so three indices make one; TotalIdxCount sums every command list of
// the frame.
int Triangles(const ImDrawData& frame) { return frame.TotalIdxCount / 3; }

// tiles lives as long as the test and holds what the last comparison saw, which is why a fresh
// fixture's first comparison is whole.
struct RedrawDamageTest : ::testing::Test {
  ImGuiHarness harness;
  RedrawTiles tiles;
  void SetUp() override { StartHarness(harness); }
  void TearDown() override { StopHarness(harness); }

  // Draws one frame with the given text and second window position, then compares its draw data
  // with the tiles; everything set to true asks for a whole redraw.
  RedrawDamage Frame(const char* text, ImVec2 secondAt, const float* clear = kClear,
                     bool everything = false) {
    RunFrame(harness, [&] { DrawWindows(text, secondAt); });
    return FindRedrawDamage(*ImGui::GetDrawData(), clear, tiles, everything);
  }
};

}  // namespace

TEST_F(RedrawDamageTest, OnlyWhatChangedIsDrawnAgain) {
  // Three frames let ImGui settle the window layout without touching tiles, so the Frame below is
  // the first the tiles see.
  RunFrames(harness, 3, [] { DrawWindows("0.125", {500, 400}); });
  EXPECT_TRUE(Frame("0.125", {500, 400}).Everything) << "the first frame is drawn whole";

  const RedrawDamage same = Frame("0.125", {500, 400});
  EXPECT_FALSE(same.Everything);
  EXPECT_TRUE(same.Rects.empty()) << "an unchanged frame draws nothing";

  // A changed number: the tiles around its text, inside the first window.
  const RedrawDamage text = Frame("0.126", {500, 400});
  ASSERT_FALSE(text.Everything);
  ASSERT_FALSE(text.Rects.empty());
  EXPECT_TRUE(Covers(text.Rects, 80, 68)) << "the changed digit";
  // The first window spans x 40 to 340; the bounds allow 8 pixels either side, and nothing may
  // reach below y 96, where the unchanged line and the second window lie.
  for (const PixelRect& r : text.Rects) {
    EXPECT_GE(r.X, 32);
    EXPECT_LE(r.X + r.Width, 352);
    EXPECT_LE(r.Y + r.Height, 96) << "the line below and the second window stay";
  }

  // A moved window: its old and its new place.
  const RedrawDamage moved = Frame("0.126", {700, 600});
  ASSERT_FALSE(moved.Everything);
  // (550, 450) lies in the second window's old place, x 500 to 700 by y 400 to 500, and (750, 650)
  // in its new one, 700 to 900 by 600 to 700; (100, 100) inside the first window stays clean.
  EXPECT_TRUE(Covers(moved.Rects, 550, 450));
  EXPECT_TRUE(Covers(moved.Rects, 750, 650));
  EXPECT_FALSE(Covers(moved.Rects, 100, 100));

  // A new clear colour shows in every tile, drawn or not.
  const float other[4] = {0.1f, 0.2f, 0.3f, 1.0f};
  const RedrawDamage recoloured = Frame("0.126", {700, 600}, other);
  // Opposite corners of the display, far from any window, are covered only because the clear
  // colour changed.
  EXPECT_TRUE(Covers(recoloured.Rects, 0, 0));
  EXPECT_TRUE(Covers(recoloured.Rects, 1279, 799));

  // Nothing changed since the last frame, yet passing everything as true still yields a whole
  // redraw.
  EXPECT_TRUE(Frame("0.126", {700, 600}, other, true).Everything) << "asked for";
}

TEST_F(RedrawDamageTest, TheCutDownFrameKeepsOnlyTrianglesOfTheRectsClippedToThem) {
  RunFrames(harness, 3, [] { DrawWindows("0.125", {500, 400}); });
  // Primes the tiles with an equal frame, so the next comparison reports only the changed text.
  Frame("0.125", {500, 400});
  const RedrawDamage damage = Frame("0.126", {500, 400});
  ASSERT_FALSE(damage.Rects.empty());
  ImDrawData& frame = *ImGui::GetDrawData();
  // RestrictToRects edits the frame's draw lists in place, so the whole count is taken before it.
  const int whole = Triangles(frame);
  RestrictToRects(frame, damage.Rects, tiles);
  EXPECT_GT(Triangles(frame), 0);
  // Fewer than a quarter of the triangles remain: a changed digit must not drag whole windows
  // along.
  EXPECT_LT(Triangles(frame) * 4, whole);
  int drawn = 0;
  for (int l = 0; l < frame.CmdListsCount; ++l) {
    const ImDrawList& list = *frame.CmdLists[l];
    for (const ImDrawCmd& command : list.CmdBuffer) {
      EXPECT_TRUE(Within(command.ClipRect, damage.Rects));
      // After trimming, each command still indexes within its own list's index buffer.
      EXPECT_LE(command.IdxOffset + command.ElemCount, static_cast<unsigned>(list.IdxBuffer.Size));
      drawn += static_cast<int>(command.ElemCount) / 3;
    }
  }
  // The per-command count equals TotalIdxCount / 3, so the frame's totals were updated along with
  // its lists.
  EXPECT_EQ(drawn, Triangles(frame));
}

TEST_F(RedrawDamageTest, ScaledFramesAndNewSizesAreDrawnWhole) {
  RunFrames(harness, 3, [] { DrawWindows("0.125", {500, 400}); });
  Frame("0.125", {500, 400});
  // A new DisplaySize makes the next comparison whole; the one after is incremental again.
  ImGui::GetIO().DisplaySize = ImVec2(1000, 700);
  EXPECT_TRUE(Frame("0.125", {500, 400}).Everything) << "a new size";
  EXPECT_FALSE(Frame("0.125", {500, 400}).Everything);
  // Any framebuffer scale other than 1 makes each frame whole, and going back to 1 starts over
  // with one whole frame.
  ImGui::GetIO().DisplayFramebufferScale = ImVec2(2, 2);
  EXPECT_TRUE(Frame("0.125", {500, 400}).Everything) << "scaled";
  EXPECT_TRUE(Frame("0.125", {500, 400}).Everything) << "still scaled";
  ImGui::GetIO().DisplayFramebufferScale = ImVec2(1, 1);
  EXPECT_TRUE(Frame("0.125", {500, 400}).Everything) << "unscaled again starts whole";
  EXPECT_FALSE(Frame("0.125", {500, 400}).Everything);
}

}  // namespace telvane
