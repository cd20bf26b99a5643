// The scenario assembler writes what the fixture writers, built separately
// from the format descriptions, write for the same content.
#include "LibCompile/ScenarioAssembler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LibGame/ScenarioKeys.h"
#include "support/ScenarioWriter.h"

namespace {

TEST(ScenarioAssembler, WritesTheFilesTheFormatDescribes) {
  const char* source = R"(
var rv global 0
var n local 3
file 0 "a.txt"
*entry key=3
  Nop
*second id=7 flag=5
  SetVariable n 9
  Wait 500 skippable
  Return
file 2
*far
  Jump 0:second
  Jump 0:second
  Call far
)";
  scenario_data::AssembledData data;
  std::string error;
  ASSERT_TRUE(scenario_data::AssembleScenario(source, &data, &error)) << error;
  // Two scenario files, the label database and the variable table. File number 1 is not in the
  // source and produces no scenario file, only an empty label group.
  ASSERT_EQ(data.files.size(), 4u);

  fixture::ScenarioImage first;
  first.fileNumber = 0;
  first.name = "a.txt";
  // The content id counts up from 0 for file 0 and from 62 for file 2.
  for (int i = 0; i < 16; ++i) first.contentId[i] = static_cast<u8>(i);
  first.AddCommand(0, 0, 0);
  // "n" is local 3 and is written as 0x8003; the global "rv" keeps its plain number 0.
  first.AddCommand(1, 0x8003, 9);
  // "skippable" sets bit 16 above the 500 of the wait time.
  first.AddCommand(110, 0, 500 | 0x10000);
  first.AddCommand(35, 0, 0);
  EXPECT_EQ(data.files["CDFiles/0000.cd"], first.Build());

  fixture::ScenarioImage third;
  third.fileNumber = 2;
  for (int i = 0; i < 16; ++i) third.contentId[i] = static_cast<u8>(62 + i);
  // The arguments are the target's file, label id and offset: "second" has id 7 and lies one
  // 12-byte command into file 0.
  third.AddJump(0, 7, 12);  // one entry for both jumps to the same target
  third.AddJump(2, 1, 0);
  third.AddCommand(21, 0, 0);
  third.AddCommand(21, 0, 0);
  // The number in the command is an index into the jump table: both jumps use entry 0 and the call
  // uses entry 1.
  third.AddCommand(34, 1, 0);
  EXPECT_EQ(data.files["CDFiles/0002.cd"], third.Build());

  // Groups 0 to the highest file number, in name order within a group.
  const fixture::Bytes labels = fixture::BuildLabelDatabase(
      {{{"entry", 0, 3, 1, 0xFFFFFFFFu}, {"second", 12, 0, 7, 5}}, {}, {{"far", 0, 0, 1, 0xFFFFFFFFu}}});
  // "entry" gets id 1 by default and flag 0xFFFFFFFF for none, while "second" keeps the id 7 and
  // flag 5 given in the source.
  EXPECT_EQ(data.files["CDFiles/0.cd"], labels);
  EXPECT_EQ(data.files["CDFiles/1.cd"], fixture::BuildVariableInfo({{0, "rv"}, {0x8003, "n"}}));
  EXPECT_EQ(data.labelOffsets["0:second"], 12u);
}

// The operand block of command `index`, read from the compiled file by its
// layout: jump count at 292, code size at 296, code behind the jump table,
// the data area up to the closing digest.
fixture::Bytes BlockOf(const fixture::Bytes& file, u32 index, u16* small) {
  // memcpy reads the word without needing the offset to be aligned.
  auto u32At = [&](size_t at) {
    u32 v = 0;
    std::memcpy(&v, file.data() + at, 4);
    return v;
  };
  const u32 jumps = u32At(292), codeSize = u32At(296);
  // The header takes 304 bytes and each jump entry 12, so with two jumps the code begins at 328.
  const size_t code = 304 + 12 * size_t{jumps};
  const size_t data = code + codeSize;
  // The index has to name one of the file's 12-byte commands, or the reads below would take other
  // data for a command.
  EXPECT_LT(index * 12u, codeSize);
  std::memcpy(small, file.data() + code + index * 12 + 2, 2);
  const u32 operand = u32At(code + index * 12 + 4);
  // The length of the block is not known here, so everything from the operand to the 16-byte
  // digest is returned. Callers compare only as many bytes as they expect.
  return fixture::Bytes(file.begin() + static_cast<long>(data + operand), file.end() - 16);
}

