#include "support/PbtsWriter.h"

#include "LibApp/Crc16.h"

namespace {
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutCrc(std::vector<uint8_t>& out, size_t from, bool broken) {
  uint16_t crc = Crc16(out.data() + from, out.size() - from, nullptr);
  if (broken) crc ^= 0x0100;
  out.push_back(static_cast<uint8_t>(crc >> 8));
  out.push_back(static_cast<uint8_t>(crc & 0xFF));
}
}  // namespace

std::vector<uint8_t> WritePbts(const PbtsSpec& spec) {
  std::vector<uint8_t> buffer;
  if (spec.withBuffer) {
    PutU32(buffer, spec.count.value_or(static_cast<uint32_t>(spec.records.size())));
    for (const std::string& record : spec.records) {
      PutU32(buffer, static_cast<uint32_t>(record.size()));
      buffer.insert(buffer.end(), record.begin(), record.end());
    }
  }
  std::vector<uint8_t> out(spec.tag.begin(), spec.tag.end());
  PutU32(out, spec.usedSize.value_or(static_cast<uint32_t>(buffer.size())));
  PutU32(out, spec.markCount);
  PutU32(out, spec.markLength);
  PutCrc(out, 0, spec.breakHeaderCrc);
  if (!buffer.empty()) {
    size_t start = out.size();
    out.insert(out.end(), buffer.begin(), buffer.end());
    PutCrc(out, start, spec.breakDataCrc);
  }
  return out;
}
