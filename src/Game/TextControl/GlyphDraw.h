// Glyph coverage into 8-bit planes: one glyph at a quality (DrawGlyph) and a
// whole Shift-JIS string on one baseline (DrawText).
#pragma once
#include "LibApp/Types.h"
#include "LibGame/AlphaSurface.h"
#include "Platform/Fonts/Fonts.h"

// Quality 0 is monochrome, 1..3 grey with 5, 17 or 65 levels, 4..6 the same
// levels rendered at twice the size and reduced 2x2; more counts as 6.
// Null dest: metrics only. Otherwise coverage 0..255 goes to dest (glyph
// coordinates: (0, 0) is the black box's top-left), limited to clip when given.
bool DrawGlyph(u8* dest, i32 pitch, const Rect* clip, plat::Font* font, u32 code, u32 quality, u32 glyphFlags,
               plat::GlyphMetrics* metrics);

// The same in one fetch: the metrics and, when the glyph has a black box, its
// coverage in a new plane of the box's size (released when it has none).
bool DrawGlyphCoverage(plat::Font* font, u32 code, u32 quality, u32 glyphFlags, plat::GlyphMetrics* metrics,
                       AlphaSurface* coverage);

// The same, with glyph pixel (0, 0) landing at plane[y * pitch + x]; clip is
// in plane coordinates and must lie inside the plane.
bool DrawGlyphAt(u8* plane, i32 pitch, i32 x, i32 y, const Rect& clip, plat::Font* font, u32 code, u32 quality,
                 u32 glyphFlags, plat::GlyphMetrics* metrics);

// flags bit 1: every character advances by fixedAdvance instead of A + B + C.
constexpr u32 kDrawTextFixedAdvance = 0x2;

// Draws length bytes of text into a width x height plane; outRect (optional)
// receives {0, 0, right edge of the last black box, lowest glyph bottom}.
bool DrawText(u8* dest, i32 pitch, i32 width, i32 height, plat::Font* font, const char* text, i32 length,
              u32 quality, Rect* outRect, i32 fixedAdvance, u32 flags);

// The character code at text[i] of a text of length bytes and its byte count:
// lead x 256 + trail, or one byte (a lead byte without a trail inside the
// text is one invalid character).
u32 TextCodeAt(const char* text, i32 length, i32 i, i32* bytes);
