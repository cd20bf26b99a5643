// The font changes of a page: spans of message text that script commands
// give another size or colour after layout, saved as the "FONT" block; and
// the two operand resolvers that font changes and the text-style command share.
#pragma once
#include <vector>

#include "Game/TextControl/TextStyles.h"
#include "LibApp/Types.h"

class BoundedFile;
namespace plat {
class File;
}

struct TextFontEntry {
  char faceName[32];  // the face current when the change was made (saved, not applied)
  u16 line;
  u16 column;
  u16 count;
  u16 sizeOperand;
  u32 colourOperand;
  u32 decorationOperand;
};

// Bytes of one entry in the "FONT" block: its fields and their CRC.
constexpr u32 kTextFontEntryBytes = 50;

class TextFont {
 public:
  TextFont() = default;
  virtual ~TextFont() = default;
  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;

  bool Add(const TextFontEntry* entry);
  void Clear();
  bool Copy(const TextFont* other);
  bool Save(plat::File& file, u32* outLength) const;
  bool Load(BoundedFile& file, u32* outLength);
  bool Apply(TextRestyleTarget* field, u16 startLine, u16 startColumn, const TextRunStyle& run,
             const TextFontBase& base) const;

  const std::vector<TextFontEntry>& GetEntries() const { return m_entries; }

 private:
  std::vector<TextFontEntry> m_entries;
};

// Size operand against run size r and base size b; *out 0 leaves the size as it is.
bool TextFontResolveSize(i32* out, i32 r, i32 b, u16 operand);
// Colour operand against defaults d1 and d2; *out 0xFFFFFFFF leaves the colour as it is.
bool TextFontResolveColor(u32* out, u32 d1, u32 d2, u32 operand);
