// Writes the game's private glyph font ("eudc.bin"): a small TrueType font
// whose eight glyphs are built from straight-edged outlines, under the face
// name the font table asks for.
//
//   eudcfont <output file>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/Fonts/PrivateFont.h"

namespace {

// Builds a TrueType file in memory and writes it out in one go. MakeGlyphs supplies outlines as
// integer points, and BuildFont encodes each one through GlyphData while gathering the bounds and
// maxima that the header tables need. The tables are separate big-endian byte buffers, joined
// behind a directory of offsets and checksums. The whole-file checksum goes in last because it
// covers all the other bytes.
constexpr int kUnitsPerEm = 1024;
// Ascent and descent add up to the em, 880 + 144 = 1024. The outlines reach from y = -40 to y =
// 840, so they fit between the two.
constexpr int kAscent = 880;
constexpr int kDescent = 144;
constexpr int kAdvance = 1024;

struct Pt {
  int x, y;
};
using Contour = std::vector<Pt>;  // clockwise for filled areas, counter-clockwise for holes
using Glyph = std::vector<Contour>;

// A regular polygon or star, clockwise, centre (cx, cy).
Contour Polygon(int cx, int cy, int n, double rOuter, double rInner, double start) {
  // The angle falls as i grows, which gives clockwise order with y pointing up. With rInner above
  // 0 the radius alternates, starting at an outer point, so n = 5 gives a ten-point star; with
  // rInner 0 it gives n corners.
  Contour c;
  const int points = rInner > 0 ? n * 2 : n;
  for (int i = 0; i < points; ++i) {
    const double a = start - 2 * M_PI * i / points;
    const double r = (rInner > 0 && (i & 1)) ? rInner : rOuter;
    c.push_back({cx + static_cast<int>(std::lround(r * std::cos(a))), cy + static_cast<int>(std::lround(r * std::sin(a)))});
  }
  return c;
}

Contour Box(int x0, int y0, int x1, int y1) { return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}; }
// Same corners as Box in the opposite order, so the winding cancels that of an enclosing Box and
// the area stays empty.
Contour Hole(int x0, int y0, int x1, int y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// A glyph's position in this list is its glyph index. The missing-glyph frame has to stay at index
// 0, and the character map sends the first code to index 1. Contours of one glyph may overlap, as
// in the heart, because equal winding fills their union.
std::vector<Glyph> MakeGlyphs() {
  std::vector<Glyph> g;
  g.push_back({Box(128, 0, 896, 768), Hole(192, 64, 832, 704)});  // .notdef: an empty frame
  // 1 heart: two lobes and a point.
  g.push_back({Polygon(352, 560, 20, 192, 0, M_PI), Polygon(672, 560, 20, 192, 0, M_PI),
               {{176, 520}, {512, 560}, {848, 520}, {512, 48}}});
  g.push_back({Polygon(512, 400, 5, 430, 170, M_PI / 2)});                           // 2 star
  g.push_back({Polygon(400, 160, 16, 150, 0, 0), Box(500, 160, 560, 800), {{560, 800}, {800, 640}, {800, 560}, {560, 700}}});  // 3 note
  g.push_back({{{512, 840}, {900, 400}, {512, -40}, {124, 400}}});                   // 4 diamond
  g.push_back({Polygon(512, 400, 32, 420, 0, 0)});                                   // 5 circle
  g.push_back({{{96, 0}, {512, 800}, {928, 0}}});                                    // 6 triangle
  g.push_back({Box(96, -32, 928, 800), Hole(256, 128, 768, 640)});                   // 7 frame
  g.push_back({{{432, -32}, {432, 304}, {96, 304}, {96, 464}, {432, 464}, {432, 800}, {592, 800}, {592, 464},
                {928, 464}, {928, 304}, {592, 304}, {592, -32}}});                     // 8 plus
  return g;
}

// Growing buffer that stores numbers high byte first, as TrueType requires whatever the host's
// byte order. Wider values are cut to the field size, and negative ones are kept as two's
// complement: i16(-40) appends FF D8.
struct Bytes {
  std::vector<uint8_t> b;
  void u8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
  void u16(uint32_t v) {
    u8(v >> 8);
    u8(v);
  }
  void i16(int v) { u16(static_cast<uint16_t>(v)); }
  void u32(uint32_t v) {
    u16(v >> 16);
    u16(v & 0xFFFF);
  }
  void pad4() {
    while (b.size() % 4) u8(0);
  }
  // Overwrites four bytes already in the buffer and does not grow it, so at + 4 must not exceed
  // the size.
  void put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  }
};

