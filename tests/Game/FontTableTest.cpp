/*
 * Runs the font table against a fake rasterizer that records font requests and registered private
 * files, so the checks read both sides: what the table stores and what it asked for. Loading
 * registers the built-in entries by id, Find and CreateFont look them up by that id, and Unload
 * empties the table and gives the private file back. The last test leaves the fake out and draws
 * glyphs from a font file generated by a separate tool.
 */
#include "Game/TextControl/FontTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Game/TextControl/GlyphDraw.h"
#include "Platform/Fonts/FakeFonts.h"
#include "Platform/Fonts/PrivateFont.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TraceCapture.h"

namespace {

constexpr char kGothic[] = "ＭＳ ゴシック";

// Only size - 1 bytes are copied into a zeroed entry, so both names end in a zero however long the
// arguments are.
FontEntry Entry(u32 id, const char* face, const char* file = "") {
  FontEntry e{};
  e.faceId = id;
  std::strncpy(e.faceName, face, sizeof e.faceName - 1);
  std::strncpy(e.fileName, file, sizeof e.fileName - 1);
  e.charset = 128;
  e.pitchAndFamily = 1;
  return e;
}

class FontTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = plat::SetFontRasterizer(&fake_);
    // The table puts the folder and the file name together as they are, so the folder has to bring
    // its own slash.
    folder_ = dir_.path() + "/";
    testsupport::WriteText(folder_ + "eudc.bin", "font");
  }
  void TearDown() override {
    // The table unloads while the fake is still installed, because the fake holds the private
    // file's registration.
    table_.Unload();
    plat::SetFontRasterizer(previous_);
  }
  plat::FakeFontRasterizer fake_;
  plat::FontRasterizer* previous_ = nullptr;
  testsupport::TempDir dir_;
  std::string folder_;
  FontTable table_;
};

TEST_F(FontTableTest, TheBuiltInListNamesTheTwoSystemFacesAndThePrivateFont) {
  const FontEntry* list = GetBuiltInFonts();
  EXPECT_EQ(list[0].faceId, 0u);
  EXPECT_STREQ(list[0].faceName, kGothic);
  EXPECT_EQ(list[0].pitchAndFamily, 1u);
  EXPECT_EQ(list[1].faceId, 1u);
  EXPECT_STREQ(list[1].faceName, "ＭＳ Ｐゴシック");
  EXPECT_EQ(list[2].faceId, kPrivateFontFaceId);
  EXPECT_STREQ(list[2].faceName, plat::kPrivateFaceName);
  EXPECT_STREQ(list[2].fileName, "eudc.bin");
  EXPECT_EQ(list[2].charset, 1u);
  // The list carries no count; a reader has to stop at the entry with this id.
  EXPECT_EQ(list[3].faceId, kFontListEnd);
}

TEST_F(FontTableTest, LoadingTwiceRegistersEachEntryAndThePrivateFileOnce) {
  ASSERT_TRUE(table_.Load(folder_.c_str()));
  // A repeated load still succeeds, although Register by itself refuses an id that is taken. The
  // file's count stays at 1, so the single Unload below is enough to remove it.
  ASSERT_TRUE(table_.Load(folder_.c_str()));
  EXPECT_EQ(table_.GetCount(), 3u);
  ASSERT_EQ(fake_.GetPrivateFiles().size(), 1u);
  EXPECT_EQ(fake_.GetPrivateFiles().begin()->first, folder_ + "eudc.bin");
  EXPECT_EQ(fake_.GetPrivateFiles().begin()->second, 1);
  ASSERT_NE(table_.Find(kPrivateFontFaceId), nullptr);
  EXPECT_EQ(std::string(table_.Find(kPrivateFontFaceId)->fileName), folder_ + "eudc.bin");
  table_.Unload();
  EXPECT_EQ(table_.GetCount(), 0u);
  EXPECT_TRUE(fake_.GetPrivateFiles().empty());
}

TEST_F(FontTableTest, ASubstitutedSystemFaceIsAcceptedAndASubstitutedPrivateFaceRefused) {
  fake_.SetSubstitute(kGothic, "IPAGothic");
  fake_.SetSubstitute(plat::kPrivateFaceName, "IPAPGothic");
  fixture::TraceCapture trace;
  // Failure is not all or nothing: Load returns false for the private face, yet ids 0 and 1 stay
  // registered and usable.
  EXPECT_FALSE(table_.Load(folder_.c_str()));
  EXPECT_TRUE(trace.Contains(u8"異なるフォントが選択されました\nid=0x00000000\nrequest=\"ＭＳ ゴシック\"\nresult =\"IPAGothic\""));
  EXPECT_TRUE(trace.Contains(u8"標準フォントは代替フォントを使用します。"));
  EXPECT_TRUE(trace.Contains(u8"フォントの登録に失敗 : id=0x01000000, face=\"Kelmar Private Glyphs\""));
  EXPECT_NE(table_.Find(0), nullptr);
  EXPECT_NE(table_.Find(1), nullptr);
  EXPECT_EQ(table_.Find(kPrivateFontFaceId), nullptr);
  EXPECT_TRUE(fake_.GetPrivateFiles().empty()) << "the refused font's file is removed again";
}

