// Fixed-size tagged blocks of the save files: built in memory with their
// CRC (high byte first), read whole and checked before a field is taken.
#pragma once
#include <cstring>
#include <vector>

#include "LibApp/BoundedFile.h"
#include "LibApp/Crc16.h"
#include "LibApp/Types.h"
#include "Platform/File.h"

class BlockBuilder {
 public:
  void Bytes(const void* data, size_t size) {
    const u8* p = static_cast<const u8*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
  }
  void U8(u8 v) { m_bytes.push_back(v); }
  void U16(u16 v) { Bytes(&v, 2); }
  void U32(u32 v) { Bytes(&v, 4); }
  void U64(u64 v) { Bytes(&v, 8); }
  // Appends the CRC over everything so far and writes the block.
  bool WriteTo(plat::File& file) {
    const u16 crc = Crc16(m_bytes.data(), m_bytes.size(), nullptr);
    U8(static_cast<u8>(crc >> 8));
    U8(static_cast<u8>(crc & 0xFF));
    return file.Write(m_bytes.data(), m_bytes.size());
  }
  size_t Size() const { return m_bytes.size(); }

 private:
  std::vector<u8> m_bytes;
};

class BlockParser {
 public:
  explicit BlockParser(const std::vector<u8>& bytes) : m_p(bytes.data()), m_left(bytes.size()) {}
  bool Tag(const char tag[4]) {
    if (m_left < 4 || std::memcmp(m_p, tag, 4) != 0) return false;
    Skip(4);
    return true;
  }
  void Bytes(void* out, size_t size) {
    const size_t n = size < m_left ? size : m_left;
    std::memcpy(out, m_p, n);
    if (n < size) std::memset(static_cast<u8*>(out) + n, 0, size - n);
    Skip(n);
  }
  u8 U8() {
    u8 v = 0;
    Bytes(&v, 1);
    return v;
  }
  u32 U32() {
    u32 v = 0;
    Bytes(&v, 4);
    return v;
  }
  u64 U64() {
    u64 v = 0;
    Bytes(&v, 8);
    return v;
  }

 private:
  void Skip(size_t n) {
    m_p += n;
    m_left -= n;
  }
  const u8* m_p;
  size_t m_left;
};

// Reads size bytes (the block with its CRC); true when they run to a CRC of 0.
inline bool ReadCheckedBlock(BoundedFile& file, size_t size, std::vector<u8>* out) {
  out->resize(size);
  if (!file.Read(out->data(), size)) return false;
  return Crc16(out->data(), size, nullptr) == 0;
}

// A u32 and the CRC over its four bytes.
inline bool WriteCountBlock(plat::File& file, u32 value) {
  BlockBuilder b;
  b.U32(value);
  return b.WriteTo(file);
}
inline bool ReadCountBlock(BoundedFile& file, u32* value) {
  std::vector<u8> bytes;
  if (!ReadCheckedBlock(file, 6, &bytes)) return false;
  std::memcpy(value, bytes.data(), 4);
  return true;
}
