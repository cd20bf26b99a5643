/*
 * Checks that a text pack survives being written and read back, and that a refused load leaves its
 * target unchanged. PackShape describes a pack, Write builds its bytes, and Load and Save pass
 * bytes through a real pack. MakeLive prepares a pack before a load that must fail, and ExpectLive
 * inspects it afterwards. The final test compares pixels drawn before saving with pixels drawn
 * after loading.
 */
#include "Game/TextControl/AdvTextInfoPack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibApp/BoundedFile.h"
#include "LibGame/ScenarioKeys.h"
#include "Platform/File.h"
#include "TextFieldFixture.h"
#include "support/FontBlockWriter.h"
#include "support/PbtsWriter.h"
#include "support/TempDir.h"
#include "support/TextPackWriter.h"
#include "support/TextTableWriter.h"

namespace {

using fixture::Bytes;

const std::string kYomi = fixture::ScrambleText("AB", scenario_keys::kTextRecordKey);

// The defaults form a pack that Load accepts, so a test spoils just the member it needs. They
// differ from what MakeLive sets, such as voiceId 77 against 999, so a partial load would show.
struct PackShape {
  fixture::TextPackHeader header{1, 77, 0x1234, 3, kTextModeExtended | kTextOptionShowName, 2, 4, 10, 20, 640, 200, 5};
  // The first record is six characters in eight bytes, as two of them take two bytes. The second
  // is nine bytes that count as seven: six letters, and code 1 together with the two bytes after
  // it.
  std::vector<std::string> records{"\x82\xa0\x82\xa0" "AAAA", "AAAAAA\x01xy"};
  std::vector<fixture::RubyBlockEntry> standing{{0, 1, 1, 1, 3, kYomi, {}}};
  std::vector<fixture::RubyBlockEntry> accumulated{{1, 2, 2, 3, 4, kYomi, {}}, {0, 0, 0, 0, 9, "", {}}};
  std::vector<fixture::FontBlockEntry> fonts{{"face", 1, 0, 2, 0xF001, 0xFF000000u, 0xFF000000u}};
  std::vector<fixture::IndentBlockEntry> indents{{1, 2}};
  std::vector<fixture::ColourBlockEntry> colours{{0, 0, 6}};
  std::optional<u32> rubyCount;
};

Bytes Write(const PackShape& s) {
  Bytes out = fixture::WriteTextPackHeader(s.header);
  auto add = [&](const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); };
  fixture::PbtsShape text;
  text.records = s.records;
  text.markCount = static_cast<u32>(s.records.size());
  // The mark sits at the end of the text, with the defaults at 2 records and 9 bytes. There must
  // be at least one record, because back() needs an element.
  text.markLength = static_cast<u32>(s.records.back().size());
  add(fixture::WritePbts(text));
  add(fixture::WriteRubyBlock(s.standing));
  add(fixture::WriteRubyBlock(s.accumulated, s.rubyCount));
  add(fixture::WriteFontBlock(s.fonts));
  add(fixture::WriteFontBlock({}));
  add(fixture::WriteIndentBlock(s.indents));
  add(fixture::WriteColourBlock(s.colours));
  return out;
}

bool Load(AdvTextInfoPack& pack, const Bytes& bytes) {
  BoundedFile file;
  // This is an expectation because gtest assertions need a function returning void.
  EXPECT_TRUE(file.OpenMemory(bytes.data(), bytes.size()));
  return pack.Load(file);
}

Bytes Save(const AdvTextInfoPack& pack) {
  testsupport::TempDir dir;
  const std::string path = dir / "pack";
  plat::File file;
  EXPECT_TRUE(file.Open(path.c_str(), plat::OpenMode::CreateAlways));
  EXPECT_TRUE(pack.Save(file));
  // Closed before reading back, so that everything written is in the file.
  file.Close();
  return fixture::ReadBytes(path);
}

// A live pack whose fields show whether a refused load touched it.
void MakeLive(AdvTextInfoPack& pack) {
  pack.voiceId = 999;
  pack.x = 1;
  PekTextRecord r{3, "AAA"};
  // A failed assertion here ends this helper, not the test that called it.
  ASSERT_TRUE(pack.text.AppendRecords(1, &r));
  TextIndentEntry i{7, 7, false};
  ASSERT_TRUE(pack.indents.Add(&i));
}

void ExpectLive(const AdvTextInfoPack& pack) {
  EXPECT_EQ(pack.voiceId, 999u);
  EXPECT_EQ(pack.x, 1);
  EXPECT_EQ(pack.text.GetCount(), 1u);
  ASSERT_EQ(pack.indents.GetEntries().size(), 1u);
  EXPECT_EQ(pack.indents.GetEntries()[0].line, 7u);
}

