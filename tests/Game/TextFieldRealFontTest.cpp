// Pages drawn with the real rasteriser: ruby lands above its base, an
// indented continuation starts at the indent, a restyled span grows its
// line, and nothing is drawn outside the field's bounds.
#include <gtest/gtest.h>

#include <cstring>

#include "Game/TextControl/FontTable.h"
#include "Game/TextControl/TextField.h"
#include "LibDx/DDS.h"
#include "LibDx/SurfaceFixture.h"
#include "RealGothicFace.h"

namespace {

class TextFieldRealFont : public SurfaceTest {
 protected:
  void SetUp() override {
    SurfaceTest::SetUp();
    face_.Install();
  }
  void TearDown() override {
    face_.Remove();
    SurfaceTest::TearDown();
  }
  static TextRun Run(const char* text) {
    TextRun r;
    r.text = text;
    r.height = 24;
    r.weight = 400;
    r.style.colour = 0xFFFFFF;
    r.style.quality = 3;
    r.runFlags = kCharAlignStart;
    return r;
  }
  RealGothicFace face_;
};

TEST_F(TextFieldRealFont, APageWithRubyIndentAndARestyledSpanIsDrawnInsideItsBounds) {
  TextField f;
  ASSERT_TRUE(f.SetSize(24 * 6, 400));
  f.SetPosition(20, 40);
  f.SetLineSpace(6);
  // "あいうえおかきくけこ" then a second line.
  TextRun run = Run("\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x82\xa9\x82\xab\x82\xad\x82\xaf\x82\xb1\n"
                    "\x88\xea\x93\xf1\x8e\x4f");
  ASSERT_TRUE(f.AddText(&run));
  const u32 indent = 0u | 1u << 16;
  ASSERT_TRUE(f.SetIndent(&indent));
  RubyRun ruby;
  ruby.line = 1;
  ruby.column = 0;
  ruby.baseCount = 1;
  ruby.flags = 3 | kRubyBaseStyle;
  ruby.text = "\x82\xa2\x82\xbf";  // "いち"
  ruby.height = 12;
  ruby.weight = 600;
  ruby.style.colour = 0xFFFFFF;
  ruby.style.quality = 3;
  ASSERT_TRUE(f.AddRuby(&ruby));
  ASSERT_TRUE(f.Update());

  const auto& boxes = f.GetLineBoxes();
  ASSERT_EQ(boxes.size(), 3u);  // six full-width characters fit, the rest wrap
  EXPECT_EQ(boxes[0].count, 6);
  const auto& chars = f.GetChars();
  EXPECT_EQ(chars[6]->x, chars[1]->x);  // the continuation starts at the second character
  const TextChar& base = *chars[11];
  const auto& rc = f.GetRubyChars();
  ASSERT_EQ(rc.size(), 2u);
  for (const auto& r : rc) {
    ASSERT_EQ(r->base, &base);
    EXPECT_EQ(r->y + r->m_cellHeight, base.y);
  }
  // Wider than its base under spread placement: centred over it, side by side.
  EXPECT_EQ(rc[1]->x, rc[0]->x + rc[0]->m_cellIncX);
  EXPECT_NEAR(rc[0]->x + (rc[1]->x + rc[1]->m_cellWidth - rc[0]->x) / 2.0, base.x + base.m_cellWidth / 2.0, 1.5);

  CDDS target;
  ASSERT_TRUE(target.CreateSurface(220, 200, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  ASSERT_TRUE(target.Cls(0, nullptr));
  ASSERT_TRUE(f.Draw(&target, nullptr, 0, 256, 0, nullptr));
  Rect bounds;
  ASSERT_TRUE(f.GetBounds(&bounds));
  u32 lit = 0, outside = 0, rubyLit = 0;
  for (i32 y = 0; y < 200; ++y)
    for (i32 x = 0; x < 220; ++x) {
      if ((PixelAt(target, x, y) & 0xFFFFFF) == 0) continue;
      ++lit;
      const i32 fx = x - 20, fy = y - 40;
      if (fx < bounds.left || fx >= bounds.right || fy < bounds.top || fy >= bounds.bottom) ++outside;
      if (fy >= base.y - 12 && fy < base.y && fx >= base.x && fx < base.x + base.m_cellWidth) ++rubyLit;
    }
  EXPECT_GT(lit, 500u);
  EXPECT_EQ(outside, 0u);
  EXPECT_GT(rubyLit, 10u);

  // A span made larger grows its line and moves the lines below it.
  const i32 before = chars[12]->y;
  TextRestyle big;
  big.line = 1;
  big.character = 1;
  big.count = 1;
  big.height = 36;
  big.weight = 400;
  big.style.quality = 3;
  big.mask = kRestyleHeight | kRestyleQuality;
  ASSERT_TRUE(f.Restyle(&big));
  ASSERT_TRUE(f.Update());
  EXPECT_GT(f.GetLineBoxes()[2].height, boxes[0].height);
  EXPECT_GE(chars[12]->m_cellHeight, 36);
  EXPECT_EQ(chars[12]->y, before);  // bottom-aligned in the taller line, which starts where it did
  EXPECT_EQ(chars[11]->y, f.GetLineBoxes()[2].height - chars[11]->m_cellHeight + before);
}

}  // namespace
