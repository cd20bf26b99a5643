/*
 * Runs the MD5 class over well-known texts, in one call and in pieces, and checks the digest of a
 * key joined with a number. Digests are compared as hex text, so a mismatch prints two readable
 * strings.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "LibGame/Md5Hasher.h"
#include "LibGame/ScenarioFile.h"

namespace {

std::string Hex(const u8* d) {
  // Each round writes two digits and a terminator that the next round overwrites; the last
  // terminator lands in s[32].
  char s[33];
  for (int i = 0; i < 16; ++i) std::snprintf(s + 2 * i, 3, "%02x", d[i]);
  return s;
}

TEST(Md5Hasher, MatchesThePublishedVectors) {
  const struct {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    u8 d[16];
    ASSERT_TRUE(Md5Hasher::Digest(c.text, std::strlen(c.text), d));
    EXPECT_EQ(Hex(d), c.digest) << c.text;
    // The same text fed in uneven pieces gives the same digest.
    Md5Hasher md5;
    const size_t n = std::strlen(c.text);
    // Seven does not divide MD5's 64-byte block, so the 80-byte text has a piece, bytes 63 to 69,
    // that spans two blocks.
    for (size_t i = 0; i < n; i += 7) md5.Update(c.text + i, n - i < 7 ? n - i : 7);
    md5.Final(d);
    EXPECT_EQ(Hex(d), c.digest) << c.text;
  }
}

TEST(Md5Hasher, RefusesToCountPastThirtyTwoBits) {
  Md5Hasher md5;
  const u8 byte = 'a';
  // One byte is already counted, so 0xFFFFFFFF more would bring the total to 2^32.
  ASSERT_TRUE(md5.Update(&byte, 1));
  // Refused before anything is read, so the short buffer is never touched.
  EXPECT_FALSE(md5.Update(&byte, 0xFFFFFFFFu));
  u8 d[16];
  md5.Final(d);
  EXPECT_EQ(Hex(d), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(RunKeyDigest, IsMd5OfTheKeyAndTheLittleEndianNumber) {
  u8 a[16], b[16];
  ASSERT_TRUE(RunKeyDigest(0x01020304u, "key", a));
  // The key goes in without its terminator, and the number follows lowest byte first.
  const u8 bytes[] = {'k', 'e', 'y', 4, 3, 2, 1};
  Md5Hasher::Digest(bytes, sizeof bytes, b);
  EXPECT_EQ(Hex(a), Hex(b));
  EXPECT_FALSE(RunKeyDigest(1, nullptr, a));
}

}  // namespace