TEST(AdvTextInfoPack, AWrittenPackLoadsAndSavesBackToTheSameBytes) {
  const Bytes bytes = Write(PackShape{});
  AdvTextInfoPack pack;
  ASSERT_TRUE(Load(pack, bytes));
  EXPECT_EQ(pack.recordFlags, 1u);
  EXPECT_EQ(pack.voiceId, 77u);
  EXPECT_EQ(pack.messageKey, 0x1234u);
  EXPECT_EQ(pack.typingMode, 2u);
  EXPECT_EQ(pack.colourIndex, 4);
  EXPECT_EQ(pack.width, 640);
  EXPECT_EQ(pack.skin, 5u);
  EXPECT_TRUE(pack.IsShowName());
  EXPECT_FALSE(pack.IsAutoPageFeed());
  EXPECT_EQ(pack.text.GetCount(), 2u);
  EXPECT_EQ(pack.accumulatedRuby.GetEntries().size(), 2u);
  EXPECT_EQ(pack.fonts.GetEntries().size(), 1u);
  EXPECT_EQ(pack.recordIndex, 0u);  // not saved: zero until the header is read again
  pack.ReadHeader();
  EXPECT_EQ(pack.recordIndex, 1u);
  EXPECT_EQ(pack.recordDisplayLength, 7u);  // six characters and code 1
  EXPECT_EQ(pack.recordByteLength, 9u);
  // The bytes match although ReadHeader has moved the position, so the position is not part of the
  // saved form. Restored ruby must also count as shown, or Save would leave it out.
  EXPECT_EQ(Save(pack), bytes);

  AdvTextInfoPack copy;
  ASSERT_TRUE(copy.Copy(&pack));
  EXPECT_EQ(Save(copy), bytes);
  EXPECT_FALSE(copy.Copy(&copy));
}

