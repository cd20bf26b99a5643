// The speaker categories and the names of the game-button bits.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Game/InputCommandNames.h"
#include "Game/SpeakerCategory.h"

namespace {

TEST(SpeakerCategory, NamesSortIntoTheSevenCategories) {
  for (u32 i = 0; i < kSpeakerCategoryCount; ++i) {
    const std::string name = GetSpeakerCategoryName(i);
    // The two substr calls need room for both brackets. With a shorter name, size() - 2 could wrap
    // round and make substr throw.
    ASSERT_GE(name.size(), 4u);
    // Each bracket is counted as two bytes, so the literals must be compiled in a double-byte
    // encoding such as Shift-JIS; in UTF-8 they take three.
    EXPECT_EQ(name.substr(0, 2), "【") << i;
    EXPECT_EQ(name.substr(name.size() - 2), "】") << i;
    EXPECT_EQ(GetSpeakerCategory(name.c_str()), static_cast<i32>(i)) << i;
  }
  EXPECT_STREQ(GetSpeakerCategoryName(7), "unknown");
  EXPECT_EQ(GetSpeakerCategory(nullptr), -1);
  EXPECT_EQ(GetSpeakerCategory("【母】"), 0);
  EXPECT_EQ(GetSpeakerCategory("【アナウンス】"), 0);  // the last of its list
  EXPECT_EQ(GetSpeakerCategory("【父】"), 1);
  EXPECT_EQ(GetSpeakerCategory("【運転手】"), 1);
  // Anything else, even a listed name without its brackets or a category name cut short.
  EXPECT_EQ(GetSpeakerCategory("母"), 2);
  EXPECT_EQ(GetSpeakerCategory("「母」"), 2);
  // The match is exact, so one trailing space is enough to fall into category 2.
  EXPECT_EQ(GetSpeakerCategory("【母】 "), 2);
  const std::string heroine = GetSpeakerCategoryName(4);
  EXPECT_EQ(GetSpeakerCategory(heroine.substr(0, heroine.size() - 2).c_str()), 2);
  EXPECT_EQ(GetSpeakerCategory(""), 2);
}

TEST(InputCommandNames, EveryGameButtonBitHasOneRow) {
  u32 count = 0;
  const InputCommandInfo* rows = GetInputCommandTable(&count);
  ASSERT_EQ(count, 33u);
  std::set<u32> bits;
  // The last row is left out because its all-ones value is not a single bit.
  for (u32 i = 0; i + 1 < count; ++i) {
    // Clearing the lowest set bit leaves nothing when there was just one: 0x4 & 0x3 is 0, but 0x3
    // & 0x2 is 2.
    EXPECT_EQ(rows[i].bit & (rows[i].bit - 1), 0u) << rows[i].bit;  // one bit each
    bits.insert(rows[i].bit);
  }
  EXPECT_EQ(bits.size(), 32u);  // all 32 bits, none twice
  EXPECT_EQ(rows[count - 1].bit, 0xFFFFFFFFu);

  struct Case {
    u32 bit;
    const char* name;
    const char* description;
  } cases[] = {
      {0x1, "左クリック", ""},
      {0x2000, "メニュー", "メニューを表示します。"},
      {0x100000, "クイックセーブ", "クリックセーブを行います。"},
      {0x400000, "blog の戻る", ""},
      {0x80000000, "オプション画面", "オプション画面を表示します。"},
      {0xFFFFFFFF, "なし", ""},
      {0x3, "unknown", "unknown"},
      {0, "unknown", "unknown"},
  };
  // Names are found by the exact value, so 0x3 is unknown although both of its bits have rows.
  for (const Case& c : cases) {
    EXPECT_STREQ(GetInputCommandName(c.bit), c.name) << c.bit;
    EXPECT_STREQ(GetInputCommandDescription(c.bit), c.description) << c.bit;
  }
}

}  // namespace
