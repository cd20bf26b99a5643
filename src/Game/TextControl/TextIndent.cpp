/*
 * Keeps the indent positions of a page, replays them into a text field and saves them as
 * fixed-size records. Script operands become entries through TextIndentFromCommand and serialized
 * data through TextIndentParse; Add then stores them. The shown flag records state for CountShown
 * and does not affect Apply.
 */
#include "Game/TextControl/TextIndent.h"

#include <cstring>

#include "Game/TextControl/TextBlockIo.h"
#include "Game/TextControl/TextField.h"
#include "LibApp/Trace.h"
#include "Platform/File.h"

using namespace textblock;

namespace {
// Tells the shared block reader and writer how an entry looks: four bytes with no variable part,
// hence the null extras. The shown flag is not written, and Get sets it to true.
struct Shape {
  static constexpr char kTag[5] = "INDT";
  static constexpr u32 kFixed = 4;
  static void Put(u8* b, const TextIndentEntry& e) {
    PutU16(b, e.line);
    PutU16(b + 2, e.count);
  }
  static bool Get(const u8* b, TextIndentEntry* e, u32* extra) {
    *e = TextIndentEntry{GetU16(b), GetU16(b + 2), true};
    *extra = 0;
    return true;
  }
  static const std::vector<u8>* Extra(const TextIndentEntry&) { return nullptr; }
  static std::vector<u8>* ExtraTarget(TextIndentEntry*) { return nullptr; }
};
}  // namespace

bool TextIndent::Add(const TextIndentEntry* record) {
  if (!record) {
    TRACE_ERROR();
    return false;
  }
  TextIndentEntry e = *record;
  // A new entry starts as not shown, whatever the caller passed, until FixAll marks it.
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
  return WriteBlock<Shape>(file, m_entries, outLength);
}

bool TextIndent::Load(BoundedFile& file, u32* outLength) {
  Clear();
  return ReadBlock<Shape>(file, &m_entries, outLength);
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
