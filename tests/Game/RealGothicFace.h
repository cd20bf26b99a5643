// The real rasteriser with the font table's face 0 as the data's gothic
// face, for tests that look at rendered glyphs.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "Game/TextControl/FontTable.h"
#include "Platform/Fonts/FreeTypeFonts.h"

class RealGothicFace {
 public:
  void Install() {
    previous_ = plat::SetFontRasterizer(&fonts_);
    FontEntry gothic{};
    std::strcpy(gothic.faceName, "ＭＳ ゴシック");
    gothic.charset = 128;
    gothic.pitchAndFamily = 1;
    ASSERT_TRUE(GetFontTable().Register(gothic));
  }
  void Remove() {
    FontTableUnload();
    plat::SetFontRasterizer(previous_);
  }

 private:
  plat::FreeTypeRasterizer fonts_;
  plat::FontRasterizer* previous_ = nullptr;
};
