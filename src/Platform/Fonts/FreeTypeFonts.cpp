/*
 * Turns font requests into FreeType faces and draws or measures their glyphs. A face name is
 * looked up among the private files first and then through fontconfig; the font made from it holds
 * the shared face, a pixel size and a bold flag. A character code becomes a code point, then a
 * glyph index in that face or in a Japanese fallback face, and the finished bitmap or widths go
 * into one glyph cache. Faces, sizes and cache belong to the rasteriser's Impl, so fonts must not
 * outlive it. Nothing here locks, and the faces' glyph slots are shared, so calls must not
 * overlap.
 */
#include "Platform/Fonts/FreeTypeFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>

#if defined(__SSE2__)
#include <immintrin.h>
#endif
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/File.h"
#include "Platform/Fonts/SfntAdvances.h"
#include "Platform/Text.h"

namespace plat {
namespace {

// The face names of the game's data and the fonts that stand in for them.
struct FaceAlias {
  const char* requested;  // UTF-8
  const char* family;
};
const FaceAlias kAliases[] = {
    {"ＭＳ ゴシック", "IPAGothic"},
    {"ＭＳ Ｐゴシック", "IPAPGothic"},
};

// Folds ASCII letters only. Bytes of multi-byte UTF-8 characters lie above that range and are
// compared as they are.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Rounds to the nearest whole number for a >= 0 and b > 0: 21120 / 1000 gives (21120 + 500) / 1000
// = 21.
int32_t RoundDiv(int64_t a, int64_t b) { return static_cast<int32_t>((a + b / 2) / b); }

}  // namespace

// One opened face, shared by every font that uses it. Entries stay until Impl is destroyed, which
// is what lets fonts and lookup tables hold plain pointers to them.
struct FaceFile {
  // Stands for the face in glyph cache keys, so it must stay unique for as long as the cache holds
  // entries.
  uint32_t id = 0;
  std::string path;
  int index = 0;
  FT_Face face = nullptr;
  // Keyed by pixel size. The FT_Size objects belong to the face and go with it.
  std::map<uint32_t, FT_Size> sizes;
  int32_t ascentUnits = 0;  // of the em, in font units
  SfntAdvances advances;
};

struct PrivateFile {
  std::string path;  // resolved host path
  std::string family;
  int count = 0;
};

// A candidate in fontconfig's order of preference. The charset is a reference of its own, released
// in ~Impl, and lets a font be ruled out without opening its file.
struct FallbackFont {
  std::string path;
  int index = 0;
  FcCharSet* charset = nullptr;
};

struct FreeTypeRasterizer::Impl {
  FT_Library library = nullptr;
  bool fcReady = false;
  // The key includes the index because one collection file can hold several faces.
  std::map<std::pair<std::string, int>, std::unique_ptr<FaceFile>> faces;
  std::vector<PrivateFile> privates;
  bool fallbackListed = false;
  std::vector<FallbackFont> fallbacks;
  // Holds null as well, for code points that no fallback covers, so the search is not repeated for
  // them.
  std::unordered_map<uint32_t, FaceFile*> fallbackByCodePoint;
  GlyphCache cache;
  // Counts outlines loaded for drawing or measuring; cache hits do not add to it.
  uint64_t rasterized = 0;
  // What fontconfig matched for each family asked for: the face (null when
  // none) and the family reported. Its configuration stays as loaded, so a
  // name matches the same face for the life of the process.
  struct Match {
    FaceFile* face;
    std::string chosen;
  };
  std::map<std::string, Match> matched;

  // The faces go before the library: FT_Done_FreeType destroys whatever faces are left, and
  // releasing one after that would touch freed memory.
  ~Impl() {
    for (auto& f : fallbacks) FcCharSetDestroy(f.charset);
    for (auto& [key, file] : faces) FT_Done_Face(file->face);  // drops its sizes too
    if (library) FT_Done_FreeType(library);
  }

