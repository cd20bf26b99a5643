// The window skins: the demo's own skin.dta, each defect of a skin file
// refused with its message, the defaults and overrides of the statements, and
// the frame surface's cut and composition from its pieces.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Game/WindowControl/AdvWindowSkinData.h"
#include "Game/WindowControl/DDSWindowB.h"
#include "LibDx/DD.h"
#include "LibDx/DDS.h"
#include "LibGame/DataCache.h"
#include "LibGame/Picture004.h"
#include "LibGame/PictureKey.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/PictureTypeCheck.h"
#include "LibDx/BlendBlt.h"
#include "StageFixture.h"
#include "WindowFixture.h"
#include "support/TaskTestKit.h"

using namespace windowfixture;

namespace {

const std::string kSkin = R"(
Skin "Plain" {
  Option NameExist;
  ImageSet "Wnd.4ag";
  TextWindow { FrameMargin 4 4 4 4; TextMargin 8 8 8 8; }
}
)";

class SkinFileTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    ASSERT_TRUE(InitImageCodecs(&cache));
    SetPictureKeyName(gaf::kPictureKeyName);
  }
  void TearDown() override {
    StageTest::TearDown();
    ReleaseImageCodecs();
    cache.Clear();
    ClearFatalReport();
  }
  // The archive holds the icon and the window pictures.
  bool Write(const std::string& text) {
    return data.Write(text, {{"Icon.4ag", windowfixture::Picture("Icon.4ag", {Art(24, 8, 0xFFFFFFFF)})},
                             {"Wnd.4ag", windowfixture::Picture("Wnd.4ag", {Art(40, 30, 0xFF000080), Art(40, 30, 0)})}});
  }
  AdvWindowSkinData skins;
  DataFolderFixture data;
  DataCache cache;
};

TEST_F(SkinFileTest, TheDemoGamesOwnSkinLoadsWithEveryPictureItNames) {
  const std::string hd = std::string(KELMAR_DEMO_DATA) + "/HD/";
  ASSERT_TRUE(skins.Load(hd.c_str()));
  ASSERT_EQ(skins.GetSkinCount(), 2u);
  EXPECT_EQ(skins.FindSkin("Standard"), 0);
  EXPECT_EQ(skins.FindSkin("Night"), 1);
  const SkinRecord* standard = skins.GetSkin(0);
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(standard->option, kSkinNameExist | kSkinFaceExist);
  EXPECT_EQ(standard->textFontWeight, 600);
  EXPECT_EQ(standard->nameFontWeight, 700);
  EXPECT_EQ(standard->charAlign, 56);
  // The night skin's click icon is the default moved 8 to the right.
  const SkinRecord* night = skins.GetSkin(1);
  ASSERT_NE(night, nullptr);
  EXPECT_EQ(night->option, 0u);
  EXPECT_EQ(night->waitIcons[kWaitIconBreak].offsetX, standard->waitIcons[kWaitIconBreak].offsetX + 8);
  EXPECT_EQ(night->waitIcons[kWaitIconBreak].origin, static_cast<u32>(kOriginTextEnd | kOriginVCenter));
  for (u32 t = 0; t < kWaitIconTypes; ++t) {
    SCOPED_TRACE(t);
    const WaitIconDef& d = skins.GetDefaultWaitIcons()[t];
    EXPECT_GE(d.cells, 1u);
    CDDS icon;
    ASSERT_TRUE(skins.LoadIconImage(hd.c_str(), d.image, &icon));
    EXPECT_EQ(icon.GetWidth(), d.width * d.cells);
    EXPECT_EQ(icon.GetHeight(), d.height);
  }
  Picture004 art;
  ASSERT_TRUE(skins.LoadImageSet(hd.c_str(), standard->imageSet, &art));
  EXPECT_EQ(art.GetCount(), 6u);
}

