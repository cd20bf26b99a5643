// An 8-bit image of a whole string: rendered once, then blended in any
// colour or opacity each frame (choice labels, dialog texts).
#pragma once
#include <memory>

#include "LibApp/Types.h"
#include "LibGame/AlphaSurface.h"
#include "Platform/Fonts/Fonts.h"

class CDDS;

// Render flags bit 1: every character advances by the fixed advance.
constexpr u32 kTextImageFixedAdvance = 0x2;

class TextImage : public AlphaSurface {
 public:
  TextImage() = default;
  ~TextImage() override = default;

  bool Create(u32 width, u32 height);
  // A negative length means zero-terminated.
  bool SetText(const char* text, i32 length);
  bool Render(plat::Font* font, u32 quality, u32 flags, i32 fixedAdvance);
  bool SetTextAndRender(const char* text, i32 length, plat::Font* font, u32 quality, u32 flags, i32 fixedAdvance);
  // clip null: the whole surface.
  bool Draw(CDDS* surface, i32 x, i32 y, u32 colour, i32 opacity, const Rect* clip);

  const Rect& GetExtent() const { return m_extent; }
  const char* GetText() const { return m_text.get(); }
  u32 GetTextLength() const { return m_length; }
  i32 GetCharCount() const { return m_chars; }

  Rect m_extent{0, 0, 0, 0};
  std::unique_ptr<char[]> m_text;
  u32 m_length = 0;
  i32 m_chars = 0;
  u32 m_flags = 0;
};
