// A rasteriser with fixed metrics for layout tests: every font has the same
// text metrics whatever its height, every glyph the shape set for its code
// (or the single- or double-byte default), filled with a fixed level pattern.
// Tests install it with SetFontRasterizer.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "Platform/Fonts/Fonts.h"

namespace plat {

struct FakeGlyphShape {
  uint32_t boxX = 0;  // 0 x 0: an empty glyph
  uint32_t boxY = 0;
  int32_t originX = 0;
  int32_t originY = 0;
  int32_t advance = 0;
};

struct FakeFontConfig {
  TextMetrics metrics{16, 13, 3, 0, 0, 8, 16, 400};
  FakeGlyphShape singleByte{6, 10, 1, 10, 8};
  FakeGlyphShape doubleByte{14, 14, 1, 12, 16};
};

class FakeFontRasterizer : public FontRasterizer {
 public:
  explicit FakeFontRasterizer(const FakeFontConfig& config = {}) : m_config(config) {}

  // The shapes of one code at the normal and at the double size.
  void SetGlyph(uint32_t code, const FakeGlyphShape& normal, const FakeGlyphShape& doubled);
  // The levels of one code's glyph at one size form, row by row over its box
  // (clamped to the format's top level; monochrome sets every non-zero one).
  void SetLevels(uint32_t code, bool doubleSize, std::vector<uint8_t> levels);
  // Fonts asked for `requested` report `chosen` as their face.
  void SetSubstitute(const std::string& requested, const std::string& chosen);
  // Makes every glyph call fail.
  void SetFailing(bool failing) { m_failing = failing; }

  std::unique_ptr<Font> CreateFont(const FontRequest& request) override;
  int AddPrivateFontFile(const char* path) override;
  bool RemovePrivateFontFile(const char* path) override;
  void ClearGlyphCache() override {}

  // The level of a pattern pixel: depends on the position and the code, so
  // that a misplaced or mis-scaled copy shows.
  static uint8_t PatternLevel(uint32_t code, uint32_t x, uint32_t y, uint32_t maxLevel);

  uint32_t GetGlyphCalls() const { return m_glyphCalls; }
  // Every code asked for by GetGlyph, in order.
  const std::vector<uint32_t>& GetCodes() const { return m_codes; }
  std::vector<FontRequest> GetRequests() const { return m_requests; }
  // Registration count of each private file path.
  const std::map<std::string, int>& GetPrivateFiles() const { return m_privates; }

 private:
  friend class FakeFont;
  bool ShapeOf(uint32_t code, bool doubleSize, FakeGlyphShape* out) const;

  FakeFontConfig m_config;
  std::map<uint32_t, std::pair<FakeGlyphShape, FakeGlyphShape>> m_glyphs;
  std::map<std::pair<uint32_t, bool>, std::vector<uint8_t>> m_levels;
  std::vector<uint32_t> m_codes;
  std::map<std::string, std::string> m_substitutes;
  std::map<std::string, int> m_privates;
  std::vector<FontRequest> m_requests;
  std::vector<uint8_t> m_bits;
  uint32_t m_glyphCalls = 0;
  bool m_failing = false;
};

}  // namespace plat
