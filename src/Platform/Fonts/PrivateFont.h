// The game's private glyph font: the face name its file defines and the font
// table asks for, and where its eight glyphs sit.
#pragma once
#include <cstdint>

namespace plat {

// ASCII, so the same bytes in CP932 and in the font file's UTF-16 name.
inline constexpr char kPrivateFaceName[] = "Kelmar Private Glyphs";
inline constexpr uint32_t kPrivateGlyphCount = 8;
// Glyph n (1..8) answers to character code n and to the user-defined CP932
// code 0xF03F + n (code point U+DFFF + n).
inline constexpr uint32_t kPrivateFirstCode = 1;
inline constexpr uint32_t kPrivateFirstUserCode = 0xF040;
inline constexpr uint32_t kPrivateFirstCodePoint = 0xE000;

}  // namespace plat
