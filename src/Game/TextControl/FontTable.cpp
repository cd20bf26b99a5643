/*
 * Keeps a map from 32-bit face ids to font descriptions and makes fonts from it on request. Load
 * empties the table and passes the built-in list to Register, which adds a private font file to
 * the rasteriser where the kind needs one, makes a test font and stores the entry only if the face
 * it got is acceptable. Find and CreateFont then work from the stored entries alone, so a face
 * must be registered before it is used. Unload takes the private files out of the rasteriser
 * again, and the free functions at the end forward to the table of the engine context.
 */
#include "Game/TextControl/FontTable.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Game/EngineContext.h"
#include "LibApp/Trace.h"
#include "Platform/File.h"
#include "Platform/Fonts/PrivateFont.h"

namespace {

// The top byte of an id is its kind: 0x01000000 gives 1, and the end mark 0xFFFFFFFF gives 255,
// which Register refuses.
u32 KindOf(u32 faceId) { return faceId >> 24; }

// At most N - 1 bytes of src, always ended.
template <size_t N>
void CopyName(char (&dst)[N], const char* src) {
  // A null src gives an empty name. A longer name is cut: 40 bytes into a 32-byte field keep 31
  // and one zero.
  const size_t n = src ? strnlen(src, N - 1) : 0;
  if (n) std::memcpy(dst, src, n);
  std::memset(dst + n, 0, N - n);
}

FontEntry MakeEntry(u32 id, const char* face, const char* file, u32 charset, u32 pitch) {
  FontEntry e{};
  e.faceId = id;
  CopyName(e.faceName, face);
  CopyName(e.fileName, file);
  e.charset = charset;
  e.pitchAndFamily = pitch;
  return e;
}

// The last entry only stops the loop in Load. The file name here has no folder; Load puts the
// folder in front of it.
const FontEntry kBuiltIn[] = {
    MakeEntry(0x00000000, "ＭＳ ゴシック", "", 128, 1),
    MakeEntry(0x00000001, "ＭＳ Ｐゴシック", "", 128, 2),
    MakeEntry(kPrivateFontFaceId, plat::kPrivateFaceName, "eudc.bin", 1, 2),
    MakeEntry(kFontListEnd, "", "", 0, 0),
};

// The entry's face name, bounded even when the stored bytes lack their end:
// at most 31 bytes, as a 32-byte face buffer holds.
std::string FaceOf(const FontEntry& e) { return std::string(e.faceName, strnlen(e.faceName, sizeof e.faceName - 1)); }
std::string FileOf(const FontEntry& e) { return std::string(e.fileName, strnlen(e.fileName, sizeof e.fileName)); }

}  // namespace

const FontEntry* GetBuiltInFonts() { return kBuiltIn; }

// Unload calls the rasteriser, so the rasteriser must still exist when the table is destroyed.
FontTable::~FontTable() { Unload(); }

bool FontTable::Register(const FontEntry& entry) {
  const u32 kind = KindOf(entry.faceId);
  if (kind >= 3) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "invalid face kind : id=0x%08x", entry.faceId);
    return false;
  }
  // Tested before the font file is added, so a refused duplicate leaves both the first entry and
  // the rasteriser untouched.
  if (m_entries.count(entry.faceId)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "face id already registered : id=0x%08x", entry.faceId);
    return false;
  }
  plat::FontRasterizer& fonts = plat::GetFontRasterizer();
  const std::string file = FileOf(entry);
  bool added = false;
  // The file has to be added before the test font is made, because the face comes from that file.
  if (kind == 1 || kind == 2) {
    if (fonts.AddPrivateFontFile(file.c_str()) < 1) {
      SrcPos pos = SRCPOS;
      // The system's codes: file not found, or a file that is no font.
      Trace(&pos, 0, "error : code=%u", plat::FileExists(file.c_str()) ? 13u : 2u);
      return false;
    }
    added = true;
  }
  // Every refusal from here on goes through this, so that a file added above does not stay in the
  // rasteriser without an entry that Unload could find.
  auto fail = [&]() {
    if (added) fonts.RemovePrivateFontFile(file.c_str());
    return false;
  };
  const std::string face = FaceOf(entry);
  std::unique_ptr<plat::Font> test =
      fonts.CreateFont(plat::FontRequest{face, 10, 0, entry.charset, entry.pitchAndFamily});
  std::string chosen = test ? test->GetFaceName() : std::string();
  // FaceOf also stops at 31 bytes, so both names are cut alike before they are compared.
  if (chosen.size() > 31) chosen.resize(31);
  if (chosen.empty()) {
    TRACE_ERROR();
    return fail();
  }
  if (chosen != face) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 1, "異なるフォントが選択されました\nid=0x%08x\nrequest=\"%s\"\nresult =\"%s\"", entry.faceId, face.c_str(),
          chosen.c_str());
    // A substitute is accepted for kind 0 only. The entry keeps the requested name, not the
    // substitute's, so CreateFont asks for the requested face again each time.
    if (kind != 0) return fail();
    Trace(&pos, 1, "標準フォントは代替フォントを使用します。");
  }
  FontEntry stored = entry;
  stored.faceName[sizeof stored.faceName - 1] = 0;
  stored.fileName[sizeof stored.fileName - 1] = 0;
  if (!m_entries.emplace(entry.faceId, stored).second) {
    TRACE_ERROR();
    return fail();
  }
  return true;
}

