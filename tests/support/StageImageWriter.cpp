/*
 * Serialises display objects with their modules, joins presets and objects into a manager image
 * and wraps the image in a save block. Records are built in buffers of their own and then
 * appended, so the CRC of an object's head can start at offset 0. The counts come from the lists
 * themselves and therefore match the records written.
 */
#include "support/StageImageWriter.h"

#include <algorithm>
#include <cstring>

namespace fixture {

namespace {

void PutTag(Bytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

void PutHeader(Bytes& out, const char* tag, u32 count) {
  // The CRC starts at this header, not at the start of out, because the second list's header
  // follows the preset records.
  const size_t from = out.size();
  PutTag(out, tag);
  PutU32(out, count);
  PutCrc(out, from);
}

}  // namespace

Bytes BuildObjectRecord(const ObjcShape& s) {
  Bytes out;
  PutTag(out, "OBJC");
  PutU32(out, s.id);
  PutU32(out, s.flags);
  PutU32(out, static_cast<u32>(s.x));
  PutU32(out, static_cast<u32>(s.y));
  PutU32(out, static_cast<u32>(s.offsetX));
  PutU32(out, static_cast<u32>(s.offsetY));
  PutU32(out, s.priority);
  PutU32(out, static_cast<u32>(s.width));
  PutU32(out, static_cast<u32>(s.height));
  for (i32 v : s.clip) PutU32(out, static_cast<u32>(v));
  PutU32(out, s.imageId);
  PutU32(out, s.pictureIndex);
  PutU32(out, static_cast<u32>(s.scaleX));
  PutU32(out, static_cast<u32>(s.scaleY));
  // The cast keeps the bits of a negative angle: -90 is stored as 0xFFA6.
  PutU16(out, static_cast<u16>(s.angle));
  PutU16(out, s.opacity);
  out.push_back(s.blend);
  // The name is a fixed field of 32 bytes at offset 77, filled with zeros; a longer one is cut and
  // then has no terminating zero.
  u8 name[32] = {};
  std::memcpy(name, s.name.data(), std::min<size_t>(s.name.size(), 32));
  out.insert(out.end(), name, name + 32);
  PutU32(out, static_cast<u32>(s.modules.size()));
  PutCrc(out, 0);
  for (const ModlShape& m : s.modules) {
    size_t from = out.size();
    PutTag(out, "OMod");
    out.push_back(m.type);
    PutCrc(out, from);
    // from moves on so that the body's CRC leaves out the 7-byte type header. A module with 10
    // data bytes takes 7 + 28 = 35 bytes, which makes a record with just that module 150.
    from = out.size();
    PutTag(out, "Modl");
    PutU32(out, m.slot);
    PutU32(out, m.drawOrder);
    PutU32(out, m.updateOrder);
    out.insert(out.end(), m.data.begin(), m.data.end());
    PutCrc(out, from);
  }
  return out;
}

Bytes BuildManagerImage(const std::vector<ObjcShape>& presets, const std::vector<ObjcShape>& objects) {
  Bytes out;
  PutHeader(out, "AdPr", static_cast<u32>(presets.size()));
  for (const ObjcShape& p : presets) {
    const Bytes r = BuildObjectRecord(p);
    out.insert(out.end(), r.begin(), r.end());
  }
  PutHeader(out, "AdvO", static_cast<u32>(objects.size()));
  for (const ObjcShape& o : objects) {
    const Bytes r = BuildObjectRecord(o);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

Bytes BuildManagerSaveBlock(const Bytes& image) {
  Bytes out;
  PutHeader(out, "AdvM", static_cast<u32>(image.size()));
  Bytes tail;
  PutTag(tail, "AdvM");
  tail.insert(tail.end(), image.begin(), image.end());
  // The tail CRC runs over the tag and the image as if they were adjacent, though the length and
  // the first CRC lie between them in the file. An image of two empty lists is 20 bytes and its
  // block 10 + 20 + 2 = 32.
  const u16 crc = CrcOf(tail.data(), tail.size());
  out.insert(out.end(), image.begin(), image.end());
  PutU16Be(out, crc);
  return out;
}

}  // namespace fixture
