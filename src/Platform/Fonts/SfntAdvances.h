// Unhinted advance widths of simple TrueType glyphs read from the font's own
// tables, figured the way FreeType's unhinted load figures them: the two
// phantom points (x minimum less the left side bearing, and that plus the
// advance) scaled one by one and subtracted. Saves the load of the whole
// outline when only the advance is wanted. Composite and empty glyphs,
// variable, tricky and non-TrueType faces, and any table that does not read
// cleanly are left to the load (Advance answers false).
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <vector>

namespace plat {

class SfntAdvances {
 public:
  // Reads the face's metric and location tables on the first call; false
  // from then on when the face has to be loaded glyph by glyph.
  bool Ready(FT_Face face);
  // The unhinted advance in 26.6 pixels at xScale (the size's 16.16 scale),
  // or false when the glyph needs a load.
  bool Advance(FT_Face face, FT_UInt index, FT_Fixed xScale, FT_Pos* out) const;

 private:
  bool Read(FT_Face face);

  bool m_tried = false;
  bool m_ok = false;
  bool m_longOffsets = false;
  uint32_t m_longMetrics = 0;  // hhea's number of long metrics
  uint32_t m_glyfLength = 0;
  std::vector<uint8_t> m_hmtx;
  std::vector<uint8_t> m_loca;
};

}  // namespace plat
