/*
 * Writes a PBTS header with its CRC, then the record buffer with a CRC of its own. The buffer is
 * assembled first because the header stores its size. Overridden counts and sizes change only the
 * stored fields, not the bytes that follow.
 */
#include "support/PbtsWriter.h"

namespace fixture {

namespace {
// Damages the first of the two CRC bytes after the sum is made.
void PutCrcMaybeBroken(Bytes& out, size_t from, bool broken) {
  PutCrc(out, from);
  if (broken) out[out.size() - 2] ^= 0x01;
}
}  // namespace

Bytes WritePbts(const PbtsShape& shape) {
  Bytes buffer;
  if (shape.withBuffer) {
    PutU32(buffer, shape.count.value_or(static_cast<u32>(shape.records.size())));
    for (const std::string& record : shape.records) {
      PutU32(buffer, static_cast<u32>(record.size()));
      buffer.insert(buffer.end(), record.begin(), record.end());
    }
  }
  Bytes out(shape.tag.begin(), shape.tag.end());
  PutU32(out, shape.usedSize.value_or(static_cast<u32>(buffer.size())));
  PutU32(out, shape.markCount);
  PutU32(out, shape.markLength);
  PutCrcMaybeBroken(out, 0, shape.breakHeaderCrc);
  // An empty record list still gives a 4-byte count, so only withBuffer = false leaves this block
  // out.
  if (!buffer.empty()) {
    size_t start = out.size();
    out.insert(out.end(), buffer.begin(), buffer.end());
    PutCrcMaybeBroken(out, start, shape.breakDataCrc);
  }
  return out;
}

}  // namespace fixture
