/*
 * Checks how a picture's key is derived from its name or path, and which type names a picture may
 * carry. Keys are compared with those of a separate fixture implementation, and the path form must
 * equal the key of the lower-cased file name. The accepted type name is shared state, so the last
 * test restores it.
 */
#include "LibGame/PictureKey.h"
#include "LibGame/PictureTypeCheck.h"

#include <gtest/gtest.h>

#include <cstring>

#include "LibGaf/GafFormat.h"
#include "support/Gaf4Writer.h"

namespace {

TEST(PictureKey, MatchesTheFormatsDerivationAndItsBounds) {
  // Names with bytes above 0x7F take the sign-extended path of the sums.
  const char* names[] = {"a", "bg001.4ag", "generic", gaf::kPictureKeyName, "\x82\xa0\x82\xa2.4ag",
                         "a very long name of a picture file that goes on and on.4ag", "\xff\xfe\x80"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    u8 key[gaf::kMaxKeyLength];
    const u32 length = MakePictureKey(name, key);
    // Without a buffer the call just reports the length.
    EXPECT_EQ(MakePictureKey(name, nullptr), length);
    ASSERT_GE(length, 64u);
    ASSERT_LE(length, 319u);
    // The reported length includes a closing zero byte.
    EXPECT_EQ(key[length - 1], 0);
    const std::vector<u8> expected = fixture::FixtureKey(name);
    EXPECT_EQ(std::vector<u8>(key, key + length), expected);
  }
  u8 key[gaf::kMaxKeyLength];
  // Zero is the failure result; real keys have at least 64 bytes.
  EXPECT_EQ(MakePictureKey("", key), 0u);  // an empty name has no key
  EXPECT_EQ(MakePictureKey(nullptr, key), 0u);
}

TEST(PictureKey, FileNamePartOfAPath) {
  u8 a[gaf::kMaxKeyLength], b[gaf::kMaxKeyLength];
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"data\\sub/Bg001.4ag", "sub/bg001.4ag"},  // the last backslash wins over later slashes
      {"data/sub/BG001.4AG", "bg001.4ag"},
      {"C:\\game\\data\\Face.4ag", "face.4ag"},
      {"plain.4ag", "plain.4ag"},
      // A trail byte 0x5C of a two-byte character is no separator, and is not lower-cased.
      {"dir\\\x83\x5C\x83\x41.4AG", "\x83\x5C\x83\x41.4ag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const u32 la = MakePictureKeyFromPath(c.path, a);
    const u32 lb = MakePictureKey(c.name, b);
    // Checked first because la also bounds the comparison of the bytes.
    ASSERT_EQ(la, lb);
    EXPECT_EQ(std::memcmp(a, b, la), 0);
  }
}

TEST(PictureKey, AcceptedTypeNames) {
  SetPictureKeyName(gaf::kPictureKeyName);
  EXPECT_TRUE(IsPictureTypeAccepted(gaf::kPictureKeyName));
  EXPECT_TRUE(IsPictureTypeAccepted("generic"));
  // Unlike file names in paths, type names are compared with case.
  EXPECT_FALSE(IsPictureTypeAccepted("Generic"));
  EXPECT_FALSE(IsPictureTypeAccepted("other"));
  EXPECT_FALSE(IsPictureTypeAccepted(nullptr));
  SetPictureKeyName("");
  // An empty type name is refused even when it equals the configured one.
  EXPECT_FALSE(IsPictureTypeAccepted(""));
  SetPictureKeyName(gaf::kPictureKeyName);
}

}  // namespace
