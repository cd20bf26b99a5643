// The global save: defaults, the file's layout both ways, refusals, the
// unreadable file kept at start, crash safety and the name and bit helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Game/SaveControl/GlobalSave.h"
#include "Game/SaveControl/LocalSaveFile.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/Scenario/ScenarioState.h"
#include "LibGame/SkipText.h"
#include "Platform/File.h"
#include "support/Bytes.h"
#include "support/SaveFileWriter.h"
#include "support/TraceCapture.h"

namespace {

using fixture::Bytes;

// A write probe that lets a save run until a chosen step and then refuses it by returning false.
// Tests use it both to break a write at one step and, with a step that is never reached, to count
// the steps.
struct FailAt : SaveWriteProbe {
  explicit FailAt(u32 step) : step(step) {}
  bool Continue(u32 s) override {
    // Set before the answer, so a refused step counts too. With steps numbered from 0, a full run
    // leaves the number of steps here.
    seen = s + 1;
    return s != step;
  }
  u32 step;
  u32 seen = 0;
};

// The record, variables, flag tables and save state are reached through global accessors, so each
// test sets the values it depends on.
class GlobalSaveTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateSkipTextTables());
    ScenarioVariable& g = GetScenarioState().globalVariables;
    ASSERT_TRUE(g.Create(4));
    ASSERT_TRUE(g.SetName("clear", 0));
    // Slots 1 and 2 stay unnamed, so the named variables are not adjacent.
    ASSERT_TRUE(g.SetName("endings", 3));
  }
  void TearDown() override {
    // The probe is a local of the test body. Clearing the pointer here covers a failed ASSERT that
    // returns before the test clears it.
    GetSaveState().writeProbe.Set(nullptr);
    ReleaseSkipTextTables();
  }
  // A file of the layout with both flag tables of the program's sizes.
  fixture::GlobalShape Shape() {
    fixture::GlobalShape g;
    // GetAreaSize() is in bytes and the block takes u32 words, hence the division by 4. The size
    // must match the live table, or Read() refuses the file.
    g.readFlags = fixture::WriteFlagBlock(std::vector<u32>(ReadTextFlags().GetAreaSize() / 4, 0));
    g.passedFlags = fixture::WriteFlagBlock(std::vector<u32>(PassedLabelFlags().GetAreaSize() / 4, 0));
    g.variables = {{"clear", 0}, {"endings", 0}};
    return g;
  }
};

TEST_F(GlobalSaveTest, DefaultsNameTheProductAndTheHeroAndKnowSixCharacters) {
  // Both values are made non-zero first, so the zeros checked below can only come from
  // SetDefaults().
  GetGlobalSaveRecord().clearFlags = 9;
  *GetScenarioState().globalVariables.Find("clear") = 4;
  GlobalSave::SetDefaults();
  const GlobalSaveRecord& r = GetGlobalSaveRecord();
  EXPECT_STREQ(r.productId, "Kelmar");
  EXPECT_EQ(r.version, 256u);
  EXPECT_EQ(r.knownCharacters, 0x3Fu);
  EXPECT_EQ(r.clearFlags, 0u);
  EXPECT_STREQ(r.name1, "椎名");
  EXPECT_STREQ(r.name2, "悠斗");
  EXPECT_EQ(*GetScenarioState().globalVariables.Find("clear"), 0u);
}