// The length word is stored plain and counts the text bytes without a terminator; only the text is
// XORed with the key. An empty text is therefore four zero bytes.
fixture::Bytes TextRecord(const std::string& text) {
  fixture::Bytes r;
  fixture::PutU32(r, static_cast<u32>(text.size()));
  for (char ch : text) r.push_back(static_cast<u8>(ch) ^ scenario_keys::kTextRecordKey);
  return r;
}

TEST(ScenarioAssembler, BlockStringsTakeBlanksEscapesAndLoseTheirQuotes) {
  const char* source =
      "file 3\n"
      "  opblock 80 7 text:\"a b\\\"c\" bytes:\"x\\x01\\\\y\" u16:5 text:\"\" text:\"\xE3\x81\x82 #\"  # comment\n"
      "  Return\n";
  scenario_data::AssembledData data;
  std::string error;
  ASSERT_TRUE(scenario_data::AssembleScenario(source, &data, &error)) << error;
  u16 small = 0;
  const fixture::Bytes block = BlockOf(data.files["CDFiles/0003.cd"], 0, &small);
  EXPECT_EQ(small, 7);
  fixture::Bytes expected = TextRecord("a b\"c");
  // The bytes: item is written raw, without length or key, after its escapes are resolved; u16:5
  // follows as 5, 0.
  for (u8 b : {u8{'x'}, u8{1}, u8{'\\'}, u8{'y'}, u8{5}, u8{0}}) expected.push_back(b);
  // The source is UTF-8 and the record CP932: E3 81 82 becomes 82 A0. The # inside the quotes
  // belongs to the text, while the one after them starts a comment.
  const fixture::Bytes empty = TextRecord(""), kana = TextRecord("\x82\xA0 #");
  expected.insert(expected.end(), empty.begin(), empty.end());
  expected.insert(expected.end(), kana.begin(), kana.end());
  // Checked before the slice below, which would otherwise run past the end of a short block.
  ASSERT_GE(block.size(), expected.size());
  EXPECT_EQ(fixture::Bytes(block.begin(), block.begin() + static_cast<long>(expected.size())), expected);
}

