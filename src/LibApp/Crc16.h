// CRC-16/XMODEM (polynomial 0x1021, MSB first, start 0, no final XOR),
// stored high byte first after the data it protects.
#pragma once
#include "LibApp/Types.h"

namespace plat {
class File;
}

// Runs from *crc (or 0 when crc is null) over size bytes and stores the result back.
u16 Crc16(const void* data, size_t size, u16* crc);

// Exactly size bytes or failure; the CRC is updated only on success.
bool ReadFileCrc(plat::File& file, void* buffer, size_t size, u16* crc);
bool WriteFileCrc(plat::File& file, const void* buffer, size_t size, u16* crc);

// Tagged blocks: a four-character tag, the protected fields, then the CRC
// written high byte first outside the CRC. The reader runs the CRC over the
// same fields and the two stored bytes and must reach 0.
bool WriteFileCrcTail(plat::File& file, u16 crc);
// Reads the stored CRC through crc; true when the block checks out.
bool ReadFileCrcTail(plat::File& file, u16* crc);
// Reads four bytes through crc and compares them with tag.
bool ReadFileTag(plat::File& file, const char tag[4], u16* crc);