TEST_F(SkinFileTest, EachDefectIsRefusedWithItsMessage) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const std::string icons = StandardIcons();
  const Case cases[] = {
      {"unknown keyword", icons + "Skin \"s\" { TextWindow { Colour 1; } }", "Colour は無効な識別子です。"},
      {"missing block end", icons + "Skin \"s\" { TextWindow { FrameMargin 1 1 1 1; }",
       "ブロック終端がありません。予期しないファイル終端です。"},
      {"icon with zero cells",
       icons + "WaitIcon \"z\" { Image \"Icon.4ag\"; Animation 0 100; }", "Animation : セル数が範囲外です。"},
      {"icon time out of range",
       icons + "WaitIcon \"z\" { Image \"Icon.4ag\"; Animation 2 70000; }", "Animation : 表示時間が範囲外です。"},
      {"image not in the archive", icons + "Skin \"s\" { ImageSet \"Missing.4ag\"; }", "Missing.4ag"},
      {"duplicate wait icon", icons + "WaitIcon \"Push\" { }", "WaitIcon : Push 既に定義されています。"},
      {"duplicate skin", icons + "Skin \"s\" { } Skin \"s\" { }", "Skin : s 既に定義されています。"},
      {"unknown origin", icons + "WaitIcon \"o\" { Origin Window Left; }", "Origin : Left は無効なフラグです。"},
      {"unknown option", icons + "Skin \"s\" { Option Wide; }", "Option : Wide は無効なフラグです。"},
      {"unknown icon type", icons + "Skin \"s\" { WaitIcon Click { } }", "WaitIcon : Click は無効なアイコンタイプです。"},
      {"icon width", icons + "WaitIcon \"w\" { Size 40000 8; }", "Size : 幅が範囲外です。"},
      {"offset y", icons + "WaitIcon \"w\" { Offset 0 -40000; }", "Offset : Y が範囲外です。"},
      {"negative margin", icons + "Skin \"s\" { TextWindow { FrameMargin 1 1 -1 1; } }",
       "FrameMargin : right が範囲外です。"},
      {"face area", icons + "Skin \"s\" { FaceWindow { ImageArea 10 0 5 4; } }",
       "ImageArea : ゼロ未満の幅は指定できません。"},
      {"size zero", icons + "Skin \"s\" { TextWindow { TextFontSize 0; } }", "TextFontSize : 無効なサイズです。"},
      {"size word", icons + "Skin \"s\" { TextWindow { TextFontSize Large; } }",
       "TextFontSize : 無効なサイズ指定です。"},
      {"weight", icons + "Skin \"s\" { TextWindow { TextFontWeight Fat; } }",
       "TextFontWeight : Fat は無効なウェイト名です。"},
      {"line space", icons + "Skin \"s\" { TextWindow { LineSpace 40000; } }", "LineSpace : 無効な値です。"},
      {"alignment", icons + "Skin \"s\" { NameWindow { CharAlign Middle; } }",
       "CharAlign : \"Middle\" は無効な文字揃え指定です。"},
      {"name face", icons + "Skin \"s\" { NameWindow { FontFaceID Gothic; } }",
       "FontFaceID : Gothic は無効なフォント名です。"},
      {"base icon", icons + "Skin \"s\" { WaitIcon Break { BaseIcon \"Nope\"; } }",
       "BaseIcon : ウェイトアイコン Nope は定義されていません。"},
      {"skin before the defaults", "Skin \"s\" { }\n" + icons, "error."},
      {"a type without default", "WaitIcon \"a\" { Image \"Icon.4ag\"; Default Push; }", "error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Write(c.text));
    AdvWindowSkinData fresh;
    TraceRecorder traces;
    EXPECT_FALSE(fresh.Load(data.folder.c_str()));
    EXPECT_TRUE(traces.Contains(c.message));
    EXPECT_FALSE(fresh.IsLoaded());
    EXPECT_EQ(fresh.GetSkinCount(), 0u);
    ClearFatalReport();
  }
}

