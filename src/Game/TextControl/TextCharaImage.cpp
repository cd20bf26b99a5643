/*
 * Keeps one character as a ready image with its colour, shadow and alpha, together with the
 * metrics that place it. Render fetches the glyph's coverage, Compose paints it into a slot of a
 * shared sheet or into a surface of its own, and Place works out where the image lies relative to
 * the drawing position. The coverage is kept, so Redecorate can change colour and shadow without
 * the font. Draw then blends only the used part of the slot. Every image access has to stay within
 * m_slot, because the rest of a sheet may belong to other characters.
 */
#include "Game/TextControl/TextCharaImage.h"

#include <algorithm>

#if defined(__SSE2__)
#include <immintrin.h>
#endif
#include <cstring>

#include "Game/TextControl/GlyphDraw.h"
#include "Game/TextControl/TextCharaSheet.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DD.h"
#include "LibDx/DDS.h"

namespace {

// The coverage blended at full opacity in the Normal mode onto the cleared
// image: where it is not 0 the pixel becomes the colour, everywhere else it
// stays 0, and the alpha is the coverage. Written directly, without the
// general blend's per-pixel division.
template <u32 Bpp>
void PaintCoverage(u8* bits, i32 pitch, u8* alpha, i32 alphaPitch, const AlphaSurface& cov, u32 pixel) {
  const u32 w = cov.GetWidth(), h = cov.GetHeight();
  const u32 bytes = Bpp == 4 ? 3 : Bpp;  // the fourth byte of a 32-bit pixel is left as it is
  u8 colour[4];
  // Splits the pixel low byte first, so the 16-bit and 24-bit forms can write just their first 2
  // or 3 bytes.
  for (u32 i = 0; i < 4; ++i) colour[i] = static_cast<u8>(pixel >> (8 * i));
  for (u32 y = 0; y < h; ++y) {
    const u8* c = cov.GetRow(y);
    u8* d = bits + static_cast<i64>(y) * pitch;
    u8* a = alpha + static_cast<i64>(y) * alphaPitch;
    // The alpha takes the coverage as it is, so soft edges live in the alpha alone while the pixel
    // carries the full colour.
    std::memcpy(a, c, w);
    if constexpr (Bpp == 4) {
      // The cleared pixels are 0, the fourth byte too: a whole-pixel select.
      const u32 p32 = pixel & 0x00FFFFFFu;
      u32 x = 0;
#if defined(__SSE2__)
      const __m128i colourv = _mm_set1_epi32(static_cast<int>(p32)), zero = _mm_setzero_si128();
      for (; x + 16 <= w; x += 16) {
        // 0xFF in every byte of a covered pixel's mask, widened to whole pixels.
        const __m128i set = _mm_xor_si128(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x)), zero),
                                          _mm_set1_epi8(-1));
        // Doubling each mask byte here and each pair below makes four equal bytes per pixel:
        // coverage 0, 5 gives masks 00, FF and then 00000000, FFFFFFFF, which keep or drop the
        // whole colour.
        const __m128i lo = _mm_unpacklo_epi8(set, set), hi = _mm_unpackhi_epi8(set, set);
        __m128i* out = reinterpret_cast<__m128i*>(d + 4 * x);
        _mm_storeu_si128(out, _mm_and_si128(_mm_unpacklo_epi16(lo, lo), colourv));
        _mm_storeu_si128(out + 1, _mm_and_si128(_mm_unpackhi_epi16(lo, lo), colourv));
        _mm_storeu_si128(out + 2, _mm_and_si128(_mm_unpacklo_epi16(hi, hi), colourv));
        _mm_storeu_si128(out + 3, _mm_and_si128(_mm_unpackhi_epi16(hi, hi), colourv));
      }
#endif
      for (; x < w; ++x) {
        const u32 v = c[x] ? p32 : 0u;
        std::memcpy(d + 4 * x, &v, 4);
      }
      continue;
    }
    for (u32 x = 0; x < w; ++x, d += Bpp) {
      // Skipped pixels are not written, so the caller must hand over an area that is already 0.
      if (!c[x]) continue;
      for (u32 k = 0; k < bytes; ++k) d[k] = colour[k];
    }
  }
}

}  // namespace

TextCharaImage::TextCharaImage() = default;
TextCharaImage::~TextCharaImage() = default;

// m_image and m_slot are kept so that the next Render can paint into the same slot. The empty
// m_srcRect is what makes Draw do nothing until then.
void TextCharaImage::Clear() {
  m_coverage.Release();
  m_outlineCoverage[0].Release();
  m_outlineCoverage[1].Release();
  m_srcRect = Rect{0, 0, 0, 0};
  m_imageX = m_imageY = 0;
  m_height = m_advance = m_ascent = m_internalLeading = 0;
  m_cellIncX = m_cellIncY = 0;
  m_originX = m_originY = 0;
  m_marginLeft = m_marginTop = 0;
  m_cellWidth = m_cellHeight = 0;
}

