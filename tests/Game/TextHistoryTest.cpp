/*
 * Tests a message history that keeps each line of text as rows of limited byte length. Messages
 * arrive as length-prefixed records in one buffer; AddMessage cuts them into rows, hands each row
 * the ruby of its line, and old rows go when the row limit is reached. Tests that depend on
 * cutting or dropping set both limits before the first message. The engine-wide functions work on
 * the history held in the engine context and put the blank separator in themselves.
 */
#include "Game/BackLogControl/TextHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/EngineContext.h"
#include "support/Bytes.h"

namespace {

using fixture::Bytes;

// Each record is a 32-bit byte count and then the text without a terminator, so an empty line
// still makes a record.
Bytes Records(const std::vector<std::string>& lines) {
  Bytes out;
  for (const std::string& l : lines) {
    fixture::PutU32(out, static_cast<u32>(l.size()));
    out.insert(out.end(), l.begin(), l.end());
  }
  return out;
}

bool Add(TextHistory& h, const std::vector<std::string>& lines, u32 voice = 0, bool name = false,
         const TextRuby* ruby = nullptr, u16 base = 0, u16 shift = 0) {
  const Bytes b = Records(lines);
  return h.AddMessage(b.data(), static_cast<u32>(b.size()), static_cast<u32>(lines.size()), voice, name, ruby, base,
                      shift);
}

std::vector<u32> RowSizes(const TextHistory& h) {
  std::vector<u32> v;
  for (u32 i = 0; i < h.GetRowCount(); ++i) v.push_back(static_cast<u32>(h.GetRow(i)->text.size()));
  return v;
}

TEST(TextHistory, LinesAreCutIntoRowsThatNeverSplitACharacter) {
  struct Case {
    std::string line;
    std::vector<u32> rows;
  };
  // The double-byte character takes bytes 72 and 73, so a full row would split it. The first row
  // ends at 71, and 2 + 27 bytes make the second.
  std::string lead(71, 'a');
  lead += "\x82\xa0";
  lead += std::string(27, 'b');
  const Case cases[] = {
      {std::string(100, 'a'), {72, 28}},
      {lead, {71, 29}},  // byte 72 would be a lead byte
      {std::string(72, 'a'), {72}},
      {"", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.size());
    TextHistory h;
    ASSERT_TRUE(h.SetRowLimit(500));
    ASSERT_TRUE(h.SetRowBytes(72));
    ASSERT_TRUE(Add(h, {c.line}, 5));
    EXPECT_EQ(RowSizes(h), c.rows);
    EXPECT_EQ(h.GetRow(0)->kind, TextHistoryEntry::kFirstRow);
    EXPECT_EQ(h.GetRow(0)->value, 5u);
    if (h.GetRowCount() > 1) EXPECT_EQ(h.GetRow(1)->kind, TextHistoryEntry::kFurtherRow);
  }
}

TEST(TextHistory, TheLimitKeepsAtMostOneRowLessAndTheOldestRowStartsAMessage) {
  TextHistory h;
  ASSERT_TRUE(h.SetRowLimit(500));
  ASSERT_TRUE(h.SetRowBytes(72));
  // Each round adds four rows: a blank one, two for the long line and one for the short; only the
  // first blank row is dropped. Without a limit 300 rounds would leave 1199 rows.
  for (int m = 0; m < 300; ++m) {
    ASSERT_TRUE(h.AddBlankRows(0));
    ASSERT_TRUE(Add(h, {std::string(100 + m % 7, 'a'), "bb"}, m));
    ASSERT_LE(h.GetRowCount(), 499u);
    ASSERT_EQ(h.GetRow(0)->kind, TextHistoryEntry::kFirstRow);
  }
  EXPECT_EQ(h.GetSerial(), 300u);
  // Counts the records of the last message, not the three rows they became.
  EXPECT_EQ(h.GetLastLineCount(), 2u);
  EXPECT_EQ(h.GetRow(h.GetRowCount()), nullptr);
  ASSERT_TRUE(h.SetRowLimit(10));
  EXPECT_LE(h.GetRowCount(), 10u);
  // A limit of 1 is raised to 4, whereas a row length of 0 is refused.
  ASSERT_TRUE(h.SetRowLimit(1));
  EXPECT_EQ(h.GetRowLimit(), 4u);
  EXPECT_FALSE(h.SetRowBytes(0));
}

TEST(TextHistory, BlankSeparatorsAndTheRubyOfEachRowsLine) {
  TextHistory h;
  ASSERT_TRUE(h.SetRowLimit(500));
  ASSERT_TRUE(h.AddBlankRows(0));
  EXPECT_EQ(h.GetRowCount(), 0u);  // dropped at once in an empty history

  TextRuby ruby;
  auto entry = [&](u16 line, u16 column, u32 id) {
    TextRubyRecord r;
    r.line = line;
    r.column = column;
    r.baseCount = 1;
    r.flags = 1;
    r.id = id;
    r.length = 1;
    r.text = reinterpret_cast<const u8*>("x");
    ASSERT_TRUE(ruby.Add(&r));
  };
  entry(3, 9, 1);  // the message's first text line, behind 4 characters already in the window
  entry(4, 2, 2);
  entry(2, 0, 3);  // before the message
  ASSERT_TRUE(Add(h, {"NAME", "first", "second"}, 0, true, &ruby, 3, 4));
  ASSERT_EQ(h.GetRowCount(), 3u);
  EXPECT_TRUE(h.GetRow(0)->ruby.GetEntries().empty());  // the name record
  ASSERT_EQ(h.GetRow(1)->ruby.GetEntries().size(), 1u);
  EXPECT_EQ(h.GetRow(1)->ruby.GetEntries()[0].id, 1u);
  EXPECT_EQ(h.GetRow(1)->ruby.GetEntries()[0].column, 5u);
  EXPECT_EQ(h.GetRow(1)->ruby.GetEntries()[0].line, 0u);
  ASSERT_EQ(h.GetRow(2)->ruby.GetEntries().size(), 1u);
  EXPECT_EQ(h.GetRow(2)->ruby.GetEntries()[0].column, 2u);

  ASSERT_TRUE(h.AddBlankRows(0));
  ASSERT_TRUE(Add(h, {"next"}));
  ASSERT_EQ(h.GetRowCount(), 5u);
  EXPECT_EQ(h.GetRow(3)->kind, TextHistoryEntry::kBlankRow);
  // The last message has one row, so two blank rows bring it to 3 and the total from 5 to 7.
  ASSERT_TRUE(h.AddBlankRows(3));  // the last message and its blank rows reach 3
  EXPECT_EQ(h.GetRowCount(), 7u);
}

TEST(TextHistory, RecordsRunningPastTheirDataAreRefused) {
  TextHistory h;
  ASSERT_TRUE(h.SetRowLimit(500));
  // Seven bytes, four of length and three of text. One byte less cuts the text, and a second
  // record would find no length to read; neither attempt may raise the serial.
  Bytes b = Records({"abc"});
  EXPECT_FALSE(h.AddMessage(b.data(), static_cast<u32>(b.size()) - 1, 1, 0, false, nullptr, 0, 0));
  EXPECT_FALSE(h.AddMessage(b.data(), static_cast<u32>(b.size()), 2, 0, false, nullptr, 0, 0));
  EXPECT_EQ(h.GetSerial(), 0u);
}

TEST(TextHistory, TheProgramsHistoryLivesInTheEngineContext) {
  EXPECT_FALSE(BackLogAddMessage(nullptr, 0, 0, 0, false, nullptr, 0, 0));  // none before the backlog makes it
  Engine().backLog->history = std::make_unique<TextHistory>();
  ASSERT_TRUE(GetTextHistory()->SetRowLimit(500));
  const Bytes b = Records({"one"});
  ASSERT_TRUE(BackLogAddMessage(b.data(), static_cast<u32>(b.size()), 1, 7, false, nullptr, 0, 0));
  ASSERT_TRUE(BackLogAddMessage(b.data(), static_cast<u32>(b.size()), 1, 8, false, nullptr, 0, 0));
  EXPECT_EQ(GetTextHistory()->GetRowCount(), 3u);  // one, blank, one
  EXPECT_EQ(GetTextHistory()->GetRow(2)->value, 8u);
  // Clearing removes the rows but keeps the history object, so GetTextHistory() can still be used.
  BackLogClearHistory();
  EXPECT_EQ(GetTextHistory()->GetRowCount(), 0u);
}

}  // namespace
