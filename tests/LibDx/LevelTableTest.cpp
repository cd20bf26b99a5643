#include "LibDx/LevelTable.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "LibDx/CpuFeatures.h"

#include "BlitTestUtil.h"

using namespace blit_test;

TEST(LevelTable, MakeLevelTable) {
  const u8* id = GetIdentityLevelTable();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(id[i], i);
  u8 t[256];
  ASSERT_TRUE(MakeLevelTable(t, 0, 65536, id));
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], i);
  MakeLevelTable(t, 0, -65536, id);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], 255 - i);
  MakeLevelTable(t, 100, 4 * 65536, id);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], i <= 100 ? 0 : i >= 164 ? 255 : 4 * (i - 100)) << i;
  // In place from its own contents.
  MakeLevelTable(t, 0, 2 * 65536, nullptr);
  EXPECT_EQ(t[120], 160);
  EXPECT_FALSE(MakeLevelTable(nullptr, 0, 65536, id));
}

namespace {

u8 RunLevel(u32 mode, u32 bpp, u8 S, u8 D, u8 level, i32 op, u32* out16 = nullptr, u32 S16 = 0, u32 D16 = 0) {
  u8 table[256] = {};
  table[9] = level;
  u8 src[4] = {S, S, S, S}, dst[4] = {D, D, D, D}, alpha = 9;
  if (bpp == 2) {
    src[0] = static_cast<u8>(S16);
    src[1] = static_cast<u8>(S16 >> 8);
    dst[0] = static_cast<u8>(D16);
    dst[1] = static_cast<u8>(D16 >> 8);
  }
  BlendBltParams p{};
  p.width = 1;
  p.height = 1;
  p.bytesPerPixel = bpp;
  p.srcBits = src;
  p.srcAlpha = &alpha;
  p.backBits = dst;
  p.outBits = dst;
  p.opacity = op;
  p.redMask = bpp == 2 ? kR565 : 0xFF0000;
  p.greenMask = bpp == 2 ? kG565 : 0xFF00;
  p.blueMask = bpp == 2 ? kB565 : 0xFF;
  GetLevelKernelTable()[mode][bpp](&p, table);
  if (out16) *out16 = dst[0] | (dst[1] << 8);
  EXPECT_EQ(dst[3], bpp == 4 ? D : dst[3]);  // byte 3 never touched
  return dst[0];
}

}  // namespace

TEST(LevelTable, KernelsPerMode) {
  for (u32 bpp : {3u, 4u}) {
    EXPECT_EQ(RunLevel(0, bpp, 200, 100, 255, 256), 200);  // inv 1: the source
    EXPECT_EQ(RunLevel(0, bpp, 200, 100, 0, 256), 100);    // inv 256: the backdrop
    EXPECT_EQ(RunLevel(0, bpp, 200, 100, 128, 256), 200 + ((-100 * 128) >> 8));
    EXPECT_EQ(RunLevel(1, bpp, 200, 100, 0, 256), 100);
    EXPECT_EQ(RunLevel(1, bpp, 200, 100, 255, 256), 255);
    EXPECT_EQ(RunLevel(1, bpp, 40, 100, 255, 256), 100 + ((40 * 255) >> 8));
    EXPECT_EQ(RunLevel(2, bpp, 200, 100, 128, 256), 78 + (((100 - 78) * 128) >> 8));
    EXPECT_EQ(RunLevel(3, bpp, 200, 100, 64, 256), 222 + (((100 - 222) * 192) >> 8));
    EXPECT_EQ(RunLevel(1, bpp, 200, 100, 255, 128), 100 + ((200 * 127) >> 8));
  }
  u32 out = 0;
  RunLevel(2, 2, 0, 0, 255, 256, &out, 0xF800, 0xF800);
  EXPECT_EQ(out, 30u << 11);  // inv 1 of Multiply: ((F - F) ...) + F
  RunLevel(0, 2, 0, 0, 255, 256, &out, 0x1234, 0xFFFF);
  EXPECT_EQ(out, 0x1234u);
  RunLevel(0, 2, 0, 0, 0, 256, &out, 0x1234, 0xABCD);
  EXPECT_EQ(out, 0xABCDu);
  RunLevel(1, 2, 0, 0, 255, 256, &out, 31u << 11, 10u << 11);
  EXPECT_EQ(out, 0xF800u);
  EXPECT_EQ(GetLevelKernelTable()[0][1], nullptr);
}

