/*
 * Finds a named entry in an archive and leaves the file handle confined to that entry's data.
 * VarcSelectEntry first checks the header and its CRC, then searches the offset table by reading
 * entry records and comparing their names with VarcCompareNames. Each record carries its own CRC,
 * so a damaged record met during the search ends it with an error code instead of being skipped.
 * Failures after the handle is known to be open close it, so a caller cannot go on reading from a
 * half-selected entry.
 */
#include "LibGame/VarcArchive.h"

#include <cstring>
#include <string>

#include "Platform/Text.h"

namespace {

u32 ReadU32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }

// Lower-cases single-byte letters only; trail bytes of two-byte characters stay.
std::string FoldCase(const char* s) {
  std::string out;
  for (const char* p = s; *p;) {
    // Stepping by whole characters matters because the second byte of a two-byte character can
    // have the value of a capital letter.
    const char* next = plat::CharNext(p);
    if (next - p == 1) {
      char c = *p;
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      out += c;
    } else {
      out.append(p, static_cast<size_t>(next - p));
    }
    p = next;
  }
  return out;
}

// Primary weight of a byte in the word order: punctuation and symbols, then
// digits, then letters, then everything beyond ASCII by value.
int Weight(u8 c) {
  // The position in this string is the sort order: a space weighs 1, a full stop 12 and an
  // underscore 22, all below the digit 0 at 100.
  static const char kSymbols[] = " !\"#$%&()*,./:;?@[\\]^_`{|}~+<=>";
  if (c >= '0' && c <= '9') return 100 + (c - '0');
  if (c >= 'a' && c <= 'z') return 200 + (c - 'a');
  if (c < 0x80) {
    const char* p = std::strchr(kSymbols, c);
    // strchr also matches the terminating zero, so a zero byte has to be excluded explicitly.
    if (c != 0 && p) return 1 + static_cast<int>(p - kSymbols);
    return 50 + c;  // control characters: between the symbols and the digits
  }
  return 300 + c;
}

bool Ignored(u8 c) { return c == '-' || c == '\''; }

}  // namespace

// Compares folded names by weight, passing over hyphens and apostrophes. "a_1" comes before "a1"
// because 22 is less than 100, and "ab" before "abc" because it ends first.
int VarcCompareNames(const char* a, const char* b) {
  const std::string fa = FoldCase(a), fb = FoldCase(b);
  size_t i = 0, j = 0;
  for (;;) {
    while (i < fa.size() && Ignored(static_cast<u8>(fa[i]))) ++i;
    while (j < fb.size() && Ignored(static_cast<u8>(fb[j]))) ++j;
    if (i == fa.size() || j == fb.size()) break;
    const int wa = Weight(static_cast<u8>(fa[i])), wb = Weight(static_cast<u8>(fb[j]));
    if (wa != wb) return wa < wb ? -1 : 1;
    ++i;
    ++j;
  }
  const bool endA = i == fa.size(), endB = j == fb.size();
  if (endA != endB) return endA ? -1 : 1;
  // Both names are equal apart from ignored characters, so the folded bytes decide: "co-op" comes
  // before "coop", as the hyphen is the smaller byte.
  const int raw = fa.compare(fb);
  return raw < 0 ? -1 : raw > 0 ? 1 : 0;
}

namespace {

struct EntryRecord {
  u32 attribute;
  VarcTime time;
  u32 dataSize;
  std::string name;
  i64 dataStart;
};

int ReadEntryRecord(BoundedFile& file, u32 count, u32 i, EntryRecord& out) {
  // The table follows the 4-byte tag and the 4-byte count, so the offset of entry 3 is at byte 20.
  if (!file.Seek(8 + 4 * static_cast<i64>(i))) return kVarcSeekFailed;
  u8 word[4];
  if (!file.Read(word, 4)) return kVarcShortRead;
  if (!file.Seek(ReadU32(word))) return kVarcSeekFailed;
  (void)count;
  // Fixed part of a record: tag at 0, attribute at 4, time at 8, name length at 24, data size at
  // 28. The name and a 2-byte CRC follow, so with a 10-byte name the data starts 44 bytes into the
  // record.
  u8 head[32];
  u16 crc = 0;
  if (!ReadFileCrc(file, head, 4, &crc)) return kVarcShortRead;
  if (std::memcmp(head, "DATA", 4) != 0) return kVarcBadFormat;
  if (!ReadFileCrc(file, head + 4, 28, &crc)) return kVarcShortRead;
  out.attribute = ReadU32(head + 4);
  u16 t[8];
  for (int k = 0; k < 8; ++k) t[k] = static_cast<u16>(head[8 + 2 * k] | (head[9 + 2 * k] << 8));
  out.time = VarcTime{t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]};
  const u32 nameLength = ReadU32(head + 24);
  // This check must come before the name is read, because it protects the fixed buffer below.
  if (nameLength > kVarcMaxNameLength) return kVarcNameTooLong;
  out.dataSize = ReadU32(head + 28);
  char name[kVarcMaxNameLength];
  if (!ReadFileCrc(file, name, nameLength, &crc)) return kVarcShortRead;
  u8 stored[2];
  if (!ReadFileCrc(file, stored, 2, &crc)) return kVarcShortRead;
  if (crc != 0) return kVarcBadCrc;
  out.name.assign(name, nameLength);
  // Names are stored with the two halves of each byte swapped: 0x16 stands for 0x61, the letter a.
  // The CRC covers the stored form, so it is checked before this step.
  for (char& c : out.name) {
    const u8 b = static_cast<u8>(c);
    c = static_cast<char>(static_cast<u8>((b << 4) | (b >> 4)));
  }
  out.dataStart = file.Tell();
  return kVarcOk;
}

}  // namespace

