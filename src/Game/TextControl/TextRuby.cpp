/*
 * Keeps a page's ruby entries with their text still scrambled, and unscrambles it on the stack
 * when Apply hands the runs to a text field. Add, TextRubyParse, Load, Copy and Merge fill
 * m_entries. Deletion records sit in the same list: they do nothing in their own table, but Merge
 * obeys them when that table is joined to another.
 */
#include "Game/TextControl/TextRuby.h"

#include <cstring>

#include "Game/TextControl/TextBlockIo.h"
#include "Game/TextControl/TextField.h"
#include "Game/TextControl/TextUtility.h"
#include "LibApp/Trace.h"
#include "Platform/File.h"

using namespace textblock;

namespace {

// The text size closes the 16-byte head, so a reader knows how many text bytes follow it.
void PutHead(u8* b, const TextRubyEntry& e) {
  PutU16(b, e.line);
  PutU16(b + 2, e.column);
  PutU16(b + 4, e.baseCount);
  PutU16(b + 6, e.flags);
  PutU32(b + 8, e.id);
  PutU32(b + 12, static_cast<u32>(e.text.size()));
}

TextRubyEntry FromHead(const u8* b) {
  TextRubyEntry e;
  e.line = GetU16(b);
  e.column = GetU16(b + 2);
  e.baseCount = GetU16(b + 4);
  e.flags = GetU16(b + 6);
  e.id = GetU32(b + 8);
  return e;
}

struct RubyShape {
  static constexpr char kTag[5] = "RUBY";
  static constexpr u32 kFixed = kRubyRecordHead;
  static void Put(u8* b, const TextRubyEntry& e) { PutHead(b, e); }
  // The length comes from the file, so one above kRubyTextLimit makes the record fail.
  static bool Get(const u8* b, TextRubyEntry* e, u32* extra) {
    *e = FromHead(b);
    *extra = GetU32(b + 12);
    return *extra <= kRubyTextLimit;
  }
  static const std::vector<u8>* Extra(const TextRubyEntry& e) { return &e.text; }
  static std::vector<u8>* ExtraTarget(TextRubyEntry* e) { return &e->text; }
};

}  // namespace

bool TextRuby::Add(const TextRubyRecord* record) {
  if (!record || (record->baseCount != 0 && !record->text)) {
    TRACE_ERROR();
    return false;
  }
  TextRubyEntry e;
  e.id = record->id;
  e.line = record->line;
  e.column = record->column;
  e.baseCount = record->baseCount;
  e.flags = record->flags;
  // The bytes are copied, so the record's text need not outlive the call; a deletion keeps none.
  if (!e.IsDeletion() && record->text) e.text.assign(record->text, record->text + record->length);
  m_entries.push_back(std::move(e));
  return true;
}

// Id 0 does nothing here, though as a deletion record in Merge it clears the table. Deletion
// records with the same id are kept.
void TextRuby::DeleteId(u32 id) {
  if (id == 0) return;
  std::erase_if(m_entries, [id](const TextRubyEntry& e) { return !e.IsDeletion() && e.id == id; });
}

