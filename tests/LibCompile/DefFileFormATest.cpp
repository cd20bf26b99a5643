/*
 * Tests the reader of definition files, which exist as text and in a compiled binary form, and the
 * compiler that turns the first into the second. A keyword table gives the reader each keyword's
 * argument signature, its handler and, for blocks, the table used inside. The handlers here log
 * their calls as short strings and a sink collects the messages, so both forms can be compared by
 * the calls they cause. Lists of good and bad input then fix the messages, the limits and what
 * stops the reading, and a last test covers single number tokens.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibApp/BoundedFile.h"
#include "LibApp/ErrorReport.h"
#include "LibCompile/DefFileCompiler.h"
#include "LibCompile/DefFileFormA.h"
#include "support/DtfaWriter.h"
#include "support/LogSinks.h"
#include "support/TempDir.h"

using fixture::DtfaStatementShape;
using fixture::DtfaWriter;

namespace {

// Writes a file of the folder and returns its path.
std::string WriteFile(const fixture::TempDir& folder, const char* name, const std::vector<u8>& bytes) {
  // The path is returned even if the write failed; the expectation marks the test as failed and
  // lets it run on.
  std::string path = folder.File(name);
  EXPECT_TRUE(fixture::WriteBytes(path, bytes));
  return path;
}
std::string WriteFile(const fixture::TempDir& folder, const char* name, const std::string& text) {
  return WriteFile(folder, name, std::vector<u8>(text.begin(), text.end()));
}

// What one reading produced. The reader hands a pointer to it, as context, to both the handlers
// and the sink.
struct Recorder {
  std::vector<std::string> calls;
  std::vector<std::string> messages;
};

// Turns one handler call into a line such as "0|0:Size 2:640 2:-48": the mode, then type and text
// of each token. Mode 0 is a plain statement, 1 opens a block and 2 closes one; type 0 is an
// identifier, 1 a quoted string and 2 a number. The keyword comes first, but a block end may have
// no tokens at all. Returning true lets the reading go on.
bool Record(const std::vector<DefToken>& tokens, u32 mode, void* context) {
  std::string line = std::to_string(mode) + "|";
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (i) line += " ";
    line += std::to_string(tokens[i].type) + ":" + tokens[i].text;
  }
  static_cast<Recorder*>(context)->calls.push_back(line);
  return true;
}

// Logs the call first, so a test can see that the handler ran, and then makes the reading fail
// without a message.
bool Refuse(const std::vector<DefToken>& tokens, u32 mode, void* context) {
  Record(tokens, mode, context);
  return false;
}

// A message without a source position counts as a failure. The text is copied into the recorder,
// so it does not matter how long the reader keeps its buffer.
void Sink(const SrcPos* pos, const char* message, void* context) {
  EXPECT_NE(pos, nullptr);
  static_cast<Recorder*>(context)->messages.push_back(message);
}

struct Outcome {
  bool ok;
  std::vector<std::string> calls;
  std::vector<std::string> messages;
};

// Writes prefix + bytes, positions the file behind the prefix and reads size
// bytes (all of bytes when size is 0).
Outcome Read(const std::vector<u8>& bytes, bool compiled, const DefKeyword* table, u32 size = 0,
             const std::string& prefix = "") {
  fixture::TempDir folder;
  std::vector<u8> content(prefix.begin(), prefix.end());
  content.insert(content.end(), bytes.begin(), bytes.end());
  std::string path = WriteFile(folder, "def.dta", content);
  BoundedFile file;
  EXPECT_TRUE(file.Open(path.c_str(), plat::OpenMode::Read));
  // The reader starts at the current position, not at the start of the file, so the prefix has to
  // be skipped here.
  EXPECT_TRUE(file.Seek(static_cast<int64_t>(prefix.size())));
  Recorder recorder;
  // A size of 0 means all of bytes in this helper, although the reader itself refuses 0; that
  // refusal is tested with a direct call.
  bool ok = ReadDefinitionFile(&file, size ? size : static_cast<u32>(bytes.size()), compiled, table, Sink, &recorder);
  return {ok, recorder.calls, recorder.messages};
}

Outcome ReadText(const std::string& text, const DefKeyword* table, u32 size = 0) {
  return Read(std::vector<u8>(text.begin(), text.end()), false, table, size);
}

// A vocabulary shaped like the skin file's.
const DefKeyword kFrameTable[] = {
    {"Part", "sn", Record, nullptr},
    {"$EndBlock", "", Record, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
const DefKeyword kSkinTable[] = {
    {"Size", "nn", Record, nullptr},      {"Colors", "*", Record, nullptr},   {"Mode", "i", Record, nullptr},
    {"Any", "??*", Record, nullptr},      {"Frame", "", Record, kFrameTable}, {"$EndBlock", "", Record, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
// No $EndBlock row is needed here, because no block is open at this level and a stray closing
// brace gets a message of its own.
const DefKeyword kTopTable[] = {
    {"Skin", "s", Record, kSkinTable},
    {"Flag", "", Record, nullptr},
    {"Empty", "s", Record, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// Covers both line endings, tabs, comments, signed and prefixed numbers, a nested block and empty
// strings. kSampleCalls and SampleStatements describe the same eleven statements, so the three
// must be changed together.
const char kSampleText[] =
    "# sample definition\r\n"
    "Skin \"標準ウィンドウ\" {\n"
    "\tSize 640 -48;   # width, height\n"
    "  Colors 0x1F 0b101 0o17 +7;\n"
    "  Mode enable_2;\n"
    "  Any \"x y\" _id 3 \"\";\n"
    "  Frame {\n"
    "    Part \"waku.png\" 12;\n"
    "  }\n"
    "}\n"
    "Flag;\nEmpty \"\";\n";

// Numbers reach the handlers as written, with base prefix and sign, while strings lose their
// quotes. The two "2|" lines are the ends of Frame and Skin, which carry no keyword token.
const std::vector<std::string> kSampleCalls = {
    "1|0:Skin 1:標準ウィンドウ",
    "0|0:Size 2:640 2:-48",
    "0|0:Colors 2:0x1F 2:0b101 2:0o17 2:+7",
    "0|0:Mode 0:enable_2",
    "0|0:Any 1:x y 0:_id 2:3 1:",
    "1|0:Frame",
    "0|0:Part 1:waku.png 2:12",
    "2|",
    "2|",
    "0|0:Flag",
    "0|0:Empty 1:",
};

// The first value tells how a statement ends: 0 with a semicolon, 1 with an opening brace, 2 with
// a closing one. The handler gets the same number as its mode. Pairs of token type and text
// follow.
std::vector<DtfaStatementShape> SampleStatements() {
  return {
      {1, {{0, "Skin"}, {1, "標準ウィンドウ"}}},
      {0, {{0, "Size"}, {2, "640"}, {2, "-48"}}},
      {0, {{0, "Colors"}, {2, "0x1F"}, {2, "0b101"}, {2, "0o17"}, {2, "+7"}}},
      {0, {{0, "Mode"}, {0, "enable_2"}}},
      {0, {{0, "Any"}, {1, "x y"}, {0, "_id"}, {2, "3"}, {1, ""}}},
      {1, {{0, "Frame"}}},
      {0, {{0, "Part"}, {1, "waku.png"}, {2, "12"}}},
      {2, {}},
      {2, {}},
      {0, {{0, "Flag"}}},
      {0, {{0, "Empty"}, {1, ""}}},
  };
}

std::vector<u8> Bytes(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

}  // namespace

TEST(DefFileFormA, TextAndCompiledFormsGiveTheSameHandlerCalls) {
  Outcome text = ReadText(kSampleText, kTopTable);
  ASSERT_TRUE(text.ok);
  EXPECT_TRUE(text.messages.empty());
  EXPECT_EQ(text.calls, kSampleCalls);

  DtfaWriter writer;
  writer.Statements(SampleStatements()).End();
  Outcome compiled = Read(writer.Data(), true, kTopTable);
  ASSERT_TRUE(compiled.ok);
  EXPECT_TRUE(compiled.messages.empty());
  EXPECT_EQ(compiled.calls, text.calls);

  // The data may sit behind other bytes of the file (an archive entry) and be
  // followed by more: only size bytes from the current position count.
  std::vector<u8> trailing = writer.Data();
  trailing.insert(trailing.end(), {'x', 'y', 'z'});
  Outcome inside = Read(trailing, true, kTopTable, static_cast<u32>(writer.Data().size()), "ARCHIVE-HEADER");
  EXPECT_TRUE(inside.ok);
  EXPECT_EQ(inside.calls, text.calls);
  std::string longer = std::string(kSampleText) + "Skin \"broken\" { Size";
  // Minus 1 leaves out the terminating zero, so the limit falls right before the unfinished Skin
  // block, which would fail if it were read.
  Outcome limited = ReadText(longer, kTopTable, sizeof kSampleText - 1);
  EXPECT_TRUE(limited.ok);
  EXPECT_EQ(limited.calls, text.calls);
}

TEST(DefFileFormA, CompilerOutputMatchesTheFormatAndReadsBack) {
  fixture::TempDir folder;
  std::string path = WriteFile(folder, "sample.txt", std::string(kSampleText));
  BoundedFile file;
  ASSERT_TRUE(file.Open(path.c_str(), plat::OpenMode::Read));
  std::vector<u8> image;
  Recorder recorder;
  // The compiler gets no keyword table, so it checks syntax alone; unknown keywords and wrong
  // arguments show up when its result is read.
  ASSERT_TRUE(CompileDefinitionText(file, sizeof kSampleText - 1, image, Sink, &recorder));
  EXPECT_TRUE(recorder.messages.empty());

  DtfaWriter writer;
  writer.Statements(SampleStatements()).End();
  // Byte equality also covers the CRCs and the end statement, which a comparison of handler calls
  // would not show.
  EXPECT_EQ(image, writer.Data());
  Outcome compiled = Read(image, true, kTopTable);
  EXPECT_TRUE(compiled.ok);
  EXPECT_EQ(compiled.calls, kSampleCalls);

  // Syntax errors of the text form stop the compiler with the reader's message.
  std::string bad = WriteFile(folder, "bad.txt", std::string("Skin a.b;"));
  BoundedFile badFile;
  ASSERT_TRUE(badFile.Open(bad.c_str(), plat::OpenMode::Read));
  std::vector<u8> badImage;
  Recorder badRecorder;
  EXPECT_FALSE(CompileDefinitionText(badFile, 9, badImage, Sink, &badRecorder));
  EXPECT_EQ(badRecorder.messages, std::vector<std::string>{"\".b\" は使用できない文字を含んでいます。"});
}

namespace {

const DefKeyword kInnerTable[] = {
    {"Inner", "?", Record, nullptr},
    {"$EndBlock", "", Record, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
// Without an $EndBlock row a block using this table cannot be closed. Its keyword has no handler,
// so a statement is checked but calls nothing.
const DefKeyword kNoEndTable[] = {
    {"Inner", "?", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
// Fail has a handler that refuses, and Odd carries x, which the reader does not accept as a
// signature character. Both make the reading fail without a message.
const DefKeyword kCheckTable[] = {
    {"Key", "sn", Record, nullptr},     {"Ident", "i", Record, nullptr},      {"Any", "*", Record, nullptr},
    {"Block", "", Record, kInnerTable}, {"Open", "", Record, kNoEndTable},    {"Fail", "", Refuse, nullptr},
    {"Odd", "x", Record, nullptr},      {nullptr, nullptr, nullptr, nullptr},
};

// ok and messages are checked separately because surplus arguments give messages and still
// succeed, while some failures give none.
struct ErrorCase {
  const char* label;
  bool compiled;
  std::vector<u8> bytes;
  bool ok;
  std::vector<std::string> messages;
  u32 size = 0;  // 0: all bytes
};

const char kReadFailed[] = "ファイル読み込みに失敗しました。";
const char kBroken[] = "ファイルが壊れています。";

// Builds a complete file with correct CRCs, so a case that passes a bad value through it, such as
// end kind 4, tests the check of that value and not of a CRC.
std::vector<u8> Compiled(const std::vector<DtfaStatementShape>& statements) {
  DtfaWriter writer;
  writer.Statements(statements).End();
  return writer.Data();
}

std::vector<ErrorCase> ErrorCases() {
  std::vector<ErrorCase> cases;
  auto text = [&](const char* label, const std::string& source, bool ok, std::vector<std::string> messages) {
    cases.push_back({label, false, Bytes(source), ok, std::move(messages)});
  };
  text("plain statement", "Key \"a\" 1;", true, {});
  text("comment only", "# nothing\n", true, {});
  // A surplus argument is only a warning, given once for each, and the statement still runs. A
  // missing argument or one of the wrong type ends the reading.
  text("too many arguments warns once and runs", "Key \"a\" 1 2;", true, {"Key の引数が多すぎます。"});
  text("two extra arguments warn twice", "Key \"a\" 1 2 3;", true,
       {"Key の引数が多すぎます。", "Key の引数が多すぎます。"});
  text("too few arguments", "Key \"a\";", false, {"Key の引数が足りません。"});
  text("string expected", "Key 1 1;", false, {"Key : 第 1 引数は文字列でなければなりません。"});
  text("number expected", "Key \"a\" \"b\";", false, {"Key : 第 2 引数は数値でなければなりません。"});
  text("identifier expected", "Ident 5;", false, {"Ident : 第 1 引数は識別子でなければなりません。"});
  text("star takes none", "Any;", true, {});
  text("star takes anything", "Any -12 x \"s\" 0xff;", true, {});
  text("unknown keyword", "Nope;", false, {"Nope は無効な識別子です。"});
  // With no word before the semicolon the keyword is empty text, hence the message that starts
  // with a space.
  text("statement without keyword", ";", false, {" は無効な識別子です。"});
  text("full stop cannot be used", "a.b;", false, {"\".b\" は使用できない文字を含んでいます。"});
  // A word needs a blank between it and the semicolon before it. A closing brace does not, as the
  // tight case in SoundTokenRules shows.
  text("a word after a statement end joins it", "Any;Any;", false, {"\";Any\" は使用できない文字を含んでいます。"});
  text("0x1G is no number", "Any 0x1G;", false, {"\"0x1G\" は使用できない文字を含んでいます。"});
  text("012 is no number", "Any 012;", false, {"\"012\" は使用できない文字を含んでいます。"});
  text("0r is no number in text", "Any 0r112233;", false, {"\"0r112233\" は使用できない文字を含んでいます。"});
  text("block on keyword without table", "Key \"a\" 1 {", false, {"無効なブロック開始です。"});
  text("block end without block", "}", false, {"対応するブロック開始がありません。"});
  text("file ends inside block", "Block { Inner 1;", false, {"ブロック終端がありません。予期しないファイル終端です。"});
  text("file ends inside statement", "Any 1", false, {"ステートメント終端がありません。予期しないファイル終端です。"});
  text("file ends inside string", "Any \"open", false,
       {"ステートメント終端がありません。予期しないファイル終端です。"});
  text("inner arity", "Block { Inner; }", false, {"Inner の引数が足りません。"});
  text("inner keyword outside its block", "Block { } Inner 1;", false, {"Inner は無効な識別子です。"});
  text("block table without $EndBlock", "Open { }", false, {"$EndBlock は無効な識別子です。"});
  // Both Inner statements pass although their row has no handler; the failure comes from the file
  // ending with the block still open.
  text("keyword without handler", "Open { Inner 1; Inner x; ", false,
       {"ブロック終端がありません。予期しないファイル終端です。"});
  // Tokens in front of the closing brace belong to the block end statement. $EndBlock has an empty
  // signature, so the 5 is one argument too many and gives a warning.
  text("block end with arguments", "Block { Inner 1; 5 }", true, {"$EndBlock の引数が多すぎます。"});
  text("handler refuses", "Fail;", false, {});
  text("bad signature character", "Odd 1;", false, {});
  text("double-byte character outside quotes", "Any あ;", false, {});
  // 0x82 starts a two-byte character and the data ends before its second half, so this counts as a
  // failed read rather than as an unfinished statement.
  text("lead byte at the end", "Any \"\x82", false, {kReadFailed});
  // 259 bytes is the longest token for quoted strings and bare words alike; the quotes do not
  // count.
  text("259-byte string fits", "Any \"" + std::string(259, 'x') + "\";", true, {});
  text("260-byte string refused", "Any \"" + std::string(260, 'x') + "\";", false, {kReadFailed});
  text("259-byte word fits", "Any " + std::string(259, 'w') + ";", true, {});
  text("260-byte word refused", "Any " + std::string(260, 'w') + ";", false, {kReadFailed});
  // Promises 100 bytes where the file has 4. The reader must report the early end even though the
  // statement before it is complete.
  cases.push_back({"file shorter than its size", false, Bytes("Any;"), false, {kReadFailed}, 100});

  auto compiled = [&](const char* label, std::vector<u8> bytes, bool ok, std::vector<std::string> messages,
                      u32 size = 0) {
    cases.push_back({label, true, std::move(bytes), ok, std::move(messages), size});
  };
  // The offsets below follow from this layout: a 10-byte file header, a 12-byte statement header
  // at 10, then at 22 a 10-byte token header, with the token's text starting at 32.
  std::vector<u8> good = Compiled({{0, {{0, "Key"}, {1, "a"}, {2, "1"}}}});
  compiled("compiled statement", good, true, {});
  compiled("wrong tag", DtfaWriter("DTFB").End().Data(), false, {"異なるファイル形式か、ファイルが壊れています。"});
  std::vector<u8> headerCrc = good;
  headerCrc[9] ^= 1;
  compiled("bad header CRC", headerCrc, false, {kBroken});
  compiled("wrong version", DtfaWriter("DTFA", 0x00010000).End().Data(), false, {"未対応のファイルバージョンです。"});
  compiled("short header", std::vector<u8>(good.begin(), good.begin() + 6), false, {kReadFailed});
  // Size 10 covers the header alone, so the end statement lies outside the limit although the file
  // holds one.
  compiled("missing end statement", Compiled({}), false, {kReadFailed}, 10);
  // The first token header spans bytes 22 to 31, so a limit of 30 cuts through it.
  compiled("size ends inside a token", good, false, {kReadFailed}, 30);
  compiled("file shorter than its size", std::vector<u8>(good.begin(), good.end() - 1), false, {kReadFailed},
           static_cast<u32>(good.size()));
  std::vector<u8> statementCrc = good;
  statementCrc[10 + 4] ^= 0x40;  // end kind
  compiled("bad statement CRC", statementCrc, false, {kBroken});
  std::vector<u8> textCrc = good;
  textCrc[10 + 12 + 10] ^= 0x40;  // first byte of the first token's text
  compiled("bad token text CRC", textCrc, false, {kBroken});
  std::vector<u8> tokenCrc = good;
  tokenCrc[10 + 12 + 2] ^= 0x01;  // text length
  compiled("bad token header CRC", tokenCrc, false, {kBroken});
  compiled("end kind out of range", Compiled({{4, {{0, "Key"}}}}), false, {kBroken});
  compiled("token longer than 259 bytes", Compiled({{0, {{0, "Any"}, {1, std::string(260, 's')}}}}), false, {kBroken});
  compiled("compiled 259-byte token", Compiled({{0, {{0, "Any"}, {1, std::string(259, 's')}}}}), true, {});
  compiled("compiled unknown keyword", Compiled({{0, {{0, "Nope"}}}}), false, {"Nope は無効な識別子です。"});
  compiled("compiled wrong type", Compiled({{0, {{0, "Key"}, {2, "1"}, {2, "1"}}}}), false,
           {"Key : 第 1 引数は文字列でなければなりません。"});
  compiled("compiled file ends in block", Compiled({{1, {{0, "Block"}}}}), false,
           {"ブロック終端がありません。予期しないファイル終端です。"});
  return cases;
}

}  // namespace

TEST(DefFileFormA, ErrorMessages) {
  for (const ErrorCase& c : ErrorCases()) {
    // Adds the case's label to failure output, since all cases fail on the same lines of this
    // loop.
    SCOPED_TRACE(c.label);
    Outcome outcome = Read(c.bytes, c.compiled, kCheckTable, c.size);
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.messages, c.messages);
  }
}

TEST(DefFileFormA, SoundTokenRules) {
  // An empty quoted string is a token, not the end of the file.
  Outcome empty = ReadText("Any \"\" 1; Key \"\" 2;", kCheckTable);
  EXPECT_TRUE(empty.ok);
  EXPECT_EQ(empty.calls, (std::vector<std::string>{"0|0:Any 1: 2:1", "0|0:Key 1: 2:2"}));
  // Strings and statement ends need no blanks before them; "#" inside a string is text.
  Outcome tight = ReadText("Block{ Inner\"#x\";} Any;", kCheckTable);
  EXPECT_TRUE(tight.ok);
  EXPECT_EQ(tight.calls, (std::vector<std::string>{"1|0:Block", "0|0:Inner 1:#x", "2|", "0|0:Any"}));
  // A refused statement stops the reading: nothing after it runs.
  Outcome stop = ReadText("Any 1; Fail; Any 2;", kCheckTable);
  EXPECT_FALSE(stop.ok);
  EXPECT_EQ(stop.calls, (std::vector<std::string>{"0|0:Any 2:1", "0|0:Fail"}));
}

TEST(DefFileFormA, InvalidCallsAndDefaultSink) {
  fixture::TempDir folder;
  std::string path = WriteFile(folder, "x.dta", std::string("Nope;"));
  BoundedFile file;
  ASSERT_TRUE(file.Open(path.c_str(), plat::OpenMode::Read));
  // These calls each break one precondition: no file, size 0, no table and, further down, a file
  // that was not opened. They must also leave file at its start, because the last reading expects
  // "Nope;" from there.
  EXPECT_FALSE(ReadDefinitionFile(nullptr, 5, false, kCheckTable, nullptr, nullptr));
  EXPECT_FALSE(ReadDefinitionFile(&file, 0, false, kCheckTable, nullptr, nullptr));
  EXPECT_FALSE(ReadDefinitionFile(&file, 5, false, nullptr, nullptr, nullptr));
  BoundedFile closed;
  EXPECT_FALSE(ReadDefinitionFile(&closed, 5, false, kCheckTable, nullptr, nullptr));

  // Without a sink the message goes to TraceNotify.
  static std::vector<std::string> notified;
  // The vector is static because the sink is a lambda without captures. Clearing it keeps a
  // repeated run in the same process from seeing old messages.
  notified.clear();
  {
    testsupport::ScopedNotifySink sink([](const char* message) -> u32 {
      notified.push_back(message);
      return 0;
    });
    EXPECT_FALSE(ReadDefinitionFile(&file, 5, false, kCheckTable, nullptr, nullptr));
  }
  EXPECT_EQ(notified, std::vector<std::string>{"Nope は無効な識別子です。"});
}

TEST(DefFileFormA, NumberTokens) {
  // Negative values wrap to 32 bits, so -12 becomes 0xFFFFFFF4. After 0r the hex pairs are taken
  // as bytes, lowest first: 0r112233 gives 0x00332211. ParseDefNumber returns a value even where
  // IsDefNumberToken says no: for 12a it stops at the letter and gives 12, so the value alone does
  // not prove that a token is a number.
  struct Case {
    const char* text;
    bool isNumber;
    u32 value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"123", true, 123},
      {"-12", true, 0xFFFFFFF4u},
      {"+7", true, 7},
      {"-", true, 0},
      {"01", true, 1},
      {"0x1F", true, 31},
      {"0X1f", true, 31},
      {"0xFFFFFFFF", true, 0xFFFFFFFFu},
      {"0x1G", false, 0},
      {"0b101", true, 5},
      {"0B2", false, 0},
      {"0o17", true, 15},
      {"0O8", false, 0},
      {"012", false, 0},
      {"0r112233", false, 0x00332211},
      {"0R11223344", false, 0x44332211},
      {"0rFF", false, 0x000000FF},
      {"12a", false, 12},
      {"1-2", false, 1},
      {"abc", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsDefNumberToken(c.text), c.isNumber);
    EXPECT_EQ(ParseDefNumber(c.text), c.value);
  }
}
