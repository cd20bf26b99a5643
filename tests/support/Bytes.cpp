/*
 * Appends integers byte by byte with shifts, so the output does not depend on the host's byte
 * order, and moves whole files in binary mode.
 */
#include "support/Bytes.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "LibApp/Crc16.h"

namespace fixture {

void PutU16(Bytes& out, u32 v) {
  out.push_back(static_cast<u8>(v));
  out.push_back(static_cast<u8>(v >> 8));
}

void PutU32(Bytes& out, u32 v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}

void PutU16Be(Bytes& out, u32 v) {
  out.push_back(static_cast<u8>(v >> 8));
  out.push_back(static_cast<u8>(v));
}

u16 CrcOf(const u8* data, size_t size) { return Crc16(data, size, nullptr); }

// The CRC is worked out before its two bytes are appended, so it does not cover them.
void PutCrc(Bytes& out, size_t from) { PutU16Be(out, CrcOf(out.data() + from, out.size() - from)); }

bool WriteBytes(const std::string& path, const Bytes& bytes) {
  std::error_code ec;
  auto parent = std::filesystem::path(path).parent_path();
  // An error here is not tested; a missing folder shows up as a failed open below.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

Bytes ReadBytes(const std::string& path) {
  // A file that cannot be opened gives an empty vector, just like an empty file.
  std::ifstream f(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace fixture