// A failed entry does not stop the loop: the result is false, yet the entries that did register
// stay usable.
bool FontTable::Load(const char* folder) {
  Unload();
  bool ok = true;
  for (const FontEntry* e = kBuiltIn; e->faceId != kFontListEnd; ++e) {
    FontEntry copy = *e;
    if (e->fileName[0]) {
      char path[sizeof copy.fileName];
      const int n = std::snprintf(path, sizeof path, "%s%s", folder ? folder : "", e->fileName);
      // snprintf returns the length the whole path needs. With "eudc.bin" (8 bytes) a folder of
      // 251 bytes gives 259 and fits, one of 252 gives 260 and is refused. Folder and name are
      // joined as they are, so folder must bring its own separator.
      if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
        SrcPos pos = SRCPOS;
        Trace(&pos, 0, "フォントの登録に失敗 : id=0x%08x, face=\"%s\"", e->faceId, e->faceName);
        TRACE_ERROR();
        ok = false;
        continue;
      }
      CopyName(copy.fileName, path);
    }
    if (!Register(copy)) {
      SrcPos pos = SRCPOS;
      Trace(&pos, 0, "フォントの登録に失敗 : id=0x%08x, face=\"%s\"", e->faceId, e->faceName);
      TRACE_ERROR();
      ok = false;
    }
  }
  return ok;
}

void FontTable::Unload() {
  plat::FontRasterizer& fonts = plat::GetFontRasterizer();
  // The paths live in the entries, so the files are removed before the map is cleared.
  for (const auto& [id, e] : m_entries) {
    const u32 kind = KindOf(id);
    if (kind == 1 || kind == 2) fonts.RemovePrivateFontFile(FileOf(e).c_str());
  }
  m_entries.clear();
}

// The pointer stays valid while other faces are registered, since map nodes do not move, but ends
// with the next Unload or Load.
const FontEntry* FontTable::Find(u32 faceId) const {
  auto it = m_entries.find(faceId);
  return it == m_entries.end() ? nullptr : &it->second;
}

std::unique_ptr<plat::Font> FontTable::CreateFont(u32 faceId, i32 height, bool vertical, i32 weight) const {
  const FontEntry* e = Find(faceId);
  if (!e) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "not found : face=0x%08x", faceId);
    return nullptr;
  }
  std::string face;
  // A leading '@' is the Windows way to ask for the face with glyphs turned for vertical writing.
  if (vertical) face.push_back('@');
  face += FaceOf(*e);
  std::unique_ptr<plat::Font> font =
      plat::GetFontRasterizer().CreateFont(plat::FontRequest{face, height, weight, e->charset, e->pitchAndFamily});
  if (!font) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "font create failed : face=0x%08x, v=%s", faceId, vertical ? "yes" : "no");
  }
  return font;
}

// The context's table pointer is dereferenced unchecked, so it must be set before any of the
// functions below is called.
FontTable& GetFontTable() { return *Engine().fonts; }

bool FontTableLoad(const char* folder) { return GetFontTable().Load(folder); }
void FontTableUnload() { GetFontTable().Unload(); }
const FontEntry* FontTableFind(u32 faceId) { return GetFontTable().Find(faceId); }
std::unique_ptr<plat::Font> FontTableCreateFont(u32 faceId, i32 height, bool vertical, i32 weight) {
  return GetFontTable().CreateFont(faceId, height, vertical, weight);
}
