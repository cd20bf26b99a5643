// CP932 game text to and from UTF-8 host text. Literals are written as byte
// escapes: the test sources themselves are compiled to CP932.
#include "Platform/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Pair {
  const char* cp932;
  const char* utf8;
};

// Both directions agree on these.
constexpr Pair kPairs[] = {
    {"Kelmar 1.0", "Kelmar 1.0"},
    {"\x93\xfa\x96\x7b", "\xe6\x97\xa5\xe6\x9c\xac"},          // two kanji
    {"\x82\xa0\x83\x41", "\xe3\x81\x82\xe3\x82\xa2"},          // hiragana a, katakana a
    {"\xb1\xdf", "\xef\xbd\xb1\xef\xbe\x9f"},                  // half-width katakana
    {"\x81\x60", "\xef\xbd\x9e"},                              // the wave dash is U+FF5E in this code page
    {"\x87\x40", "\xe2\x91\xa0"},                              // circled one, a vendor extension
    {"\x81\x5f", "\xef\xbc\xbc"},                              // full-width reverse solidus
    {"a\x82\xa0z", "a\xe3\x81\x82z"},
};

TEST(Cp932, ConvertsBothWays) {
  for (const Pair& p : kPairs) {
    SCOPED_TRACE(p.utf8);
    EXPECT_EQ(plat::Cp932ToUtf8(p.cp932), p.utf8);
    EXPECT_EQ(plat::Utf8ToCp932(p.utf8), p.cp932);
  }
}

TEST(Cp932, ALeadByteWithoutItsTrailIsOneInvalidCharacter) {
  // At the end of a terminated text, and at the end of a counted one.
  EXPECT_EQ(plat::Cp932ToUtf8("A\x82"), "A\xef\xbf\xbd");
  EXPECT_EQ(plat::Cp932ToUtf8("\x93\xfa\x96", 3), "\xe6\x97\xa5\xef\xbf\xbd");
  // A counted text stops where it is told, even inside a pair.
  EXPECT_EQ(plat::Cp932ToUtf8("\x93\xfa\x96\x7b", 3), "\xe6\x97\xa5\xef\xbf\xbd");
  int length = 0;
  EXPECT_EQ(plat::Cp932CodePoint("\x82", &length), 0xFFFDu);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(plat::Cp932CodePoint("\x82\xa0", &length), 0x3042u);
  EXPECT_EQ(length, 2);
  // Walking keeps in step: the lone lead byte is one character.
  const char* text = "a\x82\xa0\x82";
  const char* p = plat::CharNext(text);
  EXPECT_EQ(p, text + 1);
  p = plat::CharNext(p);
  EXPECT_EQ(p, text + 3);
  EXPECT_EQ(plat::CharNext(p), text + 4);
  EXPECT_EQ(plat::CharNext(text + 4), text + 4);
  EXPECT_EQ(plat::CharPrev(text, text + 4), text + 3);
  EXPECT_EQ(plat::CharPrev(text, text + 3), text + 1);
  EXPECT_EQ(plat::CharPrev(text, text), text);
}

TEST(Cp932, WhatTheCodePageLacksBecomesAQuestionMark) {
  const Pair cases[] = {
      {"?", "\xe2\x82\xac"},          // the euro sign
      {"a?b", "a\xf0\x9f\x98\x80" "b"},  // outside the basic plane
      {"?", "\xff"},                  // not UTF-8
      {"?", "\xe6\x97"},              // a sequence cut short at the end
      {"?x", "\xe6\x97x"},            // and before another character
  };
  for (const Pair& c : cases) {
    SCOPED_TRACE(c.cp932);
    EXPECT_EQ(plat::Utf8ToCp932(c.utf8), c.cp932);
  }
}

}  // namespace
