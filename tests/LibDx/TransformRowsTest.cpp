// The per-column drop rows at every level against a plain loop over the
// whole frame, row by row, and run in strips of columns as the melt does.
#include "LibDx/TransformRows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "LibDx/CpuFeatures.h"

namespace {

struct Drop {
  std::vector<u8> out;
  std::vector<i32> rate, drop;
};

// Columns whose y + t + offset reaches the height take row y - (drop >> 16)
// (when it exists) and speed up; the others take row y. Byte 3 stays.
Drop Reference(const std::vector<u8>& src, const Drop& in, int w, int h, int t, const std::vector<i32>& off, int speed) {
  Drop d = in;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int row = y;
      if (y + t + off[x] >= h) {
        row = y - (d.drop[x] >> 16);
        d.rate[x] += speed;
        d.drop[x] += d.rate[x];
      }
      if (row < 0 || row >= h) continue;
      for (int b = 0; b < 3; ++b) d.out[(y * w + x) * 4 + b] = src[(row * w + x) * 4 + b];
    }
  return d;
}

}  // namespace

TEST(TransformRows, DropRowsMatchThePlainLoopAtEveryLevel) {
  const u32 top = GetSupportedSimdLevel();
  std::mt19937 rng(3);
  for (int i = 0; i < 40; ++i) {
    const int w = 1 + static_cast<int>(rng() % 50), h = 1 + static_cast<int>(rng() % 40);
    std::vector<u8> src(static_cast<size_t>(w) * h * 4);
    for (auto& b : src) b = static_cast<u8>(rng());
    Drop start{std::vector<u8>(src.size()), std::vector<i32>(w), std::vector<i32>(w)};
    for (auto& b : start.out) b = static_cast<u8>(rng());
    std::vector<i32> off(w);
    const int t = static_cast<int>(rng() % (2 * h + 2));
    for (int x = 0; x < w; ++x) {
      off[x] = -static_cast<i32>(rng() % (h + 1));
      // Some columns already fallen far (rows above the frame), some not at all.
      start.drop[x] = static_cast<i32>(rng() % (static_cast<u32>(h + 4) << 16));
      start.rate[x] = static_cast<i32>(rng() % 70000);
    }
    const int speed = 3 + static_cast<int>(rng() % 5000);
    const Drop want = Reference(src, start, w, h, t, off, speed);
    for (u32 level = kSimdSse2; level <= top; ++level) {
      SetSimdLevel(level);
      const TransformRowTable* rows = GetTransformRows();
      ASSERT_NE(rows, nullptr);
      for (int strip : {w, 16, 5}) {
        Drop got = start;
        for (int x0 = 0; x0 < w; x0 += strip) {
          const int n = std::min(strip, w - x0);
          for (int y = 0; y < h; ++y)
            rows->dropRow32(got.out.data() + (y * w + x0) * 4, src.data() + x0 * 4, w * 4, y, h, t, off.data() + x0,
                            got.rate.data() + x0, got.drop.data() + x0, speed, n);
        }
        ASSERT_EQ(got.out, want.out) << "case " << i << " level " << SimdLevelName(level) << " strip " << strip;
        ASSERT_EQ(got.rate, want.rate);
        ASSERT_EQ(got.drop, want.drop);
      }
    }
  }
  SetSimdLevel(top);
  EXPECT_EQ(GetTransformRows() == nullptr, GetSimdLevel() == kSimdNone);
}
