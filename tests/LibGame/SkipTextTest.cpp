/*
 * Checks SkipText, which keeps one bit per text number in groups of whole 32-bit words laid end to
 * end. The tests cover the sizes, the limit of a group, the log messages for numbers outside it,
 * and saving and loading the block. A load must match the table's own size and leave the live
 * flags alone if it fails.
 */
#include <gtest/gtest.h>

#include "LibApp/BoundedFile.h"
#include "LibApp/Log.h"
#include "LibGame/SkipText.h"
#include "Platform/File.h"
#include "support/ScenarioWriter.h"
#include "support/LogReader.h"

namespace {

class SkipTextTest : public testing::Test {
 protected:
  void SetUp() override { m_dir = fixture::MakeTempFolder("swtc"); }
  void TearDown() override { fixture::RemoveFolder(m_dir); }
  std::string m_dir;
};

TEST_F(SkipTextTest, ProgramTablesHaveTheirExactSizes) {
  // The two program-wide tables may be used only between this call and ReleaseSkipTextTables.
  ASSERT_TRUE(CreateSkipTextTables());
  EXPECT_EQ(ReadTextFlags().GetAreaSize(), 5972u);
  EXPECT_EQ(PassedLabelFlags().GetAreaSize(), 560u);
  EXPECT_EQ(ReadTextFlags().GetGroupCount(), 20u);
  // Group 6 holds 4100 bits in 129 words: 4127 is its last number.
  ReadTextFlags().SetFlag(6, 4127);
  EXPECT_TRUE(ReadTextFlags().IsRead(6, 4127));
  // Group 7 starts right after that last bit, so a wrong group offset would show here.
  EXPECT_FALSE(ReadTextFlags().IsRead(7, 0));
  ReleaseSkipTextTables();
}

TEST_F(SkipTextTest, RangeIsWholeWordsAndOverflowIsReported) {
  const u32 bits[] = {200, 33};
  SkipText t;
  ASSERT_TRUE(t.Create(bits, 2));
  // 200 bits round up to 7 words and 33 bits to 2, 36 bytes together. Group 0 therefore takes
  // numbers up to 7 x 32 - 1 = 223, beyond the 200 asked for.
  EXPECT_EQ(t.GetAreaSize(), 7u * 4 + 2 * 4);
  t.SetFlag(0, 223);
  EXPECT_TRUE(t.IsRead(0, 223));
  EXPECT_FALSE(t.IsRead(0, 222));
  const std::string logPath = m_dir + "Kelmar.log";
  // The lock must exist before the log opens, and the log is closed before it is read.
  LogInitLock();
  ASSERT_TRUE(LogOpen(logPath.c_str()));
  t.SetFlag(0, 224);
  EXPECT_FALSE(t.IsRead(0, 224));
  // There are just groups 0 and 1; a missing group is reported with the same message as a number
  // that is too high.
  EXPECT_FALSE(t.IsRead(2, 0));
  LogClose();
  testsupport::LogContents log;
  std::string error;
  ASSERT_TRUE(testsupport::ReadLogFile(logPath, log, &error)) << error;
  // The log holds CP932, like this test's literals.
  const std::string text = "指定されたフラグを管理する為の容量が足りません。\nフラグ管理領域を増設する必要があります。\nfile=";
  EXPECT_NE(testsupport::FindMessage(log, text + "0, number=224\n"), nullptr);
  EXPECT_NE(testsupport::FindMessage(log, text + "2, number=0\n"), nullptr);
  EXPECT_FALSE(t.Create(bits, 0));
  EXPECT_FALSE(t.Create(nullptr, 2));
}

TEST_F(SkipTextTest, SavedBlockMatchesTheFormatAndLoadsBack) {
  const u32 bits[] = {40, 64};
  SkipText t;
  ASSERT_TRUE(t.Create(bits, 2));
  t.SetFlag(0, 0);
  t.SetFlag(0, 33);
  t.SetFlag(1, 63);
  const std::string p = m_dir + "a.bin";
  {
    plat::File f;
    ASSERT_TRUE(f.Open(p.c_str(), plat::OpenMode::CreateAlways));
    ASSERT_TRUE(t.Save(f));
  }
  // Flag 33 is bit 1 of group 0's second word, so byte 4 is 0x02. Flag 63 of group 1 is bit 31 of
  // the fourth word, so the last byte is 0x80, the words being little-endian.
  const fixture::Bytes area = {0x01, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80};
  // Four words: group 0 has two, group 1 two.
  EXPECT_EQ(fixture::ReadBytes(p), fixture::BuildSwtcBlock(area));

  SkipText u;
  ASSERT_TRUE(u.Create(bits, 2));
  BoundedFile f;
  ASSERT_TRUE(f.Open(p.c_str(), plat::OpenMode::Read));
  ASSERT_TRUE(u.Load(f));
  // Runs to 64 for group 0 too, covering the spare bits 40 to 63.
  for (u32 g = 0; g < 2; ++g)
    for (u32 n = 0; n < 64; ++n) EXPECT_EQ(u.IsRead(g, n), t.IsRead(g, n)) << g << " " << n;
}

TEST_F(SkipTextTest, LoadRefusesOtherSizesAndBadCrc) {
  const u32 bits[] = {64};
  // 0x11 has flag 0 set and flag 1 clear, the reverse of what the table holds below. A refused
  // load that still copied its data would fail both checks at the end.
  fixture::Bytes good = fixture::BuildSwtcBlock(fixture::Bytes(8, 0x11));
  struct Case {
    const char* what;
    fixture::Bytes bytes;
  };
  fixture::Bytes flipped = good;
  flipped[9] ^= 0x04;
  fixture::Bytes tag = good;
  tag[0] = 'X';
  std::vector<Case> cases = {{"other size", fixture::BuildSwtcBlock(fixture::Bytes(12, 0))},
                             {"flipped flag bit", flipped},
                             {"tag", tag},
                             {"short", fixture::Bytes(good.begin(), good.end() - 1)}};
  for (const auto& c : cases) {
    fixture::WriteBytes(m_dir + "b.bin", c.bytes);
    SkipText t;
    ASSERT_TRUE(t.Create(bits, 1));
    t.SetFlag(0, 1);
    BoundedFile f;
    ASSERT_TRUE(f.Open((m_dir + "b.bin").c_str(), plat::OpenMode::Read));
    EXPECT_FALSE(t.Load(f)) << c.what;
    // A refused block leaves the live flags as they were.
    EXPECT_TRUE(t.IsRead(0, 1)) << c.what;
    EXPECT_FALSE(t.IsRead(0, 0)) << c.what;
  }
}

}  // namespace
