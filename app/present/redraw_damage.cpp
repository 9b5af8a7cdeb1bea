/*
 * Decides which square tiles of the framebuffer look different from the last frame, and cuts a
 * Dear ImGui frame down to the triangles those tiles need. FindRedrawDamage hashes every tile from
 * the clear colour and, in draw order, from each triangle that may reach into it, together with
 * that triangle's texture and scissor box. It swaps the result into the kept hashes and merges the
 * tiles whose hash changed into disjoint rectangles, noting in RectOfTile which rectangle holds
 * each tile. RestrictToRects reads that RectOfTile, so it must run after FindRedrawDamage on the
 * same frame; it rebuilds each draw list's commands and indices rectangle by rectangle in buffers
 * kept in RedrawTiles.
 */
#include "app/present/redraw_damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace telvane {

namespace {

// Integer pixel bounds [X0, X1) x [Y0, Y1), origin at the top left.
struct PixelBounds {
  int X0 = 0;
  int Y0 = 0;
  int X1 = 0;
  int Y1 = 0;
  // Inverted bounds count as empty too, which is what Intersect gives for boxes that do not meet:
  // [0,10) and [20,30) give [20,10).
  bool Empty() const { return X1 <= X0 || Y1 <= Y0; }
};

PixelBounds Intersect(const PixelBounds& a, const PixelBounds& b) {
  return {std::max(a.X0, b.X0), std::max(a.Y0, b.Y0), std::min(a.X1, b.X1), std::min(a.Y1, b.Y1)};
}

// Folds one value into a running hash; the result depends on the order of folding, so the same
// triangles drawn in another order give another tile hash.
uint64_t Mix(uint64_t hash, uint64_t value) {
  hash ^= value;
  hash *= 0x9E3779B97F4A7C15ull;
  return hash ^ (hash >> 32);
}

// Hashes all 20 bytes of the vertex (the first 16 as two 64-bit words, the last 4 as one 32-bit
// word), so a change to any field changes the hash; memcpy reads the bytes without going through
// mistyped pointers.
uint64_t HashVertex(const ImDrawVert& vertex) {
  static_assert(sizeof(ImDrawVert) == 20);
  uint64_t words[2];
  uint32_t colour;
  std::memcpy(words, &vertex, 16);
  std::memcpy(&colour, reinterpret_cast<const char*>(&vertex) + 16, 4);
  return Mix(Mix(Mix(0, words[0]), words[1]), colour);
}

// False for NaN and for magnitudes of 1e6 or more, infinities included, so an offset that passes
// converts to int without overflow.
bool IsWhole(float value) { return std::floor(value) == value && std::fabs(value) < 1e6f; }

// The frame's framebuffer, as the renderer sizes it.
PixelBounds FramebufferOf(const ImDrawData& frame) {
  // Truncates the scaled size, e.g. 1280.4 x 1.0 gives 1280 columns; a zero or negative size gives
  // empty bounds, and FindRedrawDamage then draws everything.
  return {0, 0, static_cast<int>(frame.DisplaySize.x * frame.FramebufferScale.x),
          static_cast<int>(frame.DisplaySize.y * frame.FramebufferScale.y)};
}

// Only unscaled frames at whole-pixel offsets are cut down: their clip
// rectangles then map to exactly the scissor boxes the renderer computes.
bool CanRestrict(const ImDrawData& frame) {
  // Because RestrictToRects writes clip rectangles back in unscaled pixel units, any scale other
  // than 1 would break the round trip through ScissorOf.
  if (frame.FramebufferScale.x != 1.0f || frame.FramebufferScale.y != 1.0f) return false;
  if (!IsWhole(frame.DisplayPos.x) || !IsWhole(frame.DisplayPos.y)) return false;
  for (int l = 0; l < frame.CmdListsCount; ++l) {
    for (const ImDrawCmd& command : frame.CmdLists[l]->CmdBuffer) {
      // A callback can draw or change state in ways no vertex hash records, so a single one forces
      // a whole frame.
      if (command.UserCallback != nullptr) return false;
    }
  }
  return true;
}

// The pixels a command may draw: its clip rectangle turned into a scissor
// box exactly as the renderer turns it (truncating the corner and the
// size), within the framebuffer.
PixelBounds ScissorOf(const ImDrawData& frame, const ImDrawCmd& command,
                      const PixelBounds& framebuffer) {
  const float minX = command.ClipRect.x - frame.DisplayPos.x;
  const float minY = command.ClipRect.y - frame.DisplayPos.y;
  const float maxX = command.ClipRect.z - frame.DisplayPos.x;
  const float maxY = command.ClipRect.w - frame.DisplayPos.y;
  // Written negated so that NaN coordinates also give empty bounds.
  if (!(maxX > minX) || !(maxY > minY)) return {};  // the renderer skips the command
  const float limit = 1e6f;
  // Clamping to plus or minus 1e6 keeps each float-to-int conversion in range.
  auto clamp = [limit](float v) { return std::clamp(v, -limit, limit); };
  const int height = framebuffer.Y1;
  const int x = static_cast<int>(clamp(minX));
  const int width = static_cast<int>(clamp(maxX) - clamp(minX));
  const int glY = static_cast<int>(clamp(static_cast<float>(height) - maxY));
  const int glHeight = static_cast<int>(clamp(maxY) - clamp(minY));
  // The renderer's scissor has its origin at the bottom left, so the box is computed there and
  // flipped. Example: height 720, DisplayPos 0, ClipRect (10.5, 20.7, 100.2, 50.9) gives x 10,
  // width 89, glY int(669.1) = 669, glHeight int(30.2) = 30, so [10, 99) x [21, 51).
  const PixelBounds box{x, height - (glY + glHeight), x + width, height - glY};
  return Intersect(box, framebuffer);
}

// The pixels a triangle may cover (those whose centres it contains, with a
// pixel to spare), within the scissor box.
PixelBounds TriangleBounds(const ImDrawData& frame, const ImDrawVert& a, const ImDrawVert& b,
                           const ImDrawVert& c, const PixelBounds& scissor) {
  const float minX = std::min({a.pos.x, b.pos.x, c.pos.x}) - frame.DisplayPos.x;
  const float maxX = std::max({a.pos.x, b.pos.x, c.pos.x}) - frame.DisplayPos.x;
  const float minY = std::min({a.pos.y, b.pos.y, c.pos.y}) - frame.DisplayPos.y;
  const float maxY = std::max({a.pos.y, b.pos.y, c.pos.y}) - frame.DisplayPos.y;
  // A non-finite coordinate leaves the triangle's reach unknown, so it is taken to cover the whole
  // scissor box.
  if (!std::isfinite(minX + maxX + minY + maxY)) return scissor;
  // Each edge is rounded outward, clamped to the scissor box and widened by one pixel; Intersect
  // then trims the widening back. Example: x from 10.2 to 30.7 in [0, 1280) gives 10 - 1 = 9 and
  // 31 + 1 = 32, so [9, 32).
  auto low = [](float v, int lowest, int highest) {
    return static_cast<int>(
               std::clamp(std::floor(v), static_cast<float>(lowest), static_cast<float>(highest))) -
           1;
  };
  auto high = [](float v, int lowest, int highest) {
    return static_cast<int>(
               std::clamp(std::ceil(v), static_cast<float>(lowest), static_cast<float>(highest))) +
           1;
  };
  const PixelBounds box{low(minX, scissor.X0, scissor.X1), low(minY, scissor.Y0, scissor.Y1),
                        high(maxX, scissor.X0, scissor.X1), high(maxY, scissor.Y0, scissor.Y1)};
  return Intersect(box, scissor);
}

// Calls visit(triangle index, vertices a b c, bounds) for every triangle of
// the command that may cover a pixel.
template <typename Visit>
void ForEachTriangle(const ImDrawData& frame, const ImDrawList& list, const ImDrawCmd& command,
                     const PixelBounds& scissor, Visit visit) {
  const ImDrawIdx* indices = list.IdxBuffer.Data + command.IdxOffset;
  const ImDrawVert* vertices = list.VtxBuffer.Data + command.VtxOffset;
  // Only whole triangles are visited, and up to two trailing indices are skipped. i is the
  // triangle's first index within the command, which RestrictToRects uses to copy its indices.
  for (unsigned i = 0; i + 2 < command.ElemCount; i += 3) {
    const ImDrawIdx a = indices[i];
    const ImDrawIdx b = indices[i + 1];
    const ImDrawIdx c = indices[i + 2];
    const PixelBounds bounds =
        TriangleBounds(frame, vertices[a], vertices[b], vertices[c], scissor);
    if (!bounds.Empty()) visit(i, a, b, c, bounds);
  }
}

// Visits row * columns + column for each tile the non-empty bounds touch; X1 and Y1 are exclusive,
// hence the -1. Example: X [9, 32) touches column 0 only, and X [9, 33) touches columns 0 and 1.
template <typename Visit>
void ForEachTile(const PixelBounds& bounds, int columns, Visit visit) {
  const int firstColumn = bounds.X0 / kDamageTileSize;
  const int lastColumn = (bounds.X1 - 1) / kDamageTileSize;
  const int firstRow = bounds.Y0 / kDamageTileSize;
  const int lastRow = (bounds.Y1 - 1) / kDamageTileSize;
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = firstColumn; column <= lastColumn; ++column) visit(row * columns + column);
  }
}

