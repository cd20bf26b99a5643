/*
 * Loads a scrambled label file into memory and answers lookups in it by group. Both loaders empty
 * the database, fetch the bytes into a local buffer and pass it to LoadImage, which undoes the
 * scrambling and lets ParseImage check it and split it into one name-sorted map per group. The
 * records point into the kept image, so they live only until the next load or Free. A failed load
 * leaves an empty database. The free functions at the end work on the live database.
 */
#include "LibCompile/LabelDatabase.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "LibApp/Crc16.h"
#include "LibApp/Memory.h"
#include "LibApp/Trace.h"
#include "LibCompile/FormatContext.h"
#include "LibCompile/LabelDatabaseCodec.h"
#include "Platform/Debug.h"
#include "Platform/File.h"
#include "Platform/Text.h"

namespace {

// ParseImage answers with these codes; LoadImage puts them into its message and returns 11 for
// each of them, as it does for a notify callback's own non-zero answer.
constexpr u32 kParseShort = 2;
constexpr u32 kParseNoMemory = 3;
constexpr u32 kParseOverrun = 11;
constexpr u32 kParseCrc = 12;
constexpr u32 kParseDuplicate = 14;
constexpr char kUnknown[] = "???";

u32 DefaultMessage(u32, const char* text, uintptr_t) {
  std::string line(text);
  line += "\n";
  plat::DebugOutput(line.c_str());
  return 0;
}
u32 DefaultNotify(u32, uintptr_t, uintptr_t) { return 0; }

// The system's text for the last failed file operation.
// The system's error text is host text (UTF-8 in the user's locale).
std::string LastErrorText() { return plat::HostText(std::strerror(static_cast<int>(plat::GetLastFileError()))); }

u32 LoadU32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}

// One character of a multibyte text: its value and its length.
u32 CharValue(const std::string& s, size_t i, size_t* length) {
  // A lead byte at the very end has no partner and counts as a character of its own, so length is
  // at least 1 and the loops that step by it come to an end. 0x82 0xA0 gives 0x82A0.
  const u8 c = static_cast<u8>(s[i]);
  if (plat::IsLeadByte(c) && i + 1 < s.size()) {
    *length = 2;
    return static_cast<u32>(c) << 8 | static_cast<u8>(s[i + 1]);
  }
  *length = 1;
  return c;
}

// Case folding of the system locale's ignore-case compare: ASCII letters and
// the full-width Latin letters.
u32 FoldCase(u32 ch) {
  if (ch >= 'a' && ch <= 'z') return ch - 0x20;
  if (ch >= 0x8281 && ch <= 0x829A) return ch - 0x21;  // full-width a-z to A-Z
  return ch;
}

bool EqualIgnoreCase(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    size_t la, lb;
    if (FoldCase(CharValue(a, i, &la)) != FoldCase(CharValue(b, j, &lb))) return false;
    i += la;
    j += lb;
  }
  return i == a.size() && j == b.size();
}

void SetNotFound(LabelRecord* out) {
  out->labelId = out->secondKey = out->file = out->offset = 0xFFFFFFFFu;
  out->flagIndex = 0xFFFFFFFFu;
  out->scenarioName = kUnknown;
  out->labelName = kUnknown;
}

bool CopyFound(LabelRecord* out, const LabelRecord* found) {
  if (!found) {
    SetNotFound(out);
    TRACE_ERROR();
    return false;
  }
  *out = *found;
  // Only the caller's copy gets the placeholder; the stored record stays as it is.
  if (!out->scenarioName || !*out->scenarioName) out->scenarioName = kUnknown;
  return true;
}

}  // namespace

bool MultiByteLess::operator()(const std::string& a, const std::string& b) const {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    size_t la, lb;
    const u32 ca = CharValue(a, i, &la);
    const u32 cb = CharValue(b, j, &lb);
    if (ca != cb) return ca < cb;
    i += la;
    j += lb;
  }
  // When one name is the beginning of the other, the shorter one is smaller, and equal names are
  // not less than each other, as std::map needs.
  return i == a.size() && j < b.size();
}

LabelDatabase::LabelDatabase() : m_message(DefaultMessage), m_notify(DefaultNotify) {}

void LabelDatabase::SetMessageCallback(LabelMessageCallback callback, uintptr_t user) {
  // A null callback restores the default, so m_message can be called without a test.
  m_message = callback ? callback : DefaultMessage;
  m_messageUser = user;
}

void LabelDatabase::SetNotify(LabelNotifyCallback callback, uintptr_t user) {
  m_notify = callback ? callback : DefaultNotify;
  m_notifyUser = user;
}

void LabelDatabase::Message(u32 level, const char* format, ...) const {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (level & 0x1000) {
    std::string internal = "内部エラー : ";
    internal += text;
    m_message(level, internal.c_str(), m_messageUser);
  } else {
    m_message(level, text, m_messageUser);
  }
}

