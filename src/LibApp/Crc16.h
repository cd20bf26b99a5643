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
