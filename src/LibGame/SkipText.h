// Bit tables of read messages and passed labels: one bit per (scenario file,
// number), grouped by scenario file, saved as "SWTC" blocks.
#pragma once
#include <vector>

#include "LibApp/Types.h"

class BoundedFile;
namespace plat {
class File;
}

class SkipText {
 public:
  SkipText() = default;
  virtual ~SkipText() { Release(); }

  bool Create(const u32* groupBits, u32 groupCount);
  void Release();
  bool IsRead(u32 group, u32 number) const;
  void SetFlag(u32 group, u32 number);
  bool Save(plat::File& file) const;
  // Reads through the engine's reader handle: a save file or its bytes in memory.
  bool Load(BoundedFile& file);
  void ReportOverflow(u32 group, u32 number) const;

  u32 GetGroupCount() const { return static_cast<u32>(m_groups.size()); }
  u32 GetAreaSize() const { return static_cast<u32>(m_words.size() * 4); }

 private:
  struct Group {
    u32 words;
    u32 first;  // index of its first word in the flag area
  };
  bool InRange(u32 group, u32 number) const;

  std::vector<Group> m_groups;
  std::vector<u32> m_words;
};

// The two program-wide tables, 20 groups each, one per scenario file.
SkipText& ReadTextFlags();
SkipText& PassedLabelFlags();
// Creates both with their fixed group sizes.
bool CreateSkipTextTables();
void ReleaseSkipTextTables();