  // Returns the same FaceFile for the same path and index. A failure gives null and is not
  // remembered here, so a later call tries the file again.
  FaceFile* OpenFace(const std::string& path, int index) {
    auto key = std::make_pair(path, index);
    auto it = faces.find(key);
    if (it != faces.end()) return it->second.get();
    if (!library) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), index, &face) != 0) return nullptr;
    // Glyphs are asked for at arbitrary pixel sizes and emboldened as outlines, which faces with
    // bitmap strikes alone cannot give.
    if (!(face->face_flags & FT_FACE_FLAG_SCALABLE)) {
      FT_Done_Face(face);
      return nullptr;
    }
    auto file = std::make_unique<FaceFile>();
    // Entries are never erased from faces, so size + 1 does not repeat an id.
    file->id = static_cast<uint32_t>(faces.size() + 1);
    file->path = path;
    file->index = index;
    file->face = face;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // The Windows ascent from the OS/2 table is preferred; a missing table or a zero there falls
    // back to the face's own ascender.
    file->ascentUnits = os2 && os2->usWinAscent ? os2->usWinAscent : face->ascender;
    FaceFile* raw = file.get();
    faces.emplace(key, std::move(file));
    return raw;
  }

  // Makes the size on first use and keeps it. A stored size is returned without being activated,
  // so a caller that loads glyphs has to activate it itself.
  FT_Size SizeFor(FaceFile* file, uint32_t ppem) {
    auto it = file->sizes.find(ppem);
    if (it != file->sizes.end()) return it->second;
    FT_Size size = nullptr;
    if (FT_New_Size(file->face, &size) != 0) return nullptr;
    // FT_Set_Pixel_Sizes works on the face's active size, so the new one must be active first or
    // another size would be changed.
    FT_Activate_Size(size);
    if (FT_Set_Pixel_Sizes(file->face, 0, ppem) != 0) {
      FT_Done_Size(size);
      return nullptr;
    }
    file->sizes.emplace(ppem, size);
    return size;
  }

  // The face for a UTF-8 family name; chosen receives the family matched.
  FaceFile* Resolve(const std::string& name, std::string* chosen) {
    // Private files come before the stored matches and are not entered there, so adding or
    // removing one takes effect at the next request even for a name matched earlier.
    for (const PrivateFile& p : privates) {
      if (p.count > 0 && SameName(p.family, name)) {
        *chosen = p.family;
        return OpenFace(p.path, 0);
      }
    }
    if (auto it = matched.find(name); it != matched.end()) {
      *chosen = it->second.chosen;
      return it->second.face;
    }
    FaceFile* face = MatchFamily(name, chosen);
    // A null face is stored too. Without fontconfig nothing is stored, since no match was
    // attempted.
    if (fcReady) matched.emplace(name, Match{face, *chosen});
    return face;
  }

  // fontconfig answers with the nearest font even when the family is not installed, so the result
  // has to be compared with what was wanted. For ＭＳ ゴシック the pattern asks for IPAGothic: if the
  // match has that family, the game's name is reported, otherwise the first family of the match.
  FaceFile* MatchFamily(const std::string& name, std::string* chosen) {
    std::string wanted = name;
    for (const FaceAlias& a : kAliases)
      if (name == a.requested) wanted = a.family;
    if (!fcReady) return nullptr;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(wanted.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    FaceFile* face = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      // The file string belongs to match. OpenFace copies it into its key, so the pattern can be
      // destroyed afterwards.
      face = OpenFace(reinterpret_cast<const char*>(file), index);
    }
    // The request's own name when the face is what was asked for (through
    // its stand-in), else the family that fontconfig put in its place.
    FcChar8* family = nullptr;
    std::string first;
    bool same = false;
    // A font can list several family names, for instance one per language, so each is compared;
    // the first is kept for the case where none fits.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
      std::string f = reinterpret_cast<const char*>(family);
      if (i == 0) first = f;
      if (SameName(f, wanted)) same = true;
    }
    *chosen = same ? name : first;
    FcPatternDestroy(match);
    return face;
  }

  // A Japanese face that has the code point, or null.
  FaceFile* Fallback(uint32_t cp) {
    auto it = fallbackByCodePoint.find(cp);
    if (it != fallbackByCodePoint.end()) return it->second;
    if (!fallbackListed && fcReady) {
      // Set before the listing, so a sort that yields nothing is not tried again for each new
      // character.
      fallbackListed = true;
      FcPattern* pattern = FcPatternCreate();
      FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
      FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
      FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
      FcDefaultSubstitute(pattern);
      FcResult result = FcResultNoMatch;
      // FcFalse turns trimming off: fonts that add no new characters stay in the list and can step
      // in when an earlier file does not open.
      FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
      FcPatternDestroy(pattern);
      if (set) {
        for (int i = 0; i < set->nfont; ++i) {
          FcChar8* file = nullptr;
          FcCharSet* cs = nullptr;
          int index = 0;
          if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
          if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &cs) != FcResultMatch) continue;
          FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
          // The charset belongs to set, which is destroyed below. FcCharSetCopy takes a reference
          // that keeps it alive.
          fallbacks.push_back({reinterpret_cast<const char*>(file), index, FcCharSetCopy(cs)});
        }
        FcFontSetDestroy(set);
      }
    }
    FaceFile* found = nullptr;
    for (const FallbackFont& f : fallbacks) {
      if (!FcCharSetHasChar(f.charset, cp)) continue;
      FaceFile* face = OpenFace(f.path, f.index);
      // The charset comes from fontconfig's data; the face itself has the last word, since an
      // index of 0 would draw its missing-glyph shape.
      if (face && FT_Get_Char_Index(face->face, cp) != 0) {
        found = face;
        break;
      }
    }
    fallbackByCodePoint.emplace(cp, found);
    return found;
  }
};