TEST_F(SkinFileTest, StatementDefaultsAndOverrides) {
  const std::string text = StandardIcons("Icon.4ag", "Offset 1 1; Origin Window VBottom HRight;") +
                           "WaitIcon \"other\" { Image \"ICON.4AG\"; Origin; Size 8 8; }\n" + R"(
Skin "a" {
  Option;
  ImageSet "wnd.4ag";
  TextWindow { FontFace Mincho; TextFontSize Default; RubyFontSize Default; LineSpace x; }
  WaitIcon Break { Offset 4 -2; }
  WaitIcon PageEnd { Origin Screen VBottom HRight; }
  WaitIcon Voice { BaseIcon "other"; Offset 2 3; }
}
)";
  ASSERT_TRUE(Write(text));
  TraceRecorder traces;
  ASSERT_TRUE(skins.Load(data.folder.c_str()));
  // An unknown message face is reported and kept as -1; the file still loads.
  EXPECT_TRUE(traces.Contains("FontFace : Mincho は無効なフォント名です。"));
  const SkinRecord* s = skins.GetSkin(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->fontFace, -1);
  EXPECT_EQ(s->textFontSize, 24);
  EXPECT_EQ(s->rubyFontSize, 10);
  EXPECT_EQ(s->lineSpace, 0);  // a non-number reads as 0
  EXPECT_EQ(s->option, 0u);
  const WaitIconDef* defaults = skins.GetDefaultWaitIcons();
  // Without BaseIcon: the default of the type, moved.
  EXPECT_EQ(s->waitIcons[kWaitIconBreak].offsetX, defaults[kWaitIconBreak].offsetX + 4);
  EXPECT_EQ(s->waitIcons[kWaitIconBreak].offsetY, defaults[kWaitIconBreak].offsetY - 2);
  EXPECT_EQ(s->waitIcons[kWaitIconBreak].origin, defaults[kWaitIconBreak].origin);
  // An origin only replaces the origin.
  EXPECT_EQ(s->waitIcons[kWaitIconPageEnd].origin, static_cast<u32>(kOriginVBottom | kOriginHRight));
  EXPECT_EQ(s->waitIcons[kWaitIconPageEnd].offsetX, defaults[kWaitIconPageEnd].offsetX);
  EXPECT_STREQ(s->waitIcons[kWaitIconVoice].name, "other");
  EXPECT_EQ(s->waitIcons[kWaitIconVoice].offsetX, 2);
  EXPECT_EQ(s->waitIcons[kWaitIconVoice].origin, 0u);  // "Origin" without names
  // The same picture in any letter case is one entry of the name table.
  EXPECT_EQ(skins.GetImageNameCount(), 2u);
  EXPECT_EQ(skins.FindImageName("WND.4ag"), static_cast<i32>(s->imageSet));
  // A skin that is not there fails with a trace rather than reading past the list.
  EXPECT_EQ(skins.GetSkin(1), nullptr);
  EXPECT_EQ(skins.FindSkin("b"), -1);
  // Read once: a second load does not read the file again.
  std::remove((data.folder + "skin.dta").c_str());
  EXPECT_TRUE(skins.Load(data.folder.c_str()));
  EXPECT_EQ(skins.GetSkinCount(), 1u);
}

TEST_F(SkinFileTest, AMissingFileIsReportedAsBrokenData) {
  TraceRecorder traces;
  EXPECT_FALSE(skins.Load(data.folder.c_str()));
  EXPECT_TRUE(traces.Contains("skin.dta"));
}

// The frame surface.