TEST(AdvTextInfoPack, AFlippedHeaderByteOrOutOfRangeFieldLeavesTheLiveTextAlone) {
  const Bytes good = Write(PackShape{});
  // A fresh copy and a fresh live pack for each byte keep one flipped bit as the sole damage. A
  // flip that yields another usable field value must be refused too, which range checks alone
  // could not do.
  for (size_t i = 0; i < 4 + kTextPackFieldBytes + 2; ++i) {
    SCOPED_TRACE(i);
    Bytes bad = good;
    bad[i] ^= 0x01;
    AdvTextInfoPack pack;
    MakeLive(pack);
    EXPECT_FALSE(Load(pack, bad));
    ExpectLive(pack);
  }
  struct Case {
    const char* what;
    void (*spoil)(fixture::TextPackHeader&);
  };
  // Typing modes run up to 2, and -1 is the colour index that Rewind leaves, so 3 and -2 lie just
  // outside. Assigning modeOptions replaces the mode and the options together.
  const Case cases[] = {
      {"text mode 3", [](fixture::TextPackHeader& h) { h.modeOptions = 3; }},
      {"unknown option", [](fixture::TextPackHeader& h) { h.modeOptions = 0x80; }},
      {"typing mode 3", [](fixture::TextPackHeader& h) { h.typingMode = 3; }},
      {"colour index -2", [](fixture::TextPackHeader& h) { h.colourIndex = -2; }},
      {"negative width", [](fixture::TextPackHeader& h) { h.width = -1; }},
      {"record flags", [](fixture::TextPackHeader& h) { h.recordFlags = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PackShape shape;
    c.spoil(shape.header);
    AdvTextInfoPack pack;
    MakeLive(pack);
    EXPECT_FALSE(Load(pack, Write(shape)));
    ExpectLive(pack);
  }
}

// Both faults lie behind the header, so earlier parts have been read by the time the load fails.
// The live pack stays whole only if nothing reaches it before the last part has passed.
TEST(AdvTextInfoPack, APartThatFailsRefusesTheWholePack) {
  PackShape counted;
  counted.rubyCount = 0xFFFFFFFFu;
  PackShape cut;
  Bytes cutBytes = Write(cut);
  // The lost byte belongs to the colour block, which is written last, so the failure comes as late
  // as possible.
  cutBytes.resize(cutBytes.size() - 1);
  for (const Bytes& b : {Write(counted), cutBytes}) {
    AdvTextInfoPack pack;
    MakeLive(pack);
    EXPECT_FALSE(Load(pack, b));
    ExpectLive(pack);
  }
}

TEST(AdvTextInfoPack, ModesOptionsAndThePageCycle) {
  AdvTextInfoPack pack;
  EXPECT_TRUE(pack.IsAutoPageFeed());
  EXPECT_TRUE(pack.IsShowName());
  // In the starting mode the setter refuses and the option stays on; the extended mode has to be
  // chosen before it can be changed.
  EXPECT_FALSE(pack.SetAutoPageFeed(false));
  EXPECT_TRUE(pack.IsAutoPageFeed());
  ASSERT_TRUE(pack.SetTextMode(kTextModeExtended));
  ASSERT_TRUE(pack.SetAutoPageFeed(true));
  ASSERT_TRUE(pack.SetShowName(true));
  EXPECT_TRUE(pack.IsAutoPageFeed());
  ASSERT_TRUE(pack.SetTextMode(kTextModeExtended));  // clears both options
  EXPECT_FALSE(pack.IsAutoPageFeed());
  EXPECT_FALSE(pack.IsShowName());
  ASSERT_TRUE(pack.SetTextMode(kTextModeNovel));
  EXPECT_FALSE(pack.IsShowName());
  EXPECT_FALSE(pack.SetTextMode(3));
  EXPECT_FALSE(pack.SetTypingMode(3));

  pack.ReadHeader();
  EXPECT_EQ(pack.recordIndex, 0u);
  EXPECT_EQ(pack.recordDisplayLength, 0u);
  EXPECT_EQ(pack.recordByteLength, 0u);

  // Entries not yet shown are not saved; fixing the page marks them.
  PekTextRecord r{2, "AA"};
  ASSERT_TRUE(pack.text.AppendRecords(1, &r));
  TextRubyRecord ruby;
  ruby.baseCount = 1;
  ruby.length = static_cast<u32>(kYomi.size());
  ruby.text = reinterpret_cast<const u8*>(kYomi.data());
  ASSERT_TRUE(pack.accumulatedRuby.Add(&ruby));
  // Saved before the page is fixed, the ruby is missing from the file although the live pack still
  // holds it.
  AdvTextInfoPack before;
  ASSERT_TRUE(Load(before, Save(pack)));
  EXPECT_TRUE(before.accumulatedRuby.GetEntries().empty());
  ASSERT_TRUE(pack.FixEntries());
  AdvTextInfoPack after;
  ASSERT_TRUE(Load(after, Save(pack)));
  EXPECT_EQ(after.accumulatedRuby.GetEntries().size(), 1u);
  EXPECT_EQ(after.text.GetMarkCount(), 1u);

  pack.colourIndex = 3;
  // Rewind empties the text and sets the colour index to -1 but keeps the ruby, which takes a
  // Reset to clear.
  pack.Rewind();
  EXPECT_EQ(pack.text.GetCount(), 0u);
  EXPECT_EQ(pack.colourIndex, -1);
  EXPECT_EQ(pack.accumulatedRuby.GetEntries().size(), 1u);
  pack.Reset();
  EXPECT_TRUE(pack.accumulatedRuby.GetEntries().empty());
}

class TextPackPage : public TextFieldTest {
 protected:
  // The pack's page drawn into a fresh surface: records, ruby and indents.
  std::vector<u32> Draw(const AdvTextInfoPack& pack) {
    TextField f;
    EXPECT_TRUE(f.SetSize(60, 100));
    for (u32 i = 0; i < pack.text.GetCount(); ++i) {
      const u8* rec = pack.text.GetRecord(i);
      // A record starts with its length in four bytes, lowest first. The top byte is widened
      // before the shift, since shifting an int by 24 could run into its sign bit.
      const u32 len = rec[0] | rec[1] << 8 | rec[2] << 16 | static_cast<u32>(rec[3]) << 24;
      std::string line(reinterpret_cast<const char*>(rec + 4), len);
      // A break before every record but the first puts record i on line i, which the ruby's line
      // number relies on.
      if (i) line = "\n" + line;
      TextRun run = Run(line.c_str());
      EXPECT_TRUE(f.AddText(&run));
    }
    GlyphStyle style;
    style.quality = 3;
    EXPECT_TRUE(pack.accumulatedRuby.Apply(&f, 0, 0, 0, 8, 600, style, 0));
    EXPECT_TRUE(pack.indents.Apply(&f, 0, 0));
    CDDS target;
    EXPECT_TRUE(target.CreateSurface(80, 120, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
    EXPECT_TRUE(target.Cls(0, nullptr));
    f.SetPosition(4, 20);
    EXPECT_TRUE(f.Draw(&target, nullptr, 0, 256, 0, nullptr));
    std::vector<u32> pixels;
    for (i32 y = 0; y < 120; ++y)
      for (i32 x = 0; x < 80; ++x) pixels.push_back(PixelAt(target, x, y) & 0xFFFFFF);
    return pixels;
  }
};

TEST_F(TextPackPage, ALoadedPageShowsTheSamePixelsAsThePageThatWasSaved) {
  AdvTextInfoPack pack;
  PekTextRecord records[] = {{8, "AAAAAAAA"}, {10, "AAAAAAAAAA"}};
  ASSERT_TRUE(pack.text.AppendRecords(2, records));
  TextRubyRecord ruby;
  ruby.line = 1;
  ruby.column = 6;
  ruby.baseCount = 2;
  ruby.flags = 3;
  ruby.id = 1;
  ruby.length = static_cast<u32>(kYomi.size());
  ruby.text = reinterpret_cast<const u8*>(kYomi.data());
  ASSERT_TRUE(pack.accumulatedRuby.Add(&ruby));
  TextIndentEntry indent{1, 2, false};
  ASSERT_TRUE(pack.indents.Add(&indent));
  ASSERT_TRUE(pack.FixEntries());
  const std::vector<u32> saved = Draw(pack);
  // Two blank pages would also compare equal, so the page must first prove that it drew something.
  size_t lit = 0;
  for (u32 p : saved) lit += p != 0;
  EXPECT_GT(lit, 200u);

  AdvTextInfoPack loaded;
  ASSERT_TRUE(Load(loaded, Save(pack)));
  EXPECT_EQ(Draw(loaded), saved);
}

}  // namespace
