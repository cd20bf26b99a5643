// The style records the text parts hand each other: the window's base font,
// the style of one run of text, and a change of style over a range of
// characters that the text field applies.
#pragma once
#include "Game/TextControl/GlyphStyle.h"
#include "LibApp/Types.h"

struct TextFontBase {
  u32 faceId = 0;
  u16 fontSize = 0;  // unscaled
  u16 charSpacing = 0;
  u16 lineSpacing = 0;
  u32 colour = 0;  // COLORREF
  u32 secondColour = 0;
};

struct TextRunStyle {
  u32 faceId = 0;
  u16 fontSize = 0;  // scaled by the scene's text scale
  u16 rubySize = 0;
  u16 weight = 0;
  u16 rubyWeight = 0;
  i16 charSpacing = 0;
  i16 lineSpacing = 0;
  u32 textColour = 0;
  u32 decorationColour = 0;
  u8 quality = 0;
  u8 decorationOn = 0;
};

// What a TextRestyle takes from its record.
enum : u32 {
  kRestyleFace = 0x001,
  kRestyleHeight = 0x002,
  kRestyleWeight = 0x004,
  kRestyleColour = 0x008,
  kRestyleShadowColour = 0x010,
  kRestyleOutlineColour = 0x020,
  kRestyleQuality = 0x800,
};

struct TextRestyle {
  u16 line = 0;
  u16 character = 0;
  u32 count = 0;  // 0xFFFFFFFF: to the end
  u32 faceId = 0;
  u16 height = 0;
  u16 weight = 0;
  GlyphStyle style;
  u32 mask = 0;
};

// What restyles laid-out text: the text field.
class TextRestyleTarget {
 public:
  virtual ~TextRestyleTarget() = default;
  virtual bool Restyle(const TextRestyle* restyle) = 0;
};