void LabelDatabase::Free() {
  // Record names point into the image, so both go together, and every LabelRecord pointer handed
  // out before is invalid from here.
  m_groups.clear();
  m_image.clear();
  m_image.shrink_to_fit();
}

u32 LabelDatabase::LoadFile(const char* fileName) {
  Free();
  const char* name = fileName ? fileName : "";
  u32 result = 0;
  std::vector<u8> image;
  plat::File file;
  if (!fileName || !file.Open(fileName, plat::OpenMode::Read)) {
    Message(1, "ファイル \"%s\" が開けませんでした。 : %s\n", plat::HostText(name).c_str(), LastErrorText().c_str());
    result = 4;
  } else {
    const int64_t size = file.Size();
    if (size < 0) {
      Message(1, "ファイル \"%s\" のサイズを取得できませんでした。 : %s\n", plat::HostText(name).c_str(), LastErrorText().c_str());
      result = 1;
    } else if (size > 0xFFFFFFFFll) {
      Message(1, "ファイル \"%s\" のサイズが 2GB を越えています。\n", plat::HostText(name).c_str());
      result = 8;
    } else {
      result = AllocateImage(image, static_cast<size_t>(size));
      // An empty file skips the read and is refused later by ParseImage as too short, so it ends
      // as 11 and not 9.
      if (!result && size > 0 && !file.Read(image.data(), image.size())) {
        Message(1, "ファイル \"%s\" のの読み込み中にエラーが発生しました。: %s\n", plat::HostText(name).c_str(), LastErrorText().c_str());
        result = 9;
      }
    }
    file.Close();
  }
  return result ? Failed(result) : LoadImage(std::move(image), name);
}

u32 LabelDatabase::LoadFromMemory(const u8* data, size_t size, const char* fileName) {
  Free();
  const char* name = fileName ? fileName : "";
  std::vector<u8> image;
  u32 result = 0;
  if (!data && size) {
    result = 9;
  } else if (size > 0xFFFFFFFFull) {
    Message(1, "ファイル \"%s\" のサイズが 2GB を越えています。\n", plat::HostText(name).c_str());
    result = 8;
  } else if (!(result = AllocateImage(image, size)) && size) {
    std::memcpy(image.data(), data, size);
  }
  return result ? Failed(result) : LoadImage(std::move(image), name);
}

u32 LabelDatabase::AllocateImage(std::vector<u8>& image, size_t size) {
  if (!TryResize(image, size)) {
    Message(1 | 0x1000, "作業用メモリを確保できませんでした : out of memory\n");
    return 3;
  }
  return 0;
}

u32 LabelDatabase::LoadImage(std::vector<u8>&& image, const char* name) {
  LabelDatabaseFileImageCodec(image.data(), static_cast<u32>(image.size()));
  if (const u32 code = ParseImage(std::move(image))) {
    Message(1, "ラベル情報 \"%s\" は壊れています。: code=0x%08x", plat::HostText(name).c_str(), code);
    return Failed(11);
  }
  return 0;
}

u32 LabelDatabase::Failed(u32 result) {
  // Tells the callback before the groups go, so records it was given during the load are still
  // valid inside this call. Its answer is ignored.
  m_notify(2, 0, m_notifyUser);
  Free();
  return result;
}

// A failure here leaves the groups parsed so far in place; LoadImage drops them through Failed.
u32 LabelDatabase::ParseImage(std::vector<u8> image) {
  Free();
  m_image = std::move(image);
  const u64 size = m_image.size();
  if (size < 6) return kParseShort;
  const u32 groups = LoadU32(m_image.data());
  // The header is a count, one 32-bit start per group and a 16-bit CRC: 3 groups take 4 + 12 + 2 =
  // 18 bytes. The sum is taken in 64 bits, since four times a count of 0x40000000 would wrap to 0
  // in 32.
  if (4ull * groups + 6 > size) return kParseOverrun;
  // The CRC runs over its own stored bytes too and then has to come out as 0.
  if (Crc16(m_image.data(), 4ull * groups + 6, nullptr) != 0) return kParseCrc;
  if (const u32 answer = m_notify(0, groups, m_notifyUser)) return answer;
  if (!TryResize(m_groups, groups)) return kParseNoMemory;
  for (u32 i = 0; i < groups; ++i) {
    const u32 start = LoadU32(m_image.data() + 4 + 4ull * i);
    // A group ends where the next one starts, the last one at the end of the image.
    const u64 end = i + 1 < groups ? LoadU32(m_image.data() + 4 + 4ull * (i + 1)) : size;
    if (end > size || start > end) {
      TRACE_ERROR();
      return kParseOverrun;
    }
    if (const u32 code = ParseGroup(i, start, static_cast<u32>(end))) {
      TRACE_ERROR();
      return code;
    }
  }
  return 0;
}