void HashTiles(const ImDrawData& frame, const float clearColour[4], RedrawTiles& tiles) {
  // The clear colour's bits seed every tile, so a new clear colour changes every hash, and a tile
  // no triangle reaches holds just the seed.
  uint64_t seed = 0;
  for (int i = 0; i < 4; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &clearColour[i], 4);
    seed = Mix(seed, bits);
  }
  // Scratch takes the size of Hashes, which FindRedrawDamage has already sized to Columns x Rows.
  tiles.Scratch.assign(tiles.Hashes.size(), seed);
  const PixelBounds framebuffer = FramebufferOf(frame);
  for (int l = 0; l < frame.CmdListsCount; ++l) {
    const ImDrawList& list = *frame.CmdLists[l];
    // Each vertex is hashed once per frame and reused by every triangle sharing it; the vector is
    // resized per draw list and keeps its memory.
    tiles.VertexHashes.resize(static_cast<std::size_t>(list.VtxBuffer.Size));
    for (int v = 0; v < list.VtxBuffer.Size; ++v)
      tiles.VertexHashes[v] = HashVertex(list.VtxBuffer[v]);
    for (const ImDrawCmd& command : list.CmdBuffer) {
      const PixelBounds scissor = ScissorOf(frame, command, framebuffer);
      if (scissor.Empty()) continue;
      // The texture and scissor box enter every triangle's hash, so the same triangle drawn with
      // another texture or clip changes the tiles it touches.
      uint64_t commandHash = Mix(0, reinterpret_cast<uintptr_t>(command.TextureId));
      commandHash =
          Mix(commandHash, static_cast<uint64_t>(static_cast<uint32_t>(scissor.X0)) << 32 |
                               static_cast<uint32_t>(scissor.Y0));
      commandHash =
          Mix(commandHash, static_cast<uint64_t>(static_cast<uint32_t>(scissor.X1)) << 32 |
                               static_cast<uint32_t>(scissor.Y1));
      const uint64_t* vertexHashes = tiles.VertexHashes.data() + command.VtxOffset;
      ForEachTriangle(
          frame, list, command, scissor,
          [&](unsigned, ImDrawIdx a, ImDrawIdx b, ImDrawIdx c, const PixelBounds& bounds) {
            const uint64_t triangle =
                Mix(Mix(Mix(commandHash, vertexHashes[a]), vertexHashes[b]), vertexHashes[c]);
            // Each tile folds in the triangle's hash after those of earlier triangles, so draw
            // order is kept.
            ForEachTile(bounds, tiles.Columns, [&](int tile) {
              tiles.Scratch[tile] = Mix(tiles.Scratch[tile], triangle);
            });
          });
    }
  }
}

