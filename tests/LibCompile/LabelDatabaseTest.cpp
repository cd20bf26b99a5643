/*
 * Builds label database images, loads them and checks the lookups, the load codes and the
 * messages. The fixture's Load sends each image through a file into the member database and
 * through memory into a second one, and requires the same result from both. A load that fails in
 * the parser returns 11, while the parser's own code appears only as "code=0x..." in the last
 * message, so tests that care about the cause search the collected texts. Images are stored
 * scrambled: to damage a chosen field, a test builds the plain image, changes it and applies the
 * codec last.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "LibCompile/LabelDatabase.h"
#include "LibCompile/LabelDatabaseCodec.h"
#include "Platform/Text.h"
#include "support/ScenarioWriter.h"

namespace {

using fixture::Bytes;
using fixture::LabelShape;

// Collects messages through a plain function pointer: the user value carries the address of this
// object, which therefore has to outlive the database's use of the callback.
struct Messages {
  std::vector<std::string> texts;
  static u32 Take(u32, const char* text, uintptr_t user) {
    reinterpret_cast<Messages*>(user)->texts.push_back(text);
    return 0;
  }
};

class LabelDatabaseTest : public testing::Test {
 protected:
  void SetUp() override {
    m_dir = fixture::MakeTempFolder("labels");
    m_db.SetMessageCallback(Messages::Take, reinterpret_cast<uintptr_t>(&m_messages));
  }
  void TearDown() override { fixture::RemoveFolder(m_dir); }
  // Loads the bytes from a file and, into a second database, from memory:
  // both ways must give the same code and groups.
  // The second database reports to notify with memoryUser.
  u32 Load(const Bytes& b, LabelNotifyCallback notify = nullptr, uintptr_t memoryUser = 0) {
    const std::string path = m_dir + "0.cd";
    fixture::WriteBytes(path, b);
    const u32 fromFile = m_db.LoadFile(path.c_str());
    LabelDatabase memory;
    Messages quiet;
    // The second database gets its own collector, so m_messages holds only what the member
    // database reported.
    memory.SetMessageCallback(Messages::Take, reinterpret_cast<uintptr_t>(&quiet));
    memory.SetNotify(notify, memoryUser);
    // The path is passed along with the bytes so that both loads can be compared by their message
    // text.
    EXPECT_EQ(memory.LoadFromMemory(b.data(), b.size(), path.c_str()), fromFile);
    EXPECT_EQ(memory.GetGroupCount(), m_db.GetGroupCount());
    // Both lists are checked first because back() on an empty vector is undefined, and a
    // successful load may report nothing.
    if (!quiet.texts.empty() && !m_messages.texts.empty()) EXPECT_EQ(quiet.texts.back(), m_messages.texts.back());
    return fromFile;
  }
  // Each shape lists name, offset, second key, label id and flag index. In group 1 "zz" and "aa"
  // share second key 9 and id 1 on purpose: which of them a lookup returns shows the order of the
  // search.
  static std::vector<std::vector<LabelShape>> Sample() {
    return {{{"start", 0, 5, 1, 0xFFFFFFFFu}, {"middle", 24, 6, 2, 3}},
            {{"zz", 36, 9, 1, 0}, {"aa", 48, 9, 1, 1}, {"mm", 60, 7, 4, 2}}};
  }
  std::string m_dir;
  Messages m_messages;
  LabelDatabase m_db;
};

// The codec is its own inverse, so one function serves both directions. Multiplying by 7, an odd
// number, makes the 1000 bytes run through all 256 values.
TEST(LabelDatabaseCodec, TwiceRestoresAndMatchesItsDescription) {
  Bytes b(1000);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<u8>(i * 7);
  Bytes c = b;
  LabelDatabaseFileImageCodec(c.data(), static_cast<u32>(c.size()));
  Bytes expected = b;
  fixture::LabelCodec(expected);
  EXPECT_EQ(c, expected);
  LabelDatabaseFileImageCodec(c.data(), static_cast<u32>(c.size()));
  EXPECT_EQ(c, b);
  // A length of zero must leave the buffer alone, with or without a pointer.
  LabelDatabaseFileImageCodec(nullptr, 0);
  LabelDatabaseFileImageCodec(c.data(), 0);
  EXPECT_EQ(c, b);
}

TEST_F(LabelDatabaseTest, FileCodecRewritesThroughAFreshFile) {
  const std::string p = m_dir + "x.cd";
  Bytes b = {1, 2, 3, 4, 5};
  fixture::WriteBytes(p, b);
  EXPECT_EQ(LabelDatabaseFileCodec(p.c_str()), 0u);
  Bytes expected = b;
  fixture::LabelCodec(expected);
  EXPECT_EQ(fixture::ReadBytes(p), expected);
  EXPECT_EQ(LabelDatabaseFileCodec(p.c_str()), 0u);
  EXPECT_EQ(fixture::ReadBytes(p), b);
  // A missing file gives 4, and the failed call must not leave a new file under that name.
  EXPECT_EQ(LabelDatabaseFileCodec((m_dir + "missing.cd").c_str()), 4u);
  EXPECT_FALSE(std::ifstream(m_dir + "missing.cd").good());
}

TEST_F(LabelDatabaseTest, LooksUpByNameSecondKeyAndIdInNameOrder) {
  ASSERT_EQ(Load(fixture::BuildLabelDatabase(Sample())), 0u);
  EXPECT_EQ(m_db.GetGroupCount(), 2u);
  const LabelRecord* r = m_db.FindByName(0, "middle");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->offset, 24u);
  EXPECT_EQ(r->flagIndex, 3u);
  // The file field of a found record is the number of its group.
  EXPECT_EQ(r->file, 0u);
  // "zz" exists, but in group 1; a lookup stays inside the group it is given.
  EXPECT_EQ(m_db.FindByName(0, "zz"), nullptr);
  // "aa" comes before "zz" in name order although it was stored second.
  ASSERT_NE(m_db.FindById(1, 1), nullptr);
  EXPECT_STREQ(m_db.FindById(1, 1)->labelName, "aa");
  EXPECT_STREQ(m_db.FindBySecondKey(1, 9)->labelName, "aa");
  EXPECT_STREQ(m_db.FindBySecondKey(1, 7)->labelName, "mm");
  EXPECT_EQ(m_db.FindById(2, 1), nullptr);  // group past the count
  EXPECT_EQ(m_db.FindById(0, 99), nullptr);
}

TEST_F(LabelDatabaseTest, NamesSortAsMultibyteCharacters) {
  // Half-width kana (one byte 0xB1) sorts before a double-byte character
  // with lead 0x82, although its byte is greater.
  const std::string kana = "\xB1";
  const std::string wide = "\x82\xA0";
  MultiByteLess less;
  EXPECT_TRUE(less(kana, wide));
  EXPECT_FALSE(less(wide, kana));
  // A name that is a prefix of another sorts first.
  EXPECT_TRUE(less("a", "ab"));
  // Both labels have second key 1, so the lookup returns the first in name order. The kana name
  // was stored second, with offset 12, and that offset is expected.
  ASSERT_EQ(Load(fixture::BuildLabelDatabase({{{wide, 0, 1, 5, 0}, {kana, 12, 1, 5, 0}}})), 0u);
  EXPECT_EQ(m_db.FindBySecondKey(0, 1)->offset, 12u);
}

TEST_F(LabelDatabaseTest, BrokenFilesGiveTheirCodes) {
  // The false argument leaves the image unscrambled, so bytes can be changed at known positions
  // before the codec runs.
  const Bytes good = fixture::BuildLabelDatabase(Sample(), false);
  auto scrambled = [](Bytes b) {
    fixture::LabelCodec(b);
    return b;
  };
  struct Case {
    const char* what;
    Bytes bytes;
    // 0 means that only the outer code 11 is checked, not the parser's code in the message.
    u32 parser;
  };
  std::vector<Case> cases;
  // Five bytes are less than the ten of the file header; the parser answers 2.
  cases.push_back({"five bytes", scrambled(Bytes(good.begin(), good.begin() + 5)), 2});
  // The positions hit both ends of the file header (0 and 9), the first record (20 and 40) and the
  // CRC that closes the last record (the two counted from the end).
  for (size_t at : {size_t{0}, size_t{9}, size_t{20}, size_t{40}, good.size() - 3, good.size() - 1}) {
    Bytes b = good;
    b[at] ^= 0x10;
    cases.push_back({"changed byte", scrambled(b), 0});
  }
  // The two labels differ in offset and id, so the equal name alone makes them duplicates. Equal
  // second keys or ids are accepted, as Sample shows.
  cases.push_back({"duplicate", fixture::BuildLabelDatabase({{{"a", 0, 0, 1, 0}, {"a", 12, 0, 2, 0}}}), 14});
  cases.push_back({"truncated", scrambled(Bytes(good.begin(), good.end() - 2)), 0});
  for (const auto& c : cases) {
    m_messages.texts.clear();
    EXPECT_EQ(Load(c.bytes), 11u) << c.what;
    // A refused image leaves no groups behind, not even those read before the damage.
    EXPECT_EQ(m_db.GetGroupCount(), 0u) << c.what;
    ASSERT_FALSE(m_messages.texts.empty()) << c.what;
    if (c.parser) {
      char code[32];
      std::snprintf(code, sizeof code, "code=0x%08x", c.parser);
      EXPECT_NE(m_messages.texts.back().find(code), std::string::npos) << c.what << ": " << m_messages.texts.back();
    }
  }
  EXPECT_EQ(m_db.LoadFile((m_dir + "missing.cd").c_str()), 4u);
  // Messages are CP932, like this test's literals; the path inside is host text.
  EXPECT_EQ(m_messages.texts.back().find("ファイル \"" + plat::HostText((m_dir + "missing.cd").c_str()) + "\" が開けませんでした。 : "),
            0u);
}

// A folder with a Japanese name: shown, the message's own text is converted
// and the path keeps its UTF-8 bytes.
TEST_F(LabelDatabaseTest, HostPathsInMessagesStayUtf8) {
  // The folder is not created, so opening fails with 4 and the path ends up in the message. The
  // casts are there because u8 literals have their own character type from C++20 on.
  const std::string folder = m_dir + reinterpret_cast<const char*>(u8"ソフト") + "/";
  const std::string path = folder + "0.cd";
  EXPECT_EQ(m_db.LoadFile(path.c_str()), 4u);
  ASSERT_FALSE(m_messages.texts.empty());
  // The path is embedded in a CP932 message, so converting the whole text back must return it byte
  // for byte.
  const std::string shown = plat::Cp932ToUtf8(m_messages.texts.back().c_str());
  EXPECT_NE(shown.find(std::string(reinterpret_cast<const char*>(u8"ファイル \"")) + path + "\""), std::string::npos)
      << shown;
  EXPECT_NE(shown.find(reinterpret_cast<const char*>(u8"が開けませんでした。")), std::string::npos) << shown;
}

TEST_F(LabelDatabaseTest, CrcOfAChangedByteIsParserCode12) {
  Bytes b = fixture::BuildLabelDatabase(Sample(), false);
  b[b.size() - 5] ^= 0x01;  // inside the last record's flag index
  fixture::LabelCodec(b);
  EXPECT_EQ(Load(b), 11u);
  // 0x0c is 12, the parser's code for a CRC that does not match.
  EXPECT_NE(m_messages.texts.back().find("code=0x0000000c"), std::string::npos);
}

// A damaged terminator is a damaged record: its CRC reports it, before the
// name is looked at.
TEST_F(LabelDatabaseTest, DamagedNameTerminatorIsACrcFailure) {
  const Bytes good = fixture::BuildLabelDatabase({{{"abc", 0, 0, 1, 0}}}, false);
  // File header 10, group header 10, length word 4 and the three letters put the terminator at
  // offset 27.
  const size_t terminator = 10 + 10 + 4 + 3;
  ASSERT_EQ(good[terminator], 0);
  // Flipping any single bit of a zero byte makes it non-zero, so all eight variants lose the
  // terminator.
  for (int bit = 0; bit < 8; ++bit) {
    Bytes b = good;
    b[terminator] ^= static_cast<u8>(1u << bit);
    fixture::LabelCodec(b);
    m_messages.texts.clear();
    EXPECT_EQ(Load(b), 11u) << bit;
    ASSERT_FALSE(m_messages.texts.empty());
    EXPECT_NE(m_messages.texts.back().find("code=0x0000000c"), std::string::npos) << bit << m_messages.texts.back();
  }
}

TEST_F(LabelDatabaseTest, NameWithoutTerminatorIsRefused) {
  Bytes b = fixture::BuildLabelDatabase({{{"abc", 0, 0, 1, 0}}}, false);
  // The record starts after the file header (10) and group header (10): its
  // length word, then "abc\0". Replace the zero and fix the record CRC.
  const size_t rec = 10 + 10;
  ASSERT_EQ(b[rec + 4 + 3], 0);
  b[rec + 4 + 3] = 'd';
  // The record body is 24 bytes: the length word, four name bytes and 16 bytes of fields. PutCrc
  // appends the new checksum, and the copy writes it over the old one. Without a matching CRC the
  // parser would stop with 12 and not reach the name check, which answers 11 (0x0b).
  Bytes body(b.begin() + rec, b.begin() + rec + 4 + 4 + 16);
  fixture::PutCrc(body, 0);
  std::copy(body.begin(), body.end(), b.begin() + rec);
  fixture::LabelCodec(b);
  EXPECT_EQ(Load(b), 11u);
  EXPECT_NE(m_messages.texts.back().find("code=0x0000000b"), std::string::npos);
}

// Notes each kind it is called with and answers 7 at kind 1, 0 otherwise.
u32 AbortOnRecord(u32 kind, uintptr_t, uintptr_t user) {
  auto* kinds = reinterpret_cast<std::vector<u32>*>(user);
  kinds->push_back(kind);
  return kind == 1 ? 7 : 0;
}

TEST_F(LabelDatabaseTest, NotifyAnswerAbortsTheLoad) {
  std::vector<u32> kinds, memoryKinds;
  m_db.SetNotify(AbortOnRecord, reinterpret_cast<uintptr_t>(&kinds));
  EXPECT_EQ(Load(fixture::BuildLabelDatabase(Sample()), AbortOnRecord, reinterpret_cast<uintptr_t>(&memoryKinds)), 11u);
  // The sample has five records, but kind 1 appears once: the answer 7 ends the load at the first
  // record. Kind 2 is still reported after the abort, and the 7 shows up as the code in the
  // message.
  EXPECT_EQ(kinds, (std::vector<u32>{0, 1, 2}));
  EXPECT_EQ(memoryKinds, kinds);
  EXPECT_NE(m_messages.texts.back().find("code=0x00000007"), std::string::npos);
  m_db.SetNotify(nullptr, 0);
  // An aborted load does not spoil the database; without the callback the same object loads the
  // same image.
  EXPECT_EQ(Load(fixture::BuildLabelDatabase(Sample())), 0u);
}

TEST_F(LabelDatabaseTest, GlobalLookupsCopyOrFillUnknown) {
  fixture::WriteBytes(m_dir + "0.cd", fixture::BuildLabelDatabase(Sample()));
  LabelDatabase& db = GetLabelDatabase();
  ASSERT_EQ(db.LoadFile((m_dir + "0.cd").c_str()), 0u);
  LabelRecord r;
  ASSERT_TRUE(GetLabelByName(&r, 0, "start"));
  EXPECT_EQ(r.secondKey, 5u);
  // The image has no scenario name for this label, and the placeholder text stands in even though
  // the lookup succeeds.
  EXPECT_STREQ(r.scenarioName, "???");
  // On a miss the record is overwritten too, so nothing of "start" from the lookup before remains
  // in it.
  EXPECT_FALSE(GetLabelById(&r, 0, 42));
  EXPECT_EQ(r.labelId, 0xFFFFFFFFu);
  EXPECT_EQ(r.secondKey, 0xFFFFFFFFu);
  EXPECT_EQ(r.file, 0xFFFFFFFFu);
  EXPECT_EQ(r.offset, 0xFFFFFFFFu);
  EXPECT_STREQ(r.scenarioName, "???");
  EXPECT_STREQ(r.labelName, "???");
  // Second key 5 exists in group 0, so the refusal comes from the null output pointer.
  EXPECT_FALSE(GetLabelBySecondKey(nullptr, 0, 5));
  ASSERT_TRUE(GetLabelBySecondKey(&r, 1, 7));
  EXPECT_EQ(r.offset, 60u);
  // The global database outlives the test and is emptied for those that follow.
  db.Free();
}

}  // namespace