bool TextCharaImage::Render(u32 code, plat::Font* font, const plat::TextMetrics* tm, const GlyphStyle& style,
                            TextCharaSheets* sheets) {
  Clear();
  m_code = code;
  m_style = style;
  // Code 0 is an empty character: it succeeds with no image and no advance.
  if (code == 0) return true;
  if (!font) {
    TRACE_ERROR();
    return false;
  }
  plat::TextMetrics own;
  if (!tm) {
    font->GetTextMetrics(&own);
    tm = &own;
  }
  plat::GlyphMetrics gm;
  if (!DrawGlyphCoverage(font, code, style.quality, style.flags & 0xFFFF, &gm, &m_coverage)) {
    TRACE_ERROR();
    Clear();
    return false;
  }
  // A character without a black box, such as a space, skips Compose and keeps the empty m_srcRect,
  // but still gets its advance and line metrics below.
  if (gm.blackBoxX != 0 && gm.blackBoxY != 0 && !Compose(style, sheets)) {
    TRACE_ERROR();
    Clear();
    return false;
  }
  if (!font->GetCharAdvance(code, &m_advance)) {
    TRACE_ERROR();
    Clear();
    return false;
  }
  m_height = tm->height;
  m_ascent = tm->ascent;
  m_internalLeading = tm->internalLeading;
  m_cellIncX = gm.cellIncX;
  m_cellIncY = gm.cellIncY;
  m_originX = gm.originX;
  m_originY = gm.originY;
  // Needs the origins set just above and the margins from Compose, so it comes last.
  Place();
  m_style = style;
  return true;
}

void TextCharaImage::Place() {
  // The margins are the room a shadow takes to the left and above. Subtracting them keeps the
  // glyph itself in place: with originX 1 and a margin of 2 the image starts at -1 and the glyph,
  // 2 columns in, at 1 again.
  m_imageX = m_originX - m_marginLeft;
  m_imageY = m_internalLeading + m_ascent - m_originY - m_marginTop;
  m_cellWidth = m_advance;
  m_cellHeight = m_height;
}

