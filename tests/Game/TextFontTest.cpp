/*
 * Tests a table of font changes through its stages: the stored block, the decoding of size and
 * colour operands, and the restyling of a text field. Blocks made by WriteFontBlock go through a
 * real file into Load, and Save has to give the same bytes back. The two resolve functions are
 * tested alone on tables of operands, the same kinds of operand that Apply meets in its entries.
 * For Apply a recording target takes the place of the field, so the requests and their order can
 * be compared.
 */
#include "Game/TextControl/TextFont.h"
#include "LibApp/BoundedFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/File.h"
#include "support/FontBlockWriter.h"
#include "support/TempDir.h"

namespace {

using fixture::FontBlockEntry;

// The second entry has the top bit set in its 16-bit line and count, so a reader that took them as
// signed would give -1 and -32768 instead of 0xFFFF and 0x8000.
const std::vector<FontBlockEntry> kEntries = {
    {"ＭＳ ゴシック", 2, 5, 3, 0x0032, 0x00123456, 0xFF000001},
    {"F", 0xFFFF, 0, 0x8000, 0xF002, 0xFF000000, 0x00ABCDEF},
};

class TextFontTest : public ::testing::Test {
 protected:
  // Writes bytes (with a tail after them) to a file and loads it.
  bool LoadBytes(TextFont& table, const fixture::Bytes& bytes, u32* length = nullptr) {
    const std::string path = dir_ / "font.bin";
    fixture::Bytes withTail = bytes;
    // Two bytes follow the block, so a loader that took the rest of the file as its own would
    // report 112 bytes for the two entries instead of 110.
    withTail.insert(withTail.end(), {0xAA, 0xBB});
    // EXPECT is used because ASSERT returns without a value and can't stand in a function
    // returning bool; after a failed write the load still runs.
    EXPECT_TRUE(fixture::WriteBytes(path, withTail));
    BoundedFile file;
    EXPECT_TRUE(file.Open(path.c_str(), plat::OpenMode::Read));
    return table.Load(file, length);
  }
  testsupport::TempDir dir_;
};

TEST_F(TextFontTest, ABlockReadsBackAndSavesToTheSameBytes) {
  TextFont table;
  u32 length = 0;
  ASSERT_TRUE(LoadBytes(table, fixture::WriteFontBlock(kEntries), &length));
  EXPECT_EQ(length, 10u + 2 * 50);
  ASSERT_EQ(table.GetEntries().size(), 2u);
  const TextFontEntry& a = table.GetEntries()[0];
  EXPECT_STREQ(a.faceName, "ＭＳ ゴシック");
  EXPECT_EQ(a.line, 2);
  EXPECT_EQ(a.column, 5);
  EXPECT_EQ(a.count, 3);
  EXPECT_EQ(a.sizeOperand, 0x0032);
  EXPECT_EQ(a.colourOperand, 0x00123456u);
  EXPECT_EQ(a.decorationOperand, 0xFF000001u);
  EXPECT_EQ(table.GetEntries()[1].line, 0xFFFF);
  EXPECT_EQ(table.GetEntries()[1].count, 0x8000);

  const std::string path = dir_ / "saved.bin";
  plat::File out;
  ASSERT_TRUE(out.Open(path.c_str(), plat::OpenMode::CreateAlways));
  ASSERT_TRUE(table.Save(out, &length));
  // Closed before the file is read back, so that the comparison sees everything Save wrote.
  out.Close();
  EXPECT_EQ(length, 110u);
  EXPECT_EQ(fixture::ReadBytes(path), fixture::WriteFontBlock(kEntries));
}

TEST_F(TextFontTest, EveryFlippedByteIsRefusedAndLeavesTheTableEmpty) {
  const fixture::Bytes good = fixture::WriteFontBlock(kEntries);
  for (size_t i = 0; i < good.size(); ++i) {
    fixture::Bytes bad = good;
    // One bit is flipped at each position in turn, so no byte may go unchecked, not even in the
    // unused rest of a short face name.
    bad[i] ^= 0x10;
    TextFont table;
    // An entry from before the load shows that a refused block also clears what the table held.
    TextFontEntry old{};
    ASSERT_TRUE(table.Add(&old));
    EXPECT_FALSE(LoadBytes(table, bad)) << "byte " << i;
    EXPECT_TRUE(table.GetEntries().empty()) << "byte " << i;
  }
}

TEST_F(TextFontTest, ACountBeyondTheDataIsRefusedBeforeAnythingIsRead) {
  // Three is one more than the block holds, and the two tail bytes can't make up a missing 50-byte
  // entry. The two large counts times 50 no longer fit in 32 bits.
  for (u32 count : {3u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    TextFont table;
    u32 length = 0;
    EXPECT_FALSE(LoadBytes(table, fixture::WriteFontBlock(kEntries, count), &length)) << count;
    EXPECT_TRUE(table.GetEntries().empty());
    EXPECT_EQ(length, 10u) << "only the header was read";
  }
  TextFont empty;
  EXPECT_TRUE(LoadBytes(empty, fixture::WriteFontBlock({})));
}

TEST_F(TextFontTest, FaceNamesAreAlwaysEnded) {
  // Forty characters are more than the name field takes: 31 are kept and the last place goes to
  // the terminator.
  std::vector<FontBlockEntry> entries = {{std::string(40, 'X'), 1, 1, 1, 0, 0, 0}};
  TextFont table;
  ASSERT_TRUE(LoadBytes(table, fixture::WriteFontBlock(entries)));
  EXPECT_EQ(std::string(table.GetEntries()[0].faceName), std::string(31, 'X'));
  TextFontEntry e{};
  // Fills the field with no terminator at all, so Add has to set one itself and not rely on its
  // caller.
  std::memset(e.faceName, 'Y', sizeof e.faceName);
  ASSERT_TRUE(table.Add(&e));
  EXPECT_EQ(std::string(table.GetEntries()[1].faceName), std::string(31, 'Y'));
}

TEST_F(TextFontTest, AddClearAndCopy) {
  TextFont a, b;
  EXPECT_FALSE(a.Add(nullptr));
  TextFontEntry e{};
  e.line = 7;
  ASSERT_TRUE(a.Add(&e));
  e.line = 8;
  ASSERT_TRUE(a.Add(&e));
  ASSERT_TRUE(b.Add(&e));
  ASSERT_TRUE(b.Copy(&a));
  ASSERT_EQ(b.GetEntries().size(), 2u);
  EXPECT_EQ(b.GetEntries()[0].line, 7);
  EXPECT_FALSE(a.Copy(&a));
  EXPECT_EQ(a.GetEntries().size(), 2u);
  a.Clear();
  EXPECT_TRUE(a.GetEntries().empty());
}

TEST(TextFontResolveTest, SizeOperands) {
  struct Case {
    u16 operand;
    i32 r, b;
    bool ok;
    i32 size;
  };
  // The low ten bits are a signed number: 0x3CE is 974, and 974 - 1024 = -50. A top digit of 0
  // takes it as per cent of r, and 1 as steps of 25 %. Bit 11 adds the result to r instead of
  // replacing it: 0x0BCE gives 20 - 10 = 10. A size of 0 means unchanged, which the lower bound of
  // 5 keeps apart from a computed size.
  const Case cases[] = {
      {0x0032, 20, 16, true, 10},  // 50 %
      {0x0000, 20, 16, true, 5},   // 0 %, at least 5
      {0x03CE, 20, 16, true, 5},   // -50 % of 20 is -10, at least 5
      {0x0832, 20, 16, true, 30},  // +50 % added to the run size
      {0x0BCE, 20, 16, true, 10},  // -50 % added to the run size
      {0x0BF9, 30, 16, true, 28},  // -7 % of 30 truncates toward zero to -2
      {0x0021, 7, 16, true, 5},    // 33 % of 7 is 2, at least 5
      {0x1002, 20, 16, true, 10},  // step 2: 50 %
      {0x1000, 20, 16, true, 5},   // step 0 counts as 1: 25 %
      {0x1009, 20, 16, true, 35},  // step 9 counts as 7: 175 %
      {0x13FE, 20, 16, true, 5},   // step -2 without bit 11 counts as 1
      {0x1802, 20, 16, true, 30},  // bigger by 50 %
      {0x1BFE, 20, 16, true, 10},  // smaller by 50 %
      {0x1BF9, 20, 16, true, 5},   // smaller by 175 %, at least 5
      {0xF000, 20, 16, true, 0},   // unchanged
      {0xF001, 20, 16, true, 20},  // the run size
      {0xF002, 20, 16, true, 16},  // the base size
      {0xF003, 20, 16, false, 0},
      {0xFFFF, 20, 16, false, 0},
      {0x2000, 20, 16, true, 0},  // other kinds leave the size
      {0xE123, 20, 16, true, 0},
  };
  for (const Case& c : cases) {
    i32 size = -1;
    EXPECT_EQ(TextFontResolveSize(&size, c.r, c.b, c.operand), c.ok) << std::hex << c.operand;
    // After a refusal the output isn't compared, so a caller must not count on its value.
    if (c.ok) {
      EXPECT_EQ(size, c.size) << std::hex << c.operand;
    }
  }
}

TEST(TextFontResolveTest, ColourOperands) {
  struct Case {
    u32 operand;
    bool ok;
    u32 colour;
  };
  // With a top byte of 0 the operand is the colour itself. With 0xFF the rest chooses: 0 gives
  // 0xFFFFFFFF, 1 the second argument and 2 the third, and a stray bit as in 0xFF100001 is
  // refused.
  const Case cases[] = {
      {0x00123456, true, 0x00123456}, {0x00000000, true, 0},          {0xFF000000, true, 0xFFFFFFFF},
      {0xFF000001, true, 0x111111},   {0xFF000002, true, 0x222222},   {0xFF000003, false, 0},
      {0xFF100001, false, 0},         {0x01000000, false, 0},         {0x80000000, false, 0},
  };
  for (const Case& c : cases) {
    u32 colour = 7;
    EXPECT_EQ(TextFontResolveColor(&colour, 0x111111, 0x222222, c.operand), c.ok) << std::hex << c.operand;
    if (c.ok) {
      EXPECT_EQ(colour, c.colour) << std::hex << c.operand;
    }
  }
}

class RecordingField : public TextRestyleTarget {
 public:
  bool Restyle(const TextRestyle* r) override {
    // Stored before the answer is given, so a failing call is counted too.
    seen.push_back(*r);
    return !fail;
  }
  std::vector<TextRestyle> seen;
  bool fail = false;
};

TEST(TextFontApplyTest, EntriesFromTheStartRestyleTheirSpans) {
  TextFont table;
  auto add = [&](u16 line, u16 column, u16 count, u16 size, u32 colour, u32 decoration) {
    TextFontEntry e{};
    e.line = line;
    e.column = column;
    e.count = count;
    e.sizeOperand = size;
    e.colourOperand = colour;
    e.decorationOperand = decoration;
    ASSERT_TRUE(table.Add(&e));
  };
  add(0, 9, 1, 0x0032, 0x00000001, 0xFF000000);  // before the start: skipped
  add(1, 4, 2, 0x0032, 0xFF000000, 0xFF000000);  // size only
  add(1, 3, 1, 0xF000, 0xFF000002, 0xFF000001);  // before the start column: skipped
  add(2, 0, 5, 0xF000, 0x00ABCDEF, 0xFF000002);  // colours only
  TextRunStyle run;
  run.fontSize = 24;
  run.textColour = 0x101010;
  run.decorationColour = 0x202020;
  run.quality = 4;
  TextFontBase base;
  base.fontSize = 20;
  base.colour = 0xFFFFFF;
  RecordingField field;
  ASSERT_TRUE(table.Apply(&field, 1, 4, run, base));
  ASSERT_EQ(field.seen.size(), 2u);
  const TextRestyle& a = field.seen[0];
  EXPECT_EQ(a.line, 1);
  EXPECT_EQ(a.character, 4);
  EXPECT_EQ(a.count, 2u);
  // 50 % of the run size 24; the base size 20 would have given 10.
  EXPECT_EQ(a.height, 12);
  EXPECT_EQ(a.faceId, 0u);
  EXPECT_EQ(a.weight, 600);
  EXPECT_EQ(a.style.quality, 4);
  EXPECT_EQ(a.mask, 0x807u);
  const TextRestyle& b = field.seen[1];
  // Shares no bit with 0x807 above, so a colour entry leaves the font of its span alone and a size
  // entry leaves the colours.
  EXPECT_EQ(b.mask, 0x038u);
  EXPECT_EQ(b.style.colour, 0xABCDEFu);
  // Operand 0xFF000002 takes the base colour for shadow and outline alike, not the run's
  // decoration colour 0x202020.
  EXPECT_EQ(b.style.shadowColour, 0xFFFFFFu);
  EXPECT_EQ(b.style.outlineColour, 0xFFFFFFu);

  field.fail = true;
  field.seen.clear();
  EXPECT_FALSE(table.Apply(&field, 0, 0, run, base));
  EXPECT_EQ(field.seen.size(), 1u) << "a failed restyle ends the apply";
  add(3, 0, 1, 0xF00F, 0, 0);
  RecordingField ok;
  EXPECT_FALSE(table.Apply(&ok, 3, 0, run, base)) << "an invalid operand fails";
}

}  // namespace
