/*
 * Tests the tables of ruby, indents and character colours that accompany a text: their stored
 * blocks, the merging of one ruby table into another, the parsing of raw records, and their effect
 * on a text field. An added entry is pending until FixAll marks it as shown, and only shown
 * entries are saved, while loaded ones are shown from the start. Blocks are built by the fixture
 * writers and compared byte for byte. Positions in script commands count from 1 and are converted
 * to the zero-based positions the tables use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/TextControl/TextCharDefColor.h"
#include "Game/TextControl/TextIndent.h"
#include "Game/TextControl/TextRuby.h"
#include "LibApp/BoundedFile.h"
#include "LibGame/PekBinaryTextScript.h"
#include "LibGame/ScenarioKeys.h"
#include "Platform/File.h"
#include "TextFieldFixture.h"
#include "support/TempDir.h"
#include "support/TextTableWriter.h"

namespace {

using fixture::Bytes;

// Four bytes that stand for two double-byte characters. The tables hold the text in this scrambled
// form, so loaded entries and saved blocks are compared with it directly.
const std::string kYomi = fixture::ScrambleText("\x82\xa0\x82\xa2", scenario_keys::kTextRecordKey);

// The record only points into the string, so a record with text must be added while that string
// still exists.
TextRubyRecord Record(u16 line, u16 column, u16 count, u16 flags, u32 id, const std::string& text) {
  TextRubyRecord r;
  r.line = line;
  r.column = column;
  r.baseCount = count;
  r.flags = flags;
  r.id = id;
  r.length = static_cast<u32>(text.size());
  r.text = reinterpret_cast<const u8*>(text.data());
  return r;
}

// Save writes to a plat::File, so the block takes the way through a real file, which is closed
// before its bytes are read back.
template <typename Table>
Bytes Saved(const Table& table, u32* length) {
  testsupport::TempDir dir;
  const std::string path = dir / "block";
  plat::File file;
  EXPECT_TRUE(file.Open(path.c_str(), plat::OpenMode::CreateAlways));
  EXPECT_TRUE(table.Save(file, length));
  file.Close();
  return fixture::ReadBytes(path);
}

// Each call opens a new BoundedFile over the bytes, so reading starts at the beginning, and the
// end of the vector is the end of the data.
template <typename Table>
bool Loaded(Table& table, const Bytes& bytes, u32* length = nullptr) {
  BoundedFile file;
  EXPECT_TRUE(file.OpenMemory(bytes.data(), bytes.size()));
  return table.Load(file, length);
}

TEST(TextTables, SavedBlocksHoldOnlyTheShownEntriesAndMatchTheFormat) {
  TextRuby ruby;
  TextRubyRecord a = Record(1, 2, 2, 1, 7, kYomi);
  ASSERT_TRUE(ruby.Add(&a));
  ruby.FixAll();
  TextRubyRecord pending = Record(3, 0, 1, 0, 8, kYomi);
  ASSERT_TRUE(ruby.Add(&pending));  // not yet shown: not saved
  u32 length = 0;
  const Bytes ruby_bytes = Saved(ruby, &length);
  EXPECT_EQ(ruby_bytes, fixture::WriteRubyBlock({{1, 2, 2, 1, 7, kYomi, {}}}));
  EXPECT_EQ(length, ruby_bytes.size());

  TextIndent indent;
  TextIndentEntry i{4, 3, false};
  ASSERT_TRUE(indent.Add(&i));
  indent.FixAll();
  // The same entry goes in twice, once before FixAll and once after; only the first of the two may
  // reach the block.
  ASSERT_TRUE(indent.Add(&i));
  EXPECT_EQ(Saved(indent, &length), fixture::WriteIndentBlock({{4, 3}}));

  TextCharDefColor colour;
  TextCharDefColorEntry c{2, 5, 11, false};
  ASSERT_TRUE(colour.Add(&c));
  colour.FixAll();
  EXPECT_EQ(Saved(colour, &length), fixture::WriteColourBlock({{2, 5, 11}}));
  // A 10-byte header and one 10-byte record.
  EXPECT_EQ(length, 10u + 10u);
}

TEST(TextTables, WrittenBlocksLoadAsShownEntries) {
  TextRuby ruby;
  // The second record has a base count of 0, which makes it the deletion of id 9 and not ruby with
  // empty text.
  const Bytes bytes = fixture::WriteRubyBlock({{1, 2, 2, 3, 7, kYomi, {}}, {0, 0, 0, 0, 9, "", {}}});
  u32 length = 0;
  ASSERT_TRUE(Loaded(ruby, bytes, &length));
  EXPECT_EQ(length, bytes.size());
  ASSERT_EQ(ruby.GetEntries().size(), 2u);
  // Both count as shown without a call to FixAll, so a loaded table can be saved again at once.
  EXPECT_EQ(ruby.CountShown(), 2u);
  EXPECT_EQ(std::string(ruby.GetEntries()[0].text.begin(), ruby.GetEntries()[0].text.end()), kYomi);
  EXPECT_TRUE(ruby.GetEntries()[1].IsDeletion());

  TextIndent indent;
  ASSERT_TRUE(Loaded(indent, fixture::WriteIndentBlock({{1, 2}, {3, 4}})));
  EXPECT_EQ(indent.CountShown(), 2u);
  EXPECT_EQ(indent.GetEntries()[1].count, 4u);

  TextCharDefColor colour;
  ASSERT_TRUE(Loaded(colour, fixture::WriteColourBlock({{1, 2, 0x12345678}})));
  EXPECT_EQ(colour.GetEntries()[0].category, 0x12345678u);
}

// A block read and written again keeps every byte, for each record shape
// (ruby with its text, and an empty one, indents, colours).
TEST(TextTables, WrittenBlocksSaveBackByteForByte) {
  // 1024 bytes is the longest ruby text a block may hold, and the id with four different bytes
  // would show a wrong byte order.
  const Bytes ruby_block = fixture::WriteRubyBlock(
      {{1, 2, 2, 3, 7, kYomi, {}}, {0, 0, 0, 0, 9, "", {}}, {4, 0, 1, 1, 0x01020304, std::string(1024, 'r'), {}}});
  const Bytes indent_block = fixture::WriteIndentBlock({{1, 2}, {3, 4}, {0xFFFF, 0x8001}});
  const Bytes colour_block = fixture::WriteColourBlock({{1, 2, 0x12345678}, {9, 0, 0}});
  const Bytes empty_block = fixture::WriteColourBlock({});
  u32 in = 0, out = 0;
  TextRuby ruby;
  ASSERT_TRUE(Loaded(ruby, ruby_block, &in));
  EXPECT_EQ(Saved(ruby, &out), ruby_block);
  EXPECT_EQ(in, ruby_block.size());
  EXPECT_EQ(out, ruby_block.size());
  TextIndent indent;
  ASSERT_TRUE(Loaded(indent, indent_block, &in));
  EXPECT_EQ(Saved(indent, &out), indent_block);
  EXPECT_EQ(out, in);
  TextCharDefColor colour;
  ASSERT_TRUE(Loaded(colour, colour_block, &in));
  EXPECT_EQ(Saved(colour, &out), colour_block);
  EXPECT_EQ(out, in);
  // The table still holds two colours here, so the empty block saved next shows that Load replaces
  // the old entries.
  ASSERT_TRUE(Loaded(colour, empty_block, &in));
  EXPECT_EQ(Saved(colour, &out), empty_block);
  EXPECT_EQ(out, 10u);
}

TEST(TextTables, EveryFlippedByteAndEveryCutIsRefused) {
  const Bytes blocks[] = {fixture::WriteRubyBlock({{1, 2, 2, 3, 7, kYomi, {}}}),
                          fixture::WriteIndentBlock({{1, 2}}), fixture::WriteColourBlock({{1, 2, 3}})};
  for (int kind = 0; kind < 3; ++kind) {
    const Bytes& good = blocks[kind];
    for (size_t i = 0; i < good.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "block " << kind << " byte " << i);
      Bytes flipped = good;
      flipped[i] ^= 0x40;
      // Keeps the first i bytes, from nothing at all up to one byte short of the whole block.
      Bytes cut(good.begin(), good.begin() + static_cast<long>(i));
      TextRuby ruby;
      TextIndent indent;
      TextCharDefColor colour;
      for (const Bytes* b : {&flipped, &cut}) {
        // Only the table that fits the block is loaded; the other two stay as they were made,
        // empty.
        bool ok = kind == 0 ? Loaded(ruby, *b) : kind == 1 ? Loaded(indent, *b) : Loaded(colour, *b);
        EXPECT_FALSE(ok);
      }
      EXPECT_TRUE(ruby.GetEntries().empty());
      EXPECT_TRUE(indent.GetEntries().empty());
      EXPECT_TRUE(colour.GetEntries().empty());
    }
  }
}

TEST(TextTables, CountsAndLengthsBeyondTheDataAreRefused) {
  TextRuby ruby;
  EXPECT_FALSE(Loaded(ruby, fixture::WriteRubyBlock({{1, 2, 2, 3, 7, kYomi, {}}}, 0xFFFFFFFFu)));
  // The last field replaces the stored text length, here with one far beyond the four bytes that
  // follow.
  EXPECT_FALSE(Loaded(ruby, fixture::WriteRubyBlock({{1, 2, 2, 3, 7, kYomi, 0x7FFFFFFFu}})));
  // One byte over the limit for a text: the data is all there, so the refusal is due to the length
  // alone, and 1024 bytes pass below.
  const std::string long_text(1025, 'a');
  EXPECT_FALSE(Loaded(ruby, fixture::WriteRubyBlock({{1, 2, 2, 3, 7, long_text, {}}})));
  EXPECT_TRUE(Loaded(ruby, fixture::WriteRubyBlock({{1, 2, 2, 3, 7, std::string(1024, 'a'), {}}})));
  TextIndent indent;
  EXPECT_FALSE(Loaded(indent, fixture::WriteIndentBlock({{1, 2}}, 0x40000000u)));
  TextCharDefColor colour;
  // The header announces one record, but no data follows it.
  EXPECT_FALSE(Loaded(colour, fixture::WriteColourBlock({}, 1)));
}

TEST(TextTables, MergeAppliesTheOtherTablesDeletionsAndMovesItsEntries) {
  TextRuby page;
  TextRubyRecord old1 = Record(0, 1, 1, 1, 5, kYomi), old2 = Record(2, 1, 1, 1, 6, kYomi);
  ASSERT_TRUE(page.Add(&old1));
  ASSERT_TRUE(page.Add(&old2));
  TextRuby message;
  TextRubyRecord del = Record(0, 0, 0, 0, 5, "");
  TextRubyRecord fresh = Record(0, 3, 1, 2, 9, kYomi), later = Record(1, 3, 1, 2, 9, kYomi);
  ASSERT_TRUE(message.Add(&del));
  ASSERT_TRUE(message.Add(&fresh));
  ASSERT_TRUE(message.Add(&later));
  // Adds 4 to the line of each moved entry, and 10 to the column only where the line was 0, since
  // a message's first line continues a line that may already hold text. The entries page already
  // had aren't moved.
  ASSERT_TRUE(page.Merge(&message, 4, 10));
  const auto& e = page.GetEntries();
  ASSERT_EQ(e.size(), 4u);  // id 5 removed, the deletion record kept
  EXPECT_EQ(e[0].id, 6u);
  // The deletion stays in the table so that merging page into another table later repeats it
  // there.
  EXPECT_TRUE(e[1].IsDeletion());
  EXPECT_EQ(e[2].line, 4u);
  EXPECT_EQ(e[2].column, 13u);  // line 0 takes the column shift
  EXPECT_EQ(e[3].line, 5u);
  EXPECT_EQ(e[3].column, 3u);

  // A deletion of every id empties the page table, and a copy of it later does the same.
  TextRuby clearAll;
  // A base count of 0 makes this a deletion, and id 0 stands for every id.
  TextRubyRecord all = Record(0, 0, 0, 0, 0, "");
  ASSERT_TRUE(clearAll.Add(&all));
  TextRuby replay;
  // Has to run before page is emptied, so that replay holds the four entries which the same
  // deletion then removes. Only the deletion record itself remains in each table.
  ASSERT_TRUE(replay.Merge(&page, 0, 0));
  ASSERT_TRUE(page.Merge(&clearAll, 0, 0));
  ASSERT_EQ(page.GetEntries().size(), 1u);
  ASSERT_TRUE(replay.Merge(&clearAll, 0, 0));
  EXPECT_EQ(replay.GetEntries().size(), 1u);
  EXPECT_FALSE(page.Merge(&page, 0, 0));
  EXPECT_FALSE(page.Copy(&page));
  TextRubyRecord textless = Record(0, 0, 1, 0, 1, "");
  // With a base count of 1 this isn't a deletion, and ruby without a text pointer is refused.
  textless.text = nullptr;
  EXPECT_FALSE(page.Add(&textless));
}

TEST(TextTables, ParsedRecordsAreBoundedByTheirData) {
  Bytes data;
  // Each record is 20 bytes: four 16-bit fields, a 32-bit id, a 32-bit text length and the four
  // text bytes.
  for (int i = 0; i < 2; ++i) {
    fixture::PutU16(data, 1);
    fixture::PutU16(data, 2);
    fixture::PutU16(data, 3);
    fixture::PutU16(data, 1);
    fixture::PutU32(data, 7);
    fixture::PutU32(data, 4);
    data.insert(data.end(), kYomi.begin(), kYomi.end());
  }
  TextRuby table;
  u32 consumed = 0;
  ASSERT_TRUE(TextRubyParse(data.data(), static_cast<u32>(data.size()), 2, &table, &consumed));
  EXPECT_EQ(consumed, 40u);
  EXPECT_EQ(table.GetEntries().size(), 2u);
  // One byte short cuts the text of the second record, and a count of 3 asks for a record after
  // the end of the data.
  EXPECT_FALSE(TextRubyParse(data.data(), static_cast<u32>(data.size()) - 1, 2, &table, &consumed));
  EXPECT_FALSE(TextRubyParse(data.data(), static_cast<u32>(data.size()), 3, &table, &consumed));
  // A null pointer is refused even when no records are asked for.
  EXPECT_FALSE(TextRubyParse(nullptr, 0, 0, &table, &consumed));
  TextIndentEntry entry;
  EXPECT_TRUE(TextIndentParse(data.data(), 4, &entry, &consumed));
  EXPECT_EQ(entry.count, 2u);
  EXPECT_FALSE(TextIndentParse(data.data(), 3, &entry, &consumed));
}

TEST(TextTables, CommandColumnsCountFromTheEndOfTheCurrentRecordWithControlCodeWidths) {
  SetPekCode3Widths(3, 3, 0);
  // "A", code 1 (2 operand bytes), code 3 value 1 (width 3), code 2 (3 operand bytes),
  // a double-byte character, code 3 value 2 (width 0), code 7 (width 0).
  const char text[] = "A\x01xy\x03\x01\x02xyz\x82\xa0\x03\x02\x07";
  const u32 n = sizeof text - 1;
  // Codes 1 and 2 take one column each and their operand bytes none; a double-byte character takes
  // one column as well, not two.
  ASSERT_EQ(PekTextDisplayLength(text, n), 1 + 1 + 3 + 1 + 1);
  EXPECT_EQ(PekTextDisplayLength(text, n - 2), -1);  // code 3 without its operand
  const u16 shown = static_cast<u16>(PekTextDisplayLength(text, n));
  struct Case {
    u16 line, column, flags;
    u16 wantLine, wantColumn, wantFlags;
  };
  const Case cases[] = {
      {0, 1, 1, 3, 7, 1},  // line 0 and 1 both count on from the record's display
      {1, 2, 7, 4, 8, 3},  // flags 7 are stored as 3
      {2, 2, 2, 5, 1, 2},  // a later line counts from its start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const TextRubyRecord r = TextRubyFromCommand(Record(c.line, c.column, 1, c.flags, 1, kYomi), 4, shown);
    EXPECT_EQ(r.line, c.wantLine);
    EXPECT_EQ(r.column, c.wantColumn);
    EXPECT_EQ(r.flags, c.wantFlags);
    // An indent command packs the line into the low 16 bits and the column into the high 16, and
    // follows the same position rules as ruby.
    const TextIndentEntry i = TextIndentFromCommand(c.line | static_cast<u32>(c.column) << 16, 4, shown);
    EXPECT_EQ(i.line, c.wantLine);
    EXPECT_EQ(i.count, c.wantColumn);
  }
}

// Takes over the field fixture under a name of its own, so these tests form a separate suite.
class TextTableApply : public TextFieldTest {};

TEST_F(TextTableApply, RubyAndIndentsLandOnTheFieldFromTheStartPosition) {
  TextField f;
  ASSERT_TRUE(f.SetSize(40, 200));
  TextRun run = Run("\x82\xa0\x82\xa0\x82\xa0\nABCDEFGH");
  ASSERT_TRUE(f.AddText(&run));
  TextRuby ruby;
  TextRubyRecord before = Record(0, 0, 1, 1, 1, kYomi), after = Record(0, 2, 1, 1, 2, kYomi);
  TextRubyRecord del = Record(0, 2, 0, 0, 3, "");
  ASSERT_TRUE(ruby.Add(&before));
  ASSERT_TRUE(ruby.Add(&after));
  ASSERT_TRUE(ruby.Add(&del));
  GlyphStyle style;
  style.quality = 3;
  ASSERT_TRUE(ruby.Apply(&f, 0, 1, 0, 8, 600, style, 0));
  ASSERT_TRUE(f.Update());
  ASSERT_EQ(f.GetRubyChars().size(), 2u);  // only the entry at column 2
  EXPECT_EQ(f.GetRubyChars()[0]->base, f.GetChars()[2].get());

  TextIndent indent;
  TextIndentEntry early{0, 1, false}, late{1, 2, false};
  ASSERT_TRUE(indent.Add(&early));
  ASSERT_TRUE(indent.Add(&late));
  ASSERT_TRUE(indent.Apply(&f, 1, 2));
  ASSERT_TRUE(f.Update());
  // Line 1 "ABCDEFGH" wraps after 5 and continues at its third character's x.
  EXPECT_EQ(f.GetChars()[4 + 5]->x, 16);
}

}  // namespace