bool TextRuby::Apply(TextField* field, u16 startLine, u16 startColumn, u32 faceId, u16 rubySize, u16 weight,
                     const GlyphStyle& style, u16 lineOffset) const {
  if (!field) {
    TRACE_ERROR();
    return false;
  }
  for (const TextRubyEntry& e : m_entries) {
    // Passes over deletions, and also entries that have flags but no base characters to sit on.
    if (e.baseCount == 0) continue;
    if (e.line < startLine || (e.line == startLine && e.column < startColumn)) continue;
    if (e.text.size() >= kRubyTextLimit) {
      TRACE_ERROR();
      return false;
    }
    // Rebuilds the length-prefixed form that UnscrambleTextRecords reads: 3 text bytes make a
    // 7-byte source and 8 bytes of output, with the terminator.
    u8 source[4 + kRubyTextLimit];
    PutU32(source, static_cast<u32>(e.text.size()));
    if (!e.text.empty()) std::memcpy(source + 4, e.text.data(), e.text.size());
    u8 plain[kRubyTextLimit + 5];
    if (!UnscrambleTextRecords(plain, sizeof plain, source, static_cast<u32>(4 + e.text.size()), 1, true)) {
      TRACE_ERROR();
      return false;
    }
    RubyRun run;
    // The offset is added after the start test, so startLine is compared with the stored line.
    run.line = static_cast<u16>(e.line + lineOffset);
    run.column = e.column;
    run.baseCount = e.baseCount;
    run.flags = static_cast<u16>(e.flags | kRubyBaseStyle);
    // Skips the length prefix. The pointer leads into this iteration's stack buffer and is dead
    // once the iteration ends.
    run.text = reinterpret_cast<const char*>(plain + 4);
    run.faceId = faceId;
    run.height = rubySize;
    run.weight = weight;
    run.style = style;
    if (!field->AddRuby(&run)) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

bool TextRuby::Copy(const TextRuby* other) {
  if (!other || other == this) {
    TRACE_ERROR();
    return false;
  }
  m_entries = other->m_entries;
  return true;
}

// Deletions run first, against this table's old entries, so an incoming entry survives even when
// its id is deleted by the same table. The deletion records are then appended as well and can act
// again in a later merge.
bool TextRuby::Merge(const TextRuby* other, u16 lineDelta, u16 columnDelta) {
  if (!other || other == this) {
    TRACE_ERROR();
    return false;
  }
  for (const TextRubyEntry& d : other->m_entries) {
    if (!d.IsDeletion()) continue;
    if (d.id == 0) {
      m_entries.clear();
      break;
    }
    DeleteId(d.id);
  }
  for (TextRubyEntry e : other->m_entries) {
    // Must come before the line is moved, since it tests the original line. With deltas 4 and 10,
    // (0,2) becomes (4,12) while (1,2) becomes (5,2): the column shift belongs to the first line
    // alone.
    if (e.line == 0) e.column = static_cast<u16>(e.column + columnDelta);
    e.line = static_cast<u16>(e.line + lineDelta);
    m_entries.push_back(std::move(e));
  }
  return true;
}

void TextRuby::Offset(u16 lineDelta, u16 columnDelta) {
  for (TextRubyEntry& e : m_entries) {
    // Unlike Merge, this leaves deletion records where they are.
    if (e.IsDeletion()) continue;
    if (e.line == 0) e.column = static_cast<u16>(e.column + columnDelta);
    e.line = static_cast<u16>(e.line + lineDelta);
  }
}

void TextRuby::FixAll() {
  for (TextRubyEntry& e : m_entries) e.shown = true;
}

u32 TextRuby::CountShown() const {
  u32 n = 0;
  for (const TextRubyEntry& e : m_entries) n += e.shown ? 1 : 0;
  return n;
}

bool TextRuby::Save(plat::File& file, u32* outLength) const {
  return WriteBlock<RubyShape>(file, m_entries, outLength);
}

bool TextRuby::Load(BoundedFile& file, u32* outLength) {
  Clear();
  return ReadBlock<RubyShape>(file, &m_entries, outLength);
}

bool TextRubyParse(const void* data, u32 size, u32 count, TextRuby* table, u32* consumed) {
  if (consumed) *consumed = 0;
  if (!data || !table) {
    TRACE_ERROR();
    return false;
  }
  table->Clear();
  const auto* p = static_cast<const u8*>(data);
  u32 at = 0;
  for (u32 i = 0; i < count; ++i) {
    // at never passes size, so the subtraction cannot wrap.
    if (size - at < kRubyRecordHead) {
      TRACE_ERROR();
      return false;
    }
    TextRubyRecord r;
    r.line = GetU16(p + at);
    r.column = GetU16(p + at + 2);
    r.baseCount = GetU16(p + at + 4);
    r.flags = GetU16(p + at + 6);
    r.id = GetU32(p + at + 8);
    r.length = GetU32(p + at + 12);
    // Compared by subtraction, because adding a huge length to at could wrap and slip through.
    if (r.length > size - at - kRubyRecordHead) {
      TRACE_ERROR();
      return false;
    }
    r.text = p + at + kRubyRecordHead;
    if (!table->Add(&r)) {
      TRACE_ERROR();
      return false;
    }
    at += kRubyRecordHead + r.length;
    // Updated after each accepted record, so on failure it gives the bytes of the records already
    // in the table, which stay there.
    if (consumed) *consumed = at;
  }
  return true;
}

TextRubyRecord TextRubyFromCommand(const TextRubyRecord& operand, u16 recordIndex, u16 recordDisplayLength) {
  TextRubyRecord r = operand;
  r.line = static_cast<u16>(recordIndex + operand.line - 1);
  r.column = static_cast<u16>(operand.column - 1 + (operand.line <= 1 ? recordDisplayLength : 0));
  if (r.flags > 3) r.flags = 3;
  return r;
}
