/*
 * Exercises a container of text records that grows through appends and can be cut back to a mark.
 * The mark is a record count plus a length within the last of those records, and an append first
 * returns to it, then joins its first piece to the last record and adds the others as new ones.
 * Text is kept only once SetMark has moved the mark past it. The tests follow this through growth,
 * saving, loading and copying, and compare saved bytes with blocks built independently by the
 * fixture writer. The last test measures display length, which depends on widths shared by the
 * whole program.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LibApp/BoundedFile.h"
#include "LibGame/PekBinaryTextScript.h"
#include "Platform/File.h"
#include "support/PbtsWriter.h"
#include "support/TempDir.h"

using fixture::PbtsShape;
using fixture::WritePbts;

namespace {

// Records point at their text: only literals and named strings.
PekTextRecord Rec(const char* s) { return {static_cast<u32>(std::strlen(s)), s}; }
// Takes the length from size(), so zero bytes inside the text are kept, where the literal form
// would stop at the first one.
PekTextRecord Rec(const std::string& s) { return {static_cast<u32>(s.size()), s.data()}; }
// Makes a temporary string fail to compile; its characters would be gone before the record reached
// AppendRecords.
PekTextRecord Rec(std::string&&) = delete;

// The records of a container as strings.
std::vector<std::string> Records(const PekBinaryTextScript& script) {
  std::vector<std::string> out;
  for (u32 i = 0; i < script.GetCount(); ++i) {
    const u8* record = script.GetRecord(i);
    if (!record) {
      // ASSERT macros need a void function, so the failure is recorded and the loop is left by
      // hand; the caller then compares the records read so far.
      ADD_FAILURE() << "record " << i << " missing";
      break;
    }
    u32 length;
    // Copied rather than read through a pointer, because records are not aligned: after "ABcd" and
    // "line2" the third one starts at offset 4 + 8 + 9 = 21.
    std::memcpy(&length, record, 4);
    out.emplace_back(reinterpret_cast<const char*>(record + 4), length);
  }
  return out;
}

std::vector<u8> SaveToBytes(const PekBinaryTextScript& script, const fixture::TempDir& folder) {
  std::string path = folder.File("save.bin");
  {
    // The inner scope ends the writer's life before the same path is read back.
    plat::File file;
    EXPECT_TRUE(file.Open(path.c_str(), plat::OpenMode::CreateAlways));
    EXPECT_TRUE(script.Save(file));
  }
  std::vector<u8> bytes;
  EXPECT_TRUE(plat::ReadWholeFile(path.c_str(), bytes));
  return bytes;
}

// Loads from the bytes in memory (a file reads the same; BoundedFileTest).
bool LoadFromBytes(PekBinaryTextScript& script, const fixture::TempDir&, const std::vector<u8>& bytes) {
  BoundedFile file;
  // Only the opening is checked here. Load's result goes back to the caller, since some tests
  // expect a refusal.
  EXPECT_TRUE(file.OpenMemory(bytes.data(), bytes.size()));
  return script.Load(file);
}

}  // namespace

TEST(PekBinaryTextScript, AppendRecordsJoinsTheLastLineAndRestartsFromTheMark) {
  PekBinaryTextScript script(1024);
  EXPECT_EQ(script.GetCount(), 0u);
  EXPECT_EQ(script.GetUsedSize(), 0u);
  PekTextRecord first[] = {Rec("AB")};
  ASSERT_TRUE(script.AppendRecords(1, first));
  ASSERT_TRUE(script.SetMark());
  EXPECT_EQ(script.GetMarkCount(), 1u);
  EXPECT_EQ(script.GetMarkLength(), 2u);

  PekTextRecord message[] = {Rec("cd"), Rec("line2"), Rec("")};
  ASSERT_TRUE(script.AppendRecords(3, message));
  EXPECT_EQ(Records(script), (std::vector<std::string>{"ABcd", "line2", ""}));
  // Four bytes come first, then each record takes a 4-byte length and its text, so an empty record
  // still costs 4: 4 + 8 + 9 + 4 = 25.
  EXPECT_EQ(script.GetUsedSize(), 4u + (4 + 4) + (4 + 5) + 4);

  // Without a new mark the next message replaces the previous one.
  PekTextRecord other[] = {Rec("X"), Rec("Y")};
  ASSERT_TRUE(script.AppendRecords(2, other));
  EXPECT_EQ(Records(script), (std::vector<std::string>{"ABX", "Y"}));
  EXPECT_EQ(script.GetUsedSize(), 4u + (4 + 3) + (4 + 1));

  // Committing, then a line break and more text.
  ASSERT_TRUE(script.SetMark());
  // The break comes after the mark and is not marked itself, so the next append cuts it off again
  // and "Z" joins "Y" instead of starting a line.
  ASSERT_TRUE(script.NewRecord());
  PekTextRecord more[] = {Rec("Z")};
  ASSERT_TRUE(script.AppendRecords(1, more));
  EXPECT_EQ(Records(script), (std::vector<std::string>{"ABX", "YZ"}));
  ASSERT_TRUE(script.RestoreMark());
  EXPECT_EQ(Records(script), (std::vector<std::string>{"ABX", "Y"}));

  // Clear keeps the buffer, Release drops it.
  ASSERT_TRUE(script.Clear());
  EXPECT_EQ(script.GetCount(), 0u);
  // A cleared container still counts the four leading bytes of its buffer; one without a buffer
  // counts 0.
  EXPECT_EQ(script.GetUsedSize(), 4u);
  EXPECT_NE(script.GetBuffer(), nullptr);
  ASSERT_TRUE(script.Release());
  EXPECT_EQ(script.GetBuffer(), nullptr);
  EXPECT_EQ(script.GetCapacity(), 0u);
  EXPECT_EQ(script.GetUsedSize(), 0u);
  EXPECT_FALSE(script.SetMark());  // no buffer
}

TEST(PekBinaryTextScript, GrowthLimitsAndRecordLength) {
  PekBinaryTextScript script(1024);
  PekTextRecord one[] = {Rec("0123456789")};
  ASSERT_TRUE(script.AppendRecords(1, one));
  // The 4 + 4 + 10 = 18 bytes in use are rounded up to a step of 256.
  EXPECT_EQ(script.GetCapacity(), 256u);
  std::string big(300, 'x');
  ASSERT_TRUE(script.NewRecord());
  PekTextRecord bigRecord[] = {Rec(big)};
  // Keeps the empty record just added, so the long text joins it. In use are then 18 + 4 + 300 =
  // 322 bytes, which no longer fit in 256.
  ASSERT_TRUE(script.SetMark());
  ASSERT_TRUE(script.AppendRecords(1, bigRecord));
  EXPECT_EQ(script.GetCapacity() % 256, 0u);
  EXPECT_GE(script.GetCapacity(), script.GetUsedSize());

  // A record longer than the maximum is appended but reported.
  PekBinaryTextScript small(1024);
  std::string tooLong(1025, 'y');
  PekTextRecord longRecord[] = {Rec(tooLong)};
  // False does not mean unchanged here: the text is one byte over the limit of 1024 and is stored
  // all the same.
  EXPECT_FALSE(small.AppendRecords(1, longRecord));
  EXPECT_EQ(Records(small), std::vector<std::string>{tooLong});

  // 255 records fit; a 256th is refused and changes nothing.
  PekBinaryTextScript lines(1024);
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(lines.NewRecord()) << i;
  u32 used = lines.GetUsedSize();
  EXPECT_FALSE(lines.NewRecord());
  EXPECT_EQ(lines.GetCount(), 255u);
  EXPECT_EQ(lines.GetUsedSize(), used);
  // Joining the last line is still possible.
  ASSERT_TRUE(lines.SetMark());
  PekTextRecord tail[] = {Rec("end")};
  EXPECT_TRUE(lines.AppendRecords(1, tail));
  EXPECT_EQ(lines.GetCount(), 255u);
}

TEST(PekBinaryTextScript, SaveMatchesTheBlockLayoutAndLoadsBack) {
  fixture::TempDir folder;
  PekBinaryTextScript empty(1024);
  std::vector<u8> emptyBytes = SaveToBytes(empty, folder);
  // A container that never got a buffer saves as a bare header.
  EXPECT_EQ(emptyBytes.size(), 18u);
  EXPECT_EQ(emptyBytes, WritePbts({.withBuffer = false}));

  PekBinaryTextScript script(1024);
  PekTextRecord first[] = {Rec("あいう\x03\x01"), Rec("two")};
  ASSERT_TRUE(script.AppendRecords(2, first));
  ASSERT_TRUE(script.SetMark());
  PekTextRecord pending[] = {Rec("+"), Rec("three")};
  ASSERT_TRUE(script.AppendRecords(2, pending));
  std::vector<u8> bytes = SaveToBytes(script, folder);
  // Text after the mark is saved too, while the mark stays at record 2, length 3: the end of
  // "two", before the plus sign.
  EXPECT_EQ(bytes, WritePbts({.records = {"あいう\x03\x01", "two+", "three"}, .markCount = 2, .markLength = 3}));

  PekBinaryTextScript loaded(1024);
  ASSERT_TRUE(LoadFromBytes(loaded, folder, bytes));
  EXPECT_EQ(Records(loaded), (std::vector<std::string>{"あいう\x03\x01", "two+", "three"}));
  EXPECT_EQ(loaded.GetMarkCount(), 2u);
  EXPECT_EQ(loaded.GetMarkLength(), 3u);
  EXPECT_EQ(loaded.GetUsedSize(), script.GetUsedSize());
  // The loaded mark works: the next message restarts from it.
  PekTextRecord next[] = {Rec("!")};
  ASSERT_TRUE(loaded.AppendRecords(1, next));
  EXPECT_EQ(Records(loaded), (std::vector<std::string>{"あいう\x03\x01", "two!"}));

  // An empty block loads into a container that held text and empties it.
  ASSERT_TRUE(LoadFromBytes(loaded, folder, emptyBytes));
  EXPECT_EQ(loaded.GetBuffer(), nullptr);
  EXPECT_EQ(loaded.GetUsedSize(), 0u);
}

TEST(PekBinaryTextScript, LoadRefusesBrokenBlocksAndKeepsTheOldText) {
  struct Case {
    const char* label;
    PbtsShape shape;
    size_t cut = 0;  // bytes removed from the end
  };
  // Two sizes need explaining. A count of 257 has the low byte 1, which equals the real number of
  // records, so a check of that byte alone would let it pass. The single record of 255 * 1028 =
  // 262140 text bytes uses 262148 with its length and the leading field, 4 more than the 262144
  // that 255 records of 1024 bytes can fill.
  std::vector<Case> cases = {
      {"wrong tag", {.records = {"a"}, .tag = "PBTX"}},
      {"bad header CRC", {.records = {"a"}, .breakHeaderCrc = true}},
      {"bad data CRC", {.records = {"a"}, .breakDataCrc = true}},
      {"short read", {.records = {"abc"}}, 3},
      {"header only, cut", {.withBuffer = false}, 1},
      {"mark count above the record count", {.records = {"a", "b"}, .markCount = 3}},
      {"mark length above its record", {.records = {"a", "bc"}, .markCount = 2, .markLength = 3}},
      {"mark length without mark count", {.records = {"a"}, .markCount = 0, .markLength = 1}},
      {"mark without a buffer", {.withBuffer = false, .markCount = 1}},
      {"used size below 4", {.records = {}, .usedSize = 2}},
      {"count beyond the records", {.records = {"a"}, .count = 2}},
      {"records shorter than the used size", {.records = {"a"}, .count = 0}},
      {"count above 255 (low byte 1)", {.records = {"a"}, .count = 257}},
      {"used size beyond any 255 records", {.records = {std::string(255 * 1028, 'x')}}},
  };
  fixture::TempDir folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PekBinaryTextScript script(1024);
    PekTextRecord old[] = {Rec("old"), Rec("text")};
    ASSERT_TRUE(script.AppendRecords(2, old));
    // Sets a mark of 2 and 4, so that a refused load which reset the mark would be noticed as well
    // as one which touched the text.
    ASSERT_TRUE(script.SetMark());
    std::vector<u8> bytes = WritePbts(c.shape);
    // The cut is made on the finished block, so its header still describes the full length.
    bytes.resize(bytes.size() - c.cut);
    EXPECT_FALSE(LoadFromBytes(script, folder, bytes));
    EXPECT_EQ(Records(script), (std::vector<std::string>{"old", "text"}));
    EXPECT_EQ(script.GetMarkCount(), 2u);
    EXPECT_EQ(script.GetMarkLength(), 4u);
  }
  // The boundary cases of the checks load.
  PekBinaryTextScript script(1024);
  // A mark may sit exactly at the end of its record: length 2 in "bc". One more is refused above.
  EXPECT_TRUE(LoadFromBytes(script, folder, WritePbts({.records = {"a", "bc"}, .markCount = 2, .markLength = 2})));
  EXPECT_TRUE(LoadFromBytes(script, folder, WritePbts({.records = {}})));
  EXPECT_EQ(script.GetUsedSize(), 4u);
}

TEST(PekBinaryTextScript, CopyReplacesTheWholeContent) {
  PekBinaryTextScript big(1024);
  std::string long400(400, 'a');
  PekTextRecord many[] = {Rec(long400), Rec("b"), Rec("c")};
  ASSERT_TRUE(big.AppendRecords(3, many));
  // The limit differs from the other container's 1024, so the copy can be seen to take it over.
  PekBinaryTextScript small(512);
  PekTextRecord few[] = {Rec("x")};
  ASSERT_TRUE(small.AppendRecords(1, few));
  ASSERT_TRUE(small.SetMark());

  // Copying a smaller text onto a container holding more.
  ASSERT_TRUE(big.Copy(&small));
  EXPECT_EQ(Records(big), std::vector<std::string>{"x"});
  EXPECT_EQ(big.GetUsedSize(), small.GetUsedSize());
  EXPECT_EQ(big.GetMarkCount(), 1u);
  EXPECT_EQ(big.GetMaxRecordLength(), 512u);
  PekTextRecord next[] = {Rec("y")};
  // The mark came along with the text, so "y" joins "x". The source must stay at "x", which shows
  // that the two do not share a buffer.
  ASSERT_TRUE(big.AppendRecords(1, next));
  EXPECT_EQ(Records(big), std::vector<std::string>{"xy"});
  EXPECT_EQ(Records(small), std::vector<std::string>{"x"});

  // Copying an empty container empties this one.
  PekBinaryTextScript none(1024);
  ASSERT_TRUE(big.Copy(&none));
  EXPECT_EQ(big.GetCount(), 0u);
  EXPECT_EQ(big.GetUsedSize(), 0u);
  // A container emptied by a copy can still take new records.
  ASSERT_TRUE(big.NewRecord());
  EXPECT_EQ(big.GetCount(), 1u);

  EXPECT_FALSE(big.Copy(nullptr));
  EXPECT_FALSE(big.Copy(&big));
}

TEST(PekBinaryTextScript, DisplayLength) {
  // The three widths belong to operand values 0, 1 and 2 of code 3.
  SetPekCode3Widths(3, 3, 0);
  struct Case {
    const char* label;
    std::string text;
    i32 length;
  };
  // A character counts 1 whether it takes one byte or two, so the first case is 1 for the kana, 3
  // for the code and 1 for the letter. Codes 1 and 2 count 1 and skip two and three operand bytes.
  // A character or code cut off by the end of the text makes the whole result -1. Texts with zero
  // bytes are given an explicit length, as the constructor would otherwise stop there.
  const Case cases[] = {
      {"kana, code 3 of value 1, letter", "\x82\xA0\x03\x01\x41", 5},
      {"code 3 of value 2", "\x03\x02", 0},
      {"code 3 above 2 counts 0",
       "\x03\x05"
       "A",
       1},
      {"code 1 with two operands", std::string("\x01\x00\x00", 3) + "B", 2},
      {"code 2 with three operands", std::string("\x02\xFF\xFF\xFF", 4), 1},
      {"other codes count 0",
       std::string("\x04\x1F\x00"
                   "C",
                   4),
       1},
      {"lead byte at the end", "A\x82", -1},
      {"code 2 cut short", "\x02\x01\x01", -1},
      {"code 3 without operand", "\x03", -1},
      {"half-width kana is one byte", "\xB1\xB2", 2},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(PekTextDisplayLength(c.text.data(), static_cast<u32>(c.text.size())), c.length);
  }
  SetPekCode3Widths(1, 2, 7);
  EXPECT_EQ(PekTextDisplayLength("\x03\x02", 2), 7);
  // The widths are shared, so they are put back before going on.
  SetPekCode3Widths(3, 3, 0);

  EXPECT_EQ(PekRecordDisplayLength(nullptr), 0);
  PekBinaryTextScript script(1024);
  std::string text("\x82\xA0\x03\x00", 4);
  PekTextRecord record[] = {Rec(text)};
  ASSERT_TRUE(script.AppendRecords(1, record));
  // One for the kana and 3 for code 3 with operand 0.
  EXPECT_EQ(PekRecordDisplayLength(script.GetLastRecord()), 4);
}
