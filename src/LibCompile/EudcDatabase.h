// Placeholders of the text that stand for characters of external fonts,
// declared in a definition file (text or compiled form).
#pragma once
#include <map>

#include "LibApp/Types.h"

class BoundedFile;

struct EudcEntry {
  char placeholder[68];  // Shift-JIS, NUL-terminated; the key
  u32 textPlaceholder;   // 0-65535, single-byte fonts only
  u8 kind;               // 0 single-byte font, 1 double-byte font
  u8 fontId;
  u32 code;  // 0-255 single-byte, 0-65535 double-byte
};

// Orders placeholders ignoring letter case (ASCII and full-width Latin
// letters), so keys that differ only in case are the same key.
int CompareEudcPlaceholder(const char* a, const char* b);

class EudcDatabase {
 public:
  EudcDatabase() = default;
  virtual ~EudcDatabase();
  EudcDatabase(const EudcDatabase&) = delete;
  EudcDatabase& operator=(const EudcDatabase&) = delete;

  bool Add(const EudcEntry& entry);
  const EudcEntry* Find(const char* placeholder) const;
  size_t GetCount() const { return m_entries.size(); }
  void Clear();

  // Reads the entries of a definition file; entries added before a failing
  // statement stay.
  bool ReadDefinition(BoundedFile* file, u32 size, bool compiled);

 private:
  struct Less {
    bool operator()(const char* a, const char* b) const { return CompareEudcPlaceholder(a, b) < 0; }
  };
  // Keys point into the entries they belong to.
  std::map<const char*, EudcEntry*, Less> m_entries;
};

// The live database (held by the LibCompile context, LibCompile/LibCompileContext.h),
// empty when the context is made.
EudcDatabase& GetEudcDatabase();
