// The transitions at both pixel sizes: every numbered transition runs from
// the old scene to the new one in 32 and 16 bits, and the cross-fade and the
// mask wipe give their hand-worked pixels in 16 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/EffectControl/Transition/Trans_BlendFrame.h"
#include "Game/EffectControl/Transition/Trans_Mask.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameClock.h"
#include "Game/SurfaceUtility.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/CpuFeatures.h"
#include "LibDx/DDS.h"
#include "LibFilter/Mosaic.h"
#include "StageFixture.h"

namespace {

constexpr u32 kTop = 0xFFFFFFFFu;
constexpr i32 W = 800, H = 600;

class TransitionDepthTest : public LiveStageTest, public ::testing::WithParamInterface<plat::PixelLayout> {
 protected:
  void SetUp() override {
    StartLive(GetParam());
    ASSERT_TRUE(Settle());
  }
  bool Wide() const { return GetParam() == plat::PixelLayout::Bgrx32; }
  // Bands of 20 rows, each a different pixel value of the layout.
  void PaintBands() {
    CDDS* f = background->GetPictureFrame(0);
    for (i32 y = 0; y < H; y += 20) {
      const Rect r{0, y, W, y + 20};
      f->Cls(static_cast<u32>(Wide() ? 0x00406080 + y * 0x00010203 : 0x4210 + (y / 20) * 0x0841), &r);
    }
    background->Invalidate(nullptr);
  }
  void PaintSolid(u32 pixel) {
    background->GetPictureFrame(0)->Cls(pixel, nullptr);
    background->Invalidate(nullptr);
  }
  bool Step(u32 ms) {
    GetFrameClock().SetFrameTime(ms);
    return Frame();
  }
  // Starts in one frame and changes the scene in the next, as a script does.
  void StartAndChange(const std::function<bool()>& start, const std::function<void()>& change) {
    bool started = false;
    GetFrameClock().SetFrameTime(0);
    ASSERT_TRUE(FrameWith([&] { started = start(); }));
    ASSERT_TRUE(started);
    GetFrameClock().SetFrameTime(0);
    ASSERT_TRUE(FrameWith(change));
  }
  // The picture's pixels, for comparing whole frames.
  std::vector<u32> Grab() {
    std::vector<u32> out;
    CDDS* p = Picture();
    u8* bits;
    i32 pitch;
    u32 bpp;
    EXPECT_TRUE(p->LockAndGetBitCount(&bits, &pitch, &bpp, nullptr));
    const u32 n = bpp / 8;
    for (i32 y = 0; y < H; y += 5)
      for (i32 x = 0; x < W; x += 5) {
        u32 v = 0;
        std::memcpy(&v, bits + y * pitch + x * n, n);
        out.push_back(n == 4 ? v & 0xFFFFFF : v);
      }
    p->Unlock(nullptr);
    return out;
  }
  static u32 Differences(const std::vector<u32>& a, const std::vector<u32>& b) {
    u32 n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  }
  u32 Pixel(i32 x, i32 y) { return PixelAt(*Picture(), x, y) & (Wide() ? 0xFFFFFFu : 0xFFFFu); }
};

TEST_P(TransitionDepthTest, EveryNumberGoesFromTheOldSceneToTheNewThroughFramesOfNeither) {
  const u32 fresh = Wide() ? 0x00102030u : 0x1082u;
  // The new scene alone, as the last frame must show it.
  PaintSolid(fresh);
  ASSERT_TRUE(Step(0));
  const std::vector<u32> newScene = Grab();
  for (u32 n = 0; n <= 48; ++n) {
    SCOPED_TRACE(n);
    PaintBands();
    ASSERT_TRUE(Step(0));
    const std::vector<u32> oldScene = Grab();
    ASSERT_GT(Differences(oldScene, newScene), 0u);
    StartAndChange([&] { return StartTransitionByNumber(n, 600, kTop); }, [&] { PaintSolid(fresh); });
    EXPECT_EQ(Differences(Grab(), oldScene), 0u) << "the old scene stays until the first step";
    u32 frames = 0, between = 0;
    while (IsTransitionRunning() && frames < 100) {
      ASSERT_TRUE(Step(50));
      ++frames;
      const std::vector<u32> now = Grab();
      if (IsTransitionRunning() && Differences(now, oldScene) > 0 && Differences(now, newScene) > 0) ++between;
    }
    EXPECT_FALSE(IsTransitionRunning());
    EXPECT_GE(frames, 12u);
    EXPECT_LE(frames, 14u);
    EXPECT_GT(between, 0u) << "no frame between the two scenes";
    EXPECT_EQ(Differences(Grab(), newScene), 0u) << "the last frame shows the new scene alone";
  }
}

// The one-pass draws against the two steps they replace, on random pixels:
// the mosaic from another picture and in place against a copy and the
// filter, and the blend onto a separate base against a copy and the blend.
TEST_P(TransitionDepthTest, OnePassDrawsMatchTheirTwoStepForms) {
  std::mt19937 rng(99);
  const i32 w = 203, h = 61;
  auto make = [&](CDDS* s) { MakeNoisePicture(s, w, h, rng); };
  auto bytes = [&](CDDS* s) { return PixelBytes(s, w, h); };
  CDDS a, b, c, want, got;
  make(&a);
  make(&b);
  make(&c);
  make(&want);
  make(&got);
  for (i32 block : {1, 2, 3, 16, 100, 400}) {
    SCOPED_TRACE(block);
    CopySurface(&want, &a);
    FilterMosaic(&want, nullptr, &want, nullptr, block, block);
    transition_detail::MosaicInto(&got, &a, block, block);
    EXPECT_EQ(bytes(&got), bytes(&want)) << "from another picture";
    CopySurface(&got, &a);
    transition_detail::MosaicInto(&got, &got, block, block);
    EXPECT_EQ(bytes(&got), bytes(&want)) << "in place";
  }
  for (i32 opacity : {0, 1, 77, 255, 256}) {
    SCOPED_TRACE(opacity);
    CopySurface(&want, &b);
    BlendBlt(&want, nullptr, 0, nullptr, 0, 0, &c, 0, 0, nullptr, 0, nullptr, opacity, kBlendNormal, nullptr);
    transition_detail::BlendOnto(&got, &b, &c, opacity, kBlendNormal);
    EXPECT_EQ(bytes(&got), bytes(&want));
  }
}

// The whole-frame blends of the cross-fades and the dissolve against the blit
// of the whole frame (in place) and the blend onto a separate base, at every
// vector level, on random pixels: rows without gaps (drawn as one long row
// whose length is no multiple of a vector) and rows with padding after them.
TEST_P(TransitionDepthTest, WholeFrameBlendsMatchTheBlitAtEveryLevel) {
  const u32 top = GetSupportedSimdLevel();
  std::mt19937 rng(2323);
  for (u32 padding : {0u, 12u}) {
    plat::Sys().SetPitchPadding(padding);
    for (i32 w : {202, 203}) {
      const i32 h = 37;
      auto make = [&](CDDS* s) { MakeNoisePicture(s, w, h, rng); };
      auto bytes = [&](CDDS* s) { return PixelBytes(s, w, h); };
      CDDS back, src, want, got;
      make(&back);
      make(&src);
      make(&want);
      make(&got);
      for (u32 mode : {kBlendNormal, kBlendDissolve}) {
        for (u32 opacity : {0u, 1u, 77u, 128u, 255u, 256u, 77u | kBlendSwapBit, 256u | kBlendSwapBit}) {
          SCOPED_TRACE(testing::Message() << "padding " << padding << " width " << w << " mode " << mode
                                          << " opacity " << std::hex << opacity);
          SetSimdLevel(kSimdNone);
          CopySurface(&want, &back);
          BlendBlt(&want, nullptr, 0, nullptr, 0, 0, &src, 0, 0, nullptr, 0, nullptr, static_cast<i32>(opacity), mode,
                   nullptr);
          const std::vector<u8> inPlace = bytes(&want);
          std::vector<u8> onto;
          if (!(opacity & kBlendSwapBit)) {
            transition_detail::BlendOnto(&want, &back, &src, static_cast<i32>(opacity), mode);
            onto = bytes(&want);
            EXPECT_EQ(onto, inPlace);
          }
          for (u32 level = kSimdNone; level <= top; ++level) {
            SetSimdLevel(level);
            CopySurface(&got, &back);
            ASSERT_TRUE(transition_detail::BlendFrames(&got, &got, &src, opacity, mode));
            EXPECT_EQ(bytes(&got), inPlace) << "in place, level " << level;
            if (!onto.empty()) {
              ASSERT_TRUE(transition_detail::BlendFrames(&got, &back, &src, opacity, mode));
              EXPECT_EQ(bytes(&got), onto) << "onto a separate base, level " << level;
            }
          }
        }
      }
    }
  }
  SetSimdLevel(top);
  plat::Sys().SetPitchPadding(0);
  // Frames of another size are left to the general path.
  CDDS small, frame;
  ASSERT_TRUE(small.CreateSurface(8, 8, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  ASSERT_TRUE(frame.CreateSurface(9, 8, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  EXPECT_FALSE(transition_detail::BlendFrames(&frame, &frame, &small, 128, kBlendNormal));
}

// Columns blended with an opacity each against one blit a column, in place
// and onto a separate base, at every vector level: a few columns clipped at
// the right edge, a single column, and the swapped roles.
TEST_P(TransitionDepthTest, ColumnBlendsMatchOneBlitAColumnAtEveryLevel) {
  const u32 top = GetSupportedSimdLevel();
  std::mt19937 rng(4242);
  const i32 w = 71, h = 45;
  auto make = [&](CDDS* s) { MakeNoisePicture(s, w, h, rng); };
  auto bytes = [&](CDDS* s) { return PixelBytes(s, w, h); };
  CDDS back, src, want, got;
  make(&back);
  make(&src);
  make(&want);
  make(&got);
  struct Case {
    i32 x0, x1, top, bottom;
  };
  const Case cases[] = {{3, 40, 0, h}, {60, 90, 5, 30}, {17, 18, 0, h}};
  for (u32 mode : {kBlendNormal, kBlendDissolve}) {
    for (const Case& c : cases) {
      std::vector<i32> opacities;
      for (i32 x = c.x0; x < c.x1; ++x) {
        const i32 pick = static_cast<i32>(rng() % 6);
        const i32 level = pick == 0 ? 0 : pick == 1 ? 256 : pick == 2 ? 255 : static_cast<i32>(rng() % 257);
        opacities.push_back(x % 7 == 3 ? static_cast<i32>(static_cast<u32>(level) | kBlendSwapBit) : level);
      }
      SCOPED_TRACE(testing::Message() << "mode " << mode << " columns " << c.x0 << ".." << c.x1);
      SetSimdLevel(kSimdNone);
      CopySurface(&want, &back);
      for (i32 x = c.x0; x < std::min(c.x1, w); ++x) {
        const Rect column{x, c.top, x + 1, c.bottom};
        BlendBlt(&want, nullptr, 0, nullptr, x, c.top, &src, 0, 0, nullptr, 0, &column, opacities[x - c.x0], mode,
                 nullptr);
      }
      const std::vector<u8> expected = bytes(&want);
      std::vector<u8> scratch(transition_detail::ColumnScratchBytes(c.x1 - c.x0, c.bottom - c.top));
      for (u32 level = kSimdNone; level <= top; ++level) {
        SetSimdLevel(level);
        CopySurface(&got, &back);
        ASSERT_TRUE(transition_detail::BlendColumns(&got, &got, &src, c.x0, c.x1, c.top, c.bottom, opacities.data(),
                                                    mode, &scratch));
        EXPECT_EQ(bytes(&got), expected) << "in place, level " << level;
        // Onto noise: the columns come from the base and the source alone,
        // and nothing outside them is written.
        make(&got);
        const std::vector<u8> noise = bytes(&got);
        ASSERT_TRUE(transition_detail::BlendColumns(&got, &back, &src, c.x0, c.x1, c.top, c.bottom,
                                                    opacities.data(), mode, &scratch));
        const std::vector<u8> onto = bytes(&got);
        const size_t bpp = expected.size() / static_cast<size_t>(w * h);
        for (i32 y = 0; y < h; ++y)
          for (i32 x = 0; x < w; ++x) {
            const bool inside = x >= c.x0 && x < c.x1 && y >= c.top && y < c.bottom;
            const size_t at = (static_cast<size_t>(y) * w + x) * bpp;
            ASSERT_TRUE(std::equal(onto.begin() + at, onto.begin() + at + bpp, (inside ? expected : noise).begin() + at))
                << "onto a separate base at " << x << "," << y << ", level " << level;
          }
      }
    }
  }
  SetSimdLevel(top);
}

INSTANTIATE_TEST_SUITE_P(Depths, TransitionDepthTest,
                         ::testing::Values(plat::PixelLayout::Bgrx32, plat::PixelLayout::Rgb565));

// Hand-worked in 5-6-5: white (0xFFFF) fading or wiping to black (0).
using TransitionRgb565Test = TransitionDepthTest;

TEST_P(TransitionRgb565Test, CrossFadeAtAQuarterIsThreeQuartersOfEachChannel) {
  PaintSolid(0xFFFF);
  ASSERT_TRUE(Step(0));
  StartAndChange([] { return CrossFade(400, kTop); }, [&] { PaintSolid(0); });
  ASSERT_TRUE(Step(0));
  ASSERT_TRUE(Step(100));
  // level 100 * 256 / 400 = 64: the old picture at opacity 192 over black,
  // each channel (c * 192) >> 8: red 31 -> 23 (0xB800), green 63 -> 47
  // (0x05E0), blue 31 -> 23 (0x0017).
  for (auto [x, y] : {std::pair{0, 0}, {400, 300}, {799, 599}}) EXPECT_EQ(Pixel(x, y), 0xBDF7u) << x << "," << y;
}

TEST_P(TransitionRgb565Test, MaskWipeFollowsTheRampAtSamplePixels) {
  // A mask that rises by one level every 4 columns.
  std::vector<u8> mask(static_cast<size_t>(W) * H);
  for (i32 y = 0; y < H; ++y)
    for (i32 x = 0; x < W; ++x) mask[static_cast<size_t>(y) * W + x] = static_cast<u8>(x / 4);
  PaintSolid(0xFFFF);
  ASSERT_TRUE(Step(0));
  StartAndChange([&] { return MaskBlend2(400, mask.data(), W, 64, kTop); }, [&] { PaintSolid(0); });
  ASSERT_TRUE(Step(0));
  ASSERT_TRUE(Step(100));
  // f = 100 * 65536 / 400 = 16384; offset = ((64 + 256) * 16384 >> 16) - 64
  // = 16; gain 0x1000000 / 64 = 0x40000, so level t = 4 (mask - 16) within
  // 0..255 and the old picture keeps 256 - t parts of 256 less per channel.
  EXPECT_EQ(Pixel(40, 100), 0u) << "mask 10: t 0, the new scene";
  EXPECT_EQ(Pixel(64, 100), 0u) << "mask 16: t 0";
  // Mask 50: t 136, inverse 120. Red 0xFFFF - (0xF800 * 120 >> 8) = 0x8BBF
  // -> 0x8800; green 0xFFFF - 945 -> 0x0440; blue 0xFFFF - 15 -> 0x0010.
  EXPECT_EQ(Pixel(200, 300), 0x8C50u);
  // Mask 80 and above: t 255, an inverse below 2, which keeps the old pixel.
  EXPECT_EQ(Pixel(320, 300), 0xFFFFu);
  EXPECT_EQ(Pixel(799, 599), 0xFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Rgb565, TransitionRgb565Test, ::testing::Values(plat::PixelLayout::Rgb565));

}  // namespace
