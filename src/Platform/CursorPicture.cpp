// A cursor drawn as a picture into a surface (the settings' cursor choices):
// the first frame of a cursor made from a file, blended by its alpha, or the
// system arrow's own shape.
#include <iterator>

#include "Platform/Cursor.h"
#include "Platform/Display.h"
#include "Platform/Surface.h"
#include "Platform/SurfaceDraw.h"
#include "Platform/SystemState.h"

namespace plat {
namespace {

// The arrow: 'B' its black outline, 'W' its white inside.
constexpr const char* kArrow[] = {
    "B",           "BB",          "BWB",         "BWWB",        "BWWWB",       "BWWWWB",      "BWWWWWB",
    "BWWWWWWB",    "BWWWWWWWB",   "BWWWWWWWWB",  "BWWWWWWWWWB", "BWWWWWWBBBBB", "BWWWBWWB",    "BWWB BWWB",
    "BWB  BWWB",   "BB    BWWB",  "B     BWWB",  "       BWWB", "        BB",
};

// Writes one pixel and drops it when it lies outside the surface, so a picture may hang over an
// edge. The offset is worked out in 64 bits, which keeps row times pitch from overflowing.
void Put(SurfaceDC* dc, int32_t x, int32_t y, uint32_t pixel) {
  if (x < 0 || y < 0 || x >= dc->width || y >= dc->height) return;
  const uint32_t bytes = LayoutBytes(dc->layout);
  uint8_t* p = dc->bits + static_cast<int64_t>(y) * dc->pitch + static_cast<int64_t>(x) * bytes;
  // Lowest byte first: a two-byte pixel 0x1234 is stored as 34 12.
  for (uint32_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(pixel >> (8 * i));
}

// 0xAARRGGBB over what is there.
void Blend(SurfaceDC* dc, int32_t x, int32_t y, uint32_t argb) {
  // Put makes the same test, but the pixel underneath is read before Put is reached.
  if (x < 0 || y < 0 || x >= dc->width || y >= dc->height) return;
  const uint32_t a = argb >> 24;
  if (a == 0) return;
  const uint32_t bytes = LayoutBytes(dc->layout);
  const uint8_t* p = dc->bits + static_cast<int64_t>(y) * dc->pitch + static_cast<int64_t>(x) * bytes;
  const uint32_t under = PixelToRgb(dc->layout, ReadLayoutPixel(p, bytes));
  auto mix = [&](int shift) {
    const uint32_t top = (argb >> shift) & 0xFF, bottom = (under >> shift) & 0xFF;
    // A weighted mean, with 127 added to round to the nearest: 255 at alpha 128 over 0 gives
    // (32640 + 127) / 255 = 128.
    return (top * a + bottom * (255 - a) + 127) / 255;
  };
  // mix(16) is red, which a COLORREF holds in its lowest byte, so red and blue change places.
  const uint32_t colourRef = mix(16) | (mix(8) << 8) | (mix(0) << 16);
  Put(dc, x, y, ColourRefToPixel(dc->layout, colourRef));
}

}  // namespace

// The arrow comes from the table above and needs no System. Other ids are looked up among the
// pictures CreateAnimatedCursor kept; without one, nothing is drawn and the result is false.
bool DrawCursorPicture(SurfaceDC* dc, int32_t x, int32_t y, CursorId id) {
  if (!dc || !dc->bits || id == 0) return false;
  if (id == kArrowCursor) {
    const uint32_t black = ColourRefToPixel(dc->layout, 0), white = ColourRefToPixel(dc->layout, 0xFFFFFF);
    // Rows differ in length and end at their terminator; a space leaves the surface as it is.
    for (size_t row = 0; row < std::size(kArrow); ++row)
      for (int32_t col = 0; kArrow[row][col]; ++col)
        if (kArrow[row][col] != ' ')
          Put(dc, x + col, y + static_cast<int32_t>(row), kArrow[row][col] == 'B' ? black : white);
    return true;
  }
  if (!HasSystem()) return false;
  const auto& pictures = Sys().Internal().cursorPictures;
  const auto it = pictures.find(id);
  if (it == pictures.end()) return false;
  const CursorFrame& frame = it->second;
  // Pixels lie row after row without padding: in a frame 32 wide, column 5 of row 2 is entry 69.
  for (int32_t row = 0; row < frame.height; ++row)
    for (int32_t col = 0; col < frame.width; ++col)
      Blend(dc, x + col, y + row, frame.argb[static_cast<size_t>(row) * static_cast<size_t>(frame.width) + col]);
  return true;
}

}  // namespace plat