TEST_F(GlobalSaveTest, WhatIsWrittenIsReadBackAndFollowsTheLayout) {
  GlobalSave::SetDefaults();
  GlobalSave::SetCgOpened(0);
  // CG 0 and CG 383 are the two ends of the map, 384 bits in 48 bytes. Scene 607 is likewise the
  // last of 608 bits, or 76 bytes.
  GlobalSave::SetCgOpened(383);
  GlobalSave::SetCgViewed(40);
  GlobalSave::SetSceneOpened(607);
  GlobalSave::SetSceneViewed(33);
  GlobalSave::SetFlag(6);
  GlobalSave::AddClearFlags(0x12);
  GlobalSave::SetHeroName1("あい");
  *GetScenarioState().globalVariables.Find("endings") = 3;
  ReadTextFlags().SetFlag(0, 5);
  ASSERT_TRUE(GlobalSave::Write());
  const Bytes b = fixture::ReadBytes(GlobalSave::Path());
  ASSERT_GT(b.size(), 338u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "GLBLINFO");
  // The length excludes the 12 bytes before the data: 12 + 24 = 36, where the first CG block
  // starts.
  EXPECT_EQ(b[8], 24);
  EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 18), "Kelmar");
  // The two CG blocks share one tag; the scene blocks follow at their offsets.
  for (size_t at : {36, 94}) {
    EXPECT_EQ(b[at], 'C');
    EXPECT_EQ(b[at + 1], 'G');
    EXPECT_EQ(b[at + 2], 0);
    // The checksum is taken over the whole block, stored check bytes included, and a sound block
    // gives 0. A CG block is 8 + 48 + 2 = 58 bytes, so the second starts at 36 + 58 = 94.
    EXPECT_EQ(fixture::CrcOf(&b[at], 58), 0);
  }
  EXPECT_EQ(b[36 + 8], 1);         // CG 0
  // 383 = 47 * 8 + 7, so it is bit 7 of the map's last byte.
  EXPECT_EQ(b[36 + 8 + 47], 0x80);  // CG 383
  for (size_t at : {152, 238}) EXPECT_EQ(fixture::CrcOf(&b[at], 86), 0);
  EXPECT_EQ(std::string(b.begin() + 324, b.begin() + 328), "RMSN");
  EXPECT_EQ(fixture::CrcOf(&b[324], 14), 0);
  EXPECT_EQ(std::string(b.begin() + 338, b.begin() + 342), "SWTC");
  // The flag tables and variables before this block vary in size, so it is located from the end of
  // the file.
  const size_t other = b.size() - 24;
  EXPECT_EQ(std::string(b.begin() + other, b.begin() + other + 4), "OTHR");
  EXPECT_EQ(fixture::CrcOf(&b[other], 24), 0);
  EXPECT_EQ(b[other + 18], 0x12);

  // The state in memory is reset and the read flags rebuilt, so the values checked after Read()
  // must come from the file.
  GlobalSave::SetDefaults();
  ReadTextFlags().Create(nullptr, 0);
  ASSERT_TRUE(CreateSkipTextTables());
  ASSERT_TRUE(GlobalSave::Read());
  EXPECT_EQ(GlobalSave::IsCgOpened(383), 1u);
  EXPECT_EQ(GlobalSave::IsCgOpened(1), 0u);
  EXPECT_EQ(GlobalSave::IsCgViewed(40), 1u);
  EXPECT_EQ(GlobalSave::IsSceneOpened(607), 1u);
  EXPECT_EQ(GlobalSave::IsSceneViewed(33), 1u);
  EXPECT_TRUE(GlobalSave::TestFlag(6));
  EXPECT_EQ(GlobalSave::GetClearFlags(), 0x12u);
  EXPECT_STREQ(GetGlobalSaveRecord().name1, "あい");
  EXPECT_EQ(*GetScenarioState().globalVariables.Find("endings"), 3u);
  EXPECT_TRUE(ReadTextFlags().IsRead(0, 5));
}