// The vector level rows against the scalar loop at every level: random
// pixels and mask bytes, a ramp, a random and an identity table, drawn in
// place and into a separate surface, at 32 bits and in two 16-bit formats
// (5-5-5 with its spare top bit set in the pictures).
TEST(LevelTable, VectorRowsMatchScalarAtEveryLevel) {
  const u32 top = GetSupportedSimdLevel();
  std::mt19937 rng(4242);
  u8 ramp[256], noise[256];
  MakeLevelTable(ramp, 90, 4 * 65536, GetIdentityLevelTable());
  for (auto& v : noise) v = static_cast<u8>(rng());
  const u8* tables[] = {ramp, noise, GetIdentityLevelTable()};
  struct Format {
    u32 bpp, r, g, b;
  } formats[] = {{4, 0xFF0000, 0xFF00, 0xFF}, {2, kR565, kG565, kB565}, {2, kR555, kG555, kB555},
                 {2, kB565, kG565, kR565},   {2, 0xFF00, 0xF0, 0x0F},    {2, 0x0F00, 0xF0, 0x0F},
                 {2, 0xFE00, 0x01F8, 0x07}};
  for (const Format& f : formats) {
    // Gapless planes are drawn as one long row: runs then cross the rows' ends.
    for (bool gapless : {false, true})
    for (i32 w : {5, 16, 45, 300}) {
      const i32 h = 3, pitch = w * static_cast<i32>(f.bpp) + (gapless ? 0 : 4), alphaPitch = w + (gapless ? 0 : 1);
      std::vector<u8> src(static_cast<size_t>(pitch * h)), back(src.size()), alpha(static_cast<size_t>(alphaPitch * h));
      for (auto& v : src) v = static_cast<u8>(rng());
      for (auto& v : back) v = static_cast<u8>(rng());
      for (auto& v : alpha) v = (rng() & 3) == 0 ? 255 : static_cast<u8>(rng());
      // The first row in runs of one byte, as smooth masks give them.
      for (i32 x = 0; x < w; ++x) alpha[static_cast<size_t>(x)] = static_cast<u8>(x / 16 * 97);
      // The second in long runs of both ends and a middle level, cut at odd places.
      const u8 runs[3] = {0, 255, 128};
      for (i32 x = 0; x < w; ++x) alpha[static_cast<size_t>(alphaPitch + x)] = runs[(x + 3) / 37 % 3];
      for (const u8* table : tables) {
        for (i32 op : {256, 200, 0}) {
          for (bool inPlace : {true, false}) {
            auto run = [&]() {
              std::vector<u8> b = back, out(back.size(), 0x5A);
              BlendBltParams p{};
              p.width = w;
              p.height = h;
              p.bytesPerPixel = f.bpp;
              p.srcBits = src.data();
              p.srcPitch = pitch;
              p.srcAlpha = alpha.data();
              p.srcAlphaPitch = alphaPitch;
              p.backBits = b.data();
              p.backPitch = pitch;
              p.outBits = inPlace ? b.data() : out.data();
              p.outPitch = pitch;
              p.opacity = op;
              p.redMask = f.r;
              p.greenMask = f.g;
              p.blueMask = f.b;
              GetLevelKernelTable()[kBlendNormal][f.bpp](&p, table);
              return inPlace ? b : out;
            };
            SetSimdLevel(kSimdNone);
            const std::vector<u8> want = run();
            for (u32 level = kSimdSse2; level <= top; ++level) {
              SetSimdLevel(level);
              ASSERT_EQ(run(), want) << "bpp " << f.bpp << " red " << f.r << " w " << w << " op " << op
                                     << " in place " << inPlace << " gapless " << gapless << " level " << level;
            }
          }
        }
      }
    }
  }
  SetSimdLevel(top);
}

// Every mask level as a run of one byte (a row each), as a smooth mask's
// bands give them: each run's one weight against the scalar loop, at 32 bits
// and in 5-6-5, drawn in place and into a separate surface, rows with and
// without gaps.
TEST(LevelTable, RunsOfEveryLevelMatchScalar) {
  const u32 top = GetSupportedSimdLevel();
  std::mt19937 rng(777);
  for (u32 bpp : {4u, 2u}) {
    for (bool gapless : {false, true}) {
      const i32 w = 72, h = 256, pitch = w * static_cast<i32>(bpp) + (gapless ? 0 : 8), alphaPitch = w + (gapless ? 0 : 3);
      std::vector<u8> src(static_cast<size_t>(pitch * h)), back(src.size()), alpha(static_cast<size_t>(alphaPitch * h));
      for (auto& v : src) v = static_cast<u8>(rng());
      for (auto& v : back) v = static_cast<u8>(rng());
      for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < alphaPitch; ++x) alpha[static_cast<size_t>(y * alphaPitch + x)] = static_cast<u8>(y);
      for (i32 op : {256, 129}) {
        for (bool inPlace : {true, false}) {
          auto run = [&]() {
            std::vector<u8> b = back, out(back.size(), 0x3C);
            BlendBltParams p{};
            p.width = w;
            p.height = h;
            p.bytesPerPixel = bpp;
            p.srcBits = src.data();
            p.srcPitch = pitch;
            p.srcAlpha = alpha.data();
            p.srcAlphaPitch = alphaPitch;
            p.backBits = b.data();
            p.backPitch = pitch;
            p.outBits = inPlace ? b.data() : out.data();
            p.outPitch = pitch;
            p.opacity = op;
            p.redMask = bpp == 4 ? 0xFF0000 : kR565;
            p.greenMask = bpp == 4 ? 0xFF00 : kG565;
            p.blueMask = bpp == 4 ? 0xFF : kB565;
            GetLevelKernelTable()[kBlendNormal][bpp](&p, GetIdentityLevelTable());
            return inPlace ? b : out;
          };
          SetSimdLevel(kSimdNone);
          const std::vector<u8> want = run();
          for (u32 level = kSimdSse2; level <= top; ++level) {
            SetSimdLevel(level);
            ASSERT_EQ(run(), want) << "bpp " << bpp << " gapless " << gapless << " op " << op << " in place "
                                   << inPlace << " level " << level;
          }
        }
      }
    }
  }
  SetSimdLevel(top);
}
