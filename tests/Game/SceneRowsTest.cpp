// The in-place scaled draws of the zoom, the flip and the box, and the same
// draws over a scene of its own, against the draws they replace (the picture
// copied to a scene and drawn from there), at 32 and 16 bits and every vector
// level: zooms in and out, one axis alone, mirrored, off-centre, odd sizes,
// rows reading themselves, opacities from none to whole, the box's seam in
// and outside the picture.
#include "Game/EffectControl/Transition/SceneRows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Game/SurfaceUtility.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/CpuFeatures.h"
#include "LibDx/DDS.h"
#include "StageFixture.h"

namespace {

class SceneRowsTest : public StageTest, public ::testing::WithParamInterface<plat::PixelLayout> {
 protected:
  void SetUp() override { Start(GetParam()); }
  void TearDown() override {
    SetSimdLevel(GetSupportedSimdLevel());
    StageTest::TearDown();
  }
};

void Fill(CDDS* s, std::mt19937& rng) {
  u8* bits;
  i32 pitch;
  ASSERT_TRUE(s->Lock(&bits, &pitch, nullptr));
  for (i32 y = 0; y < s->GetHeight(); ++y)
    for (i32 x = 0; x < pitch; ++x) bits[y * pitch + x] = static_cast<u8>(rng());
  s->Unlock(nullptr);
}

void CopyBytes(CDDS* to, CDDS* from) {
  u8 *d, *s;
  i32 dp, sp;
  ASSERT_TRUE(to->Lock(&d, &dp, nullptr));
  ASSERT_TRUE(from->Lock(&s, &sp, nullptr));
  for (i32 y = 0; y < to->GetHeight(); ++y) std::memcpy(d + y * dp, s + y * sp, static_cast<size_t>(dp < sp ? dp : sp));
  from->Unlock(nullptr);
  to->Unlock(nullptr);
}

struct Case {
  i32 x16, y16, scaleX, scaleY;
};

TEST_P(SceneRowsTest, InPlaceDrawsMatchTheDrawsFromACopyAtEveryLevel) {
  std::mt19937 rng(23);
  const i32 sizes[][2] = {{37, 23}, {64, 48}, {101, 67}, {16, 9}};
  const i32 scales[] = {65536, 65537, 70000, 92681, 131072, 167936, 3342336, 46341, 32768, 65535, 40000, 12};
  const i32 opacities[] = {0, 1, 8, 128, 255, 256};
  u32 drawn = 0;
  for (const auto& size : sizes) {
    const i32 w = size[0], h = size[1];
    CDDS start, old, scene, want, got;
    for (CDDS* s : {&start, &old, &scene, &want, &got})
      ASSERT_TRUE(s->CreateSurface(w, h, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
    Fill(&start, rng);
    Fill(&old, rng);
    std::vector<Case> cases;
    for (i32 sx : scales)
      for (i32 sy : {sx, 65536, scales[rng() % std::size(scales)]}) cases.push_back({w * 32768, h * 32768, sx, sy});
    for (int k = 0; k < 8; ++k)
      cases.push_back({static_cast<i32>(rng() % static_cast<u32>(w << 16)),
                       static_cast<i32>(rng() % static_cast<u32>(h << 16)), scales[rng() % std::size(scales)],
                       scales[rng() % std::size(scales)]});
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " at " << c.x16 << "," << c.y16 << " scale " << c.scaleX
                                      << "," << c.scaleY);
      // The scaled copy from a scene, alone and with the old frame over it.
      CopyBytes(&want, &start);
      CopySurface(&scene, &want);
      BlendBltTransform(&want, nullptr, &scene, nullptr, 0, nullptr, 256, kBlendCopy, c.x16, c.y16, c.scaleX, c.scaleY,
                        0);
      const std::vector<u8> scaled = PixelBytes(&want);
      const i32 opacity = opacities[rng() % std::size(opacities)];
      BlendBlt(&want, nullptr, 0, nullptr, 0, 0, &old, 0, 0, nullptr, 0, nullptr, opacity, kBlendNormal, nullptr);
      const std::vector<u8> faded = PixelBytes(&want);
      // The old frame under the scaled scene.
      CopyBytes(&want, &old);
      BlendBltTransform(&want, nullptr, &scene, nullptr, 0, nullptr, 256, kBlendCopy, c.x16, c.y16, c.scaleX, c.scaleY,
                        0);
      const std::vector<u8> under = PixelBytes(&want);
      for (u32 level = kSimdNone; level <= GetSupportedSimdLevel(); ++level) {
        SetSimdLevel(level);
        SCOPED_TRACE(SimdLevelName(level));
        scene_rows::Scratch scratch;
        CopyBytes(&got, &start);
        ASSERT_TRUE(scene_rows::ScaleInPlace(&scratch, &got, c.x16, c.y16, c.scaleX, c.scaleY, nullptr, 0));
        ASSERT_EQ(PixelBytes(&got), scaled);
        CopyBytes(&got, &start);
        ASSERT_TRUE(scene_rows::ScaleInPlace(&scratch, &got, c.x16, c.y16, c.scaleX, c.scaleY, &old, opacity));
        ASSERT_EQ(PixelBytes(&got), faded) << "opacity " << opacity;
        CopyBytes(&got, &start);
        ASSERT_TRUE(scene_rows::OldUnderScaledScene(&scratch, &got, &old, c.x16, c.y16, c.scaleX, c.scaleY));
        ASSERT_EQ(PixelBytes(&got), under);
        // The same from a scene of its own, into a target holding anything.
        Fill(&got, rng);
        ASSERT_TRUE(scene_rows::ScaledOver(&scratch, &got, &scene, &scene, c.x16, c.y16, c.scaleX, c.scaleY, nullptr, 0));
        ASSERT_EQ(PixelBytes(&got), scaled);
        Fill(&got, rng);
        ASSERT_TRUE(
            scene_rows::ScaledOver(&scratch, &got, &scene, &scene, c.x16, c.y16, c.scaleX, c.scaleY, &old, opacity));
        ASSERT_EQ(PixelBytes(&got), faded) << "opacity " << opacity;
        Fill(&got, rng);
        ASSERT_TRUE(scene_rows::ScaledOver(&scratch, &got, &old, &scene, c.x16, c.y16, c.scaleX, c.scaleY, nullptr, 0));
        ASSERT_EQ(PixelBytes(&got), under);
        ++drawn;
      }
    }
  }
  EXPECT_GT(drawn, 0u);
}

TEST_P(SceneRowsTest, TheBoxsFacesAndSeamMatchTheDrawsFromACopyAtEveryLevel) {
  std::mt19937 rng(28);
  const i32 scales[] = {65536, 46341, 20000, 65000, 92681, 131072, 300};
  u32 drawn = 0;
  for (const i32 size : {0, 1, 2}) {
    const i32 w = size == 0 ? 48 : size == 1 ? 37 : 80, h = size == 0 ? 36 : size == 1 ? 53 : 30;
    CDDS start, old, scene, want, got;
    for (CDDS* s : {&start, &old, &scene, &want, &got})
      ASSERT_TRUE(s->CreateSurface(w, h, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
    Fill(&start, rng);
    Fill(&old, rng);
    for (int i = 0; i < 24; ++i) {
      const bool across = i % 2 == 1;
      const i32 length = across ? w : h;
      // The faces scaled along the box's one axis, off-centre along it.
      scene_rows::Face faces[2];
      for (auto& f : faces) {
        const i32 scale = scales[rng() % std::size(scales)];
        const i32 at = static_cast<i32>(rng() % static_cast<u32>(length * 2 << 16)) - (length << 15);
        f = across ? scene_rows::Face{at, h * 32768, scale, 65536} : scene_rows::Face{w * 32768, at, 65536, scale};
      }
      const i32 seamFrom = static_cast<i32>(rng() % static_cast<u32>(length + 6)) - 3;
      const i32 dir = rng() % 2 ? 1 : -1;
      SCOPED_TRACE(testing::Message() << w << "x" << h << " case " << i << " seam " << seamFrom << " dir " << dir);
      CopyBytes(&want, &start);
      CopySurface(&scene, &want);
      BlendBltTransform(&want, nullptr, &old, nullptr, 0, nullptr, 256, kBlendCopy, faces[0].x16, faces[0].y16,
                        faces[0].scaleX, faces[0].scaleY, 0);
      const Rect line = across ? Rect{seamFrom, 0, seamFrom + 1, h} : Rect{0, seamFrom, w, seamFrom + 1};
      for (i32 k = 1; k <= 3; ++k)
        ScrollSurfaceRect(&want, nullptr, &line, across ? dir * k : 0, across ? 0 : dir * k);
      BlendBltTransform(&want, nullptr, &scene, nullptr, 0, nullptr, 256, kBlendCopy, faces[1].x16, faces[1].y16,
                        faces[1].scaleX, faces[1].scaleY, 0);
      const std::vector<u8> expected = PixelBytes(&want);
      for (u32 level = kSimdNone; level <= GetSupportedSimdLevel(); ++level) {
        SetSimdLevel(level);
        SCOPED_TRACE(SimdLevelName(level));
        scene_rows::Scratch scratch;
        scene_rows::ScaledRows face0;
        CopyBytes(&got, &start);
        ASSERT_TRUE(scene_rows::BoxFaces(&scratch, &face0, &got, &old, faces[0], faces[1], across, seamFrom, dir));
        ASSERT_EQ(PixelBytes(&got), expected);
        Fill(&got, rng);
        ASSERT_TRUE(
            scene_rows::BoxFacesOver(&scratch, &face0, &got, &scene, &old, faces[0], faces[1], across, seamFrom, dir));
        ASSERT_EQ(PixelBytes(&got), expected) << "over a scene of its own";
        ++drawn;
      }
    }
  }
  EXPECT_GT(drawn, 0u);
}

TEST_P(SceneRowsTest, MirroredRowsThatReadEachOtherAreRefusedAndLeftAlone) {
  std::mt19937 rng(5);
  CDDS target, old;
  ASSERT_TRUE(target.CreateSurface(40, 30, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  ASSERT_TRUE(old.CreateSurface(40, 30, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  Fill(&target, rng);
  Fill(&old, rng);
  const std::vector<u8> before = PixelBytes(&target);
  scene_rows::Scratch scratch;
  // Upside down about the centre: row y reads row 29 - y and that row reads y.
  EXPECT_FALSE(scene_rows::ScaleInPlace(&scratch, &target, 40 * 32768, 30 * 32768, 65536, -65536, nullptr, 0));
  EXPECT_FALSE(scene_rows::OldUnderScaledScene(&scratch, &target, &old, 40 * 32768, 30 * 32768, 65536, -65536));
  EXPECT_EQ(PixelBytes(&target), before);
  // And an old frame of another size is refused.
  CDDS small;
  ASSERT_TRUE(small.CreateSurface(20, 30, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  EXPECT_FALSE(scene_rows::OldUnderScaledScene(&scratch, &target, &small, 40 * 32768, 30 * 32768, 65536, 65536));
  EXPECT_EQ(PixelBytes(&target), before);
}

// Over a scene of its own the rows need no order: mirrored scales, which have
// none in place, and pictures of another size than the target (the old frame
// of the shrinking flip) draw as the transform gives them over a copy of the
// base; a target that is one of the inputs, or a base of another size, is
// refused and left alone.
TEST_P(SceneRowsTest, ScaledDrawsOverASeparateBaseMatchTheTransformAtEveryLevel) {
  std::mt19937 rng(41);
  const i32 w = 53, h = 31;
  CDDS base, old, want, got;
  for (CDDS* s : {&base, &old, &want, &got}) ASSERT_TRUE(s->CreateSurface(w, h, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  Fill(&base, rng);
  Fill(&old, rng);
  // At 32 bits two rows in three of the base share one byte 3 (the growing
  // flip's old frame, whose byte 3 the run then takes without reading it).
  const bool wide = GetParam() == plat::PixelLayout::Bgrx32;
  if (wide) {
    u8* bits;
    i32 pitch;
    ASSERT_TRUE(base.Lock(&bits, &pitch, nullptr));
    for (i32 y = 0; y < h; ++y)
      for (i32 x = 0; x < w && y % 3 != 0; ++x) bits[y * pitch + x * 4 + 3] = static_cast<u8>(y * 37);
    base.Unlock(nullptr);
  }
  std::vector<i16> tops;
  scene_rows::RowTopBytes(&tops, &base);
  ASSERT_EQ(tops.size(), wide ? static_cast<size_t>(h) : 0u);
  for (size_t y = 0; y < tops.size(); ++y)
    EXPECT_EQ(tops[y], y % 3 != 0 ? static_cast<i16>(static_cast<u8>(y * 37)) : -1) << "row " << y;
  u32 drawn = 0;
  // Pictures narrower than sixteen pixels, and scales below one half, take
  // the 32-bit run's gathers; the others its in-lane picks or, where a
  // group's columns do not allow them, its two-read picks, shifted left at
  // the picture's right edge.
  const i32 pictureSizes[][2] = {{w, h}, {20, 45}, {90, 12}, {12, 9}};
  for (const auto& size : pictureSizes) {
    CDDS picture;
    const i32 pw = size[0], ph = size[1];
    ASSERT_TRUE(picture.CreateSurface(pw, ph, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
    Fill(&picture, rng);
    const Case cases[] = {{w * 32768, h * 32768, -65536, 65536},  {w * 32768, h * 32768, 65536, -65536},
                          {w * 32768, h * 32768, -46341, -92681}, {w * 32768, h * 32768, 46341, 65536},
                          {w * 20000, h * 41000, 131072, 70000},  {w * 32768, h * 32768, -3342336, 40000},
                          {-w * 40000, h * 32768, 65536, 65536},  {w * 32768, h * 32768, 5, 65536},
                          {w * 30000, h * 32768, 30000, 65536},   {w * 32768, h * 32768, -20000, 65536}};
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << pw << "x" << ph << " scale " << c.scaleX << "," << c.scaleY);
      CopyBytes(&want, &base);
      BlendBltTransform(&want, nullptr, &picture, nullptr, 0, nullptr, 256, kBlendCopy, c.x16, c.y16, c.scaleX,
                        c.scaleY, 0);
      const std::vector<u8> plain = PixelBytes(&want);
      BlendBlt(&want, nullptr, 0, nullptr, 0, 0, &old, 0, 0, nullptr, 0, nullptr, 77, kBlendNormal, nullptr);
      const std::vector<u8> faded = PixelBytes(&want);
      for (u32 level = kSimdNone; level <= GetSupportedSimdLevel(); ++level) {
        SetSimdLevel(level);
        SCOPED_TRACE(SimdLevelName(level));
        scene_rows::Scratch scratch;
        Fill(&got, rng);
        ASSERT_TRUE(scene_rows::ScaledOver(&scratch, &got, &base, &picture, c.x16, c.y16, c.scaleX, c.scaleY, nullptr, 0));
        ASSERT_EQ(PixelBytes(&got), plain);
        Fill(&got, rng);
        ASSERT_TRUE(
            scene_rows::ScaledOver(&scratch, &got, &base, &picture, c.x16, c.y16, c.scaleX, c.scaleY, nullptr, 0, &tops));
        ASSERT_EQ(PixelBytes(&got), plain) << "with the base's row tops";
        Fill(&got, rng);
        ASSERT_TRUE(scene_rows::ScaledOver(&scratch, &got, &base, &picture, c.x16, c.y16, c.scaleX, c.scaleY, &old, 77));
        ASSERT_EQ(PixelBytes(&got), faded);
        ++drawn;
      }
    }
  }
  EXPECT_GT(drawn, 0u);
  scene_rows::Scratch scratch;
  CDDS small;
  ASSERT_TRUE(small.CreateSurface(w - 1, h, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  Fill(&got, rng);
  const std::vector<u8> before = PixelBytes(&got);
  EXPECT_FALSE(scene_rows::ScaledOver(&scratch, &got, &got, &old, w * 32768, h * 32768, 65536, 65536, nullptr, 0));
  EXPECT_FALSE(scene_rows::ScaledOver(&scratch, &got, &base, &got, w * 32768, h * 32768, 65536, 65536, nullptr, 0));
  EXPECT_FALSE(scene_rows::ScaledOver(&scratch, &got, &small, &old, w * 32768, h * 32768, 65536, 65536, nullptr, 0));
  EXPECT_FALSE(scene_rows::ScaledOver(&scratch, &got, &base, &old, w * 32768, h * 32768, 65536, 65536, &small, 9));
  EXPECT_EQ(PixelBytes(&got), before);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SceneRowsTest,
                         ::testing::Values(plat::PixelLayout::Bgrx32, plat::PixelLayout::Rgb565));

}  // namespace