// Adds the data as big-endian 32-bit words, modulo 2^32. Missing bytes of the last word count as
// zero, so a table gives the same sum before and after its padding.
uint32_t Checksum(const std::vector<uint8_t>& data) {
  uint32_t sum = 0;
  for (size_t i = 0; i < data.size(); i += 4) {
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) v = v << 8 | (i + k < data.size() ? data[i + k] : 0);
    sum += v;
  }
  return sum;
}

struct Box4 {
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

Box4 Bounds(const Glyph& g) {
  // Starts inverted, beyond any coordinate used here, so the first point replaces all four limits.
  // A glyph without points would keep these start values.
  Box4 r{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
  for (const Contour& c : g)
    for (const Pt& p : c) {
      r.xMin = std::min(r.xMin, p.x);
      r.yMin = std::min(r.yMin, p.y);
      r.xMax = std::max(r.xMax, p.x);
      r.yMax = std::max(r.yMax, p.y);
    }
  return r;
}

// A simple glyph: every point on the curve, coordinates as 16-bit deltas.
std::vector<uint8_t> GlyphData(const Glyph& g) {
  Bytes t;
  const Box4 box = Bounds(g);
  t.i16(static_cast<int>(g.size()));
  t.i16(box.xMin);
  t.i16(box.yMin);
  t.i16(box.xMax);
  t.i16(box.yMax);
  // Each contour is stored as the index of its last point, counted through the whole glyph.
  // Starting at -1 makes two four-point contours give 3 and 7.
  int end = -1;
  for (const Contour& c : g) {
    end += static_cast<int>(c.size());
    t.u16(static_cast<uint32_t>(end));
  }
  t.u16(0);  // no instructions
  // One flag byte per point. Only the on-curve bit is set; leaving the short and repeat bits clear
  // is what makes each delta below a full 16-bit value.
  for (const Contour& c : g)
    for (size_t i = 0; i < c.size(); ++i) t.u8(0x01);
  // The previous coordinate carries over from one contour to the next. For glyph 0 the x deltas
  // are 128, 0, 768, 0, then -704 to reach the hole at 192. All x values come before the y values.
  int last = 0;
  for (const Contour& c : g)
    for (const Pt& p : c) {
      t.i16(p.x - last);
      last = p.x;
    }
  last = 0;
  for (const Contour& c : g)
    for (const Pt& p : c) {
      t.i16(p.y - last);
      last = p.y;
    }
  t.pad4();
  return t.b;
}

std::vector<uint8_t> NameTable() {
  const std::string family = plat::kPrivateFaceName;
  // The PostScript name may not contain spaces, so they are dropped from the face name.
  std::string postscript;
  for (char c : family)
    if (c != ' ') postscript += c;
  const std::pair<int, std::string> names[] = {
      {1, family}, {2, "Regular"}, {3, postscript + "-1.0"}, {4, family}, {5, "Version 1.0"}, {6, postscript}};
  Bytes t, strings;
  t.u16(0);
  t.u16(std::size(names));
  // Offset of the string storage: a 6-byte header plus 12 bytes for each of six records, 78. The
  // offsets inside the records count from there, not from the table start.
  t.u16(6 + 12 * std::size(names));
  // Records must be sorted; platform, encoding and language are the same in each, so ascending ids
  // are enough.
  for (const auto& [id, text] : names) {
    t.u16(3);
    t.u16(1);
    t.u16(0x409);
    t.u16(static_cast<uint32_t>(id));
    t.u16(static_cast<uint32_t>(text.size() * 2));
    t.u16(static_cast<uint32_t>(strings.b.size()));
    for (char c : text) strings.u16(static_cast<uint8_t>(c));  // ASCII in UTF-16BE
  }
  t.b.insert(t.b.end(), strings.b.begin(), strings.b.end());
  return t.b;
}

std::vector<uint8_t> CmapTable() {
  // Format 4: codes 1..8 and the user-defined code points U+E000.. to glyphs 1..8.
  const uint16_t firstUser = static_cast<uint16_t>(plat::kPrivateFirstCodePoint);
  const uint16_t n = static_cast<uint16_t>(plat::kPrivateGlyphCount);
  // Segments must ascend by end code, and the format requires a last one at 0xFFFF. Its delta of 1
  // wraps to glyph 0.
  const uint16_t starts[3] = {static_cast<uint16_t>(plat::kPrivateFirstCode), firstUser, 0xFFFF};
  const uint16_t ends[3] = {static_cast<uint16_t>(plat::kPrivateFirstCode + n - 1),
                            static_cast<uint16_t>(firstUser + n - 1), 0xFFFF};
  // The glyph is code plus delta modulo 65536. For a first code of 0xE000 the delta is 0x2001, and
  // the sum 0x10001 wraps to 1.
  const uint16_t deltas[3] = {static_cast<uint16_t>(1 - plat::kPrivateFirstCode), static_cast<uint16_t>(1 - firstUser),
                              1};
  Bytes sub;
  sub.u16(4);
  sub.u16(16 + 8 * 3);
  sub.u16(0);
  sub.u16(6);  // segCountX2
  sub.u16(4);  // searchRange
  sub.u16(1);  // entrySelector
  sub.u16(2);  // rangeShift
  for (uint16_t e : ends) sub.u16(e);
  sub.u16(0);
  for (uint16_t s : starts) sub.u16(s);
  for (uint16_t d : deltas) sub.u16(d);
  // Zero range offsets select the plain delta rule, so no glyph index array follows.
  for (int i = 0; i < 3; ++i) sub.u16(0);
  Bytes t;
  t.u16(0);
  t.u16(1);
  t.u16(3);
  t.u16(1);
  t.u32(12);
  t.b.insert(t.b.end(), sub.b.begin(), sub.b.end());
  return t.b;
}

std::vector<uint8_t> BuildFont() {
  const std::vector<Glyph> glyphs = MakeGlyphs();
  const uint16_t numGlyphs = static_cast<uint16_t>(glyphs.size());
  Bytes glyf, loca, hmtx;
  Box4 all{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
  int maxPoints = 0, maxContours = 0, minLsb = 1 << 20, minRsb = 1 << 20, maxExtent = 0;
  for (const Glyph& g : glyphs) {
    // Offset taken before the glyph is appended. Glyph 0 takes 56 bytes, so glyph 1 starts at 56;
    // its 238 bytes are padded to 240, so glyph 2 starts at 296.
    loca.u32(static_cast<uint32_t>(glyf.b.size()));
    const std::vector<uint8_t> data = GlyphData(g);
    glyf.b.insert(glyf.b.end(), data.begin(), data.end());
    const Box4 b = Bounds(g);
    all = {std::min(all.xMin, b.xMin), std::min(all.yMin, b.yMin), std::max(all.xMax, b.xMax), std::max(all.yMax, b.yMax)};
    int points = 0;
    for (const Contour& c : g) points += static_cast<int>(c.size());
    maxPoints = std::max(maxPoints, points);
    maxContours = std::max(maxContours, static_cast<int>(g.size()));
    minLsb = std::min(minLsb, b.xMin);
    // The left bearing equals xMin, so the space left on the right is simply the advance minus
    // xMax.
    minRsb = std::min(minRsb, kAdvance - b.xMax);
    maxExtent = std::max(maxExtent, b.xMax);
    hmtx.u16(kAdvance);
    hmtx.i16(b.xMin);
  }
  // One entry more than there are glyphs, because a glyph's length is the difference between
  // neighbouring offsets.
  loca.u32(static_cast<uint32_t>(glyf.b.size()));

  Bytes head;
  head.u32(0x00010000);
  head.u32(0x00010000);
  head.u32(0);  // checkSumAdjustment, set last
  head.u32(0x5F0F3CF5);
  head.u16(0x000B);
  head.u16(kUnitsPerEm);
  for (int i = 0; i < 4; ++i) head.u32(0);  // created, modified
  head.i16(all.xMin);
  head.i16(all.yMin);
  head.i16(all.xMax);
  head.i16(all.yMax);
  head.u16(0);
  head.u16(8);
  head.i16(2);
  head.i16(1);  // long offsets in loca
  head.i16(0);

  Bytes hhea;
  hhea.u32(0x00010000);
  hhea.i16(kAscent);
  hhea.i16(-kDescent);
  hhea.i16(0);
  hhea.u16(kAdvance);
  hhea.i16(minLsb);
  hhea.i16(minRsb);
  hhea.i16(maxExtent);
  hhea.i16(1);
  hhea.i16(0);
  hhea.i16(0);
  for (int i = 0; i < 4; ++i) hhea.i16(0);
  hhea.i16(0);
  // Number of advance and bearing pairs in hmtx; it has to match the pairs written in the loop
  // above.
  hhea.u16(numGlyphs);

  Bytes maxp;
  maxp.u32(0x00010000);
  maxp.u16(numGlyphs);
  maxp.u16(static_cast<uint32_t>(maxPoints));
  maxp.u16(static_cast<uint32_t>(maxContours));
  maxp.u16(0);
  maxp.u16(0);
  maxp.u16(2);
  for (int i = 0; i < 8; ++i) maxp.u16(0);

  Bytes os2;
  os2.u16(4);
  os2.i16(kAdvance);
  os2.u16(400);
  os2.u16(5);
  os2.u16(0);
  for (int v : {512, 512, 0, 128, 512, 512, 0, 384, 50, 300}) os2.i16(v);
  os2.i16(0);
  for (int i = 0; i < 10; ++i) os2.u8(0);
  os2.u32(0);
  os2.u32(0);
  os2.u32(0);
  os2.u32(0);
  for (char c : {'K', 'L', 'M', 'R'}) os2.u8(static_cast<uint8_t>(c));
  os2.u16(0x40);
  os2.u16(plat::kPrivateFirstCode);
  os2.u16(plat::kPrivateFirstCodePoint + plat::kPrivateGlyphCount - 1);
  os2.i16(kAscent);
  os2.i16(-kDescent);
  os2.i16(0);
  os2.u16(kAscent);
  // This field is unsigned and holds the descent as a positive distance, unlike the signed
  // descents above and in hhea.
  os2.u16(kDescent);
  os2.u32(0);
  os2.u32(0);
  os2.i16(500);
  os2.i16(700);
  os2.u16(0);
  os2.u16(0);
  os2.u16(0);

  Bytes post;
  post.u32(0x00030000);
  post.u32(0);
  post.i16(-100);
  post.i16(50);
  for (int i = 0; i < 5; ++i) post.u32(0);

  struct Table {
    const char* tag;
    std::vector<uint8_t> data;
  };
  // Kept in ascending byte order of the tags, capitals first, since readers may search the
  // directory by halving.
  std::vector<Table> tables = {{"OS/2", os2.b},  {"cmap", CmapTable()}, {"glyf", glyf.b},
                               {"head", head.b}, {"hhea", hhea.b},      {"hmtx", hmtx.b},
                               {"loca", loca.b}, {"maxp", maxp.b},      {"name", NameTable()},
                               {"post", post.b}};
  const uint16_t n = static_cast<uint16_t>(tables.size());
  // Largest power of two not above the table count, for the search fields: 10 tables give 8 and 3,
  // then 128 and 32.
  uint16_t pow2 = 1, log2 = 0;
  while (pow2 * 2 <= n) pow2 = static_cast<uint16_t>(pow2 * 2), ++log2;
  Bytes font;
  font.u32(0x00010000);
  font.u16(n);
  font.u16(pow2 * 16);
  font.u16(log2);
  font.u16(n * 16 - pow2 * 16);
  // The first table follows the 12-byte header and 16 bytes per entry, at 172 for ten tables.
  uint32_t offset = 12 + 16u * n;
  size_t headOffset = 0;
  for (const Table& t : tables) {
    for (int i = 0; i < 4; ++i) font.u8(static_cast<uint8_t>(t.tag[i]));
    font.u32(Checksum(t.data));
    font.u32(offset);
    font.u32(static_cast<uint32_t>(t.data.size()));
    if (std::string(t.tag) == "head") headOffset = offset;
    // The directory keeps the unpadded length, but the next offset is rounded up to match pad4
    // below: head's 54 bytes occupy 56.
    offset += static_cast<uint32_t>((t.data.size() + 3) & ~size_t{3});
  }
  for (const Table& t : tables) {
    font.b.insert(font.b.end(), t.data.begin(), t.data.end());
    font.pad4();
  }
  // The field is still zero while the file is summed. Storing the difference makes the complete
  // file add up to 0xB1B0AFBA.
  font.put32(headOffset + 8, 0xB1B0AFBAu - Checksum(font.b));
  return font.b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: eudcfont <output file>\n");
    return 2;
  }
  const std::vector<uint8_t> font = BuildFont();
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::fprintf(stderr, "eudcfont: cannot create %s\n", argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(font.data(), 1, font.size(), f) == font.size();
  // Closing flushes buffered bytes and can fail after a full fwrite, so both results count. fclose
  // comes first so that the file is closed either way.
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "eudcfont: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
