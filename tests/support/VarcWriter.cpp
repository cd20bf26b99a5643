/*
 * Serialises the records into their own buffer first, noting where each will lie in the finished
 * archive, then writes the header and puts the records behind it. That order works because the
 * header's size depends only on the number of entries.
 */
#include "support/VarcWriter.h"

#include <algorithm>
#include <cstdio>

#include "LibApp/Crc16.h"

namespace fixture {

static std::string Lower(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

VarcLayout BuildVarc(std::vector<VarcEntry> entries, bool keepOrder, u32 gap) {
  // The stable sort keeps names that differ only in case in the order given.
  if (!keepOrder)
    std::stable_sort(entries.begin(), entries.end(),
                     [](const VarcEntry& a, const VarcEntry& b) { return Lower(a.name) < Lower(b.name); });
  const u32 n = static_cast<u32>(entries.size());
  // Tag and count, four bytes per offset, then the CRC: three entries make 22.
  const u32 headerSize = 8 + 4 * n + 2;
  std::vector<u8> records;
  std::vector<u32> offsets;
  for (const VarcEntry& e : entries) {
    const size_t start = records.size();
    offsets.push_back(headerSize + gap + static_cast<u32>(start));
    records.insert(records.end(), {'D', 'A', 'T', 'A'});
    PutU32(records, e.attribute);
    for (u16 t : e.time) PutU16(records, t);
    PutU32(records, static_cast<u32>(e.name.size()));
    PutU32(records, static_cast<u32>(e.data.size()));
    for (char c : e.name) {
      const u8 b = static_cast<u8>(c);
      // 'A' (0x41) is stored as 0x14.
      records.push_back(static_cast<u8>((b >> 4) | (b << 4)));
    }
    // Taken before the data is appended, so it covers the record's fields and name but not the
    // data.
    PutCrc(records, start);
    records.insert(records.end(), e.data.begin(), e.data.end());
  }
  VarcLayout layout;
  std::vector<u8>& out = layout.bytes;
  out.insert(out.end(), {'V', 'A', 'R', 'C'});
  PutU32(out, n);
  for (u32 o : offsets) PutU32(out, o);
  PutCrc(out, 0);
  out.insert(out.end(), gap, 0xEE);
  out.insert(out.end(), records.begin(), records.end());
  layout.recordOffsets = offsets;
  return layout;
}

}  // namespace fixture
