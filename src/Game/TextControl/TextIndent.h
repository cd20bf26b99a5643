// Hanging indents of a page's source lines and their "INDT" save block.
#pragma once
#include <vector>

#include "LibApp/Types.h"

class BoundedFile;
class TextField;
namespace plat {
class File;
}

struct TextIndentEntry {
  u16 line = 0;
  u16 count = 0;  // continuation lines start where this character of the line started
  bool shown = false;
};

class TextIndent {
 public:
  TextIndent() = default;
  virtual ~TextIndent() = default;
  TextIndent(const TextIndent&) = delete;
  TextIndent& operator=(const TextIndent&) = delete;

  bool Add(const TextIndentEntry* record);
  void Clear() { m_entries.clear(); }
  bool Apply(TextField* field, u16 startLine, u16 startColumn) const;
  bool Copy(const TextIndent* other);
  void FixAll();
  u32 CountShown() const;
  bool Save(plat::File& file, u32* outLength) const;
  bool Load(BoundedFile& file, u32* outLength);

  const std::vector<TextIndentEntry>& GetEntries() const { return m_entries; }

 private:
  std::vector<TextIndentEntry> m_entries;
};

// One 4-byte record (u16 line, u16 count) out of size bytes of data.
bool TextIndentParse(const void* data, u32 size, TextIndentEntry* entry, u32* consumed);

// The entry the indent script command adds from its 32-bit operand (line in
// the low half, 1-based count in the high half), moved to the page as the
// ruby command moves its records.
TextIndentEntry TextIndentFromCommand(u32 operand, u16 recordIndex, u16 recordDisplayLength);
