// The ruby of a page: entries placed by source line and column, deletion
// records that stand for removing entries by id, applying them to a text
// field, merging one page's table into another, and the "RUBY" save block.
#pragma once
#include <vector>

#include "Game/TextControl/GlyphStyle.h"
#include "LibApp/Types.h"

class BoundedFile;
class TextField;
namespace plat {
class File;
}

// What Add takes: the text is scrambled as stored in the scenario.
struct TextRubyRecord {
  u16 line = 0;
  u16 column = 0;
  u16 baseCount = 0;
  u16 flags = 0;
  u32 id = 0;
  u32 length = 0;
  const u8* text = nullptr;
};

struct TextRubyEntry {
  u32 id = 0;
  u16 line = 0;
  u16 column = 0;
  u16 baseCount = 0;
  u16 flags = 0;
  std::vector<u8> text;
  bool shown = false;
  bool IsDeletion() const { return baseCount == 0 && flags == 0; }
};

constexpr u32 kRubyTextLimit = 1024;
// Bytes of a serialized ruby record before its text.
constexpr u32 kRubyRecordHead = 16;

class TextRuby {
 public:
  TextRuby() = default;
  virtual ~TextRuby() = default;
  TextRuby(const TextRuby&) = delete;
  TextRuby& operator=(const TextRuby&) = delete;

  bool Add(const TextRubyRecord* record);
  void Clear() { m_entries.clear(); }
  void DeleteId(u32 id);
  bool Apply(TextField* field, u16 startLine, u16 startColumn, u32 faceId, u16 rubySize, u16 weight,
             const GlyphStyle& style, u16 lineOffset) const;
  bool Copy(const TextRuby* other);
  bool Merge(const TextRuby* other, u16 lineDelta, u16 columnDelta);
  void Offset(u16 lineDelta, u16 columnDelta);
  void FixAll();
  u32 CountShown() const;
  bool Save(plat::File& file, u32* outLength) const;
  bool Load(BoundedFile& file, u32* outLength);

  const std::vector<TextRubyEntry>& GetEntries() const { return m_entries; }

 private:
  std::vector<TextRubyEntry> m_entries;
};

// Empties table and adds count serialized records from size bytes of data;
// *consumed receives the bytes read. A record running past the data fails.
bool TextRubyParse(const void* data, u32 size, u32 count, TextRuby* table, u32* consumed);

// The entry a ruby script command adds: its operand record moved to the
// page (line from the pack's current record, column from the end of the
// current record's display when its line is 0 or 1), placement kept when
// 0 to 3 and 3 otherwise.
TextRubyRecord TextRubyFromCommand(const TextRubyRecord& operand, u16 recordIndex, u16 recordDisplayLength);
