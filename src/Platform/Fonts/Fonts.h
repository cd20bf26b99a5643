// Fonts and glyph rasterising as the engine sees them: a font is made from a
// face name (CP932, a leading '@' asks for the vertical form), a cell height
// and a weight; it gives text metrics, the face actually chosen, glyph
// bitmaps in the four GDI level formats at the normal or the double size, and
// ABC widths. Character codes are CP932: lead byte x 256 + trail byte, or a
// single byte.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

// Values of the GDI glyph formats: 1 bit per pixel, or one byte per pixel
// with 5, 17 or 65 levels (0..4, 0..16, 0..64).
enum class GlyphFormat : uint32_t { Mono = 1, Gray2 = 4, Gray4 = 5, Gray8 = 6 };

struct GlyphMetrics {
  uint32_t blackBoxX = 0;
  uint32_t blackBoxY = 0;
  int32_t originX = 0;  // black box left from the pen
  int32_t originY = 0;  // black box top above the baseline
  int16_t cellIncX = 0;
  int16_t cellIncY = 0;
};

struct AbcWidths {
  int32_t a = 0;
  uint32_t b = 0;
  int32_t c = 0;
};

struct TextMetrics {
  int32_t height = 0;  // ascent + descent
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t internalLeading = 0;
  int32_t externalLeading = 0;
  int32_t aveCharWidth = 0;
  int32_t maxCharWidth = 0;
  int32_t weight = 0;
};

// A glyph as a view into the rasteriser's store: valid until the next call
// on any font. Rows lie top down, each pitch bytes (a multiple of 4). Mono
// rows hold bits, most significant first; grey rows hold one level per byte.
// An empty glyph (a space, a code no face has) has size 0 and no bits.
struct GlyphBitmap {
  GlyphMetrics metrics;
  uint32_t pitch = 0;
  uint32_t size = 0;
  const uint8_t* bits = nullptr;
};

struct FontRequest {
  std::string face;  // CP932; "@" + name for the vertical form
  int32_t height = 0;  // cell height in pixels (the sign is ignored; 0 gives a default)
  int32_t weight = 0;  // 0 is normal; 600 and above are drawn bold
  uint32_t charset = 0;
  uint32_t pitchAndFamily = 0;
};

class Font {
 public:
  virtual ~Font() = default;
  virtual void GetTextMetrics(TextMetrics* out) const = 0;
  // The face chosen for the request (CP932, with the '@' of a vertical request).
  virtual std::string GetFaceName() const = 0;
  // false on a rasteriser failure; a code without any glyph is an empty glyph.
  virtual bool GetGlyph(uint32_t code, GlyphFormat format, bool doubleSize, GlyphBitmap* out) = 0;
  virtual bool GetCharAbcWidths(uint32_t code, AbcWidths* out) = 0;
  // The sum of the character's ABC widths, where a rasteriser can tell it
  // without measuring the glyph's box.
  virtual bool GetCharAdvance(uint32_t code, int32_t* out) {
    AbcWidths abc;
    if (!out || !GetCharAbcWidths(code, &abc)) return false;
    *out = abc.a + static_cast<int32_t>(abc.b) + abc.c;
    return true;
  }
};

class FontRasterizer {
 public:
  virtual ~FontRasterizer() = default;
  // Null when no face can be opened at all.
  virtual std::unique_ptr<Font> CreateFont(const FontRequest& request) = 0;
  // A font file usable by its face name for this process only; the count
  // of faces added (0 on failure). Adding the same file again counts again.
  virtual int AddPrivateFontFile(const char* path) = 0;
  // Takes one registration of the file back; false when it has none.
  virtual bool RemovePrivateFontFile(const char* path) = 0;
  // Forgets every cached glyph.
  virtual void ClearGlyphCache() = 0;
};

// The rasteriser in use: FreeType and fontconfig unless one was set.
FontRasterizer& GetFontRasterizer();
// The FreeType rasteriser itself, whichever is in use.
FontRasterizer& GetDefaultFontRasterizer();
// Makes fonts come from rasterizer (null: back to FreeType); the previous one is returned.
FontRasterizer* SetFontRasterizer(FontRasterizer* rasterizer);

}  // namespace plat
