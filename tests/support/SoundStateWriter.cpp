/*
 * Serialises sound objects and their modules, joins them into a payload of two counted lists and
 * wraps that in a checksummed block. Each level builds on the bytes of the one below, and a CRC is
 * appended as soon as its section is complete. Wrong counts go in before the CRC, so a reader
 * meets them with matching checksums.
 */
#include "support/SoundStateWriter.h"

namespace fixture {

namespace {
void PutTag(Bytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
}  // namespace

Bytes FadeState(i32 begin, i32 end, u32 time, u32 flags) {
  Bytes out;
  PutU32(out, static_cast<u32>(begin));
  PutU32(out, static_cast<u32>(end));
  PutU32(out, time);
  PutU32(out, flags);
  return out;
}

Bytes SoundObjectBytes(const SoundObjectRecord& r) {
  Bytes out;
  PutTag(out, "OBJC");
  PutU32(out, r.id);
  PutU32(out, r.flags);
  PutU32(out, r.file);
  PutU32(out, r.character);
  PutU32(out, static_cast<u32>(r.volume));
  PutU32(out, static_cast<u32>(r.pan));
  // The label fills 32 bytes, padded with zeros; one of 32 or more characters leaves no
  // terminating zero.
  for (size_t i = 0; i < 32; ++i) out.push_back(i < r.label.size() ? static_cast<u8>(r.label[i]) : 0);
  PutU32(out, r.overrideCount ? r.moduleCount : static_cast<u32>(r.modules.size()));
  // The CRC can start at 0 because out holds nothing but this object. The head is 66 bytes: 28 for
  // tag and six words, 32 label, 4 count, 2 CRC.
  PutCrc(out, 0);
  for (const SoundModuleRecord& m : r.modules) {
    size_t header = out.size();
    PutTag(out, "OMod");
    out.push_back(m.type);
    PutCrc(out, header);
    // The type header and the body have separate CRCs, so the start is taken anew. With a 16-byte
    // fade state a module takes 7 + 30 = 103 - 66 = 37 bytes.
    size_t record = out.size();
    PutTag(out, "Modl");
    PutU32(out, m.key);
    PutU32(out, m.order);
    out.insert(out.end(), m.state.begin(), m.state.end());
    PutCrc(out, record);
  }
  return out;
}

Bytes SoundPayload(const std::vector<SoundObjectRecord>& presets, const std::vector<SoundObjectRecord>& objects,
                   long presetCount, long objectCount) {
  Bytes out;
  PutTag(out, "AdPr");
  // A negative count means the size of the list, so 0 can be written for a list that has records.
  PutU32(out, presetCount >= 0 ? static_cast<u32>(presetCount) : static_cast<u32>(presets.size()));
  PutCrc(out, 0);
  for (const auto& r : presets) {
    Bytes b = SoundObjectBytes(r);
    out.insert(out.end(), b.begin(), b.end());
  }
  size_t list = out.size();
  PutTag(out, "AdvO");
  PutU32(out, objectCount >= 0 ? static_cast<u32>(objectCount) : static_cast<u32>(objects.size()));
  PutCrc(out, list);
  for (const auto& r : objects) {
    Bytes b = SoundObjectBytes(r);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

Bytes SoundBlock(const Bytes& payload) {
  Bytes out;
  PutTag(out, "AdvM");
  PutU32(out, static_cast<u32>(payload.size()));
  PutCrc(out, 0);
  out.insert(out.end(), payload.begin(), payload.end());
  // The payload's CRC runs on from the CRC of the four tag bytes.
  Bytes seeded = {'A', 'd', 'v', 'M'};
  seeded.insert(seeded.end(), payload.begin(), payload.end());
  // This CRC leaves out the length, which the CRC in the block's head covers. The block is 12
  // bytes longer than the payload.
  PutU16Be(out, CrcOf(seeded.data(), seeded.size()));
  return out;
}

}  // namespace fixture