// Merges the changed tiles into rectangles: runs along each row, and runs of
// the same columns in consecutive rows into one.
std::vector<PixelRect> MergeChangedTiles(RedrawTiles& tiles, const std::vector<bool>& changed) {
  std::vector<PixelRect> rects;
  // Every tile starts at -1 (unchanged); only tiles of a merged run get a rectangle index.
  tiles.RectOfTile.assign(changed.size(), -1);
  struct Span {
    int First, End, Rect;
  };
  // above holds the previous row's runs with their rectangles. A run extends a rectangle only when
  // it spans exactly the same columns; otherwise it starts a new one. Example: columns 2 to 4
  // changed in rows 0 and 1 give one rectangle at x 64, width 96, height 64.
  std::vector<Span> above;
  std::vector<Span> current;
  for (int row = 0; row < tiles.Rows; ++row) {
    current.clear();
    for (int column = 0; column < tiles.Columns;) {
      if (!changed[row * tiles.Columns + column]) {
        ++column;
        continue;
      }
      const int first = column;
      while (column < tiles.Columns && changed[row * tiles.Columns + column]) ++column;
      const auto same = std::find_if(above.begin(), above.end(), [&](const Span& span) {
        return span.First == first && span.End == column;
      });
      const int y = row * kDamageTileSize;
      // The last row and column are cut at the framebuffer's edge; a framebuffer 100 pixels high
      // has a last row only 4 pixels high.
      const int bottom = std::min(y + kDamageTileSize, tiles.Height);
      int rect;
      if (same != above.end()) {
        rect = same->Rect;
        rects[rect].Height = bottom - rects[rect].Y;
      } else {
        rect = static_cast<int>(rects.size());
        const int x = first * kDamageTileSize;
        rects.push_back({x, y, std::min(column * kDamageTileSize, tiles.Width) - x, bottom - y});
      }
      // Runs in a row are disjoint, and each tile joins a single run, so the rectangles never
      // overlap.
      for (int c = first; c < column; ++c) tiles.RectOfTile[row * tiles.Columns + c] = rect;
      current.push_back({first, column, rect});
    }
    std::swap(above, current);
  }
  return rects;
}

}  // namespace

