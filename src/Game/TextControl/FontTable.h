// Face ids to font descriptions: the built-in list (two system faces and the
// game's private glyph font from the data folder), registration with its
// check of the face actually chosen, and fonts made on demand.
#pragma once
#include <map>
#include <memory>

#include "LibApp/Types.h"
#include "Platform/Fonts/Fonts.h"

struct FontEntry {
  u32 faceId;
  char faceName[32];   // CP932, zero-terminated
  char fileName[260];  // empty for a face of the system
  u32 charset;
  u32 pitchAndFamily;
};

constexpr u32 kFontListEnd = 0xFFFFFFFFu;
constexpr u32 kPrivateFontFaceId = 0x01000000u;

// The built-in list, ended by face id kFontListEnd.
const FontEntry* GetBuiltInFonts();

class FontTable {
 public:
  FontTable() = default;
  ~FontTable();
  FontTable(const FontTable&) = delete;
  FontTable& operator=(const FontTable&) = delete;

  bool Register(const FontEntry& entry);
  bool Load(const char* folder);
  void Unload();
  const FontEntry* Find(u32 faceId) const;
  std::unique_ptr<plat::Font> CreateFont(u32 faceId, i32 height, bool vertical, i32 weight) const;
  size_t GetCount() const { return m_entries.size(); }

 private:
  std::map<u32, FontEntry> m_entries;
};

// The live engine context's table.
FontTable& GetFontTable();

bool FontTableLoad(const char* folder);
void FontTableUnload();
const FontEntry* FontTableFind(u32 faceId);
std::unique_ptr<plat::Font> FontTableCreateFont(u32 faceId, i32 height, bool vertical, i32 weight);