int VarcOpenEntry(BoundedFile* handle, const char* archive, const char* name, u32* countOut, u32* indexOut,
                  u32* dataSizeOut, u32* attributeOut, VarcTime* timeOut) {
  if (!handle || !name || !archive) return kVarcBadArgument;
  handle->Close();
  if (!handle->Open(archive, plat::OpenMode::Read)) return kVarcOpenFailed;
  return VarcSelectEntry(handle, name, countOut, indexOut, dataSizeOut, attributeOut, timeOut);
}

int VarcSelectEntry(BoundedFile* handle, const char* name, u32* countOut, u32* indexOut, u32* dataSizeOut,
                    u32* attributeOut, VarcTime* timeOut) {
  if (!handle) return kVarcBadArgument;
  BoundedFile& file = *handle;
  if (!name) {
    file.Close();
    return kVarcBadArgument;
  }
  if (!file.IsOpen()) return kVarcOpenFailed;
  auto fail = [&](int code) {
    file.Close();
    return code;
  };
  if (!file.Seek(0)) return fail(kVarcSeekFailed);
  u16 crc = 0;
  u8 word[4];
  if (!ReadFileCrc(file, word, 4, &crc)) return fail(kVarcShortRead);
  if (std::memcmp(word, "VARC", 4) != 0) return fail(kVarcBadFormat);
  if (!ReadFileCrc(file, word, 4, &crc)) return fail(kVarcShortRead);
  const u32 count = ReadU32(word);
  if (count == 0 || count > kVarcMaxEntries) return fail(kVarcBadFormat);
  // Size of the header: tag, count, table and CRC. With 3 entries it is 22 bytes, and no record
  // may start before that.
  const u64 minOffset = 4 * static_cast<u64>(count) + 10;
  for (u32 i = 0; i < count; ++i) {
    if (!ReadFileCrc(file, word, 4, &crc)) return fail(kVarcShortRead);
    if (ReadU32(word) < minOffset) return fail(kVarcBadFormat);
  }
  if (!ReadFileCrc(file, word, 2, &crc)) return fail(kVarcShortRead);
  if (crc != 0) return fail(kVarcBadCrc);

  EntryRecord record;
  bool found = false;
  u32 index = 0;
  // Signed bounds let high reach -1 when the name sorts before the first entry, which ends the
  // loop.
  i64 low = 0, high = static_cast<i64>(count) - 1;
  while (low <= high) {
    const i64 middle = (low + high) / 2;
    const int code = ReadEntryRecord(file, count, static_cast<u32>(middle), record);
    if (code != kVarcOk) return fail(code);
    const int order = VarcCompareNames(name, record.name.c_str());
    if (order < 0) {
      high = middle - 1;
    } else if (order > 0) {
      low = middle + 1;
    } else {
      found = true;
      index = static_cast<u32>(middle);
      break;
    }
  }
  // An archive sorted by a collation that differs from ours in some corner
  // still finds its entries: a miss is confirmed by a full scan.
  for (u32 i = 0; !found && i < count; ++i) {
    const int code = ReadEntryRecord(file, count, i, record);
    if (code != kVarcOk) return fail(code);
    if (VarcCompareNames(name, record.name.c_str()) == 0) {
      // Ends the scan before another read, so record still describes the match when its fields are
      // used below.
      found = true;
      index = i;
    }
  }
  if (!found) return fail(kVarcNotFound);
  // The data must lie wholly in the file; the handle is confined to it.
  if (record.dataStart + static_cast<i64>(record.dataSize) > file.Size()) return fail(kVarcShortRead);
  if (!file.SetWindow(record.dataStart, record.dataStart + record.dataSize) || !file.Seek(record.dataStart))
    return fail(kVarcSeekFailed);
  // Outputs are written only on success, and a caller may pass null for those it does not need.
  if (countOut) *countOut = count;
  if (indexOut) *indexOut = index;
  if (dataSizeOut) *dataSizeOut = record.dataSize;
  if (attributeOut) *attributeOut = record.attribute;
  if (timeOut) *timeOut = record.time;
  return kVarcOk;
}