namespace {

// 0xFFFD stands for no character. 0x82A0 splits into the bytes 0x82 and 0xA0 and gives U+3042,
// while 0x82 alone is a lead byte without its trail and gives 0xFFFD.
uint32_t CodePointOf(uint32_t code) {
  if (code > 0xFFFF) return 0xFFFD;
  char bytes[3] = {0, 0, 0};
  if (code > 0xFF) {
    bytes[0] = static_cast<char>(code >> 8);
    bytes[1] = static_cast<char>(code & 0xFF);
    // A zero trail byte would end the string after its lead byte, so it is refused along with high
    // bytes that cannot lead a pair.
    if (bytes[1] == 0 || !IsLeadByte(static_cast<uint8_t>(bytes[0]))) return 0xFFFD;
  } else {
    if (IsLeadByte(static_cast<uint8_t>(code))) return 0xFFFD;
    bytes[0] = static_cast<char>(code);
  }
  return Cp932CodePoint(bytes, nullptr);
}

// FreeType's 256 grey values to a format's levels: (v * N + 127) / 255.
const uint8_t* LevelTable(GlyphFormat f) {
  struct Tables {
    uint8_t t[3][256];
    Tables() {
      // The top level is reached at 255: for N = 4, v = 31 gives 251 / 255 = 0, v = 32 gives 255 /
      // 255 = 1 and v = 255 gives 1147 / 255 = 4.
      const uint32_t n[3] = {4, 16, 64};
      for (int k = 0; k < 3; ++k)
        for (uint32_t v = 0; v < 256; ++v) t[k][v] = static_cast<uint8_t>((v * n[k] + 127) / 255);
    }
  };
  static const Tables tables;
  return tables.t[f == GlyphFormat::Gray2 ? 0 : f == GlyphFormat::Gray4 ? 1 : 2];
}

// One face at one pixel size. It keeps no glyphs itself: it looks in the shared cache, and on a
// miss finds the face that has the character, loads the outline and stores the result.
class FreeTypeFont : public Font {
 public:
  FreeTypeFont(FreeTypeRasterizer::Impl* impl, FaceFile* face, std::string chosen, uint32_t ppem, bool bold)
      : m_impl(impl), m_face(face), m_chosen(std::move(chosen)), m_ppem(ppem), m_bold(bold) {
    // A face that states no em size is taken as 1000 units, which also keeps the division below
    // from dividing by zero.
    const int64_t upem = face->face->units_per_EM ? face->face->units_per_EM : 1000;
    int32_t ascent = RoundDiv(static_cast<int64_t>(ppem) * face->ascentUnits, upem);
    // The clamp keeps the descent from going negative, so ascent + descent equals the requested
    // height. At 24 pixels with an ascent of 880 in 1000 units the ascent is 21 and the descent 3.
    ascent = std::clamp<int32_t>(ascent, 0, static_cast<int32_t>(ppem));
    m_tm.height = static_cast<int32_t>(ppem);
    m_tm.ascent = ascent;
    m_tm.descent = static_cast<int32_t>(ppem) - ascent;
    m_tm.internalLeading = 0;
    m_tm.externalLeading = 0;
    m_tm.aveCharWidth = static_cast<int32_t>((ppem + 1) / 2);
    m_tm.maxCharWidth = static_cast<int32_t>(ppem) + (bold ? 1 : 0);
    m_tm.weight = bold ? 700 : 400;
  }

