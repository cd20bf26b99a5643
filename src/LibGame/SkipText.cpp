/*
 * Keeps one bit per pair of group and number in a single word array, where each group owns a run
 * of consecutive words. Create lays out the runs, IsRead and SetFlag find a bit through them, and
 * Save and Load move the whole array as one block with a CRC tail. The block records only the
 * total size and not the group layout, so a table must be created with the same group sizes before
 * it is loaded.
 */
#include "LibGame/SkipText.h"

#include <cstdio>
#include <cstring>

#include "LibApp/BoundedFile.h"
#include "LibApp/Crc16.h"
#include "LibApp/Log.h"
#include "LibApp/Trace.h"
#include "LibGame/LibGameContext.h"
#include "Platform/File.h"

namespace {

constexpr char kTag[4] = {'S', 'W', 'T', 'C'};
constexpr u32 kGroupCount = 20;

void StoreU32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

}  // namespace

bool SkipText::Create(const u32* groupBits, u32 groupCount) {
  Release();
  if (!groupBits || groupCount == 0) {
    TRACE_ERROR();
    return false;
  }
  m_groups.resize(groupCount);
  u32 total = 0;
  // The sum is formed in 64 bits so that a size close to the u32 limit does not wrap.
  for (u32 i = 0; i < groupCount; ++i) {
    // ((n + 31) / 8) rounded down to whole words: ceil(n / 32) words.
    const u32 words = static_cast<u32>((static_cast<u64>(groupBits[i]) + 31) / 32);
    // Groups lie back to back: with 2100 bits in each of the first two, both take 66 words and
    // start at words 0 and 66.
    m_groups[i] = {words, total};
    total += words;
  }
  m_words.assign(total, 0);
  return true;
}

void SkipText::Release() {
  m_groups.clear();
  m_words.clear();
}

// The limit is the group's whole words, not the bit count given to Create: a group of 200 bits
// gets 7 words and accepts numbers 0 to 223.
bool SkipText::InRange(u32 group, u32 number) const {
  return group < m_groups.size() && number / 32 < m_groups[group].words;
}

void SkipText::ReportOverflow(u32 group, u32 number) const {
  TRACE_ERROR();
  char text[256];
  std::snprintf(text, sizeof text,
                "指定されたフラグを管理する為の容量が足りません。\nフラグ管理領域を増設する必要があります。\nfile=%u, number=%u",
                group, number);
  LogAppendText("%s\n", text);
}

bool SkipText::IsRead(u32 group, u32 number) const {
  if (!InRange(group, number)) {
    TRACE_ERROR();
    ReportOverflow(group, number);
    return false;
  }
  // Number 70 is bit 6 of the group's third word, since 70 / 32 = 2 and 70 % 32 = 6.
  return (m_words[m_groups[group].first + number / 32] >> (number % 32)) & 1;
}

void SkipText::SetFlag(u32 group, u32 number) {
  if (!InRange(group, number)) {
    TRACE_ERROR();
    ReportOverflow(group, number);
    return;
  }
  m_words[m_groups[group].first + number / 32] |= 1u << (number % 32);
}

bool SkipText::Save(plat::File& file) const {
  std::vector<u8> area(m_words.size() * 4);
  for (size_t i = 0; i < m_words.size(); ++i) StoreU32(area.data() + i * 4, m_words[i]);
  u8 size[4];
  StoreU32(size, static_cast<u32>(area.size()));
  u16 crc = 0;
  if (!WriteFileCrc(file, kTag, 4, &crc) || !WriteFileCrc(file, size, 4, &crc) ||
      (!area.empty() && !WriteFileCrc(file, area.data(), area.size(), &crc))) {
    TRACE_ERROR();
    return false;
  }
  if (!WriteFileCrcTail(file, crc)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool SkipText::Load(BoundedFile& file) {
  u16 crc = 0;
  char tag[4];
  u8 size[4];
  if (!ReadFileCrc(file, tag, 4, &crc) || std::memcmp(tag, kTag, 4) != 0 || !ReadFileCrc(file, size, 4, &crc)) {
    TRACE_ERROR();
    return false;
  }
  const u32 stored = static_cast<u32>(size[0]) | size[1] << 8 | size[2] << 16 | static_cast<u32>(size[3]) << 24;
  // Requiring the exact size here also keeps the copy loop at the end inside the area buffer.
  if (stored != GetAreaSize()) {
    TRACE_ERROR();
    return false;
  }
  std::vector<u8> area(stored);
  if (stored && !ReadFileCrc(file, area.data(), area.size(), &crc)) {
    TRACE_ERROR();
    return false;
  }
  // The flags are taken over only once the block proved whole, so a damaged
  // block leaves the table as it was.
  u8 tail[2];
  // Tag, size and flags all went through the CRC, and adding its stored bytes must bring it to
  // zero.
  if (!ReadFileCrc(file, tail, 2, &crc) || crc != 0) {
    TRACE_ERROR();
    return false;
  }
  for (size_t i = 0; i < m_words.size(); ++i) {
    const u8* p = area.data() + i * 4;
    m_words[i] = static_cast<u32>(p[0]) | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24;
  }
  return true;
}

SkipText& ReadTextFlags() { return LibGame().readText; }
SkipText& PassedLabelFlags() { return LibGame().passedLabels; }

bool CreateSkipTextTables() {
  u32 readBits[kGroupCount];
  u32 labelBits[kGroupCount];
  for (u32 i = 0; i < kGroupCount; ++i) {
    readBits[i] = 2100;
    labelBits[i] = 200;
  }
  // These groups need more than the default, and Create rounds each up to whole words: 2600 bits
  // become 82 words, 4100 become 129.
  readBits[4] = 2600;
  readBits[6] = 4100;
  readBits[7] = 3100;
  readBits[8] = 4100;
  if (!LibGame().readText.Create(readBits, kGroupCount) || !LibGame().passedLabels.Create(labelBits, kGroupCount)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

void ReleaseSkipTextTables() {
  LibGame().readText.Release();
  LibGame().passedLabels.Release();
}
