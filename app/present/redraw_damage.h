// Repainting only the part of the window that changed since the last frame.
//
// Drawn in software (a virtual X server, a machine without a graphics
// driver), every pixel of every frame costs processor time, yet from one
// frame to the next only a few numbers, bars and marks move. The framebuffer
// is split into square tiles; what a tile shows is fixed by the clear colour
// and by the triangles that reach into it, in order, with their textures and
// clip rectangles. A tile whose triangles hash as they did in the last frame
// shows the same pixels, so only the tiles whose hash changed are cleared
// and drawn again, each with just the triangles that reach into it.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <vector>

namespace telvane {

inline constexpr int kDamageTileSize = 32;

// Framebuffer pixels, origin at the top left.
struct PixelRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const PixelRect&) const = default;
};

struct RedrawDamage {
  // Draw the whole frame as usual: the first frame, a new size, a frame
  // with draw callbacks or scaled coordinates, or when asked to.
  bool Everything = false;
  std::vector<PixelRect> Rects;  // otherwise the changed tiles, merged; none when nothing changed
};

// What outlives a frame: the tile hashes of the frame last drawn, and room
// that is reused from frame to frame.
struct RedrawTiles {
  int Width = 0;  // the framebuffer the hashes describe; 0 before the first frame
  int Height = 0;
  int Columns = 0;
  int Rows = 0;
  std::vector<uint64_t> Hashes;
  std::vector<uint64_t> Scratch;                            // the new frame's hashes
  std::vector<uint64_t> VertexHashes;                       // of one draw list
  std::vector<int> RectOfTile;                              // -1 for an unchanged tile
  std::vector<std::vector<ImDrawIdx>> Indices;              // per rectangle, of one draw list
  std::vector<std::vector<std::pair<int, unsigned>>> Runs;  // per rectangle: (command, indices)
  std::vector<unsigned> Seen;                               // per rectangle: last triangle added
  // Per draw list, the buffers swapped with the list's own: each frame's cut
  // down buffers are built in the last frame's, so no frame allocates anew.
  std::vector<ImVector<ImDrawCmd>> Commands;
  std::vector<ImVector<ImDrawIdx>> IndexBuffers;
};

// Hashes the frame's tiles, keeps the hashes for the next frame and returns
// what must be drawn again. everything forces a whole frame (the back buffer
// lost its content).
RedrawDamage FindRedrawDamage(const ImDrawData& frame, const float clearColour[4],
                              RedrawTiles& tiles, bool everything);

// Cuts the frame down, in place, to the triangles that reach into the
// rectangles, each drawn clipped to its rectangle: drawn over the rectangles
// cleared to the clear colour, it gives there the pixels of the whole frame.
// The rectangles must be those FindRedrawDamage just returned.
void RestrictToRects(ImDrawData& frame, const std::vector<PixelRect>& rects, RedrawTiles& tiles);

}  // namespace telvane