bool TextCharaImage::Compose(const GlyphStyle& style, TextCharaSheets* sheets) {
  const i32 w = static_cast<i32>(m_coverage.GetWidth()), h = static_cast<i32>(m_coverage.GetHeight());
  const bool shadow = (style.flags & kGlyphStyleShadow) != 0;
  const i32 dx = shadow ? style.shadowDx : 0, dy = shadow ? style.shadowDy : 0;
  // Only a shadow to the left or upwards needs a margin. With w = 10 and dx = -2 the margin is 2
  // and the image 12 wide, with the shadow at column 0 and the glyph at column 2; with dx = 2 the
  // glyph stays at 0 and the shadow starts at 2.
  m_marginLeft = -std::min(0, dx);
  m_marginTop = -std::min(0, dy);
  const i32 iw = w + (dx < 0 ? -dx : dx), ih = h + (dy < 0 ? -dy : dy);
  bool fresh = false;  // a new slot's pixels and alpha are 0 already
  // The present slot is used again when it is large enough, even if it is larger than needed.
  // Otherwise a sheet is asked first, and a surface of its own is the fallback, also when no
  // sheets are given.
  if (!m_image || m_slot.right - m_slot.left < iw || m_slot.bottom - m_slot.top < ih || !m_image->GetAlpha()) {
    std::shared_ptr<CDDS> image;
    Rect slot{0, 0, iw, ih};
    if (!sheets || !sheets->Take(iw, ih, &image, &slot)) {
      image = std::make_shared<CDDS>();
      slot = Rect{0, 0, iw, ih};
      if (!image->CreateSurface(iw, ih, DDSCAPS_SYSTEMMEMORY, kNoColorKey) || !image->CreateAlpha(4)) {
        TRACE_ERROR();
        m_image.reset();
        m_slot = m_srcRect = Rect{0, 0, 0, 0};
        return false;
      }
    }
    m_image = std::move(image);
    m_slot = slot;
    fresh = true;
  }
  u8* const alphaPlane = m_image->GetAlpha();
  const i32 alphaPitch = static_cast<i32>(m_image->GetAlphaPitch());
  const i32 ox = m_slot.left, oy = m_slot.top;
  // The whole slot is cleared, not just the part needed now, so that nothing of a larger earlier
  // glyph remains. The rectangle protects the neighbours on a shared sheet.
  if (!fresh) m_image->Cls(0, &m_slot);
  // Without a shadow a new slot is exactly the coverage's size, and every
  // alpha value is written from it below.
  if (shadow || !fresh) {
    for (i32 y = m_slot.top; y < m_slot.bottom; ++y)
      std::memset(alphaPlane + static_cast<i64>(y) * alphaPitch + ox, 0, static_cast<size_t>(m_slot.right - ox));
  }
  const Rect mask{0, 0, w, h};
  const u8* cov = m_coverage.GetTopRow();
  const i32 pitch = m_coverage.GetPitch();
  // The shadow goes in first so that the glyph, blended afterwards at full opacity 256, lies on
  // top of it.
  if (shadow) {
    BlendFillMask(m_image.get(), alphaPlane, alphaPitch, &m_slot, ox + m_marginLeft + dx, oy + m_marginTop + dy,
                  style.shadowColour, cov, pitch, &mask, style.shadowOpacity, 0, nullptr);
  }
  u8* bits = nullptr;
  i32 bitsPitch = 0;
  u32 bitCount = 0;
  // The direct way holds only without a shadow, where the glyph is the first thing painted on
  // cleared pixels. If the lock fails, the general blend below does the same work.
  if (!shadow && m_image->LockAndGetBitCount(&bits, &bitsPitch, &bitCount, nullptr)) {
    const u32 bpp = bitCount / 8;
    u8* alpha = alphaPlane + static_cast<i64>(oy) * alphaPitch + ox;
    u8* at = bits + static_cast<i64>(oy) * bitsPitch + static_cast<i64>(ox) * bpp;
    const u32 pixel = CDD::RgbToPixel(style.colour);
    if (bpp == 4) PaintCoverage<4>(at, bitsPitch, alpha, alphaPitch, m_coverage, pixel);
    else if (bpp == 3) PaintCoverage<3>(at, bitsPitch, alpha, alphaPitch, m_coverage, pixel);
    else if (bpp == 2) PaintCoverage<2>(at, bitsPitch, alpha, alphaPitch, m_coverage, pixel);
    m_image->Unlock(nullptr);
    if (bpp < 2 || bpp > 4) {
      TRACE_ERROR();
      return false;
    }
  } else {
    BlendFillMask(m_image.get(), alphaPlane, alphaPitch, &m_slot, ox + m_marginLeft, oy + m_marginTop, style.colour,
                  cov, pitch, &mask, 256, 0, nullptr);
  }
  // Only the part used now is drawn: a 12 x 20 image in a 16 x 24 slot at (32, 0) gives {32, 0,
  // 44, 20}.
  m_srcRect = Rect{ox, oy, ox + iw, oy + ih};
  m_style = style;
  return true;
}

bool TextCharaImage::Redecorate(const GlyphStyle& style) {
  GlyphStyle s = style;
  // Quality, glyph flags and cell size stay those of Render, since the kept coverage was made with
  // them. New flags 0x10005 over old flags 0x0003 give 0x10003: the shadow bit is new, the low 16
  // bits are old.
  s.quality = m_style.quality;
  s.flags = (s.flags & ~0xFFFFu) | (m_style.flags & 0xFFFFu);
  s.cellSize = m_style.cellSize;
  // With no coverage there is nothing to paint, so only the style is remembered.
  if (!m_coverage.GetPlane()) {
    m_style = s;
    return true;
  }
  // Without sheets, a shadow that outgrows the slot moves the character to a surface of its own.
  if (!Compose(s, nullptr)) {
    TRACE_ERROR();
    return false;
  }
  // The new shadow may have changed the margins, so the image position has to be worked out again.
  Place();
  return true;
}

bool TextCharaImage::Draw(CDDS* dest, u8* destAlpha, i32 alphaPitch, i32 x, i32 y, i32 opacity, u32 mode,
                          const AreaList* areas) {
  if (!dest) {
    TRACE_ERROR();
    return false;
  }
  // Having nothing to draw is a success, so a caller can draw spaces like any other character.
  if (!m_image || m_srcRect.right <= 0 || m_srcRect.bottom <= 0) return true;
  return BlendBltList(dest, destAlpha, alphaPitch, nullptr, x + m_imageX, y + m_imageY, m_image.get(),
                      m_image->GetAlpha(), static_cast<i32>(m_image->GetAlphaPitch()), &m_srcRect, opacity, mode,
                      nullptr, areas);
}

void TextCharaImage::GetImageRect(Rect* out) const {
  // The rectangle is relative to the x and y given to Draw and includes the shadow. For a
  // character without an image it has no width or height.
  if (!out) return;
  *out = Rect{m_imageX, m_imageY, m_imageX + m_srcRect.right - m_srcRect.left, m_imageY + m_srcRect.bottom - m_srcRect.top};
}
