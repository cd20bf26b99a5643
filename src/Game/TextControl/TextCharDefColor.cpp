/*
 * Holds the colour category entries of a page and moves them to and from a save block through the
 * shared reader and writer, for which Shape gives the record layout. Added entries start as not
 * shown, and only after FixAll do they count in CountShown and go into Save.
 */
#include "Game/TextControl/TextCharDefColor.h"

#include <cstring>

#include "Game/TextControl/TextBlockIo.h"
#include "LibApp/Trace.h"
#include "Platform/File.h"

using namespace textblock;

namespace {
struct Shape {
  static constexpr char kTag[5] = "CDCl";
  static constexpr u32 kFixed = 8;
  static void Put(u8* b, const TextCharDefColorEntry& e) {
    PutU16(b, e.line);
    PutU16(b + 2, e.column);
    PutU32(b + 4, e.category);
  }
  static bool Get(const u8* b, TextCharDefColorEntry* e, u32* extra) {
    *e = TextCharDefColorEntry{GetU16(b), GetU16(b + 2), GetU32(b + 4), true};
    *extra = 0;
    return true;
  }
  static const std::vector<u8>* Extra(const TextCharDefColorEntry&) { return nullptr; }
  // Null is enough, since Get reports no extra bytes and ReadBlock asks for a target only when
  // there are some.
  static std::vector<u8>* ExtraTarget(TextCharDefColorEntry*) { return nullptr; }
};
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
  // Copying a table onto itself is refused as an error, not treated as a finished copy.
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
  return WriteBlock<Shape>(file, m_entries, outLength);
}

bool TextCharDefColor::Load(BoundedFile& file, u32* outLength) {
  Clear();
  return ReadBlock<Shape>(file, &m_entries, outLength);
}
