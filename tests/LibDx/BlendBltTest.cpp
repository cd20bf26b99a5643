// The blit entry points on real surfaces, at every display layout.
#include "LibDx/BlendBlt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "LibDx/BlendRows.h"
#include "LibDx/BlitLoops.h"
#include "LibDx/CpuFeatures.h"
#include "LibDx/LevelTable.h"
#include "LibDx/PalettedBlit.h"
#include "LibDx/RectHelpers.h"
#include "LibDx/TransformBlt.h"
#include "SurfaceFixture.h"

namespace {

// Runs each test once per display layout. Tests compare packed copies of the pixels, taken by
// Pixels and addressed by At, and not the locked surfaces themselves, so pitch does not matter and
// a copy stays valid while the surface is drawn on.
class BlendBltTest : public SurfaceTest, public ::testing::WithParamInterface<plat::PixelLayout> {
 protected:
  // The device and the display format are shared by the whole process. Both are reset before
  // UseLayout, so that nothing of the layout tested before carries over.
  void SetUp() override {
    SurfaceTest::SetUp();
    CDD::ReleaseDevice();
    DisplayFormat() = {};
    UseLayout(GetParam());
    bpp_ = plat::LayoutBytes(GetParam());
  }
  // Fills the surface with pseudo-random bytes that depend only on size, seed and layout. Two
  // surfaces made with equal arguments hold equal pixels, and the tests rely on this to get a
  // second copy of a source or an old destination.
  void Make(CDDS& s, i32 w, i32 h, u32 seed) {
    ASSERT_TRUE(s.CreateSurface(w, h, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
    u8* bits;
    i32 pitch;
    ASSERT_TRUE(s.Lock(&bits, &pitch, nullptr));
    u32 v = seed * 2654435761u + 1;
    for (i32 y = 0; y < h; ++y)
      for (i32 x = 0; x < w * static_cast<i32>(bpp_); ++x) {
        // The arithmetic wraps at 32 bits by definition. The byte is taken from bit 16 up because
        // the low bits of such a generator repeat after a short run.
        v = v * 1103515245u + 12345u;
        bits[y * pitch + x] = static_cast<u8>(v >> 16);
      }
    s.Unlock(nullptr);
  }
  // Every pixel, bytes per pixel each (the pitch padding left out).
  std::vector<u8> Pixels(CDDS& s) {
    u8* bits;
    i32 pitch;
    std::vector<u8> out;
    EXPECT_TRUE(s.Lock(&bits, &pitch, nullptr));
    for (i32 y = 0; y < s.GetHeight(); ++y)
      out.insert(out.end(), bits + y * pitch, bits + y * pitch + s.GetWidth() * bpp_);
    s.Unlock(nullptr);
    return out;
  }
  // The index uses the surface width, not the pitch, because the vector from Pixels has no
  // padding.
  const u8* At(const std::vector<u8>& px, const CDDS& s, i32 x, i32 y) const {
    return px.data() + (static_cast<size_t>(y) * s.GetWidth() + x) * bpp_;
  }
  bool SamePixel(const std::vector<u8>& a, const CDDS& sa, i32 ax, i32 ay, const std::vector<u8>& b, const CDDS& sb,
                 i32 bx, i32 by) const {
    return std::memcmp(At(a, sa, ax, ay), At(b, sb, bx, by), bpp_) == 0;
  }
  u32 bpp_ = 4;
};

}  // namespace

TEST(BlendModeName, Names) {
  EXPECT_STREQ(GetBlendModeName(0), "Normal");
  EXPECT_STREQ(GetBlendModeName(6), "dissolve");
  EXPECT_STREQ(GetBlendModeName(19), "Exclusion");
  // 20 and 21 share a name but do not behave alike: BlendBlt draws 20 as Normal and draws nothing
  // for 21, as tests below show.
  EXPECT_STREQ(GetBlendModeName(20), "unknown");
  EXPECT_STREQ(GetBlendModeName(21), "unknown");
}

TEST_P(BlendBltTest, ClippingMovesTheSourceWithTheDestination) {
  CDDS dst, src;
  Make(dst, 20, 16, 1);
  Make(src, 8, 6, 2);
  const std::vector<u8> before = Pixels(dst), s = Pixels(src);
  // The second blit places the 8 x 6 source at (-3, 7). Three columns fall off the left and the
  // clip ends at row 10, so columns 3 to 7 and rows 0 to 2 of the source land on x 0 to 4 and y 7
  // to 9.
  const Rect clip{0, 0, 10, 10};
  // Wholly outside the clip.
  EXPECT_TRUE(BlendBlt(&dst, nullptr, 0, &clip, 12, 2, &src, 0, 0, nullptr, 0, nullptr, 256, kBlendCopy, nullptr));
  EXPECT_EQ(Pixels(dst), before);
  // Partly outside on the left and the bottom: only the inside part, from the matching source part.
  EXPECT_TRUE(BlendBlt(&dst, nullptr, 0, &clip, -3, 7, &src, 0, 0, nullptr, 0, nullptr, 256, kBlendCopy, nullptr));
  const std::vector<u8> after = Pixels(dst);
  for (i32 y = 0; y < 16; ++y)
    for (i32 x = 0; x < 20; ++x) {
      const bool inside = x < 5 && y >= 7 && y < 10;
      if (inside) {
        ASSERT_TRUE(SamePixel(after, dst, x, y, s, src, x + 3, y - 7)) << x << "," << y;
      } else {
        ASSERT_TRUE(SamePixel(after, dst, x, y, before, dst, x, y)) << x << "," << y;
      }
    }
  // A source rectangle outside the source surface draws nothing.
  const Rect bad{4, 4, 12, 9};
  const std::vector<u8> mid = Pixels(dst);
  EXPECT_TRUE(BlendBlt(&dst, nullptr, 0, nullptr, 0, 0, &src, 0, 0, nullptr, 0, &bad, 256, kBlendNormal, nullptr));
  EXPECT_EQ(Pixels(dst), mid);
}

TEST_P(BlendBltTest, SwapBitExchangesSourceAndBackdrop) {
  if (bpp_ == 2) GTEST_SKIP() << "worked on 8-bit channels";
  CDDS a, b, src;
  Make(a, 9, 5, 3);
  Make(b, 9, 5, 3);
  Make(src, 9, 5, 4);
  const std::vector<u8> d0 = Pixels(a), s = Pixels(src);
  // Bit 31 of the opacity is the swap flag and the low part the opacity itself, here 128. The
  // value does not fit a positive i32, hence the cast.
  BlendBlt(&a, nullptr, 0, nullptr, 0, 0, &src, 0, 0, nullptr, 0, nullptr, static_cast<i32>(0x80000080u),
           kBlendDissolve, nullptr);
  BlendBlt(&b, nullptr, 0, nullptr, 0, 0, &src, 0, 0, nullptr, 0, nullptr, 128, kBlendDissolve, nullptr);
  const std::vector<u8> swapped = Pixels(a), plain = Pixels(b);
  for (size_t i = 0; i < d0.size(); ++i) {
    // The fourth byte of a 32-bit pixel carries no colour and is left out of the comparison.
    if (bpp_ == 4 && i % 4 == 3) continue;
    // Dissolve adds the weighted upper layer to the full lower one and caps the sum. With s = 200
    // and d = 160 the swapped blit gives 200 + 80 = 280, stored as 255; the plain one gives 160 +
    // 100 = 260, also 255.
    ASSERT_EQ(swapped[i], std::min(s[i] + ((d0[i] * 128) >> 8), 255)) << i;
    ASSERT_EQ(plain[i], std::min(d0[i] + ((s[i] * 128) >> 8), 255)) << i;
  }
}

// At every layout and vector level: the swap bit draws the backdrop over the
// source, which is the plain blit of the old destination onto a copy of the
// source (the source's alpha plane then the backdrop's); modes that are not
// symmetric in their two inputs, with and without opacity and alpha.
TEST_P(BlendBltTest, SwapBitIsTheBlitWithTheRolesExchanged) {
  std::vector<u8> alpha(11 * 6);
  // 53 is odd, so the 66 alpha values are all different and a shifted row or column would show.
  for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<u8>(i * 53 + 7);
  // Goes through each level up to the highest this processor supports, so higher ones are not
  // exercised on this machine.
  for (u32 level = kSimdNone; level <= GetSupportedSimdLevel(); ++level) {
    SetSimdLevel(level);
    for (u32 mode : {kBlendNormal, kBlendDissolve, kBlendSubtract, kBlendOverlay, kBlendColorBurn})
      for (i32 op : {256, 128, 37})
        for (bool useAlpha : {false, true}) {
          SCOPED_TRACE(::testing::Message() << "level " << SimdLevelName(level) << " mode " << mode << " op " << op
                                            << " alpha " << useAlpha);
          CDDS a, src, b;
          Make(a, 11, 6, 21);
          Make(src, 11, 6, 22);
          Make(b, 11, 6, 22);  // the source's pixels
          const u8* al = useAlpha ? alpha.data() : nullptr;
          ASSERT_TRUE(BlendBlt(&a, nullptr, 0, nullptr, 0, 0, &src, 0, 0, al, 11, nullptr,
                               static_cast<i32>(kBlendSwapBit | static_cast<u32>(op)), mode, nullptr));
          // The alpha plane goes with the source's role too: the backdrop's.
          CDDS d0;
          Make(d0, 11, 6, 21);  // the destination's old pixels
          // A copy, because a destination plane may be written by the blit and the original is
          // needed in the next round.
          std::vector<u8> backAlpha = alpha;
          ASSERT_TRUE(BlendBlt(&b, useAlpha ? backAlpha.data() : nullptr, 11, nullptr, 0, 0, &d0, 0, 0, nullptr, 0,
                               nullptr, op, mode, nullptr));
          // Surface a was drawn with the swap bit. Surface b began as the source and had the old
          // destination drawn onto it, so equal bytes mean that the bit exchanges the two roles.
          const std::vector<u8> swapped = Pixels(a), roles = Pixels(b);
          for (size_t i = 0; i < swapped.size(); ++i) {
            if (bpp_ == 4 && i % 4 == 3) continue;
            ASSERT_EQ(swapped[i], roles[i]) << "byte " << i;
          }
        }
    // Opaque Normal with the roles swapped leaves the destination as it was.
    CDDS a, src, d0;
    Make(a, 11, 6, 21);
    Make(src, 11, 6, 22);
    Make(d0, 11, 6, 21);
    // With the roles swapped the old destination is drawn over the source at full opacity, so the
    // source disappears completely.
    ASSERT_TRUE(BlendBlt(&a, nullptr, 0, nullptr, 0, 0, &src, 0, 0, nullptr, 0, nullptr,
                         static_cast<i32>(kBlendSwapBit | 256u), kBlendNormal, nullptr));
    const std::vector<u8> after = Pixels(a), before = Pixels(d0);
    for (size_t i = 0; i < after.size(); ++i) {
      if (bpp_ == 4 && i % 4 == 3) continue;
      ASSERT_EQ(after[i], before[i]) << "level " << SimdLevelName(level) << " byte " << i;
    }
  }
  // The level is shared by the process, so it goes back to the highest for the tests that follow.
  SetSimdLevel(GetSupportedSimdLevel());
}

// At every layout, vector level and kernel table: blending over a separate
// backdrop gives every byte (the fourth of 32 bits too) that copying the
// backdrop up and blitting in place gives, outside the area nothing changes;
// the source inside, across an edge of the area, clipped, outside it, and the
// cases drawn the plain way (swap bit, a mode out of range).
TEST_P(BlendBltTest, BlendOverABackdropIsTheCopyThenTheBlit) {
  std::vector<u8> alpha(13 * 9);
  for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<u8>(i * 71 + 3);
  // The source is 13 x 9. At (8, 6) it lies within this area, at (-5, 15) it crosses the left and
  // bottom edges, at (25, 1) the right and top ones, and at (31, 2) it starts past the right edge
  // at 30, so only the backdrop is copied.
  const Rect area{4, 3, 30, 20};
  const struct {
    i32 x, y;
    bool clipped;
  } places[] = {{8, 6, false}, {-5, 15, false}, {25, 1, false}, {9, 5, true}, {31, 2, false}};
  const u32 topLevel = GetSupportedSimdLevel();
  // Kernel table and vector level are both process-wide and independent of each other, so each
  // pair of them is run.
  for (bool fast : {false, true}) {
    SelectBlendBltTable(fast);
    for (u32 level = kSimdNone; level <= topLevel; ++level) {
      SetSimdLevel(level);
      for (u32 mode : {u32{kBlendNormal}, 1u, 2u, u32{kBlendCopy}, u32{kBlendDissolve}, u32{kBlendSubtract},
                       u32{kBlendOverlay}, 15u, 18u, u32{kBlendModeCount}})
        for (i32 op : {256, 180, 0, static_cast<i32>(kBlendSwapBit | 128u)})
          for (bool useAlpha : {false, true})
            for (const auto& at : places) {
              SCOPED_TRACE(::testing::Message() << "fast " << fast << " level " << SimdLevelName(level) << " mode "
                                                << mode << " op " << op << " alpha " << useAlpha << " at " << at.x
                                                << "," << at.y << (at.clipped ? " clipped" : ""));
              CDDS out, back, src, ref;
              // out and ref start with equal pixels, so the final comparison also covers the
              // pixels outside the area, which neither path may change.
              Make(out, 36, 24, 1);
              Make(ref, 36, 24, 1);
              Make(back, 36, 24, 2);
              Make(src, 13, 9, 3);
              const Rect clip{11, 7, 17, 30};
              const Rect* c = at.clipped ? &clip : nullptr;
              const u8* al = useAlpha ? alpha.data() : nullptr;
              ASSERT_TRUE(BlendBltOver(&out, &back, &area, c, at.x, at.y, &src, al, 13, op, mode));
              // First step of the reference: the backdrop is copied into the area. The clip is not
              // used here, because it limits only the blended source and not the backdrop.
              ASSERT_TRUE(BlendBlt(&ref, nullptr, 0, &area, 0, 0, &back, 0, 0, nullptr, 0, nullptr, 256, kBlendCopy,
                                   nullptr));
              // The source may be drawn only where the clip and the area overlap. For the clipped
              // place that is x 11 to 17 and y 7 to 20, although the clip itself reaches down to
              // 30.
              Rect inside = area;
              if (c) ClipRect(nullptr, c, &inside);
              ASSERT_TRUE(BlendBlt(&ref, nullptr, 0, &inside, at.x, at.y, &src, 0, 0, al, 13, nullptr, op, mode,
                                   nullptr));
              // Compares the full pixels with no byte skipped, unlike the swap tests above.
              ASSERT_EQ(Pixels(out), Pixels(ref));
            }
    }
  }
  // Puts the table and the level back for later tests.
  SelectBlendBltTable(false);
  SetSimdLevel(topLevel);
}

TEST_P(BlendBltTest, ModesDrawnAsNormalAndOpacityClamp) {
  // These ids have no drawing of their own in BlendBlt. An opacity of 200 and a varying alpha
  // plane make sure that the weighting agrees with Normal too.
  for (u32 mode : {10u, 12u, 13u, 14u, 15u, 20u}) {
    CDDS a, b, src;
    Make(a, 7, 5, 5);
    Make(b, 7, 5, 5);
    Make(src, 7, 5, 6);
    std::vector<u8> alpha(7 * 5);
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<u8>(i * 37);
    BlendBlt(&a, nullptr, 0, nullptr, 0, 0, &src, 0, 0, alpha.data(), 7, nullptr, 200, kBlendNormal, nullptr);
    BlendBlt(&b, nullptr, 0, nullptr, 0, 0, &src, 0, 0, alpha.data(), 7, nullptr, 200, mode, nullptr);
    EXPECT_EQ(Pixels(a), Pixels(b)) << mode;
  }
  // Opacities above 256 draw as 256, negative ones of BlendFillMask as 0.
  CDDS a, b, src;
  Make(a, 7, 5, 7);
  Make(b, 7, 5, 7);
  Make(src, 7, 5, 8);
  BlendBlt(&a, nullptr, 0, nullptr, 0, 0, &src, 0, 0, nullptr, 0, nullptr, 256, kBlendAdd, nullptr);
  BlendBlt(&b, nullptr, 0, nullptr, 0, 0, &src, 0, 0, nullptr, 0, nullptr, 5000, kBlendAdd, nullptr);
  EXPECT_EQ(Pixels(a), Pixels(b));
  const std::vector<u8> before = Pixels(a);
  // White with Add would brighten almost any pixel, so an unchanged surface shows that -40 was
  // taken as 0.
  BlendFillMask(&a, nullptr, 0, nullptr, 0, 0, RGB(255, 255, 255), nullptr, 0, nullptr, -40, kBlendAdd, nullptr);
  EXPECT_EQ(Pixels(a), before);
  // Ids above 20 draw nothing.
  BlendBlt(&a, nullptr, 0, nullptr, 0, 0, &src, 0, 0, nullptr, 0, nullptr, 256, 21, nullptr);
  EXPECT_EQ(Pixels(a), before);
}

TEST_P(BlendBltTest, CopyCopiesPixelsAndAlpha) {
  CDDS dst, src;
  Make(dst, 6, 4, 9);
  Make(src, 6, 4, 10);
  std::vector<u8> sa(6 * 4, 77), da(6 * 4, 1);
  // The opacity of 3 has no effect: Copy takes the pixels whole and replaces the destination's
  // alpha of 1 with the source's 77.
  BlendBlt(&dst, da.data(), 6, nullptr, 0, 0, &src, 0, 0, sa.data(), 6, nullptr, 3, kBlendCopy, nullptr);
  EXPECT_EQ(Pixels(dst), Pixels(src));
  EXPECT_EQ(da, sa);
}

TEST_P(BlendBltTest, NormalWithBothAlphaPlanesThroughTheEntryPoint) {
  CDDS dst, src;
  Make(dst, 4, 2, 11);
  Make(src, 4, 2, 12);
  const std::vector<u8> s = Pixels(src);
  // The backdrop's alpha is 0, so it adds nothing to the mix. The source colour is kept in full
  // instead of being halved by its alpha of 128, and that 128 becomes the new destination alpha.
  std::vector<u8> sa(8, 128), da(8, 0);
  BlendBlt(&dst, da.data(), 4, nullptr, 0, 0, &src, 0, 0, sa.data(), 4, nullptr, 256, kBlendNormal, nullptr);
  // A transparent backdrop takes the source colour and the source's weight.
  const std::vector<u8> out = Pixels(dst);
  for (size_t i = 0; i < out.size(); ++i) {
    if (bpp_ == 4 && i % 4 == 3) continue;
    // At two bytes per pixel only the alpha result below is checked.
    if (bpp_ == 2) {
      // Channel values equal; bits outside the masks may differ.
      continue;
    }
    ASSERT_EQ(out[i], s[i]);
  }
  for (u8 v : da) EXPECT_EQ(v, 128);
}

TEST_P(BlendBltTest, AreaListsDrawEachRectangleOnce) {
  CDDS dst, src;
  Make(dst, 30, 20, 13);
  Make(src, 30, 20, 14);
  const std::vector<u8> before = Pixels(dst), s = Pixels(src);
  Rect rects[3] = {{1, 1, 4, 3}, {10, 5, 14, 9}, {20, 0, 25, 20}};
  // The fields are the number of rectangles, their bounds and the rectangles. The clip applied
  // below ends at x = 22 and cuts the third one from 20..25 to 20..22.
  AreaList list{3, {0, 0, 30, 20}, rects};
  const Rect clip{0, 0, 22, 20};
  BlendBltList(&dst, nullptr, 0, &clip, 0, 0, &src, nullptr, 0, nullptr, 256, kBlendCopy, nullptr, &list);
  const std::vector<u8> after = Pixels(dst);
  for (i32 y = 0; y < 20; ++y)
    for (i32 x = 0; x < 30; ++x) {
      bool inside = false;
      // Right and bottom edges are exclusive, for the rectangles as for the clip.
      for (const Rect& r : rects) inside |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      inside &= x < 22;
      ASSERT_TRUE(SamePixel(after, dst, x, y, inside ? s : before, inside ? src : dst, x, y)) << x << "," << y;
    }
  // Dissolve adds: drawing a rectangle twice would show.
  CDDS d2;
  Make(d2, 30, 20, 13);
  BlendBltList(&d2, nullptr, 0, nullptr, 0, 0, &src, nullptr, 0, nullptr, 100, kBlendDissolve, nullptr, &list);
  CDDS d3;
  Make(d3, 30, 20, 13);
  // The reference draws the full source once per rectangle, using the rectangle as the clip.
  for (const Rect& r : rects)
    BlendBlt(&d3, nullptr, 0, &r, 0, 0, &src, 0, 0, nullptr, 0, nullptr, 100, kBlendDissolve, nullptr);
  EXPECT_EQ(Pixels(d2), Pixels(d3));
  // The pointer still leads to three rectangles, but the count of 0 decides: both calls succeed
  // without drawing.
  AreaList empty{0, {0, 0, 0, 0}, rects};
  const std::vector<u8> mid = Pixels(d2);
  EXPECT_TRUE(BlendBltList(&d2, nullptr, 0, nullptr, 0, 0, &src, nullptr, 0, nullptr, 256, kBlendCopy, nullptr, &empty));
  EXPECT_TRUE(BlendFillMask(&d2, nullptr, 0, nullptr, 0, 0, 0, nullptr, 0, nullptr, 256, kBlendNormal, &empty));
  EXPECT_EQ(Pixels(d2), mid);
}

TEST_P(BlendBltTest, FillMaskThroughAMask) {
  CDDS dst;
  Make(dst, 12, 8, 15);
  const std::vector<u8> before = Pixels(dst);
  std::vector<u8> mask(5 * 4);
  // Odd positions are covered and even ones are not. The mask is five wide, so the pattern shifts
  // by one from row to row and a wrong stride would be noticed.
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = i % 2 ? 255 : 0;
  const Rect maskRect{1, 1, 5, 4};  // 4 x 3 of the 5-wide mask
  const Rect clip{0, 0, 11, 8};
  BlendFillMask(&dst, nullptr, 0, &clip, 8, 6, RGB(255, 0, 0), mask.data(), 5, &maskRect, 256, kBlendCopy, nullptr);
  const std::vector<u8> after = Pixels(dst);
  const u32 red = CDD::RgbToPixel(RGB(255, 0, 0));
  for (i32 y = 0; y < 8; ++y)
    for (i32 x = 0; x < 12; ++x) {
      u32 v = 0;
      for (u32 b = 0; b < bpp_; ++b) v |= static_cast<u32>(At(after, dst, x, y)[b]) << (8 * b);
      // The 4 x 3 part would cover x 8 to 11 and y 6 to 8. The clip takes away column 11 and the
      // surface, 8 high, takes away row 8.
      const bool inMask = x >= 8 && x < 11 && y >= 6;
      // The mask rectangle starts at (1, 1), so pixel (8, 6) reads mask index 6, which is 0, and
      // (9, 6) reads index 7, which is 255.
      const bool covered = inMask && mask[(y - 6 + 1) * 5 + (x - 8 + 1)] == 255;
      u32 r, g, b;
      GetDisplayChannelMasks(&r, &g, &b);
      // For 16 bits only the bits inside the channel masks count; for 24 and 32 bits the three
      // colour bytes do.
      const u32 channels = bpp_ == 2 ? (r | g | b) : 0xFFFFFF;
      u32 was = 0;
      for (u32 k = 0; k < bpp_; ++k) was |= static_cast<u32>(At(before, dst, x, y)[k]) << (8 * k);
      if (covered) {
        // Copy fills as Normal; coverage 255 is weight 255: the 16-bit class
        // stores the colour, the 24/32-bit class mixes by 255.
        u32 want = red;
        if (bpp_ > 2) {
          want = 0;
          for (u32 k = 0; k < 3; ++k) {
            const i32 S = (red >> (8 * k)) & 0xFF, D = (was >> (8 * k)) & 0xFF;
            // A weight of 255 with a shift by 8 does not quite reach the colour: S = 255 over D =
            // 0 gives 65025 >> 8 = 254. Downwards the shift rounds away from zero, so S = 0 over D
            // = 255 gives 0.
            want |= static_cast<u32>(D + (((S - D) * 255) >> 8)) << (8 * k);
          }
        }
        ASSERT_EQ(v & channels, want & channels) << x << "," << y;
      } else {
        // Coverage 0 keeps every channel (16 bits: bits outside the masks are not kept).
        ASSERT_EQ(v & channels, was & channels) << x << "," << y;
      }
    }
}

TEST_P(BlendBltTest, TransformEntryPoints) {
  CDDS dst, src;
  Make(dst, 24, 20, 16);
  Make(src, 6, 4, 17);
  const Rect zero{0, 0, 0, 0};
  // An empty clip is the one case here that returns false. A scale of 9, where 65536 means 1, and
  // an opacity with the swap bit both return true but draw nothing.
  EXPECT_FALSE(BlendBltTransform(&dst, &zero, &src, nullptr, 0, nullptr, 256, 0, 10 << 16, 10 << 16, 65536, 65536, 0));
  const std::vector<u8> before = Pixels(dst);
  EXPECT_TRUE(BlendBltTransform(&dst, nullptr, &src, nullptr, 0, nullptr, 256, 0, 10 << 16, 10 << 16, 9, 65536, 0));
  EXPECT_TRUE(BlendBltTransform(&dst, nullptr, &src, nullptr, 0, nullptr, static_cast<i32>(0x80000080u), 0,
                                10 << 16, 10 << 16, 65536, 65536, 0));
  EXPECT_EQ(Pixels(dst), before);
  // Angle 0 and scale 1 equals BlendBlt, and the bounds hold every changed pixel.
  CDDS other;
  Make(other, 24, 20, 16);
  std::vector<u8> alpha(6 * 4);
  for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<u8>(i * 11);
  const Rect clip{2, 1, 24, 20};
  // The position is the centre of the source in 16.16 fixed point. For a 6 x 4 source the centre
  // (8, 9) puts the top left corner at (5, 7), the place given to BlendBlt below.
  BlendBltTransform(&dst, &clip, &src, alpha.data(), 6, nullptr, 200, kBlendScreen, (5 + 3) << 16, (7 + 2) << 16,
                    65536, 65536, 0);
  BlendBlt(&other, nullptr, 0, &clip, 5, 7, &src, 0, 0, alpha.data(), 6, nullptr, 200, kBlendScreen, nullptr);
  EXPECT_EQ(Pixels(dst), Pixels(other));
  Rect b;
  const Rect srcRect{0, 0, 6, 4};
  const Rect full{0, 0, 24, 20};
  EXPECT_FALSE(GetTransformBltBounds(nullptr, &full, &srcRect, 0, 0, 65536, 65536, 0));
  EXPECT_FALSE(GetTransformBltBounds(&b, nullptr, &srcRect, 0, 0, 65536, 65536, 0));
  // The scales are about 1.53 and 1.07. A full turn is 65536, so 5000 is about 27 degrees.
  ASSERT_TRUE(GetTransformBltBounds(&b, &full, &srcRect, 12 << 16, 9 << 16, 100000, 70000, 5000));
  const std::vector<u8> pre = Pixels(dst);
  // Takes the same placement as the bounds call above; with different values the containment check
  // below would mean nothing.
  BlendBltTransform(&dst, &full, &src, nullptr, 0, nullptr, 256, kBlendCopy, 12 << 16, 9 << 16, 100000, 70000, 5000);
  const std::vector<u8> post = Pixels(dst);
  int changed = 0;
  for (i32 y = 0; y < 20; ++y)
    for (i32 x = 0; x < 24; ++x)
      if (!SamePixel(pre, dst, x, y, post, dst, x, y)) {
        ++changed;
        ASSERT_TRUE(x >= b.left && x < b.right && y >= b.top && y < b.bottom) << x << "," << y;
      }
  // Makes sure that something was drawn; with no changed pixel the check inside the loop would
  // pass without testing anything.
  EXPECT_GT(changed, 10);
}

TEST_P(BlendBltTest, ScrollSurfaceRect) {
  CDDS s;
  Make(s, 10, 8, 18);
  const std::vector<u8> before = Pixels(s);
  // Moved by (1, 1) this 4 x 3 area overlaps itself. Comparing with the pixels from before the
  // move shows whether source pixels were overwritten before they were read.
  const Rect r{2, 2, 6, 5};
  EXPECT_TRUE(ScrollSurfaceRect(&s, nullptr, &r, 1, 1));
  const std::vector<u8> after = Pixels(s);
  for (i32 y = 0; y < 8; ++y)
    for (i32 x = 0; x < 10; ++x) {
      const bool target = x >= 3 && x < 7 && y >= 3 && y < 6;
      ASSERT_TRUE(SamePixel(after, s, x, y, before, s, target ? x - 1 : x, target ? y - 1 : y)) << x << "," << y;
    }
  // Moved past the clip: the target is cut and the source follows its left and top.
  const Rect clip{0, 0, 10, 6};
  const std::vector<u8> b2 = Pixels(s);
  // Without a rectangle the whole clip moves. Shifted by (-3, 2) it keeps x 0 to 7 and y 2 to 6,
  // which come from three columns further right and two rows up; row 7 lies below the clip and
  // stays.
  EXPECT_TRUE(ScrollSurfaceRect(&s, &clip, nullptr, -3, 2));
  const std::vector<u8> a2 = Pixels(s);
  for (i32 y = 2; y < 6; ++y)
    for (i32 x = 0; x < 7; ++x) ASSERT_TRUE(SamePixel(a2, s, x, y, b2, s, x + 3, y - 2)) << x << "," << y;
  for (i32 x = 0; x < 10; ++x) ASSERT_TRUE(SamePixel(a2, s, x, 7, b2, s, x, 7));
}

TEST_P(BlendBltTest, LevelTablesThroughBlendBlt) {
  CDDS a, src;
  Make(a, 5, 3, 19);
  Make(src, 5, 3, 20);
  std::vector<u8> alpha(15, 200);
  const std::vector<u8> before = Pixels(a);
  // Only modes 0 to 3 have level kernels; without a source plane nothing is drawn.
  BlendBlt(&a, nullptr, 0, nullptr, 0, 0, &src, 0, 0, alpha.data(), 5, nullptr, 256, kBlendSignedAdd,
           GetIdentityLevelTable());
  BlendBlt(&a, nullptr, 0, nullptr, 0, 0, &src, 0, 0, nullptr, 0, nullptr, 256, kBlendNormal, GetIdentityLevelTable());
  EXPECT_EQ(Pixels(a), before);
  // This table maps each alpha value to 255, so the source's 200 becomes full coverage and the
  // blit leaves exactly the source colours.
  u8 full[256];
  std::memset(full, 255, sizeof full);
  BlendBlt(&a, nullptr, 0, nullptr, 0, 0, &src, 0, 0, alpha.data(), 5, nullptr, 256, kBlendNormal, full);
  const std::vector<u8> after = Pixels(a), s = Pixels(src);
  for (size_t i = 0; i < after.size(); ++i) {
    if (bpp_ == 4 && i % 4 == 3) continue;
    ASSERT_EQ(after[i], s[i]) << i;
  }
}

TEST_P(BlendBltTest, PalettedBlitters) {
  CDDS s;
  Make(s, 6, 4, 21);
  // The paletted blitters are chosen by bits per pixel and have to match the layout set up for
  // this run.
  SelectPalettedBlitters(plat::LayoutBits(GetParam()));
  const u8 row0[4] = {0, 1, 0, 1}, row1[4] = {1, 1, 1, 1};
  const u8* rows[2] = {row0, row1};
  const u8 a0[4] = {0, 255, 128, 255}, a1[4] = {255, 255, 255, 255};
  const u8* arows[2] = {a0, a1};
  // Three bytes per index, in the order red, green, blue: index 0 is (10, 20, 30) and index 1 is
  // white.
  const u8 palette[6] = {10, 20, 30, 255, 255, 255};
  PalettedImage img{4, 2, rows, arows, palette};
  const std::vector<u8> before = Pixels(s);
  // Reaches past the right and bottom edges: clipped.
  EXPECT_EQ(PalettedBlit(&img, &s, 4, 3, 0), 0);
  const std::vector<u8> after = Pixels(s);
  const u32 white = CDD::RgbToPixel(RGB(255, 255, 255));
  auto value = [&](const std::vector<u8>& px, i32 x, i32 y) {
    u32 v = 0;
    for (u32 b = 0; b < bpp_; ++b) v |= static_cast<u32>(At(px, s, x, y)[b]) << (8 * b);
    return v & (bpp_ == 2 ? 0xFFFFu : 0xFFFFFFu);
  };
  EXPECT_EQ(value(after, 4, 3), value(before, 4, 3));  // index 0 is transparent
  EXPECT_EQ(value(after, 5, 3), white & (bpp_ == 2 ? 0xFFFFu : 0xFFFFFFu));
  for (i32 x = 0; x < 4; ++x) EXPECT_EQ(value(after, x, 3), value(before, x, 3));
  // -1 matches no index, so index 0 is now drawn like the others.
  EXPECT_EQ(PalettedBlit(&img, &s, 0, 0, -1), 0);
  const std::vector<u8> all = Pixels(s);
  EXPECT_EQ(value(all, 0, 0), CDD::RgbToPixel(RGB(10, 20, 30)) & (bpp_ == 2 ? 0xFFFFu : 0xFFFFFFu));
  // Starting at x = -2 drops two columns. Pixel (0, 0) gets column 2 of the first row, index 0 at
  // alpha 128 over the same colour, so it keeps its value; (1, 1) gets opaque white.
  EXPECT_EQ(PalettedBlitAlpha(&img, &s, -2, 0), 0);
  const std::vector<u8> al = Pixels(s);
  EXPECT_EQ(value(al, 0, 0), value(all, 0, 0) & 0xFFFFFFu);  // alpha 128 of index 0 over itself
  EXPECT_EQ(value(al, 1, 1), white & (bpp_ == 2 ? 0xFFFFu : 0xFFFFFFu));
}

// Two of the four layouts have two bytes per pixel but different channel masks, so masks have to
// be asked for and cannot be derived from bpp_.
INSTANTIATE_TEST_SUITE_P(AllLayouts, BlendBltTest,
                         ::testing::Values(plat::PixelLayout::Rgb565, plat::PixelLayout::Rgb555,
                                           plat::PixelLayout::Bgr24, plat::PixelLayout::Bgrx32));

// Scaling comes before turning. (10, 3) scaled by 2 and 1 is (20, 3), and a quarter turn, 16384 of
// 65536, takes (x, y) to (-y, x), which gives (-3, 20). Turning first would give (-6, 10).
TEST(RotateScalePoint, QuarterTurnAndScale) {
  Point out;
  const Point p{10, 3}, scale{131072, 65536};
  ASSERT_TRUE(RotateScalePoint(&out, &p, &scale, 16384));
  EXPECT_EQ(out.x, -3);
  EXPECT_EQ(out.y, 20);
  ASSERT_TRUE(RotateScalePoint(&out, &p, &scale, 0));
  EXPECT_EQ(out.x, 20);
  EXPECT_EQ(out.y, 3);
}

TEST(KernelSelection, ProbeAndTables) {
  u32 word = 0;
  ASSERT_EQ(CpuFeatures(&word), 1u);
  EXPECT_NE(word & (1u << 23), 0u);  // every x86-64 processor has MMX
  EXPECT_EQ(word & ((1u << 25) | (1u << 26) | (1u << 30) | (1u << 31)), 0u);
  EXPECT_NE(std::string(GetCpuFeatureSummary()).find("o - MMX"), std::string::npos);
  SelectBlendBltTable(false);
  EXPECT_FALSE(IsFastBlendBltTableActive());
  // 0x800000 is bit 23, the MMX bit checked above, so the fast tables are active from here until
  // they are switched off again below.
  SelectBlendBltTable((word & 0x800000) != 0);
  SelectTransformBlitTable((word & 0x800000) != 0);
  EXPECT_TRUE(IsFastBlendBltTableActive());
  EXPECT_TRUE(IsFastTransformTableActive());
  SelectBlendBltTable(false);
  SelectTransformBlitTable(false);
  EXPECT_GE(GetSupportedSimdLevel(), static_cast<u32>(kSimdSse2));
  // The switch clamps to the processor and names its levels as the control does.
  const u32 top = GetSupportedSimdLevel();
  // A level past the end is lowered to the highest supported one, and the call returns the level
  // really set.
  EXPECT_EQ(SetSimdLevel(kSimdLevelCount + 3), top);
  EXPECT_EQ(GetSimdLevel(), top);
  // The counter is read while the top level is active. That level is at least SSE2, so going to
  // kSimdNone is a real change and has to move the counter.
  const u32 changes = GetSimdLevelChanges();
  EXPECT_EQ(SetSimdLevel(kSimdNone), static_cast<u32>(kSimdNone));
  EXPECT_NE(GetSimdLevelChanges(), changes);
  // Each level's name must parse back to its number, including levels this processor lacks; an
  // unknown name gives -1.
  for (u32 level = 0; level < kSimdLevelCount; ++level)
    EXPECT_EQ(ParseSimdLevel(SimdLevelName(level)), static_cast<i32>(level));
  EXPECT_EQ(ParseSimdLevel("avx3"), -1);
  // The levels need each other's sets in order.
  const CpuVectorFeatures& f = GetCpuVectorFeatures();
  // A level counts as supported only when the sets below it are present too: AVX2 without SSSE3
  // would not be enough.
  EXPECT_EQ(top >= kSimdAvx2, f.avx2 && f.ssse3 && f.sse2);
  EXPECT_EQ(top >= kSimdAvx512Vbmi, top >= kSimdAvx512 && f.avx512vbmi);
  SetSimdLevel(top);
}
