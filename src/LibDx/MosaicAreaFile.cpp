/*
 * Parses a mosaic-area file through the caller's callbacks and keeps its areas in a vector. Read
 * takes the magic, the count, the index and a checksum in one forward run, then seeks to each
 * record the index points at, checks its CRC and passes it to AddArea, which enforces the limits.
 * ReadFromMemory feeds the same path with callbacks over a bounded buffer. Once the arguments are
 * accepted, a failure at either stage empties the list.
 */
#include "LibDx/MosaicAreaFile.h"

#include <cstring>
#include <new>

#include "LibApp/Crc16.h"
#include "LibApp/Memory.h"

void GetMosaicAreaBounds(Rect* out, const MosaicArea& area, const Point* offset) {
  *out = MosaicAreaBounds(area, offset ? offset->x : 0, offset ? offset->y : 0);
}

MosaicAreaFile::~MosaicAreaFile() { Clear(); }

void MosaicAreaFile::Clear() { m_areas.clear(); }

bool MosaicAreaFile::GetArea(MosaicArea* out, u32 index) const {
  if (!out || index >= m_areas.size()) return false;
  *out = m_areas[index];
  return true;
}

int MosaicAreaFile::AddArea(u8 kind, const i32 record[4]) {
  if (kind > 1 || !record) return 3;
  if (m_areas.size() >= kMosaicMaxAreas) return 15;
  // Both kinds need a positive size: half sizes for kind 0, full width and height for kind 1.
  if (record[2] < 1 || record[3] < 1) return 3;
  if (!TryPushBack(m_areas, MosaicArea{kind, record[0], record[1], record[2], record[3]})) return 2;
  return 0;
}

namespace {

// The top byte is widened before the shift, since 0x80 << 24 does not fit a signed int.
u32 GetU32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }

struct IndexEntry {
  u8 kind;
  u32 offset;
  u16 crc;
};

}  // namespace

int MosaicAreaFile::Read(ReadFn read, SeekFn seek, TellFn tell, void* context) {
  if (!read || !seek || !tell) return 3;
  Clear();
  auto fail = [this](int code) {
    Clear();
    return code;
  };
  u16 crc = 0;
  auto take = [&](void* buffer, u32 length) {
    if (read(buffer, length, context) != 0) return false;
    Crc16(buffer, length, &crc);
    return true;
  };
  u8 word[4];
  if (!take(word, 4)) return fail(7);
  if (std::memcmp(word, "MOZ0", 4) != 0) return fail(5);
  if (!take(word, 4)) return fail(7);
  const u32 count = GetU32(word);
  if (count > kMosaicMaxAreas) return fail(6);
  IndexEntry index[kMosaicMaxAreas];
  for (u32 i = 0; i < count; ++i) {
    u8 kind, crcBytes[2];
    if (!take(&kind, 1)) return fail(7);
    if (!take(word, 4)) return fail(7);
    if (!take(crcBytes, 2)) return fail(7);
    if (kind >= 2) return fail(6);
    // The offset is stored low byte first but the CRC high byte first: bytes 12 34 give 0x1234.
    index[i] = IndexEntry{kind, GetU32(word), static_cast<u16>((crcBytes[0] << 8) | crcBytes[1])};
  }
  if (!take(word, 2)) return fail(7);
  // The stored checksum went through the CRC as well, so an intact header and index leave 0.
  if (crc != 0) return fail(6);
  for (u32 i = 0; i < count; ++i) {
    if (seek(index[i].offset, context) != 0) return fail(12);
    u8 record[16];
    if (read(record, 16, context) != 0) return fail(7);
    if (Crc16(record, 16, nullptr) != index[i].crc) return fail(6);
    const i32 values[4] = {static_cast<i32>(GetU32(record)), static_cast<i32>(GetU32(record + 4)),
                           static_cast<i32>(GetU32(record + 8)), static_cast<i32>(GetU32(record + 12))};
    const int code = AddArea(index[i].kind, values);
    // The kind was checked above, so 3 can only mean a size below 1: bad data here, not a bad
    // argument.
    if (code == 3) return fail(6);
    if (code) return fail(code);
  }
  return 0;
}

namespace {

struct MemorySource {
  const u8* base;
  const u8* current;
  u32 size;
};

int MemoryRead(void* buffer, u32 length, void* context) {
  auto* m = static_cast<MemorySource*>(context);
  // Comparing with what is left avoids a sum that could wrap.
  const u32 left = m->size - static_cast<u32>(m->current - m->base);
  if (length > left) return 7;
  std::memcpy(buffer, m->current, length);
  m->current += length;
  return 0;
}

int MemorySeek(u32 offset, void* context) {
  auto* m = static_cast<MemorySource*>(context);
  if (offset >= m->size) return 12;
  m->current = m->base + offset;
  return 0;
}

int MemoryTell(u32* offset, void* context) {
  auto* m = static_cast<MemorySource*>(context);
  *offset = static_cast<u32>(m->current - m->base);
  return 0;
}

}  // namespace

int MosaicAreaFile::ReadFromMemory(const void* data, u32 size) {
  if (!data) return 3;
  MemorySource source{static_cast<const u8*>(data), static_cast<const u8*>(data), size};
  return Read(MemoryRead, MemorySeek, MemoryTell, &source);
}
