// Hand-worked values of every mode and format, through the kernel tables,
// on the scalar loops and on each vector level the processor has.
#include <gtest/gtest.h>

#include "BlitTestUtil.h"
#include "LibDx/PixelOp.h"

using namespace blit_test;

namespace {

struct ModeCase {
  u32 mode;
  int opaque;  // BlendOpaque, S = 200, D = 100
  int half;    // weight 128
};

// f worked from the formulas for S = 200, D = 100.
const ModeCase kCases8[] = {
    {kBlendNormal, 200, 150},     {kBlendAdd, 255, 177},        {kBlendMultiply, 78, 89},
    {kBlendScreen, 222, 161},     {kBlendSignedAdd, 246, 173},  {kBlendDissolve, 255, 200},
    {kBlendSubtract, 0, 50},      {kBlendOverlay, 156, 128},    {kBlendHardLight, 189, 144},
    {kBlendSoftLight, 200, 150},  {kBlendVividLight, 232, 166}, {kBlendLinearLight, 200, 150},
    {kBlendPinLight, 200, 150},   {kBlendColorDodge, 200, 150}, {kBlendColorBurn, 200, 150},
    {kBlendDarken, 100, 100},     {kBlendLighten, 200, 150},    {kBlendDifference, 100, 100},
    {kBlendExclusion, 143, 121},  {20, 200, 150},
};

}  // namespace

TEST(PixelOp, EveryModeAt24And32Bits) {
  ForEachSimdLevel([](u32 level) {
    for (const BlendKernelTable* table : {&GetPlainBlendBltTable(), &GetFastBlendBltTable()}) {
      for (u32 bpp : {3u, 4u}) {
        for (const ModeCase& c : kCases8) {
          for (int kind = 0; kind < 3; ++kind) {
            PixelRun r;
            for (int i = 0; i < 3; ++i) {
              r.src[i] = 200;
              r.dst[i] = 100;
            }
            r.src[3] = 200;
            r.dst[3] = 100;
            i32 op = 256;
            if (kind == 1) op = 128;
            if (kind == 2) {
              r.srcAlpha = 128;
              op = 256;
            }
            r.Run(*table, c.mode, bpp, op);
            const int want = kind == 0 ? c.opaque : c.half;
            for (int i = 0; i < 3; ++i)
              ASSERT_EQ(r.dst[i], want) << "mode " << c.mode << " bpp " << bpp << " kind " << kind << " simd " << level;
          }
        }
      }
    }
  });
}

// Byte 3 of a 32-bit pixel: the plain set leaves it, the fast Normal, Add
// and SignedAdd treat it as a fourth channel; the modes drawn as Normal use
// the plain Normal kernel in both sets.
TEST(PixelOp, Byte3OfPlainAndFastSets) {
  ForEachSimdLevel([](u32) {
    struct Case {
      u32 mode;
      int plain, fast;
    } cases[] = {{kBlendNormal, 100, 150}, {kBlendAdd, 100, 177}, {kBlendSignedAdd, 100, 173},
                 {kBlendMultiply, 100, 100}, {kBlendSoftLight, 100, 100}};
    for (const Case& c : cases) {
      for (int fast = 0; fast < 2; ++fast) {
        PixelRun r;
        for (int i = 0; i < 4; ++i) {
          r.src[i] = 200;
          r.dst[i] = 100;
        }
        r.Run(fast ? GetFastBlendBltTable() : GetPlainBlendBltTable(), c.mode, 4, 128);
        EXPECT_EQ(r.dst[3], fast ? c.fast : c.plain) << c.mode;
      }
    }
  });
}

TEST(PixelOp, ArithmeticShiftAndSignedAddSets) {
  ForEachSimdLevel([](u32) {
    // Floor, not truncation: 200 + ((-190 * 100) >> 8) = 200 - 75.
    PixelRun r;
    r.src[0] = 10;
    r.dst[0] = 200;
    r.Run(GetPlainBlendBltTable(), kBlendNormal, 3, 100);
    EXPECT_EQ(r.dst[0], 125);
    // SignedAdd S = 255, D = 200, weight 128: plain clamps first, fast saturates last.
    for (int fast = 0; fast < 2; ++fast) {
      PixelRun s;
      s.src[0] = 255;
      s.dst[0] = 200;
      s.Run(fast ? GetFastBlendBltTable() : GetPlainBlendBltTable(), kBlendSignedAdd, 3, 128);
      EXPECT_EQ(s.dst[0], fast ? 255 : 227);
    }
    // Exclusion: S = D = 0 gives 1, S = 0 and D = 255 gives 254.
    PixelRun e;
    e.dst[1] = 255;
    e.Run(GetPlainBlendBltTable(), kBlendExclusion, 3, 256);
    EXPECT_EQ(e.dst[0], 1);
    EXPECT_EQ(e.dst[1], 254);
    // Screen of black over black is 1 at 8 bits.
    PixelRun z;
    z.Run(GetPlainBlendBltTable(), kBlendScreen, 4, 256);
    EXPECT_EQ(z.dst[0], 1);
  });
}