  void GetTextMetrics(TextMetrics* out) const override { *out = m_tm; }
  std::string GetFaceName() const override { return m_chosen; }

  bool GetGlyph(uint32_t code, GlyphFormat format, bool doubleSize, GlyphBitmap* out) override {
    if (!out) return false;
    if (format != GlyphFormat::Mono && format != GlyphFormat::Gray2 && format != GlyphFormat::Gray4 &&
        format != GlyphFormat::Gray8)
      return false;
    // The key names the font's own face even when a fallback supplies the glyph, so a hit needs no
    // search for the face. Bold and size form are in the flags because they change the bitmap.
    const GlyphKey key{m_face->id, m_ppem, code, static_cast<uint8_t>(format), Flags(doubleSize)};
    const CachedGlyph* g = m_impl->cache.Find(key);
    if (!g) {
      CachedGlyph fresh;
      // A failure is not cached, so the next request for the glyph tries again.
      if (!Rasterize(code, format, doubleSize, &fresh)) return false;
      g = m_impl->cache.Insert(key, std::move(fresh));
    }
    out->metrics = g->metrics;
    out->pitch = g->pitch;
    out->size = static_cast<uint32_t>(g->bits.size());
    // The caller gets a view into the cache entry, not a copy.
    out->bits = g->bits.empty() ? nullptr : g->bits.data();
    return true;
  }

  bool GetCharAbcWidths(uint32_t code, AbcWidths* out) override {
    if (!out) return false;
    // Widths share the cache with bitmaps under format 0, which no GlyphFormat value uses. They
    // exist for the normal size alone, hence Flags(false).
    const GlyphKey key{m_face->id, m_ppem, code, 0, Flags(false)};
    if (const CachedGlyph* g = m_impl->cache.Find(key)) {
      *out = g->abc;
      return true;
    }
    CachedGlyph fresh;
    if (!Measure(code, &fresh.abc)) return false;
    *out = fresh.abc;
    m_impl->cache.Insert(key, std::move(fresh));
    return true;
  }

  // Gives the same number as the sum of the ABC widths: Measure sets c to the advance less a and
  // b, so the sum is the rounded advance and the glyph's box drops out.
  bool GetCharAdvance(uint32_t code, int32_t* out) override {
    if (!out) return false;
    auto [face, index] = Locate(code);
    if (index == 0) {
      *out = MissingAdvance(code, m_ppem);
      return true;
    }
    // From the tables where they give exactly what the unhinted load gives
    // (the emboldened outline is one pixel wider); else the measured widths.
    FT_Pos advance = 0;
    if (face->advances.Ready(face->face)) {
      FT_Size size = m_impl->SizeFor(face, m_ppem);
      if (size && face->advances.Advance(face->face, index, size->metrics.x_scale, &advance)) {
        // Load adds the same strength to the slot's advance; without it bold text would be
        // measured one pixel per character too narrow.
        if (m_bold) advance += BoldStrength(m_ppem);
        *out = static_cast<int32_t>((advance + 32) >> 6);
        return true;
      }
    }
    AbcWidths abc;
    if (!GetCharAbcWidths(code, &abc)) return false;
    *out = abc.a + static_cast<int32_t>(abc.b) + abc.c;
    return true;
  }

 private:
  uint8_t Flags(bool doubleSize) const {
    return static_cast<uint8_t>((m_bold ? kGlyphKeyBold : 0) | (doubleSize ? kGlyphKeyDouble : 0));
  }

