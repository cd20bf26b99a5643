/*
 * Works out a glyph's unhinted advance from raw big-endian font tables. Ready runs Read once and
 * remembers the verdict; Advance then finds the glyph through loca, reads the start of its glyf
 * header for xMin, and combines that with the hmtx metrics. Ready must have succeeded first, and
 * the same face must be passed throughout, since the tables kept belong to the first one.
 */
#include "Platform/Fonts/SfntAdvances.h"

#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace plat {
namespace {

uint32_t U16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
// Narrowing to 16 bits brings back the sign: bytes FF FE give -2, not 65534.
int32_t S16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(U16(p))); }
uint32_t U32(const uint8_t* p) { return U16(p) << 16 | U16(p + 2); }

bool LoadTable(FT_Face face, FT_ULong tag, std::vector<uint8_t>* out) {
  FT_ULong length = 0;
  // A null buffer with length zero makes FreeType report the table's size.
  if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length == 0) return false;
  out->resize(length);
  return FT_Load_Sfnt_Table(face, tag, 0, out->data(), &length) == 0;
}

}  // namespace

bool SfntAdvances::Ready(FT_Face face) {
  if (!m_tried) {
    // Set before reading, so a face that fails is not tried again.
    m_tried = true;
    m_ok = Read(face);
    if (!m_ok) {
      m_hmtx.clear();
      m_loca.clear();
    }
  }
  return m_ok;
}

bool SfntAdvances::Read(FT_Face face) {
  // Variations move the phantom points and tricky faces are always hinted.
  if (!face || !FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) || FT_HAS_MULTIPLE_MASTERS(face) || FT_IS_TRICKY(face))
    return false;
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  if (!head || !hhea || hhea->number_Of_HMetrics == 0) return false;
  if (head->Index_To_Loc_Format != 0 && head->Index_To_Loc_Format != 1) return false;
  m_longOffsets = head->Index_To_Loc_Format == 1;
  m_longMetrics = hhea->number_Of_HMetrics;
  FT_ULong glyf = 0;
  if (FT_Load_Sfnt_Table(face, TTAG_glyf, 0, nullptr, &glyf) != 0 || glyf == 0 || glyf > 0xFFFFFFFFu) return false;
  m_glyfLength = static_cast<uint32_t>(glyf);
  return LoadTable(face, TTAG_hmtx, &m_hmtx) && LoadTable(face, TTAG_loca, &m_loca);
}

bool SfntAdvances::Advance(FT_Face face, FT_UInt index, FT_Fixed xScale, FT_Pos* out) const {
  if (!m_ok) return false;
  // The glyph's place in glyf; the next entry ends it.
  const size_t entry = m_longOffsets ? 4 : 2;
  // Both entry index and entry index + 1 are read, hence the + 2.
  if ((static_cast<size_t>(index) + 2) * entry > m_loca.size()) return false;
  const uint8_t* loca = m_loca.data() + index * entry;
  // Short offsets are stored halved, so a stored 50 means byte 100.
  const uint32_t start = m_longOffsets ? U32(loca) : U16(loca) * 2;
  const uint32_t end = m_longOffsets ? U32(loca + entry) : U16(loca + entry) * 2;
  // Equal offsets mean an empty glyph; 10 bytes is the size of the glyph header.
  if (end > m_glyfLength || start >= end || end - start < 10) return false;
  uint8_t header[4];
  FT_ULong length = sizeof header;
  if (FT_Load_Sfnt_Table(face, TTAG_glyf, start, header, &length) != 0) return false;
  if (S16(header) <= 0) return false;  // a composite (or no contours)
  const int32_t xMin = S16(header + 2);
  // hmtx: long metrics (advance, bearing), then the bearings of the rest,
  // which share the last advance.
  int32_t advance, bearing;
  if (index < m_longMetrics) {
    if ((static_cast<size_t>(index) + 1) * 4 > m_hmtx.size()) return false;
    advance = static_cast<int32_t>(U16(&m_hmtx[index * 4]));
    bearing = S16(&m_hmtx[index * 4 + 2]);
  } else {
    // With 3 long metrics, glyph 5 has its bearing at byte 3 * 4 + 2 * 2 = 16 and takes its
    // advance from byte 8. Read rejects a count of zero, so the subtraction below cannot wrap.
    const size_t at = static_cast<size_t>(m_longMetrics) * 4 + (index - m_longMetrics) * 2;
    if (at + 2 > m_hmtx.size()) return false;
    advance = static_cast<int32_t>(U16(&m_hmtx[(m_longMetrics - 1) * 4]));
    bearing = S16(&m_hmtx[at]);
  }
  // Each end is rounded separately, so the result can differ from the scaled advance: origin 1 and
  // advance 1 at scale 0.5 give 1 - 1 = 0, not 1.
  const FT_Pos origin = xMin - bearing;
  *out = FT_MulFix(origin + advance, xScale) - FT_MulFix(origin, xScale);
  return true;
}

}  // namespace plat
