// The save blocks of the page tables ("RUBY", "INDT", "CDCl"): a tag and an
// entry count under one CRC, then every shown entry as its fixed fields and
// optional bytes under a CRC of its own. One reader and one writer serve the
// three; each table gives its record shape.
#pragma once
#include <cstring>
#include <vector>

#include "LibApp/BoundedFile.h"
#include "LibApp/Crc16.h"
#include "LibApp/Trace.h"
#include "LibApp/Types.h"
#include "Platform/File.h"

namespace textblock {

inline void PutU16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
}
inline void PutU32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
inline u16 GetU16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
inline u32 GetU32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

// Reads the two stored CRC bytes through crc: true when the block checks out.
inline bool ReadTail(BoundedFile& file, u16* crc) {
  u8 tail[2];
  return ReadFileCrc(file, tail, 2, crc) && *crc == 0;
}

// Bytes left before the end of the file (or its window).
inline u64 Remaining(const BoundedFile& file) {
  const i64 left = file.WindowEnd() - file.Tell();
  return left > 0 ? static_cast<u64>(left) : 0;
}

// What a table tells the block code about its entries. Shape is a class with
//   static constexpr char kTag[5];            the block's tag
//   static constexpr u32 kFixed;              bytes of an entry's fixed fields
//   static void Put(u8* fixed, const Entry&); its fixed fields
//   static bool Get(const u8* fixed, Entry*, u32* extra);  false: refused
//   static const std::vector<u8>* Extra(const Entry&);    trailing bytes or null
//   static std::vector<u8>* ExtraTarget(Entry*);          where they are read to
// and Entry has a bool `shown`: only shown entries are saved, loaded ones are shown.
template <class Shape, class Entry>
bool WriteBlock(plat::File& file, const std::vector<Entry>& entries, u32* outLength) {
  if (outLength) *outLength = 0;
  u32 shown = 0;
  for (const Entry& e : entries) shown += e.shown ? 1 : 0;
  u8 head[8];
  std::memcpy(head, Shape::kTag, 4);
  PutU32(head + 4, shown);
  u16 crc = 0;
  if (!WriteFileCrc(file, head, sizeof head, &crc) || !WriteFileCrcTail(file, crc)) {
    TRACE_ERROR();
    return false;
  }
  u32 written = 10;
  for (const Entry& e : entries) {
    if (!e.shown) continue;
    u8 fixed[Shape::kFixed];
    Shape::Put(fixed, e);
    const std::vector<u8>* extra = Shape::Extra(e);
    crc = 0;
    if (!WriteFileCrc(file, fixed, sizeof fixed, &crc) ||
        (extra && !extra->empty() && !WriteFileCrc(file, extra->data(), static_cast<u32>(extra->size()), &crc)) ||
        !WriteFileCrcTail(file, crc)) {
      if (outLength) *outLength = written;
      TRACE_ERROR();
      return false;
    }
    written += Shape::kFixed + (extra ? static_cast<u32>(extra->size()) : 0) + 2;
  }
  if (outLength) *outLength = written;
  return true;
}

// Replaces entries with the block's; on any refusal they are left empty.
template <class Shape, class Entry>
bool ReadBlock(BoundedFile& file, std::vector<Entry>* entries, u32* outLength) {
  entries->clear();
  u32 read = 0;
  auto fail = [&] {
    entries->clear();
    if (outLength) *outLength = read;
    TRACE_ERROR();
    return false;
  };
  if (outLength) *outLength = 0;
  u8 head[8];
  u16 crc = 0;
  if (!ReadFileCrc(file, head, sizeof head, &crc) || std::memcmp(head, Shape::kTag, 4) != 0 || !ReadTail(file, &crc))
    return fail();
  read = 10;
  const u32 count = GetU32(head + 4);
  // Every entry takes at least its fixed fields and CRC: a count the rest of
  // the file cannot hold is refused before anything is allocated.
  if (static_cast<u64>(count) * (Shape::kFixed + 2) > Remaining(file)) return fail();
  entries->reserve(count);
  for (u32 i = 0; i < count; ++i) {
    u8 fixed[Shape::kFixed];
    crc = 0;
    if (!ReadFileCrc(file, fixed, sizeof fixed, &crc)) return fail();
    Entry e{};
    u32 extra = 0;
    if (!Shape::Get(fixed, &e, &extra) || extra + 2ull > Remaining(file)) return fail();
    if (extra != 0) {
      std::vector<u8>* target = Shape::ExtraTarget(&e);
      target->resize(extra);
      if (!ReadFileCrc(file, target->data(), extra, &crc)) return fail();
    }
    if (!ReadTail(file, &crc)) return fail();
    read += Shape::kFixed + extra + 2;
    e.shown = true;
    entries->push_back(std::move(e));
  }
  if (outLength) *outLength = read;
  return true;
}

}  // namespace textblock
