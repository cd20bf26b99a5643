// Little-endian fields and the CRC tail shared by the page tables' save blocks.
#pragma once
#include "LibApp/BoundedFile.h"
#include "LibApp/Crc16.h"
#include "LibApp/Types.h"

namespace textblock {

inline void PutU16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
}
inline void PutU32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
inline u16 GetU16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
inline u32 GetU32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

// Reads the two stored CRC bytes through crc: true when the block checks out.
inline bool ReadTail(BoundedFile& file, u16* crc) {
  u8 tail[2];
  return ReadFileCrc(file, tail, 2, crc) && *crc == 0;
}

// Bytes left before the end of the file (or its window).
inline u64 Remaining(const BoundedFile& file) {
  const i64 left = file.WindowEnd() - file.Tell();
  return left > 0 ? static_cast<u64>(left) : 0;
}

}  // namespace textblock
