/*
 * Draws pen lines and filled rectangles straight into the locked bits of a SurfaceDC. The colour
 * is turned once per call into the layout's pixel value, and every pixel then goes through one
 * clipped write. Pen colour, style, phase and position live in the context, so successive lines
 * join up.
 */
#include "Platform/SurfaceDraw.h"

#include <algorithm>
#include <cstdlib>

#include "Platform/Display.h"

namespace plat {
namespace {

// The channel value c (0..255) placed under mask.
uint32_t Channel(uint32_t c, uint32_t mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const uint32_t max = mask >> shift;
  // Scales with rounding: for c = 128 under mask 0xF800, shift is 11 and max 31, so (3968 + 127) /
  // 255 = 16, stored as 0x8000.
  return ((c * max + 127) / 255) << shift;
}

void Plot(SurfaceDC* dc, int32_t x, int32_t y, uint32_t pixel, uint32_t bytes) {
  if (x < 0 || y < 0 || x >= dc->width || y >= dc->height) return;
  uint8_t* p = dc->bits + static_cast<int64_t>(y) * dc->pitch + static_cast<int64_t>(x) * bytes;
  // Low byte first and byte by byte, so 3-byte pixels and unaligned rows need no special case.
  for (uint32_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(pixel >> (8 * i));
}

}  // namespace

uint32_t ColourRefToPixel(PixelLayout layout, uint32_t colour) {
  uint32_t r, g, b;
  LayoutMasks(layout, &r, &g, &b);
  return Channel(colour & 0xFF, r) | Channel((colour >> 8) & 0xFF, g) | Channel((colour >> 16) & 0xFF, b);
}

void SelectSurfacePen(SurfaceDC* dc, uint32_t colour, SurfacePenStyle style) {
  if (!dc) return;
  dc->penColour = colour & 0xFFFFFF;
  dc->penStyle = style;
  dc->penPhase = 0;
}

void SurfaceMoveTo(SurfaceDC* dc, int32_t x, int32_t y) {
  if (!dc) return;
  dc->penX = x;
  dc->penY = y;
}

void SurfaceLineTo(SurfaceDC* dc, int32_t x, int32_t y) {
  if (!dc || !dc->bits) return;
  const uint32_t bytes = LayoutBytes(dc->layout);
  const uint32_t pixel = ColourRefToPixel(dc->layout, dc->penColour);
  int32_t cx = dc->penX, cy = dc->penY;
  const int32_t dx = std::abs(x - cx), dy = -std::abs(y - cy);
  const int32_t sx = cx < x ? 1 : -1, sy = cy < y ? 1 : -1;
  int32_t err = dx + dy;
  while (cx != x || cy != y) {
    if (dc->penStyle != kPenDotted || (dc->penPhase & 1) == 0) Plot(dc, cx, cy, pixel, bytes);
    // Counts skipped and clipped pixels too, so the dot pattern does not shift at the surface's
    // edge.
    ++dc->penPhase;
    // Both tests use this one value, taken before either changes err. From (0,0) to (3,1), err
    // starts at 2 and the pixels are (0,0), (1,0), (2,1).
    const int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      cx += sx;
    }
    if (e2 <= dx) {
      err += dx;
      cy += sy;
    }
  }
  dc->penX = x;
  dc->penY = y;
}

void SurfaceFillRect(SurfaceDC* dc, const PixelRect& rect, uint32_t colour) {
  if (!dc || !dc->bits) return;
  const uint32_t bytes = LayoutBytes(dc->layout);
  const uint32_t pixel = ColourRefToPixel(dc->layout, colour & 0xFFFFFF);
  // An empty or inverted rectangle leaves the loops nothing to do.
  const int32_t left = std::max(rect.left, 0), right = std::min(rect.right, dc->width);
  const int32_t top = std::max(rect.top, 0), bottom = std::min(rect.bottom, dc->height);
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x) Plot(dc, x, y, pixel, bytes);
}

}  // namespace plat
