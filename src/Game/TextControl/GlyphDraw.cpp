/*
 * Turns rasterised glyphs into 8-bit coverage, 0 to 255, in a caller's plane or a new surface. The
 * drawing calls share one path: Fetch gets the bitmap and its metrics at the chosen quality, then
 * Write clips the box and converts each row by the bitmap's form, from single bits, from grey
 * levels or from a double-size rendering. DrawText repeats this for each character and moves a pen
 * along one baseline. Metrics are handed out at normal size even when the bitmap is twice as
 * large. A glyph without pixels counts as a success and draws nothing.
 */
#include "Game/TextControl/GlyphDraw.h"

#include <algorithm>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "LibApp/Trace.h"
#include "Platform/Text.h"

namespace {

// The shift fits the highest level of each grey format: 4 * 255 >> 2, 16 * 255 >> 4 and 64 * 255
// >> 6 all give 255.
struct QualityForm {
  plat::GlyphFormat format;
  bool doubleSize;
  u32 shift;  // levels to 0..255: value * 255 >> shift; 0 for monochrome
};

QualityForm FormOf(u32 quality) {
  static const QualityForm kForms[7] = {
      {plat::GlyphFormat::Mono, false, 0},  {plat::GlyphFormat::Gray2, false, 2}, {plat::GlyphFormat::Gray4, false, 4},
      {plat::GlyphFormat::Gray8, false, 6}, {plat::GlyphFormat::Gray2, true, 2},  {plat::GlyphFormat::Gray4, true, 4},
      {plat::GlyphFormat::Gray8, true, 6},
  };
  // Quality 5, for example, takes 17 grey levels at double size with shift 4.
  return kForms[quality > 6 ? 6 : quality];
}

// A glyph fetched from the rasteriser, with the metrics of the normal size.
struct Fetched {
  // Keeps its own metrics at the size rendered, which ReduceRow needs; the metrics below are the
  // halved ones for a double-size form.
  plat::GlyphBitmap bitmap;
  plat::GlyphMetrics metrics;
  QualityForm form;
  bool empty = true;
};

// On false the callers return before they copy the metrics, so the caller's metrics stay as they
// were.
bool Fetch(plat::Font* font, u32 code, u32 quality, Fetched* out) {
  if (!font) {
    TRACE_ERROR();
    return false;
  }
  out->form = FormOf(quality);
  if (!font->GetGlyph(code, out->form.format, out->form.doubleSize, &out->bitmap)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "glyph outline failed : code=0x%04x", code);
    TRACE_ERROR();
    return false;
  }
  // A character such as a space has no black box. It gets zero metrics and success, so callers
  // test empty before they touch the bits.
  out->empty = out->bitmap.size == 0 || !out->bitmap.bits || out->bitmap.metrics.blackBoxX == 0 ||
               out->bitmap.metrics.blackBoxY == 0;
  if (out->empty) {
    out->metrics = plat::GlyphMetrics{};
    return true;
  }
  out->metrics = out->bitmap.metrics;
  if (out->form.doubleSize) {
    plat::GlyphMetrics& m = out->metrics;
    // The box rounds up so that an odd last column or row keeps its own output pixel: 13 rendered
    // columns become 7, not 6.
    m.blackBoxX = (m.blackBoxX + 1) >> 1;
    m.blackBoxY = (m.blackBoxY + 1) >> 1;
    m.originX >>= 1;
    m.originY >>= 1;
    m.cellIncX = static_cast<i16>(m.cellIncX >> 1);
    m.cellIncY = static_cast<i16>(m.cellIncY >> 1);
  }
  // A bitmap smaller than its own box would be read past.
  const plat::GlyphBitmap& b = out->bitmap;
  // Monochrome rows hold eight pixels to a byte, so 10 pixels need 2 bytes; grey rows take a byte
  // per pixel. The test uses the bitmap's own box, not the halved one, because that is what Write
  // and ReduceRow read.
  const u64 rowBytes = out->form.shift == 0 ? (b.metrics.blackBoxX + 7) / 8 : b.metrics.blackBoxX;
  if (b.pitch < rowBytes || static_cast<u64>(b.pitch) * b.metrics.blackBoxY > b.size) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// Levels to coverage: level * 255 >> shift, one table per shift.
const u8* ScaleTable(u32 shift) {
  struct Tables {
    u8 t[3][256];
    Tables() {
      // The min matters for values above a format's top level: 5 at shift 2 would give 318 and
      // wrap in a byte.
      for (u32 k = 0; k < 3; ++k)
        for (u32 v = 0; v < 256; ++v) t[k][v] = static_cast<u8>(std::min<u32>(255, (v * 255) >> (2 + 2 * k)));
    }
  };
  static const Tables tables;
  // Shifts 2, 4 and 6 select tables 0, 1 and 2. Shift 0 would wrap to a huge index, so monochrome
  // must not come here.
  return tables.t[(shift - 2) / 2];
}

// One row of the 2x2 reduction of the double-size rendering, output columns
// [x0, x1): each pixel is its 2x2 block's sum >> 2; a last odd column takes
// its upper pixel >> 1, a last odd row its left pixel >> 1, the corner of
// both its single pixel >> 2.
void ReduceRow(const plat::GlyphBitmap& b, u32 oy, u32 x0, u32 x1, const u8* scale, u8* d) {
  const u32 W = b.metrics.blackBoxX, H = b.metrics.blackBoxY;
  const u32 sy = oy * 2;
  const u8* r0 = b.bits + static_cast<size_t>(sy) * b.pitch;
  const bool below = sy + 1 < H;
  // Without a row below, r1 stays on r0 so that no pointer past the bitmap is formed.
  const u8* r1 = below ? r0 + b.pitch : r0;
  // A width of 5 gives 2 pairs, so output columns 0 and 1 are full and column 2 is the odd one. x1
  // must not exceed the rounded-up half width, 3 here; then at most one column is left after the
  // loops.
  const u32 pairs = W / 2;  // output columns with a full pair
  u32 ox = x0;
  if (below) {
    for (const u32 end = std::min(x1, pairs); ox < end; ++ox) {
      const u32 sx = ox * 2;
      *d++ = scale[(r0[sx] + r0[sx + 1] + r1[sx] + r1[sx + 1]) >> 2];
    }
  } else {
    for (const u32 end = std::min(x1, pairs); ox < end; ++ox) *d++ = scale[r0[ox * 2] >> 1];
  }
  if (ox < x1) *d = scale[below ? r0[ox * 2] >> 1 : r0[ox * 2] >> 2];  // the odd last column
}

// Levels to coverage along a row, as ScaleTable maps them: min(255, v * 255 >> shift).
void ScaleLevels(const u8* s, u8* d, u32 count, u32 shift, const u8* scale) {
  u32 x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), by = _mm_set1_epi16(255);
  const __m128i bits = _mm_cvtsi32_si128(static_cast<int>(shift));
  // The pack reads its words as signed, so the shift must come first and be at least 2: 255 * 255
  // is 65025, which would count as negative, while 65025 >> 2 is 16256 and saturates to 255.
  for (; x + 16 <= count; x += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    // v * 255 fits 16 bits; the pack saturates to 255 as the min does.
    const __m128i lo = _mm_srl_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), by), bits);
    const __m128i hi = _mm_srl_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), by), bits);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(lo, hi));
  }