u32 LabelDatabase::ParseGroup(u32 index, u32 start, u32 end) {
  const u8* g = m_image.data() + start;
  const u64 size = end - start;
  if (size < 6) return kParseShort;
  const u32 records = LoadU32(g);
  const u64 headerSize = 4ull * records + 6;
  if (headerSize > size) return kParseOverrun;
  if (Crc16(g, headerSize, nullptr) != 0) return kParseCrc;
  u64 at = headerSize;  // the records follow each other; offsets only bound them
  for (u32 r = 0; r < records; ++r) {
    const u64 offset = LoadU32(g + 4 + 4ull * r);
    if (offset + 4 > size || at + 4 > size) return kParseOverrun;
    const u64 length = LoadU32(g + at);
    // 22 is the record without its name: 4 for the length, 16 for four values, 2 for the CRC. The
    // name "start" with its zero has length 6, so its record takes 28 bytes.
    if (offset + length + 22 > size || at + length + 22 > size) return kParseOverrun;
    const u8* rec = g + at;
    // The record's CRC first: a damaged byte anywhere in it, its name's
    // terminator included, is a CRC failure. Then the name must end with its
    // zero inside its length.
    if (Crc16(rec, length + 22, nullptr) != 0) return kParseCrc;
    if (length == 0 || rec[4 + length - 1] != 0) return kParseOverrun;
    const u8* tail = rec + 4 + length;
    LabelRecord record;
    record.offset = LoadU32(tail);
    record.secondKey = LoadU32(tail + 4);
    record.labelId = LoadU32(tail + 8);
    record.flagIndex = LoadU32(tail + 12);
    record.file = index;
    record.scenarioName = nullptr;
    record.labelName = reinterpret_cast<const char*>(rec + 4);
    // The map owns a copy of the name as its key, while labelName points into the image. Map nodes
    // do not move, so the address given to the callback stays good while later records are added.
    // scenarioName is still null here, and the callback can fill it in through that address.
    auto [it, inserted] = m_groups[index].emplace(std::string(record.labelName), record);
    if (!inserted) return kParseDuplicate;
    if (const u32 answer = m_notify(1, reinterpret_cast<uintptr_t>(&it->second), m_notifyUser)) return answer;
    at += length + 22;
  }
  return 0;
}

const LabelRecord* LabelDatabase::FindByName(u32 group, const char* name) const {
  if (group >= m_groups.size() || !name) return nullptr;
  auto it = m_groups[group].find(name);
  return it == m_groups[group].end() ? nullptr : &it->second;
}

const LabelRecord* LabelDatabase::FindBySecondKey(u32 group, u32 key) const {
  if (group >= m_groups.size()) return nullptr;
  // Only names are indexed, so this walks the group; with equal keys the first in name order wins.
  // FindById works the same way.
  for (const auto& [name, record] : m_groups[group])
    if (record.secondKey == key) return &record;
  return nullptr;
}

const LabelRecord* LabelDatabase::FindById(u32 group, u32 labelId) const {
  if (group >= m_groups.size()) return nullptr;
  for (const auto& [name, record] : m_groups[group])
    if (record.labelId == labelId) return &record;
  return nullptr;
}

const LabelRecord* LabelDatabase::FirstOfGroup(u32 group) const {
  if (group >= m_groups.size() || m_groups[group].empty()) return nullptr;
  return &m_groups[group].begin()->second;
}

LabelDatabase& GetLabelDatabase() { return FormatLib().labels; }

// A null out is traced and refused before the lookup; the two functions below do the same.
bool GetLabelByName(LabelRecord* out, u32 group, const char* name) {
  if (!out) {
    TRACE_ERROR();
    return false;
  }
  return CopyFound(out, GetLabelDatabase().FindByName(group, name));
}

bool GetLabelBySecondKey(LabelRecord* out, u32 group, u32 key) {
  if (!out) {
    TRACE_ERROR();
    return false;
  }
  return CopyFound(out, GetLabelDatabase().FindBySecondKey(group, key));
}

bool GetLabelById(LabelRecord* out, u32 group, u32 labelId) {
  if (!out) {
    TRACE_ERROR();
    return false;
  }
  return CopyFound(out, GetLabelDatabase().FindById(group, labelId));
}

i32 FindScenarioIndexByName(const char* name) {
  if (!name) return -1;
  const LabelDatabase& labels = GetLabelDatabase();
  for (u32 g = 0; g < labels.GetGroupCount(); ++g) {
    // A group without records has no scenario name to compare.
    const LabelRecord* first = labels.FirstOfGroup(g);
    // Only the first record is asked, so its scenario name stands for the whole group.
    if (first && first->scenarioName && EqualIgnoreCase(first->scenarioName, name)) return static_cast<i32>(g);
  }
  return -1;
}