TEST(PixelOp, NormalWithBothAlphaPlanes) {
  struct Case {
    int S, D, sa, da;
    i32 op;
    int plainOut, fastOut, outA;
  } cases[] = {
      {200, 100, 128, 0, 256, 200, 200, 128},  // transparent backdrop takes the source colour
      {200, 100, 255, 255, 256, 200, 199, 255},  // the reciprocal loses one step
      {200, 100, 100, 200, 256, 145, 145, 221},
      {10, 200, 100, 200, 256, 115, 113, 221},  // division against the reciprocal
      {10, 200, 2, 0, 256, 10, 10, 2},          // outA 2: the fast set gives the plain result
      {10, 200, 0, 0, 256, 200, 200, 0},        // both transparent: colour untouched
  };
  ForEachSimdLevel([&](u32) {
    for (const auto& c : cases) {
      for (int fast = 0; fast < 2; ++fast) {
        for (u32 bpp : {3u, 4u}) {
          PixelRun r;
          for (int i = 0; i < 4; ++i) {
            r.src[i] = static_cast<u8>(c.S);
            r.dst[i] = static_cast<u8>(c.D);
          }
          r.srcAlpha = c.sa;
          r.dstAlpha = c.da;
          r.Run(fast ? GetFastBlendBltTable() : GetPlainBlendBltTable(), kBlendNormal, bpp, c.op);
          EXPECT_EQ(r.dst[0], fast ? c.fastOut : c.plainOut) << c.S << " " << c.sa << " " << c.da;
          EXPECT_EQ(r.dst[2], fast ? c.fastOut : c.plainOut);
          EXPECT_EQ(r.outAlpha, c.outA);
        }
      }
    }
    // Other modes ignore the backdrop alpha and leave the output alpha.
    PixelRun m;
    m.src[0] = 200;
    m.dst[0] = 100;
    m.srcAlpha = 128;
    m.dstAlpha = 7;
    m.Run(GetPlainBlendBltTable(), kBlendAdd, 3, 256);
    EXPECT_EQ(m.dst[0], 177);
    EXPECT_EQ(m.outAlpha, 7);
  });
}

TEST(PixelOp, SixteenBitTable) {
  struct Case {
    u32 mode;
    u32 S, D;
    int srcAlpha;
    i32 op;
    u32 want;
  } cases[] = {
      {kBlendMultiply, 0xF800, 0xF800, -1, 256, 30u << 11},           // (31 x 31) >> 5
      {kBlendNormal, 0x07E0, 0x001F, -1, 128, 0x040F},                // the backdrop's low bits leak into green
      {kBlendScreen, 0x0000, 0x0000, -1, 256, 0x0821},                // Screen(0, 0) is 1 in every channel
      {kBlendScreen, 0x0000, 0x0000, 0, 256, 0x0000},                 // alpha 0 leaves the backdrop
      {kBlendScreen, 0x0000, 0x0000, 255, 256, 0x0821},               // alpha 255: the screen result
      {kBlendMultiply, 0xF800, 0x0000 | (20u << 11), -1, 255, 19u << 11},  // weight 255 stores f
      {kBlendAdd, 20u << 11, 20u << 11, -1, 256, 0xF800},             // saturates at the mask
      {kBlendSignedAdd, 16u << 11, 8u << 11, -1, 256, 9u << 11},      // d + 2s - M
      {kBlendSignedAdd, 2u << 11, 8u << 11, -1, 256, 0},              // clamped at 0
      {kBlendSubtract, 10u << 11, 4u << 11, -1, 256, 0},
      {kBlendSubtract, 4u << 11, 10u << 11, -1, 256, 6u << 11},
      {kBlendDifference, 4u << 5, 10u << 5, -1, 256, 6u << 5},
      {kBlendDarken, 0xF800 | 3, 0x0800 | 9, -1, 256, 0x0800 | 3},
      {kBlendLighten, 0xF800 | 3, 0x0800 | 9, -1, 256, 0xF800 | 9},
      {kBlendVividLight, 0xF800 | 3, 0x0800 | 9, -1, 256, 0xF800 | 9},  // as Lighten at 16 bits
      {kBlendExclusion, 0, 0, -1, 256, 0x0001},
      {kBlendDissolve, 0xF800, 0x0800, -1, 128, ((((0xF800 * 128) >> 8) & 0xF800) + 0x0800)},
      {kBlendNormal, 0x1234, 0xFFFF, 255, 256, 0x1234},               // alpha 255 copies the pixel
  };
  ForEachSimdLevel([&](u32 level) {
    for (const auto& c : cases) {
      PixelRun r;
      r.Set16(c.S, c.D);
      r.srcAlpha = c.srcAlpha;
      r.Run(GetFastBlendBltTable(), c.mode, 2, c.op);
      EXPECT_EQ(r.Out16(), c.want) << "mode " << c.mode << " S " << std::hex << c.S << " simd " << level;
    }
    // Alpha 255 at opacity 255 is weight 254: mixed, not copied.
    PixelRun m;
    m.Set16(0xF800, 0x0000);
    m.srcAlpha = 255;
    m.Run(GetPlainBlendBltTable(), kBlendNormal, 2, 255);
    EXPECT_EQ(m.Out16(), static_cast<u32>((((0xF800 * 254) >> 8)) & 0xF800));
  });
}

TEST(PixelOp, SixteenBitNormalWithBothAlpha) {
  PixelRun r;
  r.Set16(31u << 11, 0);
  r.srcAlpha = 100;
  r.dstAlpha = 200;
  r.Run(GetPlainBlendBltTable(), kBlendNormal, 2, 256);
  // outA = ((156 * 200) >> 8) + 100 = 221; red = (0xF800 * 100) / 221 & 0xF800.
  EXPECT_EQ(r.outAlpha, 221);
  EXPECT_EQ(r.Out16(), static_cast<u32>((0xF800 * 100) / 221) & 0xF800);
}

TEST(PixelOp, CopyAndEightBitSurfaces) {
  PixelRun r;
  r.src[0] = 9;
  r.dst[0] = 1;
  r.Run(GetFastBlendBltTable(), kBlendCopy, 1, 3);
  EXPECT_EQ(r.dst[0], 9);
  PixelRun n;
  n.src[0] = 9;
  n.dst[0] = 1;
  n.Run(GetFastBlendBltTable(), kBlendNormal, 1, 256);
  EXPECT_EQ(n.dst[0], 1);
}