TEST_F(GlobalSaveTest, AFileFromTheLayoutIsReadAndItsDefectsRefused) {
  fixture::GlobalShape shape = Shape();
  shape.productId = "Other";
  shape.version = 7;
  // Bit 2 of the second 32-bit word: 32 + 2 = 34.
  shape.cgShown[1] = 4;  // CG 34
  shape.name1 = "abc";
  shape.clearFlags = 5;
  shape.variables["clear"] = 8;
  ASSERT_TRUE(fixture::WriteBytes(GlobalSave::Path(), fixture::WriteGlobalFile(shape)));
  // Another product id or version is read without complaint.
  ASSERT_TRUE(GlobalSave::Read());
  EXPECT_EQ(GlobalSave::IsCgOpened(34), 1u);
  EXPECT_STREQ(GetGlobalSaveRecord().name1, "abc");
  EXPECT_EQ(GetGlobalSaveRecord().version, 7u);
  EXPECT_EQ(*GetScenarioState().globalVariables.Find("clear"), 8u);
  struct Case {
    const char* what;
    void (*change)(fixture::GlobalShape&);
  };
  const Case cases[] = {
      {"info length 25", [](fixture::GlobalShape& g) { g.infoLength = 25; }},
      {"first scene block length 77", [](fixture::GlobalShape& g) { g.sceneOpenedLength = 77; }},
      {"read flags of another size", [](fixture::GlobalShape& g) { g.readFlags = fixture::WriteFlagBlock({0, 0}); }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh good shape, so its one change is the only reason for a
    // refusal.
    fixture::GlobalShape bad = Shape();
    c.change(bad);
    ASSERT_TRUE(fixture::WriteBytes(GlobalSave::Path(), fixture::WriteGlobalFile(bad)));
    EXPECT_FALSE(GlobalSave::Read()) << c.what;
  }
  Bytes flipped = fixture::WriteGlobalFile(Shape());
  // Five bytes from the end is offset 19 of the final 24-byte block, so only that block's checksum
  // is upset.
  flipped[flipped.size() - 5] ^= 1;
  ASSERT_TRUE(fixture::WriteBytes(GlobalSave::Path(), flipped));
  EXPECT_FALSE(GlobalSave::Read());
}

TEST_F(GlobalSaveTest, AtStartAnUnreadableFileIsKeptBesideAndANewOneWritten) {
  // Missing: defaults, written.
  EXPECT_EQ(GlobalSave::LoadAtStart(), GlobalSaveStart::Missing);
  EXPECT_TRUE(plat::FileExists(GlobalSave::Path().c_str()));
  GlobalSave::SetCgOpened(3);
  ASSERT_TRUE(GlobalSave::Write());
  EXPECT_EQ(GlobalSave::LoadAtStart(), GlobalSaveStart::Read);
  EXPECT_EQ(GlobalSave::IsCgOpened(3), 1u);
  const Bytes broken = {'G', 'L', 'B', 'L', 1, 2, 3};
  ASSERT_TRUE(fixture::WriteBytes(GlobalSave::Path(), broken));
  fixture::TraceCapture trace;
  EXPECT_EQ(GlobalSave::LoadAtStart(), GlobalSaveStart::Unreadable);
  EXPECT_NE(trace.Text().find("Kelmar000.bin.bak"), std::string::npos);
  EXPECT_EQ(fixture::ReadBytes(GlobalSave::Path() + ".bak"), broken);
  // CG 3 was still set in memory from the earlier load, so 0 shows that the defaults replaced it.
  EXPECT_EQ(GlobalSave::IsCgOpened(3), 0u);
  EXPECT_TRUE(GlobalSave::Read());
}

TEST_F(GlobalSaveTest, AWriteThatFailsAtAnyStepLeavesTheOldFile) {
  GlobalSave::SetDefaults();
  GlobalSave::SetCgOpened(1);
  ASSERT_TRUE(GlobalSave::Write());
  const Bytes old = fixture::ReadBytes(GlobalSave::Path());
  GlobalSave::SetCgOpened(2);
  // No step reaches this number, so the write succeeds and the probe only counts. That write
  // stores CG 2 as well, which is why the old bytes are put back afterwards.
  FailAt never(0xFFFFFFFF);
  GetSaveState().writeProbe.Set(&never);
  ASSERT_TRUE(GlobalSave::Write());
  ASSERT_TRUE(fixture::WriteBytes(GlobalSave::Path(), old));
  const u32 steps = never.seen;
  // Keeps the loop below from passing with few or no steps tried.
  ASSERT_GE(steps, 10u);
  for (u32 step = 0; step < steps; ++step) {
    FailAt probe(step);
    GetSaveState().writeProbe.Set(&probe);
    EXPECT_FALSE(GlobalSave::Write()) << step;
    EXPECT_EQ(fixture::ReadBytes(GlobalSave::Path()), old) << step;
  }
  // The last probe died with its loop iteration, so the pointer must not stay set.
  GetSaveState().writeProbe.Set(nullptr);
  ASSERT_TRUE(GlobalSave::Read());
  // CG 2 is still set in memory after the failed writes. Reading it as 0 shows that Read() took
  // the old file's contents.
  EXPECT_EQ(GlobalSave::IsCgOpened(2), 0u);
  EXPECT_EQ(GlobalSave::IsCgOpened(1), 1u);
}

TEST_F(GlobalSaveTest, FlagsNamesAndBitsBeyondTheirMaps) {
  GlobalSave::SetDefaults();
  EXPECT_FALSE(GlobalSave::SetFlag(7));
  EXPECT_FALSE(GlobalSave::TestFlag(7));
  EXPECT_EQ(GetGlobalSaveRecord().knownCharacters, 0x3Fu);
  // Comparing the whole record also catches an out-of-range bit that lands in a neighbouring
  // field.
  const GlobalSaveRecord before = GetGlobalSaveRecord();
  GlobalSave::SetCgOpened(384);
  GlobalSave::SetSceneViewed(608);
  EXPECT_EQ(std::memcmp(&before, &GetGlobalSaveRecord(), sizeof before), 0);
  EXPECT_EQ(GlobalSave::IsCgOpened(384), 0u);
  char out[8];
  ASSERT_TRUE(GlobalSave::SetHeroName1("あ"));
  ASSERT_TRUE(GlobalSave::GetHeroName1(out, true));
  // With true, the name is filled up to three double-byte characters with full-width spaces, 6
  // bytes plus the terminator in the 8-byte buffer.
  EXPECT_STREQ(out, "あ　　");
  ASSERT_TRUE(GlobalSave::GetHeroName1(out, false));
  EXPECT_STREQ(out, "あ");
  ASSERT_TRUE(GlobalSave::SetHeroName2("かきく"));
  ASSERT_TRUE(GlobalSave::GetHeroName2(out, true));
  EXPECT_STREQ(out, "かきく");
  // Seven bytes do not fit: the name stops before the character that would split.
  ASSERT_TRUE(GlobalSave::SetHeroName2("aかきく"));
  ASSERT_TRUE(GlobalSave::GetHeroName2(out, false));
  // The limit is 6 bytes: 1 + 2 + 2 = 5 are kept, as the last character would need bytes 6 and 7.
  EXPECT_STREQ(out, "aかき");
  EXPECT_FALSE(GlobalSave::SetHeroName1(nullptr));
}

}  // namespace
