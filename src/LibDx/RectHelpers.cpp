/*
 * Cuts, joins and subtracts rectangles, turns channel masks into shifts, and moves pixel rows
 * inside or between byte buffers. Right and bottom are the first column and row outside a
 * rectangle. The subtraction uses the clip step to bound its hole, and the three exported movers
 * share one template that varies only in bytes per pixel.
 */
#include "LibDx/RectHelpers.h"

#include <cstring>

// Each edge moves on its own: a left..right of 0..10 cut to 4..8 gives deltas 4 and -2. Rectangles
// that do not meet come out inverted, with false returned and rect still changed.
bool ClipRect(i32* edgeDeltas, const Rect* clip, Rect* rect) {
  i32 dl = rect->left < clip->left ? clip->left - rect->left : 0;
  i32 dt = rect->top < clip->top ? clip->top - rect->top : 0;
  i32 dr = rect->right > clip->right ? clip->right - rect->right : 0;
  i32 db = rect->bottom > clip->bottom ? clip->bottom - rect->bottom : 0;
  rect->left += dl;
  rect->top += dt;
  rect->right += dr;
  rect->bottom += db;
  if (edgeDeltas) {
    edgeDeltas[0] = dl;
    edgeDeltas[1] = dt;
    edgeDeltas[2] = dr;
    edgeDeltas[3] = db;
  }
  return !RectIsEmpty(*rect);
}

void RectUnion(Rect* out, const Rect* a, const Rect* b) {
  Rect r;
  r.left = a->left < b->left ? a->left : b->left;
  r.top = a->top < b->top ? a->top : b->top;
  r.right = a->right > b->right ? a->right : b->right;
  r.bottom = a->bottom > b->bottom ? a->bottom : b->bottom;
  *out = r;
}

u32 RectSubtract(Rect out[4], const Rect* a, const Rect* b) {
  Rect c = *b;
  if (!ClipRect(nullptr, a, &c)) {
    out[0] = *a;
    return 1;
  }
  u32 n = 0;
  auto put = [&](Rect r) {
    if (!RectIsEmpty(r)) out[n++] = r;
  };
  // The strips above and below take the full width of a, the side strips only the rows of c, so no
  // two overlap. A hole in the middle yields four.
  if (a->top < c.top) put({a->left, a->top, a->right, c.top});
  if (a->bottom > c.bottom) put({a->left, c.bottom, a->right, a->bottom});
  if (a->left < c.left) put({a->left, c.top, c.left, c.bottom});
  if (a->right > c.right) put({c.right, c.top, a->right, c.bottom});
  return n;
}

// Mask 0xF800 with 2 bytes has bits 11 to 15: width 5, right shift 3, left shift 11. A channel
// wider than 8 bits gets both shifts 0.
void GetMaskShifts(u32 mask, u32 bytes, u8* rightShift, u8* leftShift, u8* bitCount) {
  i32 top = static_cast<i32>(bytes * 8) - 1;
  if (top > 31) top = 31;
  i32 high = top;
  while (high > 0 && !(mask & (1u << high))) --high;
  i32 low = 0;
  while (low < top && !(mask & (1u << low))) ++low;
  i32 width = high - low + 1;
  u8 rs = 0, ls = 0;
  if (width <= 8) {
    rs = static_cast<u8>(8 - width);
    ls = static_cast<u8>(low);
  }
  if (rightShift) *rightShift = rs;
  if (leftShift) *leftShift = ls;
  if (bitCount) *bitCount = static_cast<u8>(width);
}

void CopyBytePlane(u8* dst, i32 dstPitch, const u8* src, i32 srcPitch, u32 width, u32 height) {
  if (width == 0 || height == 0) return;
  for (u32 y = 0; y < height; ++y) {
    std::memmove(dst, src, width);
    dst += dstPitch;
    src += srcPitch;
  }
}

namespace {

template <u32 Bpp>
void MoveRect(u8* bits, i32 pitch, i32 srcX, i32 srcY, i32 dstX, i32 dstY, i32 width, i32 height) {
  if (width <= 0 || height <= 0) return;
  // Rows in the order that never reads a row already written; inside a row
  // memmove handles the overlap.
  const bool up = dstY > srcY;
  const size_t bytes = static_cast<size_t>(width) * Bpp;
  for (i32 j = 0; j < height; ++j) {
    // Moving down by one row starts at the last row, since writing the first would land on the
    // second source row.
    i32 row = up ? height - 1 - j : j;
    const u8* s = bits + static_cast<i64>(srcY + row) * pitch + static_cast<i64>(srcX) * Bpp;
    u8* d = bits + static_cast<i64>(dstY + row) * pitch + static_cast<i64>(dstX) * Bpp;
    std::memmove(d, s, bytes);
  }
}

}  // namespace

void MoveRect16(u8* bits, i32 pitch, i32 srcX, i32 srcY, i32 dstX, i32 dstY, i32 width, i32 height) {
  MoveRect<2>(bits, pitch, srcX, srcY, dstX, dstY, width, height);
}
void MoveRect24(u8* bits, i32 pitch, i32 srcX, i32 srcY, i32 dstX, i32 dstY, i32 width, i32 height) {
  MoveRect<3>(bits, pitch, srcX, srcY, dstX, dstY, width, height);
}
void MoveRect32(u8* bits, i32 pitch, i32 srcX, i32 srcY, i32 dstX, i32 dstY, i32 width, i32 height) {
  MoveRect<4>(bits, pitch, srcX, srcY, dstX, dstY, width, height);
}