// On the first call tiles.Width is 0, so the size check below starts a new grid and forces a whole
// frame.
RedrawDamage FindRedrawDamage(const ImDrawData& frame, const float clearColour[4],
                              RedrawTiles& tiles, bool everything) {
  const PixelBounds framebuffer = FramebufferOf(frame);
  if (framebuffer.Empty() || !CanRestrict(frame)) {
    tiles.Width = 0;  // the next frame that can be cut down starts whole
    return {true, {}};
  }
  // A new size makes the old hashes meaningless, so the grid is rebuilt, Hashes is zeroed and the
  // frame is drawn whole.
  if (framebuffer.X1 != tiles.Width || framebuffer.Y1 != tiles.Height) {
    tiles.Width = framebuffer.X1;
    tiles.Height = framebuffer.Y1;
    tiles.Columns = (tiles.Width + kDamageTileSize - 1) / kDamageTileSize;
    tiles.Rows = (tiles.Height + kDamageTileSize - 1) / kDamageTileSize;
    tiles.Hashes.assign(static_cast<std::size_t>(tiles.Columns) * tiles.Rows, 0);
    everything = true;
  }
  HashTiles(frame, clearColour, tiles);
  // After the swap, Hashes holds this frame's hashes for the next call and Scratch holds the last
  // frame's, which the loop below compares against.
  std::swap(tiles.Hashes, tiles.Scratch);
  // Even a whole frame is hashed first, so the next frame has hashes to compare with.
  if (everything) return {true, {}};
  std::vector<bool> changed(tiles.Hashes.size());
  bool any = false;
  for (std::size_t t = 0; t < changed.size(); ++t) {
    changed[t] = tiles.Hashes[t] != tiles.Scratch[t];
    any = any || changed[t];
  }
  if (!any) return {false, {}};
  return {false, MergeChangedTiles(tiles, changed)};
}

