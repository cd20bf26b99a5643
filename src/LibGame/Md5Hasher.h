// MD5 message digest (RFC 1321). Lengths are counted in 32 bits, so one
// digest covers at most 2^32 - 1 bytes.
#pragma once
#include "LibApp/Types.h"

class Md5Hasher {
 public:
  Md5Hasher() { Begin(); }
  void Begin();
  // False (and nothing hashed) when the total would pass 2^32 - 1 bytes.
  bool Update(const void* data, size_t size);
  void Final(u8 out[16]);

  // One-shot digest; false when size is 2^32 or more.
  static bool Digest(const void* data, size_t size, u8 out[16]);

 private:
  void Block(const u8* block);

  u32 m_state[4];
  u32 m_length;  // bytes so far
  u8 m_buffer[64];
};
