// Little-endian, CRC and whole-file helpers shared by every fixture writer.
#pragma once
#include <string>
#include <vector>

#include "LibApp/Types.h"

namespace fixture {

using Bytes = std::vector<u8>;

void PutU16(Bytes& out, u32 v);
void PutU32(Bytes& out, u32 v);
void PutU16Be(Bytes& out, u32 v);  // the CRC's order
// Appends the CRC-16 of out[from..end), high byte first, so that the CRC over it comes out 0.
void PutCrc(Bytes& out, size_t from);
u16 CrcOf(const u8* data, size_t size);

// Creates missing parent folders; false when the file cannot be written.
bool WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);

}  // namespace fixture
