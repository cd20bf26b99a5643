/*
 * Holds a private copy of a string and its rendered 8-bit coverage, which is then blended onto
 * surfaces. Create must come first, then SetText and Render, and Draw last. Colour and opacity
 * arrive with each Draw, so changing them needs no new render.
 */
#include "Game/TextControl/TextImage.h"

#include <cstring>
#include <new>

#include "Game/TextControl/GlyphDraw.h"
#include "Game/TextControl/TextUtility.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"

bool TextImage::Create(u32 width, u32 height) { return AlphaSurface::Create(width, height, 4, false); }

bool TextImage::SetText(const char* text, i32 length) {
  if (!text) {
    TRACE_ERROR();
    return false;
  }
  const size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  // Later calls take the length as i32, so a larger one is refused here.
  if (n > 0x7FFFFFFF) {
    TRACE_ERROR();
    return false;
  }
  // An empty string still gets one byte, which keeps m_text non-null so that Render accepts it. No
  // terminator is stored: readers of m_text need m_length too.
  std::unique_ptr<char[]> copy(new (std::nothrow) char[n ? n : 1]);
  if (!copy) {
    TRACE_ERROR();
    return false;
  }
  std::memcpy(copy.get(), text, n);
  // Replaced after the allocation has succeeded, so a failure keeps the old text.
  m_text = std::move(copy);
  m_length = static_cast<u32>(n);
  m_chars = CountChars(m_text.get(), static_cast<i32>(n));
  return true;
}

bool TextImage::Render(plat::Font* font, u32 quality, u32 flags, i32 fixedAdvance) {
  if (!GetPlane() || !m_text || !font) {
    TRACE_ERROR();
    return false;
  }
  Clear();
  m_flags = flags;
  if (!DrawText(GetTopRow(), GetPitch(), static_cast<i32>(GetWidth()), static_cast<i32>(GetHeight()), font,
                m_text.get(), static_cast<i32>(m_length), quality, &m_extent, fixedAdvance,
                flags & kTextImageFixedAdvance)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool TextImage::SetTextAndRender(const char* text, i32 length, plat::Font* font, u32 quality, u32 flags,
                                 i32 fixedAdvance) {
  // Stopping here leaves the previous image in place.
  if (!SetText(text, length)) {
    TRACE_ERROR();
    return false;
  }
  return Render(font, quality, flags, fixedAdvance);
}

bool TextImage::Draw(CDDS* surface, i32 x, i32 y, u32 colour, i32 opacity, const Rect* clip) {
  if (!surface || !GetPlane()) {
    TRACE_ERROR();
    return false;
  }
  const Rect mask{0, 0, static_cast<i32>(GetWidth()), static_cast<i32>(GetHeight())};
  return BlendFillMask(surface, nullptr, 0, clip, x, y, colour, GetTopRow(), GetPitch(), &mask, opacity, 0, nullptr);
}
