#include "Game/TextControl/TextCharDefColor.h"

#include <cstring>

#include "Game/TextControl/TextBlockIo.h"
#include "LibApp/Trace.h"
#include "Platform/File.h"

using namespace textblock;

namespace {
const char kTag[4] = {'C', 'D', 'C', 'l'};
constexpr u32 kEntryBytes = 10;

bool ReadFail(u32* outLength, u32 read) {
  if (outLength) *outLength = read;
  TRACE_ERROR();
  return false;
}
}  // namespace

bool TextCharDefColor::Add(const TextCharDefColorEntry* record) {
  if (!record) {
    TRACE_ERROR();
    return false;
  }
  TextCharDefColorEntry e = *record;
  e.shown = false;
  m_entries.push_back(e);
  return true;
}

bool TextCharDefColor::Copy(const TextCharDefColor* other) {
  if (!other || other == this) {
    TRACE_ERROR();
    return false;
  }
  m_entries = other->m_entries;
  return true;
}

void TextCharDefColor::FixAll() {
  for (TextCharDefColorEntry& e : m_entries) e.shown = true;
}

u32 TextCharDefColor::CountShown() const {
  u32 n = 0;
  for (const TextCharDefColorEntry& e : m_entries) n += e.shown ? 1 : 0;
  return n;
}

bool TextCharDefColor::Save(plat::File& file, u32* outLength) const {
  if (outLength) *outLength = 0;
  u8 head[8];
  std::memcpy(head, kTag, 4);
  PutU32(head + 4, CountShown());
  u16 crc = 0;
  if (!WriteFileCrc(file, head, sizeof head, &crc) || !WriteFileCrcTail(file, crc)) {
    TRACE_ERROR();
    return false;
  }
  u32 written = 10;
  for (const TextCharDefColorEntry& e : m_entries) {
    if (!e.shown) continue;
    u8 b[8];
    PutU16(b, e.line);
    PutU16(b + 2, e.column);
    PutU32(b + 4, e.category);
    crc = 0;
    if (!WriteFileCrc(file, b, sizeof b, &crc) || !WriteFileCrcTail(file, crc)) {
      if (outLength) *outLength = written;
      TRACE_ERROR();
      return false;
    }
    written += kEntryBytes;
  }
  if (outLength) *outLength = written;
  return true;
}

bool TextCharDefColor::Load(BoundedFile& file, u32* outLength) {
  Clear();
  if (outLength) *outLength = 0;
  u8 head[8];
  u16 crc = 0;
  if (!ReadFileCrc(file, head, sizeof head, &crc) || std::memcmp(head, kTag, 4) != 0 || !ReadTail(file, &crc))
    return ReadFail(outLength, 0);
  u32 read = 10;
  const u32 count = GetU32(head + 4);
  if (static_cast<u64>(count) * kEntryBytes > Remaining(file)) return ReadFail(outLength, read);
  m_entries.reserve(count);
  for (u32 i = 0; i < count; ++i) {
    u8 b[8];
    crc = 0;
    if (!ReadFileCrc(file, b, sizeof b, &crc) || !ReadTail(file, &crc)) {
      Clear();
      return ReadFail(outLength, read);
    }
    read += kEntryBytes;
    m_entries.push_back(TextCharDefColorEntry{GetU16(b), GetU16(b + 2), GetU32(b + 4), true});
  }
  if (outLength) *outLength = read;
  return true;
}