  // The face holding the code's glyph and its index; index 0 when none has it.
  // A character is measured and drawn one after the other: the last answer is kept.
  std::pair<FaceFile*, FT_UInt> Locate(uint32_t code) {
    // m_located is needed because 0 is a valid code and would otherwise match the initial
    // m_locatedCode.
    if (m_located && code == m_locatedCode) return m_location;
    m_location = Search(code);
    m_locatedCode = code;
    m_located = true;
    return m_location;
  }
  std::pair<FaceFile*, FT_UInt> Search(uint32_t code) {
    const uint32_t cp = CodePointOf(code);
    // Codes without a character, and code 0, keep the font's own face with index 0, which callers
    // treat as an empty glyph with an advance.
    if (cp == 0xFFFD || cp == 0) return {m_face, 0};
    if (FT_UInt g = FT_Get_Char_Index(m_face->face, cp)) return {m_face, g};
    // Fallback returns a face only after finding the character in it, so the index here is not 0.
    if (FaceFile* f = m_impl->Fallback(cp)) return {f, FT_Get_Char_Index(f->face, cp)};
    return {m_face, 0};
  }

  // In 26.6 fixed point, where 64 is one pixel: 64 at the normal size and 128 at the double size,
  // so a doubled glyph is thickened in proportion.
  FT_Pos BoldStrength(uint32_t ppem) const { return static_cast<FT_Pos>(64 * ppem / m_ppem); }

  // A two-byte code takes the full cell and a single byte half of it: 24 and 12 pixels at size 24.
  int32_t MissingAdvance(uint32_t code, uint32_t ppem) const { return static_cast<int32_t>(code > 0xFF ? ppem : ppem / 2); }

  // Loads the outline at ppem, emboldened when bold; false on a FreeType error.
  bool Load(FaceFile* face, FT_UInt index, uint32_t ppem, FT_Int32 target) {
    FT_Size size = m_impl->SizeFor(face, ppem);
    // Fonts of different heights share one FT_Face, so the wanted size is activated before each
    // load. The outline then lies in the face's slot until the next load on that face.
    if (!size || FT_Activate_Size(size) != 0) return false;
    if (FT_Load_Glyph(face->face, index, FT_LOAD_NO_BITMAP | target) != 0) return false;
    FT_GlyphSlot slot = face->face->glyph;
    if (m_bold && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      // About one pixel of the target size wider, the advance with it.
      const FT_Pos strength = BoldStrength(ppem);
      // The outline grows in width only; the height stays, so bold glyphs keep the line metrics.
      FT_Outline_EmboldenXY(&slot->outline, strength, 0);
      slot->advance.x += strength;
    }
    return true;
  }

  // Gets the widths without rendering: a is the box's left edge, b its width and c the rest of the
  // advance. Characters without a glyph or without an outline put the whole advance into c.
  bool Measure(uint32_t code, AbcWidths* abc) {
    auto [face, index] = Locate(code);
    *abc = AbcWidths{};
    if (index == 0) {
      abc->c = MissingAdvance(code, m_ppem);
      return true;
    }
    // The widths come from the outline as designed: an unhinted load costs a
    // tenth of a hinted one, and the same whatever form the glyph is drawn in.
    if (!Load(face, index, m_ppem, FT_LOAD_NO_HINTING)) return false;
    ++m_impl->rasterized;
    FT_GlyphSlot slot = face->face->glyph;
    // Rounds 26.6 units to whole pixels: 864, or 13.5 pixels, gives 896 >> 6 = 14.
    const int32_t advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) {
      abc->c = advance;
      return true;
    }
    // Unhinted, the slot's metrics are the outline's box exactly; the
    // emboldened outline has to be measured again.
    FT_BBox box;
    if (m_bold) {
      FT_Outline_Get_CBox(&slot->outline, &box);
    } else {
      box.xMin = slot->metrics.horiBearingX;
      box.xMax = slot->metrics.horiBearingX + slot->metrics.width;
    }
    // The left edge is rounded down and the right edge up, so the box covers every touched pixel.
    // xMin = -10 and xMax = 650 give -1 and 11, so b = 12; with an advance of 12, c = 1.
    const int32_t left = static_cast<int32_t>(box.xMin >> 6);
    const int32_t right = static_cast<int32_t>((box.xMax + 63) >> 6);
    abc->a = left;
    abc->b = static_cast<uint32_t>(right - left);
    abc->c = advance - right;
    return true;
  }