class FrameSurfaceTest : public ::testing::TestWithParam<plat::PixelLayout> {
 protected:
  void SetUp() override {
    DisplayFormat() = {};
    plat::Sys().SetDisplayLayout(GetParam());
    ASSERT_TRUE(CDD::Init(nullptr));
    ASSERT_TRUE(screen.CreatePrimarySurface(0));
    ASSERT_TRUE(CDDS::SetupDisplayFormat());
  }
  void TearDown() override {
    for (CDDS& s : art) s.Release();
    target.Release();
    screen.Release();
    CDD::ReleaseDevice();
    plat::Sys().SetDisplayLayout(plat::PixelLayout::Bgrx32);
  }
  // A surface with alpha filled with one colour.
  void Solid(CDDS* s, i32 w, i32 h, u32 rgb, u8 alpha) {
    ASSERT_TRUE(s->CreateSurface(w, h, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
    ASSERT_TRUE(s->CreateAlpha(4));
    ASSERT_TRUE(s->ClsColor(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF), nullptr));
    s->FillAlpha(alpha);
  }
  // 8-bit channels (0xRRGGBB) of a pixel, whatever the layout.
  static u32 Rgb(CDDS& s, i32 x, i32 y) {
    u8* bits;
    i32 pitch;
    u32 bpp;
    Rect r{x, y, x + 1, y + 1};
    EXPECT_TRUE(s.LockAndGetBitCount(&bits, &pitch, &bpp, &r));
    u32 v = 0;
    for (u32 i = 0; i < bpp / 8; ++i) v |= static_cast<u32>(bits[i]) << (8 * i);
    s.Unlock(&r);
    u32 masks[3];
    GetDisplayChannelMasks(&masks[0], &masks[1], &masks[2]);
    u32 out = 0;
    for (int c = 0; c < 3; ++c) {
      u32 m = masks[c], shift = 0;
      while (!(m & 1)) {
        m >>= 1;
        ++shift;
      }
      out = (out << 8) | (((v >> shift) & m) * 255 / m);
    }
    return out;
  }
  static void ExpectNear(u32 got, u32 want, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int g = (got >> shift) & 0xFF, w = (want >> shift) & 0xFF;
      EXPECT_NEAR(g, w, tolerance) << std::hex << "got " << got << " want " << want;
    }
  }
  int Tolerance() const { return GetParam() == plat::PixelLayout::Bgrx32 ? 2 : 10; }

  CDDS screen;
  CDDS art[2];
  CDDS target;
};

