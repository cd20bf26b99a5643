/*
 * Reads definitions into an EudcDatabase, either as script text or as compiled bytes, and checks
 * which entries come out and why a reading stops. Both forms take the same path: the bytes go into
 * a temporary file, a BoundedFile opens it, and ReadDefinition gets the exact length and a flag
 * for the form. Refusals are observed through a trace sink that appends to one list shared by the
 * file, so a test has to clear it before the reading it wants to look at. A last group skips the
 * file and calls Add directly, to pin down which placeholders count as equal.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LibApp/BoundedFile.h"
#include "LibApp/Trace.h"
#include "LibCompile/EudcDatabase.h"
#include "support/DtfaWriter.h"
#include "support/LogSinks.h"
#include "support/TempDir.h"

namespace {

// Grows for as long as a sink with Observe is installed. Clearing it before a reading makes
// front() the first trace of that reading.
std::vector<std::string> g_traces;
void Observe(const SrcPos*, u32, const char* message) { g_traces.push_back(message); }

// The checks are EXPECT because ASSERT can only be used in functions returning void. The file is
// declared after the folder and so is destroyed before it.
bool ReadInto(EudcDatabase& database, const std::vector<u8>& bytes, bool compiled) {
  fixture::TempDir folder;
  std::string path = folder.File("eudc.dta");
  EXPECT_TRUE(fixture::WriteBytes(path, bytes));
  BoundedFile file;
  EXPECT_TRUE(file.Open(path.c_str(), plat::OpenMode::Read));
  return database.ReadDefinition(&file, static_cast<u32>(bytes.size()), compiled);
}

bool ReadText(EudcDatabase& database, const std::string& text) {
  return ReadInto(database, std::vector<u8>(text.begin(), text.end()), false);
}

// The entry starts zeroed and at most size - 1 bytes are copied, so the placeholder is terminated
// even when the text is too long.
EudcEntry Entry(const char* placeholder) {
  EudcEntry entry{};
  std::strncpy(entry.placeholder, placeholder, sizeof entry.placeholder - 1);
  return entry;
}

// A failed ASSERT leaves only this helper, not the calling test; the trace adds the key to each
// failure so the call can be told apart.
void ExpectEntry(const EudcDatabase& database, const char* key, u8 kind, u8 fontId, u32 textPlaceholder, u32 code) {
  SCOPED_TRACE(key);
  const EudcEntry* entry = database.Find(key);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->kind, kind);
  EXPECT_EQ(entry->fontId, fontId);
  EXPECT_EQ(entry->textPlaceholder, textPlaceholder);
  EXPECT_EQ(entry->code, code);
}

// The first number after the placeholder has a different role in each block. In the single-byte
// block 0x2665 becomes textPlaceholder and 0x41 the code; in the double-byte block 0x8140 is the
// code and textPlaceholder stays 0.
const char kDefinition[] =
    "ExternalSingleByteFont 3 {\n"
    "  char \"[heart]\" 0x2665 0x41;\n"
    "  char \"Ｓｔａｒ\" 10 255;\n"
    "}\n"
    "ExternalDoubleByteFont 0xFF {\n"
    "  char \"[Kanji1]\" 0x8140 7;\n"
    "}\n";

}  // namespace

TEST(EudcDatabase, ReadsBothFormsAndFindsIgnoringCase) {
  EudcDatabase text;
  ASSERT_TRUE(ReadText(text, kDefinition));
  EXPECT_EQ(text.GetCount(), 3u);
  ExpectEntry(text, "[HEART]", 0, 3, 0x2665, 0x41);
  ExpectEntry(text, "ｓｔＡＲ", 0, 3, 10, 255);
  ExpectEntry(text, "[kanji1]", 1, 255, 0, 0x8140);
  // A prefix of a stored placeholder is no match; the whole string has to agree.
  EXPECT_EQ(text.Find("[heart"), nullptr);
  EXPECT_EQ(text.Find(nullptr), nullptr);

  // The same kind of content in compiled form: the statement tagged 1 opens the block, 0 is a
  // plain statement and 2 closes the block. Numbers are still stored as text, so "0b1" has to be
  // parsed as binary and gives font id 1.
  fixture::DtfaWriter writer;
  writer
      .Statements({
          {1, {{0, "ExternalDoubleByteFont"}, {2, "0b1"}}},
          {0, {{0, "char"}, {1, "〓"}, {2, "65535"}, {2, "0"}}},
          {2, {}},
      })
      .End();
  EudcDatabase compiled;
  ASSERT_TRUE(ReadInto(compiled, writer.Data(), true));
  ExpectEntry(compiled, "〓", 1, 1, 0, 65535);
}

TEST(EudcDatabase, RefusedStatementsStopTheReadingAndKeepEarlierEntries) {
  struct Case {
    const char* block;      // the block opener
    const char* statement;  // null: a placeholder of 68 bytes
    const char* message;    // the first trace of the refusal
  };
  const Case cases[] = {
      {"ExternalSingleByteFont 256", "", "ExternalSingleByteFont : フォントＩＤは 0 ～ 255 の範囲で指定してください。"},
      {"ExternalDoubleByteFont -1", "", "ExternalDoubleByteFont : フォントＩＤは 0 ～ 255 の範囲で指定してください。"},
      {"ExternalSingleByteFont 0", "char \"\" 1 1;", "char : スクリプトプレースホルダに空の文字列は指定できません。"},
      {"ExternalSingleByteFont 0", "char \"x\" 65536 1;",
       "char : テキストプレースホルダが２バイトの範囲を超えています。"},
      {"ExternalSingleByteFont 0", "char \"x\" 1 256;", "char : 文字コードが１バイトの範囲を超えています。"},
      {"ExternalSingleByteFont 0", "char \"KEEP\" 1 1;", "char : スクリプトプレースホルダが重複しています。"},
      {"ExternalSingleByteFont 0", nullptr, "error."},
      {"ExternalDoubleByteFont 0", "char \"\" 1 0;", "char : プレースホルダに空の文字列は指定できません。"},
      {"ExternalDoubleByteFont 0", "char \"x\" 65536 0;", "char : 文字コードが２バイトの範囲を超えています。"},
      {"ExternalDoubleByteFont 0", "char \"Keep\" 1 0;", "char : プレースホルダが重複しています。"},
      {"ExternalDoubleByteFont 0", "char x 1 0;", "char : 第 1 引数は文字列でなければなりません。"},
  };
  // One byte more than the 67 that the limits at the end of this test accept.
  const std::string tooLong = "char \"" + std::string(68, 'p') + "\" 1 1;";
  auto sink = std::make_unique<testsupport::ScopedTraceSink>(Observe);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement ? c.statement : c.block);
    EudcDatabase database;
    // "keep" stands before the refused statement and "after" behind it. The count of 1 and the
    // failed lookup of "after" then show that reading ended at the refusal without dropping what
    // was already stored.
    std::string text = std::string("ExternalSingleByteFont 1 { char \"keep\" 2 3; }\n") + c.block + " {\n" +
                       (c.statement ? c.statement : tooLong.c_str()) + "\n char \"after\" 1 1;\n}\n";
    g_traces.clear();
    EXPECT_FALSE(ReadText(database, text));
    ASSERT_FALSE(g_traces.empty());
    // Only the first trace is compared, since a refusal may be followed by further ones.
    EXPECT_EQ(g_traces.front(), c.message);
    EXPECT_EQ(database.GetCount(), 1u);
    ExpectEntry(database, "keep", 0, 1, 2, 3);
    EXPECT_EQ(database.Find("after"), nullptr);
  }
  sink.reset();
  // The limits themselves are accepted.
  EudcDatabase limits;
  // The largest accepted values: font id 255, 67 placeholder bytes, text placeholder 65535 and
  // single-byte code 255, then double-byte code 65535 with font id 0.
  std::string text = "ExternalSingleByteFont 255 { char \"" + std::string(67, 'p') +
                     "\" 65535 255; }\nExternalDoubleByteFont 0 { char \"d\" 65535 0; }\n";
  EXPECT_TRUE(ReadText(limits, text));
  EXPECT_EQ(limits.GetCount(), 2u);
}

TEST(EudcDatabase, AddRefusesEmptyUnterminatedAndDuplicatePlaceholders) {
  EudcDatabase database;
  EXPECT_FALSE(database.Add(Entry("")));
  // Every byte is filled, so no terminator is left inside the array.
  EudcEntry unterminated{};
  std::memset(unterminated.placeholder, 'u', sizeof unterminated.placeholder);
  EXPECT_FALSE(database.Add(unterminated));
  EXPECT_TRUE(database.Add(Entry("abc")));
  EXPECT_FALSE(database.Add(Entry("ABC")));
  EXPECT_TRUE(database.Add(Entry("abd")));
  // Three Add calls used acceptable text, but "ABC" equals "abc" without case, so two entries
  // remain.
  EXPECT_EQ(database.GetCount(), 2u);
  // Double-byte characters are compared whole: trail bytes 'A' and 'a' are no letters.
  EXPECT_TRUE(database.Add(Entry("\x83\x41")));
  EXPECT_TRUE(database.Add(Entry("\x83\x61")));
  // Full-width Latin letters fold like ASCII ones.
  EXPECT_TRUE(database.Add(Entry("\x82\x60")));
  EXPECT_FALSE(database.Add(Entry("\x82\x81")));
  EXPECT_EQ(database.GetCount(), 5u);
  // The local database shares nothing with the global one, which is still empty. This holds only
  // while no other test in the process leaves entries there.
  EXPECT_EQ(GetEudcDatabase().GetCount(), 0u);
}
