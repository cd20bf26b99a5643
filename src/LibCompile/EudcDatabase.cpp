/*
 * Fills a table of character entries from a definition file and finds them by placeholder text.
 * ReadDefinition hands the keyword tables to the shared reader together with a ReadContext, the
 * only state the handlers share. Opening a font block resets the context's entry and sets its kind
 * and font id; each "char" statement then fills in the rest and adds a copy to the database. The
 * database owns these copies until Clear.
 */
#include "LibCompile/EudcDatabase.h"

#include <cstring>
#include <new>

#include "LibApp/Trace.h"
#include "LibCompile/DefFileFormA.h"
#include "Platform/Text.h"

namespace {

// Next character of p as a code (lead << 8 | trail for double-byte ones),
// letters folded to lower case.
u32 NextFolded(const char*& p) {
  auto c = static_cast<u8>(*p);
  // A lead byte directly before the terminator is taken as a single byte, so p never steps over
  // the NUL.
  if (plat::IsLeadByte(c) && p[1] != 0) {
    u32 code = (static_cast<u32>(c) << 8) | static_cast<u8>(p[1]);
    p += 2;
    // 0x8260 becomes 0x8281 and 0x8279 becomes 0x829A.
    if (code >= 0x8260 && code <= 0x8279) code += 0x21;  // full-width A-Z to a-z
    return code;
  }
  ++p;
  if (c >= 'A' && c <= 'Z') c = static_cast<u8>(c - 'A' + 'a');
  return c;
}

// Its entry is a template: the opening handler's kind and fontId stay for every "char" in the
// block, which replaces the other fields.
struct ReadContext {
  EudcDatabase* database;
  EudcEntry entry;
};

void Complain(const SrcPos& pos, const char* message) { Trace(&pos, 0, "%s", message); }

// Shared by both font keywords; pos and message come from the caller, so the trace shows which one
// failed. The "n" signature guarantees tokens[1]. An id such as "-1" parses to 0xFFFFFFFF and is
// refused by the same upper limit.
bool StartFont(const std::vector<DefToken>& tokens, void* context, u8 kind, const SrcPos& pos, const char* message) {
  auto* read = static_cast<ReadContext*>(context);
  u32 fontId = ParseDefNumber(tokens[1].text);
  if (fontId >= 256) {
    Complain(pos, message);
    return false;
  }
  // Wiping the entry keeps values of the previous font block out of this one.
  std::memset(&read->entry, 0, sizeof read->entry);
  read->entry.kind = kind;
  read->entry.fontId = static_cast<u8>(fontId);
  return true;
}

bool StartSingleByteFont(const std::vector<DefToken>& tokens, u32, void* context) {
  return StartFont(tokens, context, 0, SRCPOS,
                   "ExternalSingleByteFont : フォントＩＤは 0 ～ 255 の範囲で指定してください。");
}

bool StartDoubleByteFont(const std::vector<DefToken>& tokens, u32, void* context) {
  return StartFont(tokens, context, 1, SRCPOS,
                   "ExternalDoubleByteFont : フォントＩＤは 0 ～ 255 の範囲で指定してください。");
}

// Copies the placeholder text; false when it does not fit the entry.
bool TakePlaceholder(EudcEntry& entry, const char* text) {
  size_t length = std::strlen(text);
  // A length equal to the field size is refused too, since the NUL needs the last byte.
  if (length >= sizeof entry.placeholder) return false;
  std::memcpy(entry.placeholder, text, length + 1);
  return true;
}

bool AddEntry(ReadContext& read) {
  if (!read.database->Add(read.entry)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool SingleByteChar(const std::vector<DefToken>& tokens, u32, void* context) {
  auto* read = static_cast<ReadContext*>(context);
  const char* placeholder = tokens[1].text;
  u32 textPlaceholder = ParseDefNumber(tokens[2].text);
  u32 code = ParseDefNumber(tokens[3].text);
  if (placeholder[0] == 0) {
    Complain(SRCPOS, "char : スクリプトプレースホルダに空の文字列は指定できません。");
    return false;
  }
  if (textPlaceholder > 65535) {
    Complain(SRCPOS, "char : テキストプレースホルダが２バイトの範囲を超えています。");
    return false;
  }
  if (code > 255) {
    Complain(SRCPOS, "char : 文字コードが１バイトの範囲を超えています。");
    return false;
  }
  // Tested here although Add refuses duplicates itself, so that the trace names the cause instead
  // of a bare "error.".
  if (read->database->Find(placeholder)) {
    Complain(SRCPOS, "char : スクリプトプレースホルダが重複しています。");
    return false;
  }
  if (!TakePlaceholder(read->entry, placeholder)) {
    TRACE_ERROR();
    return false;
  }
  read->entry.textPlaceholder = textPlaceholder;
  read->entry.code = code;
  return AddEntry(*read);
}

bool DoubleByteChar(const std::vector<DefToken>& tokens, u32, void* context) {
  auto* read = static_cast<ReadContext*>(context);
  const char* placeholder = tokens[1].text;
  u32 code = ParseDefNumber(tokens[2].text);
  if (placeholder[0] == 0) {
    Complain(SRCPOS, "char : プレースホルダに空の文字列は指定できません。");
    return false;
  }
  if (code > 65535) {
    Complain(SRCPOS, "char : 文字コードが２バイトの範囲を超えています。");
    return false;
  }
  if (read->database->Find(placeholder)) {
    Complain(SRCPOS, "char : プレースホルダが重複しています。");
    return false;
  }
  if (!TakePlaceholder(read->entry, placeholder)) {
    TRACE_ERROR();
    return false;
  }
  // Double-byte entries have no text placeholder; a fixed 0 is stored.
  read->entry.textPlaceholder = 0;
  read->entry.code = code;
  return AddEntry(*read);
}

// Nothing to finish: the entries are already in the database, and the next font block resets the
// template.
bool EndBlock(const std::vector<DefToken>&, u32, void*) { return true; }

// The signature "snn" lets the handlers read tokens 1 to 3 without counting them.
const DefKeyword kSingleByteBlock[] = {
    {"char", "snn", SingleByteChar, nullptr},
    {"$EndBlock", "", EndBlock, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
const DefKeyword kDoubleByteBlock[] = {
    {"char", "snn", DoubleByteChar, nullptr},
    {"$EndBlock", "", EndBlock, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
const DefKeyword kTopLevel[] = {
    {"ExternalSingleByteFont", "n", StartSingleByteFont, kSingleByteBlock},
    {"ExternalDoubleByteFont", "n", StartDoubleByteFont, kDoubleByteBlock},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

// Orders by folded character codes, so "AB" equals "ab", and a text that is the start of another
// comes first: "ab" before "abc". Double-byte codes sort after single bytes, their lead byte being
// the high part.
int CompareEudcPlaceholder(const char* a, const char* b) {
  while (*a && *b) {
    u32 ca = NextFolded(a);
    u32 cb = NextFolded(b);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (*a) return 1;
  if (*b) return -1;
  return 0;
}

EudcDatabase::~EudcDatabase() { Clear(); }

void EudcDatabase::Clear() {
  for (auto& item : m_entries) delete item.second;
  m_entries.clear();
}

bool EudcDatabase::Add(const EudcEntry& entry) {
  // The placeholder must be terminated inside its field.
  if (entry.placeholder[0] == 0 || !std::memchr(entry.placeholder, 0, sizeof entry.placeholder)) {
    TRACE_ERROR();
    return false;
  }
  if (m_entries.count(entry.placeholder)) {
    TRACE_ERROR();
    return false;
  }
  // The caller's entry is reused for the next character, so the database keeps its own heap copy.
  auto* copy = new (std::nothrow) EudcEntry(entry);
  if (!copy) {
    TRACE_ERROR();
    return false;
  }
  m_entries.emplace(copy->placeholder, copy);
  return true;
}

// The pointer stays owned by the database and is valid until Clear or destruction.
const EudcEntry* EudcDatabase::Find(const char* placeholder) const {
  if (!placeholder) return nullptr;
  auto it = m_entries.find(placeholder);
  return it == m_entries.end() ? nullptr : it->second;
}

// Adds to what is already there, so several files can be read in turn, and a placeholder from an
// earlier one counts as a duplicate. On failure the entries added before the error remain. The
// null sink sends the reader's messages to TraceNotify.
bool EudcDatabase::ReadDefinition(BoundedFile* file, u32 size, bool compiled) {
  ReadContext read{this, {}};
  return ReadDefinitionFile(file, size, compiled, kTopLevel, nullptr, &read);
}
