// The colour category of each message of a page and its "CDCl" save block;
// the first entry's category colours the text the message object adds.
#pragma once
#include <vector>

#include "LibApp/Types.h"

class BoundedFile;
namespace plat {
class File;
}

struct TextCharDefColorEntry {
  u16 line = 0;
  u16 column = 0;
  u32 category = 0;
  bool shown = false;
};

class TextCharDefColor {
 public:
  TextCharDefColor() = default;
  virtual ~TextCharDefColor() = default;
  TextCharDefColor(const TextCharDefColor&) = delete;
  TextCharDefColor& operator=(const TextCharDefColor&) = delete;

  bool Add(const TextCharDefColorEntry* record);
  void Clear() { m_entries.clear(); }
  bool Copy(const TextCharDefColor* other);
  void FixAll();
  u32 CountShown() const;
  bool Save(plat::File& file, u32* outLength) const;
  bool Load(BoundedFile& file, u32* outLength);

  const std::vector<TextCharDefColorEntry>& GetEntries() const { return m_entries; }

 private:
  std::vector<TextCharDefColorEntry> m_entries;
};
