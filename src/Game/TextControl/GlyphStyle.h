// How a character is drawn: colour, drop shadow and glyph quality, passed by
// value between the text parts.
#pragma once
#include "LibApp/Types.h"

// Flags bit: draw a drop shadow. The low 16 bits are glyph flags for the rasteriser.
constexpr u32 kGlyphStyleShadow = 0x10000;

struct GlyphStyle {
  u32 colour = 0;  // COLORREF 0x00BBGGRR
  u32 flags = 0;
  u8 quality = 0;  // 0..6; 7 and more count as 6
  i16 shadowDx = 0;
  i16 shadowDy = 0;
  u32 shadowColour = 0;
  u16 shadowOpacity = 0;  // 0..256
  // Kept with the style; nothing in this system draws an outline or a fixed cell.
  i16 outlineDx = 0;
  i16 outlineDy = 0;
  u32 outlineColour = 0;
  u16 outlineOpacity = 0;
  u16 cellSize = 0;
};
