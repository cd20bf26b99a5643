// Builds Varc archives from the layout: header with sorted offset table and
// CRC, entry records with nibble-swapped names, CRCs stored high byte first.
#pragma once
#include <string>
#include <vector>

#include "LibApp/Types.h"
#include "support/Bytes.h"

namespace fixture {

struct VarcEntry {
  std::string name;
  std::vector<u8> data;
  u32 attribute = 0x20;
  u16 time[8] = {2026, 12, 5, 18, 12, 0, 0, 0};
};

struct VarcLayout {
  std::vector<u8> bytes;
  std::vector<u32> recordOffsets;  // in table order
};

// Entries are placed in table order sorted case-insensitively (ASCII) unless
// keepOrder is set. `gap` bytes of filler go between the header and the first record.
VarcLayout BuildVarc(std::vector<VarcEntry> entries, bool keepOrder = false, u32 gap = 0);



}  // namespace fixture
