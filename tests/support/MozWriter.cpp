/*
 * Builds MOZ0 data with an index in area order and the records in reverse. Records are encoded
 * first because the index holds their CRCs, while their offsets come from MozRecordOffset, which
 * must agree with the order of the final loop.
 */
#include "support/MozWriter.h"

#include "support/VarcWriter.h"

namespace fixture {

// Skips 8 header bytes; an entry is 1 kind, 4 offset and 2 CRC bytes.
size_t MozIndexEntryOffset(u32 i) { return 8 + 7 * static_cast<size_t>(i); }

// i must be below the area count. With two areas, record 1 starts at 8 + 14 + 2 = 24 and record 0
// at 40.
size_t MozRecordOffset(const std::vector<MozArea>& areas, u32 i) {
  const size_t n = areas.size();
  return 8 + 7 * n + 2 + 16 * (n - 1 - i);
}

std::vector<u8> BuildMoz0(const std::vector<MozArea>& areas, i64 countOverride) {
  const u32 n = static_cast<u32>(areas.size());
  std::vector<std::vector<u8>> records;
  for (const MozArea& a : areas) {
    std::vector<u8> r;
    PutU32(r, static_cast<u32>(a.a));
    PutU32(r, static_cast<u32>(a.b));
    PutU32(r, static_cast<u32>(a.c));
    PutU32(r, static_cast<u32>(a.d));
    records.push_back(r);
  }
  std::vector<u8> out = {'M', 'O', 'Z', '0'};
  // A negative override means the real count, so 0 can be forced too.
  PutU32(out, countOverride >= 0 ? static_cast<u32>(countOverride) : n);
  for (u32 i = 0; i < n; ++i) {
    out.push_back(areas[i].kind);
    PutU32(out, static_cast<u32>(MozRecordOffset(areas, i)));
    const u16 crc = CrcOf(records[i].data(), 16);
    out.push_back(static_cast<u8>(crc >> 8));
    out.push_back(static_cast<u8>(crc));
  }
  PutCrc(out, 0);
  for (u32 i = n; i-- > 0;) out.insert(out.end(), records[i].begin(), records[i].end());
  return out;
}

}  // namespace fixture
