// The melt-down's vector frame at every level against its plain loop: odd
// widths (strips and a tail), columns not yet falling, fallen far above the
// frame, rising again (rate past a row a row) and wrapping sums.
#include "Game/EffectControl/Transition/MeltFrame.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "LibDx/CpuFeatures.h"

TEST(MeltFrame, VectorFramesMatchThePlainLoopAtEveryLevel) {
  const u32 top = GetSupportedSimdLevel();
  std::mt19937 rng(7);
  for (int i = 0; i < 60; ++i) {
    const int w = 1 + static_cast<int>(rng() % 70), h = 1 + static_cast<int>(rng() % 45);
    // A wider pitch on the target, so that rows are addressed by it.
    const int dp = w * 4 + static_cast<int>(rng() % 3) * 4, sp = w * 4;
    std::vector<u8> src(static_cast<size_t>(sp) * h), start(static_cast<size_t>(dp) * h);
    for (auto& b : src) b = static_cast<u8>(rng());
    for (auto& b : start) b = static_cast<u8>(rng());
    std::vector<i32> off(w), rate0(w), drop0(w);
    const int t = static_cast<int>(rng() % (2 * h + 2));
    for (int x = 0; x < w; ++x) {
      off[x] = -static_cast<i32>(rng() % (h + 1));
      drop0[x] = static_cast<i32>(rng() % (static_cast<u32>(h + 4) << 16));
      rate0[x] = static_cast<i32>(rng() % 140000);
      if (rng() % 16 == 0) drop0[x] = INT_MAX - static_cast<i32>(rng() % 200000);  // wraps below zero
    }
    const int speed = 3 + static_cast<int>(rng() % 5000);
    std::vector<u8> want = start;
    std::vector<i32> wantRate = rate0, wantDrop = drop0;
    melt_frame::Rows<4>(want.data(), dp, src.data(), sp, w, h, t, off.data(), wantRate.data(), wantDrop.data(),
                        speed);
    for (u32 level = kSimdSse2; level <= top; ++level) {
      SetSimdLevel(level);
      const melt_frame::Frame32Fn frame = melt_frame::GetFrame32();
      ASSERT_NE(frame, nullptr);
      std::vector<u8> got = start;
      std::vector<i32> rate = rate0, drop = drop0;
      frame(got.data(), dp, src.data(), sp, w, h, t, off.data(), rate.data(), drop.data(), speed);
      ASSERT_EQ(got, want) << "case " << i << " level " << SimdLevelName(level);
      ASSERT_EQ(rate, wantRate) << "case " << i << " level " << SimdLevelName(level);
      ASSERT_EQ(drop, wantDrop) << "case " << i << " level " << SimdLevelName(level);
    }
  }
  SetSimdLevel(top);
  EXPECT_EQ(melt_frame::GetFrame32() == nullptr, GetSimdLevel() == kSimdNone);
}
