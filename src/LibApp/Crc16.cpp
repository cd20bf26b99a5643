/*
 * Runs a CRC bit by bit and ties it to file transfers, so that one running value follows the
 * fields of a block. Reading mirrors writing: the fields must pass in the same order, and the tail
 * call comes last.
 */
#include "LibApp/Crc16.h"

#include "Platform/File.h"

u16 Crc16(const void* data, size_t size, u16* crc) {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  // Fuzz builds only: every block checks out, so the fuzzer reaches the data
  // the CRC protects (any input found so has a real twin with fixed CRCs).
  (void)data;
  (void)size;
  if (crc) *crc = 0;
  return 0;
#endif
  u16 value = crc ? *crc : 0;
  const auto* p = static_cast<const u8*>(data);
  for (size_t i = 0; i < size; ++i) {
    // The byte enters at the top, so the eight shifts bring its bits to 0x8000 in turn. From 0,
    // the byte 0x01 gives 0x1021.
    value = static_cast<u16>(value ^ (p[i] << 8));
    for (int bit = 0; bit < 8; ++bit)
      value = (value & 0x8000) ? static_cast<u16>((value << 1) ^ 0x1021) : static_cast<u16>(value << 1);
  }
  if (crc) *crc = value;
  return value;
}

bool ReadFileCrc(plat::File& file, void* buffer, size_t size, u16* crc) {
  if (!file.Read(buffer, size)) return false;
  if (crc) Crc16(buffer, size, crc);
  return true;
}

bool WriteFileCrc(plat::File& file, const void* buffer, size_t size, u16* crc) {
  if (!file.Write(buffer, size)) return false;
  if (crc) Crc16(buffer, size, crc);
  return true;
}

bool WriteFileCrcTail(plat::File& file, u16 crc) {
  // High byte first makes the CRC cancel itself on reading: from 0x1234, the byte 0x12 leaves
  // 0x3400 and 0x34 then leaves 0.
  const u8 bytes[2] = {static_cast<u8>(crc >> 8), static_cast<u8>(crc)};
  return file.Write(bytes, 2);
}

bool ReadFileCrcTail(plat::File& file, u16* crc) {
  // The local copy gives a verdict even when crc is null.
  u16 local = crc ? *crc : 0;
  u8 bytes[2];
  if (!ReadFileCrc(file, bytes, 2, &local)) return false;
  if (crc) *crc = local;
  return local == 0;
}

bool ReadFileTag(plat::File& file, const char tag[4], u16* crc) {
  char got[4];
  if (!ReadFileCrc(file, got, 4, crc)) return false;
  return got[0] == tag[0] && got[1] == tag[1] && got[2] == tag[2] && got[3] == tag[3];
}