// Relies on the conditions CanRestrict checked in FindRedrawDamage, and on the RectOfTile from the
// call that produced rects.
void RestrictToRects(ImDrawData& frame, const std::vector<PixelRect>& rects, RedrawTiles& tiles) {
  const PixelBounds framebuffer = FramebufferOf(frame);
  const std::size_t count = rects.size();
  tiles.Indices.resize(count);
  tiles.Runs.resize(count);
  // Seen holds, per rectangle, the serial of the last triangle added, so a triangle touching
  // several tiles of one rectangle is added to it once, yet once to each rectangle it touches.
  tiles.Seen.assign(count, ~0u);
  unsigned serial = 0;
  if (tiles.Commands.size() < static_cast<std::size_t>(frame.CmdListsCount)) {
    tiles.Commands.resize(static_cast<std::size_t>(frame.CmdListsCount));
    tiles.IndexBuffers.resize(static_cast<std::size_t>(frame.CmdListsCount));
  }
  frame.TotalIdxCount = 0;
  for (int l = 0; l < frame.CmdListsCount; ++l) {
    ImDrawList& list = *frame.CmdLists[l];
    for (std::size_t r = 0; r < count; ++r) {
      tiles.Indices[r].clear();
      tiles.Runs[r].clear();
    }
    for (int c = 0; c < list.CmdBuffer.Size; ++c) {
      const ImDrawCmd& command = list.CmdBuffer[c];
      const PixelBounds scissor = ScissorOf(frame, command, framebuffer);
      if (scissor.Empty()) continue;
      const ImDrawIdx* source = list.IdxBuffer.Data + command.IdxOffset;
      ForEachTriangle(frame, list, command, scissor,
                      [&](unsigned i, ImDrawIdx, ImDrawIdx, ImDrawIdx, const PixelBounds& bounds) {
                        ++serial;
                        ForEachTile(bounds, tiles.Columns, [&](int tile) {
                          const int r = tiles.RectOfTile[tile];
                          if (r < 0 || tiles.Seen[r] == serial) return;
                          tiles.Seen[r] = serial;
                          std::vector<ImDrawIdx>& out = tiles.Indices[r];
                          out.insert(out.end(), source + i, source + i + 3);
                          auto& runs = tiles.Runs[r];
                          // Consecutive triangles of one command join a single (command index,
                          // index count) run, so each run becomes a single command.
                          if (runs.empty() || runs.back().first != c) runs.push_back({c, 0});
                          runs.back().second += 3;
                        });
                      });
    }
    // Rectangles are emitted in turn and triangles keep their order within each; since rectangles
    // do not overlap, their order among each other changes no pixel.
    ImVector<ImDrawCmd>& commands = tiles.Commands[static_cast<std::size_t>(l)];
    ImVector<ImDrawIdx>& indices = tiles.IndexBuffers[static_cast<std::size_t>(l)];
    commands.resize(0);
    indices.resize(0);
    for (std::size_t r = 0; r < count; ++r) {
      const PixelRect& rect = rects[r];
      const PixelBounds area{rect.X, rect.Y, rect.X + rect.Width, rect.Y + rect.Height};
      unsigned offset = 0;
      for (const auto& [c, elements] : tiles.Runs[r]) {
        ImDrawCmd command = list.CmdBuffer[c];
        const PixelBounds clip = Intersect(ScissorOf(frame, command, framebuffer), area);
        // The clip is the command's scissor cut to the rectangle, put back in display coordinates;
        // at scale 1 with a whole-pixel DisplayPos, ScissorOf turns it back into this box.
        command.ClipRect = ImVec4(static_cast<float>(clip.X0) + frame.DisplayPos.x,
                                  static_cast<float>(clip.Y0) + frame.DisplayPos.y,
                                  static_cast<float>(clip.X1) + frame.DisplayPos.x,
                                  static_cast<float>(clip.Y1) + frame.DisplayPos.y);
        // IdxOffset points into the new index buffer; VtxOffset and the vertex buffer are
        // untouched, so the copied indices still pick the same vertices.
        command.IdxOffset = static_cast<unsigned>(indices.Size);
        command.ElemCount = elements;
        commands.push_back(command);
        const std::vector<ImDrawIdx>& from = tiles.Indices[r];
        for (unsigned k = 0; k < elements; ++k) indices.push_back(from[offset + k]);
        offset += elements;
      }
    }
    // Swapping hands the list the cut-down buffers and leaves its old ones in tiles to be refilled
    // next frame, so none is freed.
    list.CmdBuffer.swap(commands);
    list.IdxBuffer.swap(indices);
    // TotalIdxCount was zeroed above and is summed again over the cut-down lists.
    frame.TotalIdxCount += list.IdxBuffer.Size;
  }
}

}  // namespace telvane