  bool Rasterize(uint32_t code, GlyphFormat format, bool doubleSize, CachedGlyph* out) {
    // The double form is loaded from the outline at twice the pixel size, not enlarged from the
    // normal bitmap.
    const uint32_t ppem = doubleSize ? m_ppem * 2 : m_ppem;
    auto [face, index] = Locate(code);
    if (index == 0) {
      // A missing glyph succeeds with no bits and is cached like a drawn one, so the search is not
      // repeated.
      out->metrics.cellIncX = static_cast<int16_t>(MissingAdvance(code, ppem));
      return true;
    }
    const bool mono = format == GlyphFormat::Mono;
    // The hinting target has to fit the render mode below: mono hinting for one-bit output, normal
    // hinting for grey.
    if (!Load(face, index, ppem, mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL)) return false;
    FT_GlyphSlot slot = face->face->glyph;
    ++m_impl->rasterized;
    const int32_t advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    out->metrics.cellIncX = static_cast<int16_t>(advance);
    // An outline without points, such as a space, has its advance set already and needs no
    // rendering.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points == 0) return true;
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    const uint32_t w = bm.width, h = bm.rows;
    out->metrics.originX = slot->bitmap_left;
    out->metrics.originY = slot->bitmap_top;
    if (w == 0 || h == 0) return true;
    out->metrics.blackBoxX = w;
    out->metrics.blackBoxY = h;
    // Rows are padded to 4 bytes: 33 pixels take 8 bytes in mono, and 13 pixels take 16 in grey.
    const uint32_t pitch = mono ? ((w + 31) / 32) * 4 : (w + 3) & ~3u;
    out->pitch = pitch;
    out->bits.assign(static_cast<size_t>(pitch) * h, 0);
    const int srcPitch = bm.pitch;
    const uint8_t* src = bm.buffer;
    // With a negative pitch the buffer starts at the bottom row. This moves src to the top row,
    // from which adding srcPitch walks down in either case.
    if (srcPitch < 0) src -= static_cast<ptrdiff_t>(srcPitch) * (h - 1);
    if (mono) {
      if (bm.pixel_mode != FT_PIXEL_MODE_MONO) return false;
      const uint32_t bytes = (w + 7) / 8;
      // Row by row, because FreeType's pitch can differ from the padded one; the padding stays
      // zero from the assign above.
      for (uint32_t y = 0; y < h; ++y) std::memcpy(&out->bits[y * pitch], src + static_cast<ptrdiff_t>(y) * srcPitch, bytes);
    } else {
      if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
      if (bm.num_grays != 256) return false;
      const uint8_t* table = LevelTable(format);
      for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(y) * srcPitch;
        uint8_t* d = &out->bits[y * pitch];
        uint32_t x = 0;
#if defined(__SSE2__)
        if (format == GlyphFormat::Gray8) {
          // (v * 64 + 127) / 255 as the table holds it: the high half of
          // x * 16449, shifted by 6, for every x this can be.
          const __m128i zero = _mm_setzero_si128(), m = _mm_set1_epi16(16449), round = _mm_set1_epi16(127);
          // Sixteen pixels a round while a full load fits; the table loop below finishes the row.
          // For v = 255, x is 16447, the high half of its product is 4128, and 4128 >> 6 = 64, as
          // in the table.
          for (; x + 16 <= w; x += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
            const __m128i lo = _mm_add_epi16(_mm_slli_epi16(_mm_unpacklo_epi8(v, zero), 6), round);
            const __m128i hi = _mm_add_epi16(_mm_slli_epi16(_mm_unpackhi_epi8(v, zero), 6), round);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                             _mm_packus_epi16(_mm_srli_epi16(_mm_mulhi_epu16(lo, m), 6), _mm_srli_epi16(_mm_mulhi_epu16(hi, m), 6)));
          }
        }
#endif
        for (; x < w; ++x) d[x] = table[s[x]];
      }
    }
    return true;
  }

  FreeTypeRasterizer::Impl* m_impl;
  FaceFile* m_face;
  std::string m_chosen;  // CP932
  uint32_t m_ppem;
  bool m_bold;
  TextMetrics m_tm;
  bool m_located = false;
  uint32_t m_locatedCode = 0;
  std::pair<FaceFile*, FT_UInt> m_location{nullptr, 0};
};

}  // namespace

