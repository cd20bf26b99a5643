/*
 * Serves made-up glyphs and metrics so that text layout can be checked without real fonts. The
 * rasteriser holds the shapes, levels, substitutes and counters; its fonts keep just a face name
 * and a pointer back to it, so it must outlive them, and changes to its glyph tables show in fonts
 * already made. A glyph request is recorded, its shape looked up and its pixels painted into one
 * buffer shared by all fonts, which the next painted glyph overwrites.
 */
#include "Platform/Fonts/FakeFonts.h"

#include <algorithm>

#include "Platform/File.h"

namespace plat {

class FakeFont : public Font {
 public:
  FakeFont(FakeFontRasterizer* owner, std::string face) : m_owner(owner), m_face(std::move(face)) {}

  void GetTextMetrics(TextMetrics* out) const override { *out = m_owner->m_config.metrics; }
  std::string GetFaceName() const override { return m_face; }

  bool GetGlyph(uint32_t code, GlyphFormat format, bool doubleSize, GlyphBitmap* out) override {
    // Recorded before the failure test, so calls that are made to fail are counted as well.
    ++m_owner->m_glyphCalls;
    m_owner->m_codes.push_back(code);
    if (m_owner->m_failing || !out) return false;
    FakeGlyphShape s;
    m_owner->ShapeOf(code, doubleSize, &s);
    *out = GlyphBitmap{};
    out->metrics.cellIncX = static_cast<int16_t>(s.advance);
    // An empty glyph succeeds and still carries its advance, with size 0 and null bits.
    if (s.boxX == 0 || s.boxY == 0) return true;
    out->metrics.blackBoxX = s.boxX;
    out->metrics.blackBoxY = s.boxY;
    out->metrics.originX = s.originX;
    out->metrics.originY = s.originY;
    const bool mono = format == GlyphFormat::Mono;
    // Rows are padded to 4 bytes: a box 14 wide takes (14 + 31) / 32 * 4 = 4 bytes in mono and (14
    // + 3) & ~3 = 16 in grey.
    const uint32_t pitch = mono ? (s.boxX + 31) / 32 * 4 : (s.boxX + 3) & ~3u;
    const uint32_t maxLevel = format == GlyphFormat::Gray2 ? 4 : format == GlyphFormat::Gray4 ? 16 : 64;
    std::vector<uint8_t>& bits = m_owner->m_bits;
    bits.assign(static_cast<size_t>(pitch) * s.boxY, 0);
    auto set = m_owner->m_levels.find({code, doubleSize});
    for (uint32_t y = 0; y < s.boxY; ++y) {
      for (uint32_t x = 0; x < s.boxX; ++x) {
        const size_t i = static_cast<size_t>(y) * s.boxX + x;
        uint32_t level = FakeFontRasterizer::PatternLevel(code, x, y, mono ? 1 : maxLevel);
        // Levels set for this code and size replace the pattern entirely; pixels past the end of a
        // short list get 0.
        if (set != m_owner->m_levels.end()) level = i < set->second.size() ? std::min<uint32_t>(set->second[i], maxLevel) : 0;
        if (mono) {
          // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
          if (level) bits[y * pitch + x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
        } else {
          bits[y * pitch + x] = static_cast<uint8_t>(level);
        }
      }
    }
    out->pitch = pitch;
    out->size = static_cast<uint32_t>(bits.size());
    out->bits = bits.data();
    return true;
  }

  bool GetCharAbcWidths(uint32_t code, AbcWidths* out) override {
    if (m_owner->m_failing || !out) return false;
    FakeGlyphShape s;
    m_owner->ShapeOf(code, false, &s);
    out->a = s.boxX ? s.originX : 0;
    out->b = s.boxX;
    // c takes what is left, so the three add up to the advance: the default single-byte shape
    // gives a = 1, b = 6 and c = 8 - 1 - 6 = 1.
    out->c = s.advance - out->a - static_cast<int32_t>(out->b);
    return true;
  }

 private:
  FakeFontRasterizer* m_owner;
  std::string m_face;
};

void FakeFontRasterizer::SetGlyph(uint32_t code, const FakeGlyphShape& normal, const FakeGlyphShape& doubled) {
  m_glyphs[code] = {normal, doubled};
}

void FakeFontRasterizer::SetLevels(uint32_t code, bool doubleSize, std::vector<uint8_t> levels) {
  m_levels[{code, doubleSize}] = std::move(levels);
}

void FakeFontRasterizer::SetSubstitute(const std::string& requested, const std::string& chosen) {
  m_substitutes[requested] = chosen;
}

uint8_t FakeFontRasterizer::PatternLevel(uint32_t code, uint32_t x, uint32_t y, uint32_t maxLevel) {
  // Code 65 at x = 1, y = 2 with top level 4 gives (7 + 6 + 65) % 5 = 3.
  return static_cast<uint8_t>((x * 7 + y * 3 + code) % (maxLevel + 1));
}

bool FakeFontRasterizer::ShapeOf(uint32_t code, bool doubleSize, FakeGlyphShape* out) const {
  auto it = m_glyphs.find(code);
  // Shapes set for a code are returned as given, the doubled one included; scaling by two applies
  // to the defaults below.
  if (it != m_glyphs.end()) {
    *out = doubleSize ? it->second.second : it->second.first;
    return true;
  }
  if (code == ' ' || code == 0x8140) {
    *out = FakeGlyphShape{0, 0, 0, 0, code == ' ' ? m_config.singleByte.advance : m_config.doubleByte.advance};
  } else {
    *out = code > 0xFF ? m_config.doubleByte : m_config.singleByte;
  }
  if (doubleSize) {
    out->boxX *= 2;
    out->boxY *= 2;
    out->originX *= 2;
    out->originY *= 2;
    out->advance *= 2;
  }
  return true;
}

std::unique_ptr<Font> FakeFontRasterizer::CreateFont(const FontRequest& request) {
  m_requests.push_back(request);
  const bool vertical = !request.face.empty() && request.face[0] == '@';
  const std::string face = request.face.substr(vertical ? 1 : 0);
  auto it = m_substitutes.find(face);
  // The '@' is off for the lookup and put back after it, so a substitute set for a plain name
  // serves its vertical form too.
  std::string chosen = it != m_substitutes.end() ? it->second : face;
  if (vertical) chosen.insert(chosen.begin(), '@');
  return std::make_unique<FakeFont>(this, std::move(chosen));
}

int FakeFontRasterizer::AddPrivateFontFile(const char* path) {
  if (!path || !FileExists(path)) return 0;
  ++m_privates[path];
  return 1;
}

bool FakeFontRasterizer::RemovePrivateFontFile(const char* path) {
  auto it = path ? m_privates.find(path) : m_privates.end();
  if (it == m_privates.end()) return false;
  // An entry lasts until it has been removed as often as it was added, under the same spelling of
  // the path.
  if (--it->second == 0) m_privates.erase(it);
  return true;
}

}  // namespace plat
