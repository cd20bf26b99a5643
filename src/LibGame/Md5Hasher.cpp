/*
 * Computes an MD5 digest over data fed in pieces of any size. Begin sets the start state, Update
 * passes each full 64-byte block to Block and keeps the rest in m_buffer, and Final pads, writes
 * the digest and begins anew. The low six bits of m_length tell how many bytes are waiting in the
 * buffer.
 */
#include "LibGame/Md5Hasher.h"

#include <cstring>

namespace {

constexpr u32 kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr u8 kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                           14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                           4,  11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// n must be 1 to 31, as a shift by 32 is undefined; kShift stays within 4 to 23.
inline u32 Rotl(u32 v, u32 n) { return (v << n) | (v >> (32 - n)); }

}  // namespace

void Md5Hasher::Begin() {
  m_state[0] = 0x67452301;
  m_state[1] = 0xefcdab89;
  m_state[2] = 0x98badcfe;
  m_state[3] = 0x10325476;
  m_length = 0;
}

void Md5Hasher::Block(const u8* block) {
  u32 x[16];
  // Words are put together byte by byte, low byte first, so neither the host's byte order nor the
  // block's alignment matters.
  for (int i = 0; i < 16; ++i)
    x[i] = static_cast<u32>(block[i * 4]) | static_cast<u32>(block[i * 4 + 1]) << 8 |
           static_cast<u32>(block[i * 4 + 2]) << 16 | static_cast<u32>(block[i * 4 + 3]) << 24;
  u32 a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
  for (u32 i = 0; i < 64; ++i) {
    u32 f, g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      // Each round of 16 steps reads the words in another order; step 17 takes word (5 * 17 + 1) &
      // 15 = 6.
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) & 15;
    }
    const u32 t = d;
    d = c;
    c = b;
    b = b + Rotl(a + f + kSine[i] + x[g], kShift[i]);
    a = t;
  }
  m_state[0] += a;
  m_state[1] += b;
  m_state[2] += c;
  m_state[3] += d;
}

bool Md5Hasher::Update(const void* data, size_t size) {
  // Compares with the room left instead of adding, so the test itself cannot overflow.
  if (size > static_cast<size_t>(0xFFFFFFFFu - m_length)) return false;
  if (size == 0) return true;
  const auto* p = static_cast<const u8*>(data);
  u32 used = m_length & 63;
  m_length += static_cast<u32>(size);
  if (used) {
    // With 10 bytes waiting and 100 arriving, 54 complete the block and 46 end up in the buffer.
    const size_t take = size < 64 - used ? size : 64 - used;
    std::memcpy(m_buffer + used, p, take);
    p += take;
    size -= take;
    used += static_cast<u32>(take);
    if (used < 64) return true;
    Block(m_buffer);
  }
  for (; size >= 64; size -= 64, p += 64) Block(p);
  if (size) std::memcpy(m_buffer, p, size);
  return true;
}

void Md5Hasher::Final(u8 out[16]) {
  // Widened first, since the bit count can pass 32 bits.
  const u64 bits = static_cast<u64>(m_length) * 8;
  u32 used = m_length & 63;
  m_buffer[used++] = 0x80;
  // The last 8 bytes hold the bit count. A tail of 55 bytes plus the 0x80 mark just fits, while 56
  // needs one more block.
  if (used > 56) {
    std::memset(m_buffer + used, 0, 64 - used);
    Block(m_buffer);
    used = 0;
  }
  std::memset(m_buffer + used, 0, 56 - used);
  for (int i = 0; i < 8; ++i) m_buffer[56 + i] = static_cast<u8>(bits >> (8 * i));
  Block(m_buffer);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i * 4 + j] = static_cast<u8>(m_state[i] >> (8 * j));
  Begin();
}

bool Md5Hasher::Digest(const void* data, size_t size, u8 out[16]) {
  Md5Hasher md5;
  if (!md5.Update(data, size)) return false;
  md5.Final(out);
  return true;
}
