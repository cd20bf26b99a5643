#include "Game/TextControl/TextIndent.h"

#include <cstring>

#include "Game/TextControl/TextBlockIo.h"
#include "Game/TextControl/TextField.h"
#include "LibApp/Trace.h"
#include "Platform/File.h"

using namespace textblock;

namespace {
const char kTag[4] = {'I', 'N', 'D', 'T'};
constexpr u32 kEntryBytes = 6;

bool ReadFail(u32* outLength, u32 read) {
  if (outLength) *outLength = read;
  TRACE_ERROR();
  return false;
}
}  // namespace

bool TextIndent::Add(const TextIndentEntry* record) {
  if (!record) {
    TRACE_ERROR();
    return false;
  }
  TextIndentEntry e = *record;
  e.shown = false;
  m_entries.push_back(e);
  return true;
}

bool TextIndent::Apply(TextField* field, u16 startLine, u16 startColumn) const {
  if (!field) {
    TRACE_ERROR();
    return false;
  }
  for (const TextIndentEntry& e : m_entries) {
    if (e.line < startLine || (e.line == startLine && e.count < startColumn)) continue;
    const u32 record = e.line | static_cast<u32>(e.count) << 16;
    if (!field->SetIndent(&record)) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

bool TextIndent::Copy(const TextIndent* other) {
  if (!other || other == this) {
    TRACE_ERROR();
    return false;
  }
  m_entries = other->m_entries;
  return true;
}

void TextIndent::FixAll() {
  for (TextIndentEntry& e : m_entries) e.shown = true;
}

u32 TextIndent::CountShown() const {
  u32 n = 0;
  for (const TextIndentEntry& e : m_entries) n += e.shown ? 1 : 0;
  return n;
}

bool TextIndent::Save(plat::File& file, u32* outLength) const {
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
  for (const TextIndentEntry& e : m_entries) {
    if (!e.shown) continue;
    u8 b[4];
    PutU16(b, e.line);
    PutU16(b + 2, e.count);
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

bool TextIndent::Load(BoundedFile& file, u32* outLength) {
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
    u8 b[4];
    crc = 0;
    if (!ReadFileCrc(file, b, sizeof b, &crc) || !ReadTail(file, &crc)) {
      Clear();
      return ReadFail(outLength, read);
    }
    read += kEntryBytes;
    m_entries.push_back(TextIndentEntry{GetU16(b), GetU16(b + 2), true});
  }
  if (outLength) *outLength = read;
  return true;
}

bool TextIndentParse(const void* data, u32 size, TextIndentEntry* entry, u32* consumed) {
  if (consumed) *consumed = 0;
  if (!data || !entry || size < 4) {
    TRACE_ERROR();
    return false;
  }
  const auto* p = static_cast<const u8*>(data);
  *entry = TextIndentEntry{GetU16(p), GetU16(p + 2), false};
  if (consumed) *consumed = 4;
  return true;
}

TextIndentEntry TextIndentFromCommand(u32 operand, u16 recordIndex, u16 recordDisplayLength) {
  const u16 line = static_cast<u16>(operand);
  const u16 count = static_cast<u16>(operand >> 16);
  TextIndentEntry e;
  e.line = static_cast<u16>(recordIndex + line - 1);
  e.count = static_cast<u16>(count - 1 + (line <= 1 ? recordDisplayLength : 0));
  return e;
}