// Neither failure stops construction. Without FreeType no face opens and CreateFont returns null;
// without fontconfig private files can still be used.
FreeTypeRasterizer::FreeTypeRasterizer() : m_impl(std::make_unique<Impl>()) {
  if (FT_Init_FreeType(&m_impl->library) != 0) m_impl->library = nullptr;
  m_impl->fcReady = FcInit() == FcTrue;
}

FreeTypeRasterizer::~FreeTypeRasterizer() = default;

GlyphCache& FreeTypeRasterizer::GetCache() { return m_impl->cache; }
uint64_t FreeTypeRasterizer::GetRasterizeCount() const { return m_impl->rasterized; }
void FreeTypeRasterizer::ClearGlyphCache() { m_impl->cache.Clear(); }

std::unique_ptr<Font> FreeTypeRasterizer::CreateFont(const FontRequest& request) {
  // The vertical form ("@" + face) is accepted and draws the face's plain
  // horizontal glyphs; only its reported name keeps the "@".
  std::string face = request.face;
  bool vertical = false;
  if (!face.empty() && face[0] == '@') {
    vertical = true;
    face.erase(0, 1);
  }
  const std::string utf8 = Cp932ToUtf8(face.c_str());
  std::string chosen;
  FaceFile* file = m_impl->Resolve(utf8, &chosen);
  if (!file) return nullptr;
  // The sign is dropped, 0 becomes 16 and the upper bound of 4096 limits the double form to 8192
  // pixels.
  int32_t height = request.height < 0 ? -request.height : request.height;
  if (height == 0) height = 16;
  if (height > 4096) height = 4096;
  // A chosen name that is the request itself keeps the request's bytes.
  std::string chosenCp932;
  if (vertical) chosenCp932.push_back('@');
  // Converting back could change the bytes, and a caller comparing the reported face with its
  // request would see a different name.
  chosenCp932 += chosen == utf8 ? face : Utf8ToCp932(chosen.c_str());
  return std::make_unique<FreeTypeFont>(m_impl.get(), file, std::move(chosenCp932), static_cast<uint32_t>(height),
                                        request.weight >= 600);
}

int FreeTypeRasterizer::AddPrivateFontFile(const char* path) {
  if (!path || !m_impl->library) return 0;
  const std::string host = ResolvePath(path);
  for (PrivateFile& p : m_impl->privates) {
    if (p.path == host) return ++p.count, 1;
  }
  // Opened just to read the family name and face count, then closed. A font request opens the file
  // again through OpenFace, and there with index 0.
  FT_Face face = nullptr;
  if (FT_New_Face(m_impl->library, host.c_str(), 0, &face) != 0) return 0;
  std::string family = face->family_name ? face->family_name : "";
  const bool scalable = (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0;
  const int count = static_cast<int>(face->num_faces);
  FT_Done_Face(face);
  // A file without outlines could not be drawn from, and one without a family name could not be
  // requested.
  if (!scalable || family.empty()) return 0;
  m_impl->privates.push_back({host, family, 1});
  return count > 0 ? count : 1;
}

bool FreeTypeRasterizer::RemovePrivateFontFile(const char* path) {
  if (!path) return false;
  const std::string host = ResolvePath(path);
  for (auto it = m_impl->privates.begin(); it != m_impl->privates.end(); ++it) {
    if (it->path != host) continue;
    // Only the name registration goes. The opened face stays in faces, so fonts already made from
    // the file keep working.
    if (--it->count <= 0) m_impl->privates.erase(it);
    return true;
  }
  return false;
}

}  // namespace plat

// Leak checking (sanitizer builds): fontconfig's configuration parser keeps a
// few one-time allocations until exit that it never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
