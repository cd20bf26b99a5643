// A text field test with the fake rasteriser behind the font table: single
// bytes advance 8, double bytes 16, every cell 16 high, and 'A' and 0x82A0
// solid so that drawn pixels show.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/TextControl/FontTable.h"
#include "Game/TextControl/TextField.h"
#include "LibDx/SurfaceFixture.h"
#include "Platform/Fonts/FakeFonts.h"
#include "support/TempDir.h"

// The fake rasteriser installed behind a loaded font table for one test.
struct FakeTextFonts {
  FakeTextFonts() {
    previous = plat::SetFontRasterizer(&fake);
    testsupport::WriteText(dir.path() + "/eudc.bin", "font");
    loaded = FontTableLoad((dir.path() + "/").c_str());
    fake.SetLevels('A', false, std::vector<u8>(60, 64));
    fake.SetGlyph(0x82A0, plat::FakeGlyphShape{14, 14, 1, 12, 16}, plat::FakeGlyphShape{28, 28, 2, 24, 32});
    fake.SetLevels(0x82A0, false, std::vector<u8>(14 * 14, 64));
  }
  ~FakeTextFonts() {
    FontTableUnload();
    plat::SetFontRasterizer(previous);
  }
  plat::FakeFontRasterizer fake;
  plat::FontRasterizer* previous = nullptr;
  testsupport::TempDir dir;
  bool loaded = false;
};

class TextFieldTest : public SurfaceTest {
 protected:
  void SetUp() override {
    SurfaceTest::SetUp();
    fonts_ = std::make_unique<FakeTextFonts>();
    ASSERT_TRUE(fonts_->loaded);
  }
  void TearDown() override {
    fonts_.reset();
    SurfaceTest::TearDown();
  }
  static TextRun Run(const char* text, u32 flags = kCharAlignStart) {
    TextRun r;
    r.text = text;
    r.faceId = 0;
    r.height = 16;
    r.weight = 400;
    r.style.colour = 0x0000FF;
    r.style.quality = 3;
    r.runFlags = flags;
    return r;
  }
  static RubyRun Ruby(u16 line, u16 column, u16 count, u16 flags, const char* text) {
    RubyRun r;
    r.line = line;
    r.column = column;
    r.baseCount = count;
    r.flags = flags;
    r.text = text;
    r.height = 8;
    r.style.colour = 0x00FF00;
    r.style.quality = 3;
    return r;
  }
  std::unique_ptr<FakeTextFonts> fonts_;
  plat::FakeFontRasterizer& fake() { return fonts_->fake; }
};