TEST(ScenarioAssembler, RefusesAnUnterminatedBlockString) {
  scenario_data::AssembledData data;
  std::string error;
  EXPECT_FALSE(scenario_data::AssembleScenario("file 0\n  opblock 80 0 text:\"abc\n", &data, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

struct CommandOf {
  u16 opcode, small;
  u32 operand;
};

// Reads opcode, small and operand from the first eight bytes of a 12-byte command. The index is
// not checked, so it must lie within the file's commands.
CommandOf CommandAt(const fixture::Bytes& file, u32 index) {
  u32 jumps = 0;
  std::memcpy(&jumps, file.data() + 292, 4);
  const u8* p = file.data() + 304 + 12 * size_t{jumps} + 12 * size_t{index};
  CommandOf c;
  std::memcpy(&c.opcode, p, 2);
  std::memcpy(&c.small, p + 2, 2);
  std::memcpy(&c.operand, p + 4, 4);
  return c;
}

// Writes each value with the given number of bytes, lowest first: {0x8001, 4} gives 01 80 00 00.
// Higher bytes that do not fit are dropped.
fixture::Bytes Le(std::initializer_list<std::pair<u32, int>> items) {
  fixture::Bytes b;
  for (auto [v, size] : items)
    for (int i = 0; i < size; ++i) b.push_back(static_cast<u8>(v >> (8 * i)));
  return b;
}

fixture::Bytes Cat(std::initializer_list<fixture::Bytes> parts) {
  fixture::Bytes b;
  for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// Each line is assembled as the only command of a file (after the variable
// and the label it may name); an empty block means an immediate operand.
TEST(ScenarioAssembler, StoryCommandsWriteTheirOperands) {
  struct Case {
    const char* line;
    u16 opcode, small;
    u32 operand;  // checked when block is empty
    fixture::Bytes block;
  };
  // The expected name is CP932, while the line that uses it below gives the same characters in
  // UTF-8.
  const fixture::Bytes name = TextRecord("\x98\x61\x96\xE7"), hello = TextRecord("hi there"), two = TextRecord("2");
  // Some values are packed. MoveTextWindow puts -4 in the low half (FFFC) and 50 in the high half
  // (0032), which gives 0x0032FFFC. In a Message block the fourth word equals the number of text
  // records behind it: 3 for a name and two lines. SelectNoTray and SelectIfNoTray start with the
  // hint, 0xFFFFFFFF when SelectIfNoTray has none. SceneTitle stores its text unkeyed and
  // zero-terminated, with the length 3 in the small field.
  const Case cases[] = {
      {"Message \"hi there\"", 64, 0, 0, Cat({Le({{0, 4}, {0, 4}, {0, 4}, {1, 4}}), hello})},
      {"Message name=\"\xE5\x92\x8C\xE4\xB9\x9F\" voice=100003 key=9 colour=name \"hi there\" \"2\"", 64, 17, 0,
       Cat({Le({{100003, 4}, {0, 4}, {9, 4}, {3, 4}}), name, hello, two})},
      {"Message voice=200001 colour=voice \"2\"", 64, 32, 0, Cat({Le({{200001, 4}, {0, 4}, {0, 4}, {1, 4}}), two})},
      {"br", 83, 0, 0, {}},
      {"brn key=4", 84, 0, 4, {}},
      {"p pack=1 key=2", 85, 1, 2, {}},
      {"OpenTextWindow wait", 66, 0, 1, {}},
      {"HideTextWindow", 67, 0, 0, {}},
      {"TextMode 2", 76, 0, 2, {}},
      {"TextOption showname on", 77, 1, 1, {}},
      {"TextOption autopagefeed off", 77, 0, 0, {}},
      {"TypingMode 1", 78, 0, 1, {}},
      {"SetSkin \"skin two\"", 80, 0, 0, TextRecord("skin two")},
      {"MoveTextWindow -4 50", 81, 0, 0x0032FFFCu, {}},
      {"TextStyle 120 0xFF0000 -1", 74, 0, 0, Le({{120, 2}, {0xFF0000, 4}, {0xFFFFFFFFu, 4}})},
      {"TMvPekFont 1 3 10 11 12 13", 73, 0, 0, Le({{1, 2}, {3, 2}, {10, 2}, {11, 2}, {12, 4}, {13, 4}})},
      {"TMvPekHref 2 5 n here", 70, 0, 0, Le({{2, 2}, {5, 2}, {0, 2}, {0x8001, 4}, {0, 4}})},
      {"ClearText 1", 86, 0, 1, {}},
      {"SetTextTarget 3", 87, 0, 3, {}},
      {"AddFieldText", 88, 0, 1, {}},
      {"AppendText", 82, 0, 0, {}},
      {"Select \"a\" \"b c\"", 106, 2, 0, Cat({TextRecord("a"), TextRecord("b c")})},
      {"SelectNoTray hint=7 \"a\"", 107, 1, 0, Cat({Le({{7, 4}}), TextRecord("a")})},
      {"SelectIf n:\"a\" rv:\"b\"", 108, 2, 0, Cat({Le({{0x8001, 4}, {0, 4}}), TextRecord("a"), TextRecord("b")})},
      {"SelectIfNoTray n:\"a\"", 109, 1, 0, Cat({Le({{0xFFFFFFFFu, 4}, {0x8001, 4}}), TextRecord("a")})},
      {"BgmPlay 3 fade=1000", 93, 1000, 3, {}},
      {"BgmStop", 94, 0, 0, {}},
      {"BgmChange 5 time=200", 95, 0, 0, Le({{200, 4}, {0, 2}, {5, 2}})},
      {"BgmVolume 2 128 time=500", 96, 0, 0, Le({{500, 4}, {2, 2}, {128, 2}})},
      {"SePlay 4 loop fade=30", 97, 0, 0, Le({{30, 4}, {1, 1}, {4, 4}})},
      {"SeStop 4 fade=100", 98, 100, 4, {}},
      {"SeVolume 1 64", 99, 0, 0, Le({{0, 4}, {1, 2}, {64, 2}})},
      {"VoicePlay 100002", 100, 0, 100002, {}},
      {"SoundPop time=300 mask=5", 103, 300, 5, {}},
      {"WaitSoundEffect", 113, 0, 0, {}},
      {"SceneTitle \"t 1\"", 59, 3, 0, Le({{'t', 1}, {' ', 1}, {'1', 1}, {0, 1}})},
      {"SetFileMark1 4", 53, 4, 0, {}},
      {"SetClearFlag 37", 177, 37, 0, {}},
      {"WaitClick 1", 112, 0, 1, {}},
      {"GetSystemSetting 3", 115, 0, 3, {}},
      {"Ending 2", 169, 0, 2, {}},
      {"PlayMovie 3 skippable", 175, 0, 0x10003u, {}},
      {"GetChoiceOrder", 180, 0, 0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    // Each line gets the same surroundings: "rv" is written as 0, "n" as 0x8001, and the label
    // "here" stands at offset 0, just before the command. That makes the tested command number 0.
    const std::string source = std::string("var rv global 0\nvar n local 1\nfile 0\n*here\n  ") + k.line + "\n";
    scenario_data::AssembledData data;
    std::string error;
    ASSERT_TRUE(scenario_data::AssembleScenario(source, &data, &error)) << error;
    const fixture::Bytes& file = data.files["CDFiles/0000.cd"];
    const CommandOf c = CommandAt(file, 0);
    EXPECT_EQ(c.opcode, k.opcode);
    EXPECT_EQ(c.small, k.small);
    if (k.block.empty()) {
      EXPECT_EQ(c.operand, k.operand);
    } else {
      u16 small;
      const fixture::Bytes block = BlockOf(file, 0, &small);
      // The returned bytes may run on past the expected operands, so only that many leading ones
      // are compared.
      ASSERT_GE(block.size(), k.block.size());
      EXPECT_EQ(fixture::Bytes(block.begin(), block.begin() + static_cast<long>(k.block.size())), k.block);
    }
  }
}

// Messages without key= are numbered from 0 in each file, and p, br and brn take over the number
// of the message before them. In file 0 the keys run 0, 7, 8; messages and waits alternate, so the
// waits are commands 1, 3 and 5.
TEST(ScenarioAssembler, WaitsTakeTheKeyOfTheLastMessage) {
  const char* source =
      "file 0\n  Message \"a\"\n  p\n  Message key=7 \"b\"\n  br\n  Message \"c\"\n  brn\n"
      "file 1\n  Message \"d\"\n  p\n";
  scenario_data::AssembledData data;
  std::string error;
  ASSERT_TRUE(scenario_data::AssembleScenario(source, &data, &error)) << error;
  EXPECT_EQ(CommandAt(data.files["CDFiles/0000.cd"], 1).operand, 0u);
  EXPECT_EQ(CommandAt(data.files["CDFiles/0000.cd"], 3).operand, 7u);
  EXPECT_EQ(CommandAt(data.files["CDFiles/0000.cd"], 5).operand, 8u);  // numbering goes on after 7
  EXPECT_EQ(CommandAt(data.files["CDFiles/0001.cd"], 1).operand, 0u);  // each file counts its own
}

// Each line breaks one rule, for instance a missing argument, text without quotes, an unknown
// option, an undeclared variable (only "n" exists), colour=name without a name, or fade given
// twice.
TEST(ScenarioAssembler, RefusesMalformedStoryCommands) {
  const char* lines[] = {
      "Message",                     "Message hi",          "Message loud=1 \"a\"", "TextOption showname maybe",
      "SelectIf \"a\"",              "SelectIf m:\"a\"",    "SePlay",                "BgmVolume 1",
      "SetSkin skin",                "OpenTextWindow now",  "Message colour=name \"a\"", "Select",
      "BgmPlay 1 fade=1 fade=2",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    scenario_data::AssembledData data;
    std::string error;
    EXPECT_FALSE(scenario_data::AssembleScenario(std::string("var n local 1\nfile 0\n  ") + line + "\n", &data,
                                                 &error));
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
  }
}

}  // namespace
