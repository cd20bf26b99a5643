/*
 * Writes the header and fixed-size entries, each closed by a CRC over its own bytes.
 */
#include "support/FontBlockWriter.h"

namespace fixture {

Bytes WriteFontBlock(const std::vector<FontBlockEntry>& entries, std::optional<u32> count) {
  Bytes out = {'F', 'O', 'N', 'T'};
  // A given count replaces the real number of entries, so a block can claim more or fewer than it
  // holds.
  PutU32(out, count.value_or(static_cast<u32>(entries.size())));
  PutCrc(out, 0);
  for (const FontBlockEntry& e : entries) {
    const size_t from = out.size();
    for (size_t i = 0; i < 32; ++i) out.push_back(i < e.face.size() ? static_cast<u8>(e.face[i]) : 0);
    PutU16(out, e.line);
    PutU16(out, e.column);
    PutU16(out, e.count);
    PutU16(out, e.size);
    PutU32(out, e.colour);
    PutU32(out, e.decoration);
    PutCrc(out, from);
  }
  return out;
}

}  // namespace fixture