#endif
  // Takes the last pixels of a row that do not fill 16, or the whole row without SSE2.
  for (; x < count; ++x) d[x] = scale[s[x]];
}

// Writes the part of the glyph box at (x, y) that lies inside clip.
void Write(const Fetched& f, u8* plane, i32 pitch, i32 x, i32 y, const Rect& clip) {
  const u32 w = f.metrics.blackBoxX, h = f.metrics.blackBoxY;
  // 64-bit sums keep x + w from overflowing. With x = -3, w = 10 and a clip from 0 to 100, left is
  // 0 and right is 7, so glyph columns 3 to 9 are drawn from plane column 0.
  const i64 left = std::max<i64>(x, clip.left), top = std::max<i64>(y, clip.top);
  const i64 right = std::min<i64>(static_cast<i64>(x) + w, clip.right);
  const i64 bottom = std::min<i64>(static_cast<i64>(y) + h, clip.bottom);
  // This also guards the casts below: for a box wholly outside the clip, right - x can be negative
  // and would become a huge unsigned count.
  if (left >= right || top >= bottom) return;
  const u32 gx0 = static_cast<u32>(left - x), gx1 = static_cast<u32>(right - x);
  const u32 gy0 = static_cast<u32>(top - y), gy1 = static_cast<u32>(bottom - y);
  const u8* src = f.bitmap.bits;
  const size_t srcPitch = f.bitmap.pitch;
  for (u32 gy = gy0; gy < gy1; ++gy) {
    u8* d = plane + (static_cast<i64>(y) + gy) * pitch + left;
    if (f.form.doubleSize) {
      ReduceRow(f.bitmap, gy, gx0, gx1, ScaleTable(f.form.shift), d);
    } else if (f.form.shift == 0) {
      const u8* s = src + gy * srcPitch;
      // The leftmost pixel is the highest bit: pixel 10 is in byte 1 under mask 0x20.
      for (u32 gx = gx0; gx < gx1; ++gx) d[gx - gx0] = (s[gx >> 3] & (0x80 >> (gx & 7))) ? 255 : 0;
    } else {
      ScaleLevels(src + gy * srcPitch + gx0, d, gx1 - gx0, f.form.shift, ScaleTable(f.form.shift));
    }
  }
}

}  // namespace

bool DrawGlyphAt(u8* plane, i32 pitch, i32 x, i32 y, const Rect& clip, plat::Font* font, u32 code, u32 quality,
                 u32 glyphFlags, plat::GlyphMetrics* metrics) {
  (void)glyphFlags;  // no glyph flag changes the rendering in this system
  Fetched f;
  if (!Fetch(font, code, quality, &f)) return false;
  if (metrics) *metrics = f.metrics;
  // The metrics are already set here, so a null plane serves to measure a glyph without drawing
  // it.
  if (!plane || f.empty) return true;
  Write(f, plane, pitch, x, y, clip);
  return true;
}

