/*
 * Builds a GAF4 container in memory from a Gaf4Shape and reports where its parts landed. BuildGaf4
 * derives one key from the lower-cased file name and one from the type name, then appends header,
 * paddings, frames and chunks to a single byte vector. Scrambling depends on absolute positions in
 * that vector, so nothing may be inserted or removed once written. The offset table and the header
 * CRC are reserved as zeros and filled last, because they depend on what follows them.
 */
#include "support/Gaf4Writer.h"

#include "LibGaf/GafFormat.h"
#include "support/VarcWriter.h"

namespace fixture {

// The name needs at least one character, since later bytes index it with i % len. Characters are
// sign-extended, so those above 0x7F add 0xFFxx to the 16-bit sum. For "a" the first loop gives s
// = (97 ^ 0) + 1 = 98, so the key has 98 + 64 = 162 bytes, and the second makes s = 195.
std::vector<u8> FixtureKey(const std::string& name) {
  const u32 len = static_cast<u32>(name.size());
  u16 s = 0;
  for (u32 i = 0; i < len; ++i) {
    const u16 b = static_cast<u16>(static_cast<i8>(name[i]));
    s = static_cast<u16>((static_cast<u16>(b + i) ^ s) + len);
  }
  const u32 k = (s & 0xFF) + 64;
  for (u32 i = 0; i < len; ++i) s = static_cast<u16>(s + static_cast<u16>(static_cast<i8>(name[i])));
  std::vector<u8> key(k, 0);
  key[0] = static_cast<u8>(s & gaf::kKeyByte0Mask);
  key[1] = static_cast<u8>(s >> 8);
  key[2] = gaf::kKeyByte2;
  key[3] = gaf::kKeyByte3;
  u8 c = key[0];
  // Each byte feeds the next through c, so the order matters. The loop stops at k - 2 and leaves
  // the last byte 0 as a terminator.
  for (u32 i = 4; i <= k - 2; ++i) {
    c = static_cast<u8>(c + static_cast<u8>(i) + (static_cast<u8>(name[i % len]) ^ c));
    key[i] = c;
  }
  return key;
}

namespace {

// A shift by 32 is undefined in C++, so a multiple of 32 returns v unchanged.
u32 RotR(u32 v, u32 n) { return n % 32 == 0 ? v : (v >> (n % 32)) | (v << (32 - n % 32)); }

// Runs over the whole key, terminator included: a zero byte still rotates p and q. The three
// passes build on each other and can't be merged.
void Paddings(const std::vector<u8>& key, u32& a, u32& b) {
  u32 p = gaf::kPaddingStart, q = p;
  for (u8 k : key) p += k, q -= k;
  for (u8 k : key) p = RotR(p ^ k, 1), q = RotR(q, k & 31);
  for (u8 k : key) p = RotR(p ^ k, 1), q = RotR(q ^ ~u32(k), 1);
  a = p % gaf::kPaddingModulus;
  b = q % gaf::kPaddingModulus;
}

std::vector<u8> Le32(u32 v) {
  std::vector<u8> r;
  PutU32(r, v);
  return r;
}

}  // namespace

Gaf4Chunk PictChunk(const std::vector<u8>& png, u32 subHeader) {
  Gaf4Chunk c{"PICT", Le32(subHeader), {}, false};
  c.data.insert(c.data.end(), png.begin(), png.end());
  return c;
}

Gaf4Chunk ExalChunk(const std::vector<u8>& png, u32 subHeader) {
  Gaf4Chunk c = PictChunk(png, subHeader);
  c.tag = "EXAL";
  return c;
}

Gaf4Chunk DataChunk(const std::string& tag, const std::vector<u8>& data) { return Gaf4Chunk{tag, data, {}, false}; }

Gaf4Layout BuildGaf4(const Gaf4Shape& shape) {
  std::string lower = shape.fileName;
  for (char& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  const std::vector<u8> fileKey = FixtureKey(lower);
  const std::vector<u8> frameKey = FixtureKey(shape.frameKeyName.value_or(shape.typeName));
  Gaf4Layout layout;
  Paddings(fileKey, layout.paddingA, layout.paddingB);
  const u32 n = static_cast<u32>(shape.frames.size());

  std::vector<u8>& out = layout.bytes;
  // The fifth element of magic is the string terminator and is not written.
  out.insert(out.end(), shape.magic, shape.magic + 4);
  PutU16(out, shape.version);
  std::vector<u8> header(64, 0);
  for (size_t i = 0; i < shape.typeName.size() && i < 63; ++i) header[i] = static_cast<u8>(shape.typeName[i]);
  header[60] = 0x5C;  // bytes after the name are not interpreted
  out.insert(out.end(), header.begin(), header.end());
  PutU32(out, shape.storedFrameCount.value_or(n));
  layout.paddingAStart = out.size();
  for (u32 i = 0; i < layout.paddingA; ++i) out.push_back(static_cast<u8>(0x90 + i));
  // The table starts at 74 + paddingA: 4 magic, 2 version, 64 name and 4 count bytes come before
  // the padding.
  const size_t table = out.size();
  out.insert(out.end(), 4 * static_cast<size_t>(n), 0);
  layout.paddingBStart = out.size();
  for (u32 i = 0; i < layout.paddingB; ++i) out.push_back(static_cast<u8>(0x30 + 3 * i));
  const size_t crcAt = out.size();
  out.insert(out.end(), 2, 0);

  for (u32 f = 0; f < n; ++f) {
    const Gaf4Frame& frame = shape.frames[f];
    // Offsets count from the start of the container and point at the scrambled frame tag.
    layout.frameOffsets.push_back(static_cast<u32>(out.size()));
    size_t start = out.size();
    out.insert(out.end(), frame.tag.begin(), frame.tag.begin() + 4);
    PutU32(out, frame.storedCount.value_or(static_cast<u32>(frame.chunks.size())));
    // Scrambled at their container-relative positions; the CRC covers the stored bytes.
    for (size_t i = start; i < out.size(); ++i) out[i] ^= frameKey[i % (frameKey.size() - 1)];
    PutCrc(out, start);
    // Flipping a bit after the CRC is written guarantees a mismatch while the bytes it covers stay
    // intact.
    if (frame.badCrc) out.back() ^= 0x01;
    for (const Gaf4Chunk& c : frame.chunks) {
      start = out.size();
      out.insert(out.end(), c.tag.begin(), c.tag.begin() + 4);
      PutU32(out, c.storedSize.value_or(static_cast<u32>(c.data.size())));
      for (size_t i = start; i < out.size(); ++i) out[i] ^= frameKey[i % (frameKey.size() - 1)];
      PutCrc(out, start);
      if (c.badCrc) out.back() ^= 0x01;
      const size_t dataStart = out.size();
      out.insert(out.end(), c.data.begin(), c.data.end());
      // The data continues the position-based key stream but gets no CRC of its own. The chunk's
      // CRC bytes before it stay unscrambled, hence the separate loop. The period is size - 1,
      // which leaves out the key's terminator.
      for (size_t i = dataStart; i < out.size(); ++i) out[i] ^= frameKey[i % (frameKey.size() - 1)];
    }
  }
  // Offset table, scrambled with the frame-offset key (4n bytes, no terminator).
  std::vector<u8> offsetKey(4 * static_cast<size_t>(n));
  // Unlike the frame scrambling, this uses the full file key with its terminator. With no frames
  // offsetKey is empty and neither loop runs, so nothing is divided by zero.
  for (size_t i = 0; i < offsetKey.size(); ++i)
    offsetKey[i] = static_cast<u8>(((fileKey[i % fileKey.size()] + i) ^ fileKey[(i + 1) % fileKey.size()]) + n);
  for (u32 f = 0; f < n; ++f) {
    const u32 v = layout.frameOffsets[f];
    for (int b = 0; b < 4; ++b) {
      // The key index follows the absolute position, not the table index: with n = 2 and the table
      // at 101, the first byte uses offsetKey[101 % 8], which is offsetKey[5].
      const size_t pos = table + 4 * f + b;
      out[pos] = static_cast<u8>(v >> (8 * b)) ^ offsetKey[pos % offsetKey.size()];
    }
  }
  // Must come after the table is filled, because the CRC covers the scrambled table as stored.
  const u16 crc = CrcOf(out.data(), crcAt);
  out[crcAt] = static_cast<u8>(crc >> 8);
  out[crcAt + 1] = static_cast<u8>(crc);
  return layout;
}

}  // namespace fixture
