#include "LibDx/LevelTable.h"

#include <gtest/gtest.h>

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
