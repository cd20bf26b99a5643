// "MOZ0" mosaic-area data from its layout: header, index of (kind, offset,
// record CRC), header CRC, then 16-byte records.
#pragma once
#include <vector>

#include "LibApp/Types.h"

namespace fixture {

struct MozArea {
  u8 kind;
  i32 a, b, c, d;
};

// Records follow the header in reverse order (records may lie anywhere).
// `countOverride` replaces the stored count without changing the index.
std::vector<u8> BuildMoz0(const std::vector<MozArea>& areas, i64 countOverride = -1);
// Offset of the index entry of area i and of its record in such data.
size_t MozIndexEntryOffset(u32 i);
size_t MozRecordOffset(const std::vector<MozArea>& areas, u32 i);

}  // namespace fixture