TEST_F(FontTableTest, AMissingPrivateFontLeavesItsIdOut) {
  fixture::TraceCapture trace;
  EXPECT_FALSE(table_.Load((dir_.path() + "/nowhere/").c_str()));
  EXPECT_TRUE(trace.Contains(u8"フォントの登録に失敗 : id=0x01000000"));
  EXPECT_EQ(table_.GetCount(), 2u);
  EXPECT_EQ(table_.CreateFont(kPrivateFontFaceId, 24, false, 0), nullptr);
}

TEST_F(FontTableTest, RegisterRefusesBadKindsAndDuplicatesAndEndsEveryName) {
  fixture::TraceCapture trace;
  // The two refused ids have 3 and 255 in their top byte, while the accepted ones have 0 for
  // system faces or 1 for the private font.
  EXPECT_FALSE(table_.Register(Entry(0x03000000, "X")));
  EXPECT_FALSE(table_.Register(Entry(0xFF000001, "X")));
  EXPECT_TRUE(table_.Register(Entry(5, "X")));
  // The id alone decides what counts as a duplicate; a different face name does not help.
  EXPECT_FALSE(table_.Register(Entry(5, "Y")));
  // A face name that fills its 32 bytes without an end is read as 31 bytes.
  FontEntry full = Entry(6, "");
  std::memset(full.faceName, 'A', sizeof full.faceName);
  ASSERT_TRUE(table_.Register(full));
  const FontEntry* stored = table_.Find(6);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(std::string(stored->faceName), std::string(31, 'A'));
  auto font = table_.CreateFont(6, 24, false, 0);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(fake_.GetRequests().back().face, std::string(31, 'A'));
}

TEST_F(FontTableTest, CreateFontAsksForTheFaceItsHeightWeightAndForm) {
  ASSERT_TRUE(table_.Load(folder_.c_str()));
  auto font = table_.CreateFont(1, 22, false, 600);
  ASSERT_NE(font, nullptr);
  plat::FontRequest r = fake_.GetRequests().back();
  EXPECT_EQ(r.face, "ＭＳ Ｐゴシック");
  EXPECT_EQ(r.height, 22);
  EXPECT_EQ(r.weight, 600);
  EXPECT_EQ(r.charset, 128u);
  EXPECT_EQ(r.pitchAndFamily, 2u);
  // The vertical form is requested through the face name, by putting @ in front of it; the stored
  // entry serves both forms.
  auto vertical = table_.CreateFont(0, 22, true, 0);
  ASSERT_NE(vertical, nullptr);
  EXPECT_EQ(fake_.GetRequests().back().face, "@ＭＳ ゴシック");
  fixture::TraceCapture trace;
  EXPECT_EQ(table_.CreateFont(0x00000005, 22, false, 0), nullptr);
  EXPECT_TRUE(trace.Contains(u8"not found : face=0x00000005"));
}

// The tool must finish with exit code 0 before Load, since the private entry needs its file on
// disk.
TEST(FontTableFreeTypeTest, TheToolsFontRegistersAndDrawsItsGlyphs) {
  testsupport::TempDir dir;
  ASSERT_EQ(testsupport::RunProgram({KELMAR_EUDC_TOOL, dir / "eudc.bin"}, {}, dir / "tool.log"), 0);
  FontTable table;
  ASSERT_TRUE(table.Load((dir.path() + "/").c_str()));
  EXPECT_EQ(table.GetCount(), 3u);
  auto font = table.CreateFont(kPrivateFontFaceId, 24, false, 0);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetFaceName(), plat::kPrivateFaceName);
  for (u32 glyph = 1; glyph <= 8; ++glyph) {
    for (u32 quality = 0; quality <= 6; ++quality) {
      SCOPED_TRACE(testing::Message() << glyph << " q" << quality);
      plat::GlyphMetrics m;
      // A fresh zeroed plane for each of the 8 * 7 = 56 draws keeps an earlier glyph from
      // supplying the maximum checked below. Its 32-pixel side leaves room for a 24-pixel glyph.
      std::vector<u8> plane(32 * 32, 0);
      ASSERT_TRUE(DrawGlyph(plane.data(), 32, nullptr, font.get(), glyph, quality, 0, &m));
      // Every shape spans most of the em and reaches full coverage.
      EXPECT_GT(m.blackBoxX, 10u);
      EXPECT_LE(m.blackBoxX, 24u);
      EXPECT_EQ(m.cellIncX, 24);
      // The peak is 255 at every quality, so coverage uses the same 0 to 255 scale whichever
      // quality is chosen.
      EXPECT_EQ(*std::max_element(plane.begin(), plane.end()), 255);
    }
  }
  auto gothic = table.CreateFont(0, 24, false, 0);
  ASSERT_NE(gothic, nullptr);
  EXPECT_EQ(gothic->GetFaceName(), kGothic);
  table.Unload();
  // Unload drops the id even though font and gothic, created earlier, are still held here.
  EXPECT_EQ(table.CreateFont(kPrivateFontFaceId, 24, false, 0), nullptr);
}

}  // namespace
