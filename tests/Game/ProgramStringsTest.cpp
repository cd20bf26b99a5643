/*
 * Checks the table of program texts: the loop wants a non-null and non-empty text at each index,
 * then chosen entries are compared by number. Callers use those numbers directly, so inserting or
 * removing an entry shifts the ones behind it and fails here.
 */
#include "Game/ProgramStrings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ProgramStrings, AllSeventyFourEntriesExist) {
  for (u32 i = 0; i < kProgramStringCount; ++i) {
    ASSERT_NE(ProgramStrings[i], nullptr) << i;
    EXPECT_GT(std::strlen(ProgramStrings[i]), 0u) << i;
  }
  // Entries other parts look up by number.
  EXPECT_STREQ(ProgramStrings[1], "Kelmar");
  EXPECT_STREQ(ProgramStrings[6], "%sbg%04d.4ag");
  EXPECT_STREQ(ProgramStrings[8], "%sCDFiles\\%04d.cd");
  EXPECT_STREQ(ProgramStrings[10], "%sCDFiles\\0.cd");
  EXPECT_STREQ(ProgramStrings[16], "%ssilent.bin");
  EXPECT_STREQ(ProgramStrings[19], "\\Vorn\\Kelmar\\");
  EXPECT_STREQ(ProgramStrings[20], "SaveData\\");
  EXPECT_STREQ(ProgramStrings[21], "KelmarSys.bin");
  EXPECT_STREQ(ProgramStrings[22], "Kelmar000.bin");
  // Padded to three digits: slot 12 gives Kelmar012.bin, and 0 would give the name in entry 22.
  EXPECT_STREQ(ProgramStrings[23], "Kelmar%03u.bin");
  EXPECT_STREQ(ProgramStrings[36], "ピクセルフォーマットを取得できません。\n終了します。");
  EXPECT_STREQ(ProgramStrings[37], "「%s」用のメモリを確保できません。\n終了します。");
  EXPECT_STREQ(ProgramStrings[49], "テキストウィンドウ");
  EXPECT_STREQ(ProgramStrings[50], "ネームウィンドウ");
  EXPECT_STREQ(ProgramStrings[53], "Software\\VORN_CORP\\Kelmar");
  EXPECT_STREQ(ProgramStrings[57], "MultiUser");
  EXPECT_STREQ(ProgramStrings[72], "警告: 無音を開くことが出来ません。\n");
  EXPECT_STREQ(ProgramStrings[73], "警告: 無音を再生できません。\n");
}

}  // namespace