bool DrawGlyph(u8* dest, i32 pitch, const Rect* clip, plat::Font* font, u32 code, u32 quality, u32 glyphFlags,
               plat::GlyphMetrics* metrics) {
  Fetched f;
  if (!Fetch(font, code, quality, &f)) return false;
  if (metrics) *metrics = f.metrics;
  if (!dest || f.empty) return true;
  // The clip can only shrink the glyph's box, so a clip larger than the glyph, or with negative
  // edges, reads nothing outside the bitmap.
  Rect box{0, 0, static_cast<i32>(f.metrics.blackBoxX), static_cast<i32>(f.metrics.blackBoxY)};
  if (clip) {
    box.left = std::max(box.left, clip->left);
    box.top = std::max(box.top, clip->top);
    box.right = std::min(box.right, clip->right);
    box.bottom = std::min(box.bottom, clip->bottom);
  }
  Write(f, dest, pitch, 0, 0, box);
  (void)glyphFlags;
  return true;
}

bool DrawGlyphCoverage(plat::Font* font, u32 code, u32 quality, u32 glyphFlags, plat::GlyphMetrics* metrics,
                       AlphaSurface* coverage) {
  (void)glyphFlags;
  Fetched f;
  if (!Fetch(font, code, quality, &f)) return false;
  if (metrics) *metrics = f.metrics;
  if (!coverage) return true;
  if (f.empty) {
    // Released so that a surface used again does not keep the coverage of an earlier glyph.
    coverage->Release();
    return true;
  }
  const plat::GlyphMetrics& m = f.metrics;
  if (!coverage->Create(m.blackBoxX, m.blackBoxY, 4, false) || !coverage->Clear()) {
    TRACE_ERROR();
    return false;
  }
  Write(f, coverage->GetPlane(), coverage->GetPitch(), 0, 0,
        Rect{0, 0, static_cast<i32>(m.blackBoxX), static_cast<i32>(m.blackBoxY)});
  return true;
}

u32 TextCodeAt(const char* text, i32 length, i32 i, i32* bytes) {
  const u8 c = static_cast<u8>(text[i]);
  // text[i] is read unchecked, so i must lie inside the text. The bytes 0x82 0xA0 give code 0x82A0
  // and a count of 2; 0x82 as the last byte gives 0x82 and a count of 1.
  if (plat::IsLeadByte(c) && i + 1 < length) {
    *bytes = 2;
    return static_cast<u32>(c) << 8 | static_cast<u8>(text[i + 1]);
  }
  *bytes = 1;
  return c;
}

bool DrawText(u8* dest, i32 pitch, i32 width, i32 height, plat::Font* font, const char* text, i32 length,
              u32 quality, Rect* outRect, i32 fixedAdvance, u32 flags) {
  // Set before the checks, so that a refused call also leaves an empty rectangle.
  if (outRect) *outRect = Rect{0, 0, 0, 0};
  if (!dest || !font || (!text && length > 0) || width < 0 || height < 0) {
    TRACE_ERROR();
    return false;
  }
  plat::TextMetrics tm;
  font->GetTextMetrics(&tm);
  const Rect clip{0, 0, width, height};
  i64 pen = 0;
  i32 right = 0, bottom = 0;
  for (i32 i = 0; i < length;) {
    i32 bytes = 1;
    const u32 code = TextCodeAt(text, length, i, &bytes);
    i += bytes;
    plat::AbcWidths abc;
    // A character that fails here or in Fetch ends the string. The call still returns true, with
    // outRect covering what was drawn before it.
    if (!font->GetCharAbcWidths(code, &abc)) {
      TRACE_ERROR();
      break;
    }
    Fetched f;
    if (!Fetch(font, code, quality, &f)) {
      TRACE_ERROR();
      break;
    }
    // The black box hangs from the pen and the baseline, which lies ascent rows below the plane's
    // top: with ascent 20 and originY 18 it starts at row 2.
    const i64 left = pen + f.metrics.originX;
    const i64 top = static_cast<i64>(tm.ascent) - f.metrics.originY;
    // These limits keep the casts to i32 in range. left needs no lower limit of its own because
    // the pen is bounded at the end of each pass.
    if (!f.empty && left < (1 << 28) && top > -(1 << 28) && top < (1 << 28)) {
      Write(f, dest, pitch, static_cast<i32>(left), static_cast<i32>(top), clip);
      // right and bottom are not clipped, so outRect can reach beyond the plane's width and
      // height.
      right = static_cast<i32>(left + f.metrics.blackBoxX);
      bottom = std::max<i32>(bottom, static_cast<i32>(top + f.metrics.blackBoxY));
    }
    // The advance also counts for a glyph without pixels, so a space moves the pen though nothing
    // is drawn.
    pen += (flags & kDrawTextFixedAdvance) ? fixedAdvance : static_cast<i64>(abc.a) + abc.b + abc.c;
    if (pen > (1 << 28) || pen < -(1 << 28)) break;
  }
  if (outRect) *outRect = Rect{0, 0, right, bottom};
  return true;
}