TEST_P(FrameSurfaceTest, TheCutKeepsTheRightAndBottomMargins) {
  Solid(&art[0], 100, 60, 0, 255);
  DDSWindowB frame;
  const DDSWindowPiece piece{&art[0], {0, 0, 0, 0}, 0};
  ASSERT_TRUE(frame.SetPieces(&piece, 1, 100, 60, 0));
  const i32 margins[4] = {10, 8, 12, 6};
  ASSERT_TRUE(frame.SetRect(margins));
  struct Case {
    i32 w, h;
    i32 wantW, wantH;
  };
  // Larger than the cell: the cell; below the margin sum: the sum.
  const Case cases[] = {{50, 30, 50, 30}, {500, 500, 100, 60}, {5, 5, 22, 14}, {0, 0, 22, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    frame.SetSize(c.w, c.h);
    DDSWindowGeometry g;
    frame.GetGeometry(7, 9, &g);
    EXPECT_EQ(g.width, c.wantW);
    EXPECT_EQ(g.height, c.wantH);
    // Top-left from the art's corner; the right and bottom parts from the art's edges.
    EXPECT_EQ(g.source[0].left, 0);
    EXPECT_EQ(g.source[0].right, c.wantW - 12);
    EXPECT_EQ(g.source[1].left, 88);
    EXPECT_EQ(g.source[1].right, 100);
    EXPECT_EQ(g.source[2].top, 54);
    EXPECT_EQ(g.source[3].bottom, 60);
    EXPECT_EQ(g.dest[3].x, 7 + c.wantW - 12);
    EXPECT_EQ(g.dest[3].y, 9 + c.wantH - 6);
  }
  // Stacked cells: cell 2 of height 20 takes the art rows 40..59.
  ASSERT_TRUE(frame.SetPieces(&piece, 1, 100, 20, kWindowCellsStacked));
  ASSERT_TRUE(frame.SetMode(2));
  frame.SetSize(100, 20);
  DDSWindowGeometry g;
  frame.GetGeometry(0, 0, &g);
  EXPECT_EQ(g.source[0].top, 40);
  EXPECT_EQ(g.source[3].bottom, 60);
  EXPECT_FALSE(frame.SetMode(4));
  // Margins of a whole cell make the frame one cell at any size.
  const i32 whole[4] = {100, 20, 0, 0};
  ASSERT_TRUE(frame.SetRect(whole));
  frame.SetSize(3, 3);
  frame.GetGeometry(0, 0, &g);
  EXPECT_EQ(g.width, 100);
  EXPECT_EQ(g.height, 20);
}

TEST_P(FrameSurfaceTest, PiecesComposeAtTheirOpacitiesAndDrawCut) {
  // Background red, opaque in the art: drawn at the second opacity. Border:
  // a blue ring 4 wide, transparent inside: drawn opaque.
  Solid(&art[0], 80, 40, 0xFF0000, 255);
  Solid(&art[1], 80, 40, 0x0000FF, 255);
  for (i32 y = 4; y < 36; ++y) std::memset(art[1].GetAlpha() + y * art[1].GetAlphaPitch() + 4, 0, 72);
  const DDSWindowPiece pieces[2] = {{&art[0], {0, 0, 0, 0}, 1}, {&art[1], {0, 0, 0, 0}, 0}};
  DDSWindowB frame;
  EXPECT_FALSE(frame.Render(256, 128));  // no pieces yet
  ASSERT_TRUE(frame.SetPieces(pieces, 2, 80, 40, 0));
  const i32 margins[4] = {8, 8, 8, 8};
  ASSERT_TRUE(frame.SetRect(margins));
  ASSERT_TRUE(frame.Render(256, 128));
  EXPECT_TRUE(frame.IsRendered());
  Solid(&target, 200, 100, 0x000000, 0);
  // Drawn smaller than the art: the right and bottom edges are the art's.
  frame.SetSize(60, 30);
  ASSERT_TRUE(frame.Draw(&target, 10, 20, 256, 0, nullptr));
  const int t = Tolerance();
  ExpectNear(Rgb(target, 10, 20), 0x0000FF, t);   // top-left corner: border
  ExpectNear(Rgb(target, 69, 49), 0x0000FF, t);   // bottom-right corner
  ExpectNear(Rgb(target, 40, 21), 0x0000FF, t);   // top edge
  ExpectNear(Rgb(target, 67, 35), 0x0000FF, t);   // right edge, 3 in from the cut's right
  ExpectNear(Rgb(target, 40, 35), 0x7F0000, t);   // centre: half-opaque red over black
  ExpectNear(Rgb(target, 70, 35), 0x000000, t);   // outside
  ExpectNear(Rgb(target, 40, 50), 0x000000, t);

  // The same frame into a surface of its own size; a size below 1 fails.
  CDDS own;
  ASSERT_TRUE(frame.RenderTo(&own, 256, 256, nullptr));
  EXPECT_EQ(own.GetWidth(), 60);
  EXPECT_EQ(own.GetHeight(), 30);
  ExpectNear(Rgb(own, 30, 15), 0xFF0000, t);
  EXPECT_EQ(own.GetAlpha()[15 * own.GetAlphaPitch() + 30], 255);
  ExpectNear(Rgb(own, 58, 15), 0x0000FF, t);
  own.Release();
  const DDSWindowPiece one{&art[0], {0, 0, 0, 0}, 0};
  DDSWindowB bare;
  ASSERT_TRUE(bare.SetPieces(&one, 1, 80, 40, 0));
  bare.SetSize(0, 0);
  EXPECT_FALSE(bare.RenderTo(&own, 256, 256, nullptr));

  // Refusals.
  EXPECT_FALSE(frame.SetPieces(nullptr, 1, 1, 1, 0));
  const DDSWindowPiece none{nullptr, {0, 0, 0, 0}, 0};
  EXPECT_FALSE(frame.SetPieces(&none, 1, 1, 1, 0));
  const i32 negative[4] = {0, -1, 0, 0};
  EXPECT_FALSE(frame.SetRect(negative));
  frame.ReleasePieces();
  EXPECT_FALSE(frame.IsRendered());
  EXPECT_FALSE(frame.Draw(&target, 0, 0, 256, 0, nullptr));
}

INSTANTIATE_TEST_SUITE_P(Layouts, FrameSurfaceTest,
                         ::testing::Values(plat::PixelLayout::Bgrx32, plat::PixelLayout::Rgb565));

}  // namespace
