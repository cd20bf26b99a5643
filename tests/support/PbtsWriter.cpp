#include "support/PbtsWriter.h"

namespace fixture {

namespace {
void PutCrcMaybeBroken(Bytes& out, size_t from, bool broken) {
  PutCrc(out, from);
  if (broken) out[out.size() - 2] ^= 0x01;
}
}  // namespace

Bytes WritePbts(const PbtsSpec& spec) {
  Bytes buffer;
  if (spec.withBuffer) {
    PutU32(buffer, spec.count.value_or(static_cast<u32>(spec.records.size())));
    for (const std::string& record : spec.records) {
      PutU32(buffer, static_cast<u32>(record.size()));
      buffer.insert(buffer.end(), record.begin(), record.end());
    }
  }
  Bytes out(spec.tag.begin(), spec.tag.end());
  PutU32(out, spec.usedSize.value_or(static_cast<u32>(buffer.size())));
  PutU32(out, spec.markCount);
  PutU32(out, spec.markLength);
  PutCrcMaybeBroken(out, 0, spec.breakHeaderCrc);
  if (!buffer.empty()) {
    size_t start = out.size();
    out.insert(out.end(), buffer.begin(), buffer.end());
    PutCrcMaybeBroken(out, start, spec.breakDataCrc);
  }
  return out;
}

}  // namespace fixture
