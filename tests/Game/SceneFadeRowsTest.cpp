// The zoom's one-pass pick and fade against the two-pass draw it replaces
// (the scaled scene into a line, the old frame blended over it), at every
// vector level where it draws: zooms in and out, mirrored, off-centre, far
// out (the picks that gather), the scene as its own base and a picture of
// another size, every form of the weight, rows of one group and of many; and
// what it must refuse, leaving the target alone.
#include "Game/EffectControl/Transition/SceneFadeRows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "LibDx/BlitLoops.h"
#include "LibDx/CpuFeatures.h"
#include "LibDx/DDS.h"
#include "StageFixture.h"

namespace {

class SceneFadeRowsTest : public StageTest {
 protected:
  void TearDown() override {
    SetSimdLevel(GetSupportedSimdLevel());
    SelectBlendBltTable(false);
    StageTest::TearDown();
  }
};

struct Case {
  i32 x16, y16, scaleX, scaleY;
};

TEST_F(SceneFadeRowsTest, OnePassMatchesTheScaledDrawWithTheFadeAtEveryLevel) {
  std::mt19937 rng(37);
  const i32 sizes[][2] = {{53, 31}, {800, 3}, {17, 5}};
  const i32 opacities[] = {1, 8, 127, 128, 129, 200, 255};
  u32 drawn = 0;
  for (const auto& size : sizes) {
    const i32 w = size[0], h = size[1];
    CDDS base, old, other, want, got;
    MakeNoisePicture(&base, w, h, rng);
    MakeNoisePicture(&old, w, h, rng);
    MakeNoisePicture(&other, w / 2 + 3, h + 4, rng);
    MakeNoisePicture(&want, w, h, rng);
    MakeNoisePicture(&got, w, h, rng);
    const Case cases[] = {{w * 32768, h * 32768, 167936, 167936},  {w * 32768, h * 32768, 3342336, 3342336},
                          {w * 32768, h * 32768, 46341, 46341},    {w * 32768, h * 32768, 20000, 30000},
                          {w * 32768, h * 32768, -92681, 92681},   {w * 20000, h * 41000, 131072, 70000},
                          {-w * 40000, h * 32768, 100000, 65536},  {w * 32768, h * 32768, 65537, 65537}};
    for (CDDS* picture : {&base, &other})
      for (const Case& c : cases)
        for (const i32 opacity : opacities) {
          SCOPED_TRACE(testing::Message() << w << "x" << h << (picture == &base ? " from the base" : " from another")
                                          << " scale " << c.scaleX << "," << c.scaleY << " opacity " << opacity);
          scene_rows::Scratch scratch;
          ASSERT_TRUE(scene_rows::ScaledOver(&scratch, &want, &base, picture, c.x16, c.y16, c.scaleX, c.scaleY, &old,
                                             opacity));
          const std::vector<u8> expected = PixelBytes(&want);
          for (u32 level = kSimdNone; level <= GetSupportedSimdLevel(); ++level) {
            SetSimdLevel(level);
            SCOPED_TRACE(SimdLevelName(level));
            for (u32 i = 0; i < 2; ++i) {  // the plan kept from the last call, then made afresh
              if (!scene_rows::ScaledFadeOver(&scratch, &got, &base, picture, c.x16, c.y16, c.scaleX, c.scaleY, &old,
                                              opacity))
                break;
              ASSERT_EQ(PixelBytes(&got), expected);
              MakeNoisePicture(&got, w, h, rng);
              scratch = {};
              ++drawn;
            }
          }
          SetSimdLevel(GetSupportedSimdLevel());
        }
  }
  if (GetCpuVectorFeatures().avx2) {
    EXPECT_GT(drawn, 0u);
  }
}

TEST_F(SceneFadeRowsTest, WhatItCannotDrawAsTheBlendDoesIsRefusedAndLeftAlone) {
  std::mt19937 rng(38);
  const i32 w = 40, h = 20, zoom = 167936;
  CDDS base, old, small, got;
  MakeNoisePicture(&base, w, h, rng);
  MakeNoisePicture(&old, w, h, rng);
  MakeNoisePicture(&small, w - 1, h, rng);
  MakeNoisePicture(&got, w, h, rng);
  const std::vector<u8> before = PixelBytes(&got);
  scene_rows::Scratch s;
  const i32 cx = w * 32768, cy = h * 32768;
  // No weight and the whole weight take other row kernels; a zoom of one no picks.
  EXPECT_FALSE(scene_rows::ScaledFadeOver(&s, &got, &base, &base, cx, cy, zoom, zoom, &old, 0));
  EXPECT_FALSE(scene_rows::ScaledFadeOver(&s, &got, &base, &base, cx, cy, zoom, zoom, &old, 256));
  EXPECT_FALSE(scene_rows::ScaledFadeOver(&s, &got, &base, &base, cx, cy, 65536, 65536, &old, 77));
  // Inputs that are the target or of another size.
  EXPECT_FALSE(scene_rows::ScaledFadeOver(&s, &got, &got, &base, cx, cy, zoom, zoom, &old, 77));
  EXPECT_FALSE(scene_rows::ScaledFadeOver(&s, &got, &base, &base, cx, cy, zoom, zoom, &got, 77));
  EXPECT_FALSE(scene_rows::ScaledFadeOver(&s, &got, &small, &base, cx, cy, zoom, zoom, &old, 77));
  EXPECT_FALSE(scene_rows::ScaledFadeOver(&s, &got, &base, &base, cx, cy, zoom, zoom, &small, 77));
  // The fast table's blend also changes byte 3.
  SelectBlendBltTable(true);
  EXPECT_FALSE(scene_rows::ScaledFadeOver(&s, &got, &base, &base, cx, cy, zoom, zoom, &old, 77));
  SelectBlendBltTable(false);
  EXPECT_EQ(PixelBytes(&got), before);
  // At 16 bits the two-pass draw is the one.
  Start(plat::PixelLayout::Rgb565);
  CDDS base16, old16, got16;
  MakeNoisePicture(&base16, w, h, rng);
  MakeNoisePicture(&old16, w, h, rng);
  MakeNoisePicture(&got16, w, h, rng);
  const std::vector<u8> before16 = PixelBytes(&got16);
  EXPECT_FALSE(scene_rows::ScaledFadeOver(&s, &got16, &base16, &base16, cx, cy, zoom, zoom, &old16, 77));
  EXPECT_EQ(PixelBytes(&got16), before16);
}

}  // namespace
