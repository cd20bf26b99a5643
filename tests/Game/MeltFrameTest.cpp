// The melt-down's vector frames (32 and 16 bits) at every level against the
// plain loop: odd widths (strips and a tail), columns not yet falling, fallen
// far above the frame, rising again (rate past a row a row) and wrapping sums;
// in place and with the back picture apart.
#include "Game/EffectControl/Transition/MeltFrame.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <vector>

#include "LibDx/CpuFeatures.h"

namespace {

using Draw = std::function<void(u8* dst, i32 dp, const u8* back, i32 bp, const u8* src, i32 sp, i32 width,
                                 i32 height, i32 t, const i32* offsets, i32* rate, i32* drop, i32 speed)>;

Draw FrameAtLevel(melt_frame::Frame32Fn frame) { return frame ? Draw(frame) : Draw(); }

// The column frame over a column copy of src made for the call, its padding
// holding anything.
Draw ColumnFrameAtLevel() {
  const melt_frame::ColumnFrame32Fn frame = melt_frame::GetColumnFrame32();
  if (!frame) return {};
  return [frame](u8* dst, i32 dp, const u8* back, i32 bp, const u8* src, i32 sp, i32 width, i32 height, i32 t,
                 const i32* offsets, i32* rate, i32* drop, i32 speed) {
    std::vector<u32> columns(melt_frame::ColumnsSize(width, height));
    std::mt19937 fill(static_cast<u32>(width * 131 + height));
    for (auto& p : columns) p = fill();
    melt_frame::TransposeColumns32(columns.data(), src, sp, width, height);
    frame(dst, dp, back, bp, src, sp, columns.data(), width, height, t, offsets, rate, drop, speed);
  };
}

// Random frames at one pixel size: each level's vector frame (where it has
// one) against the plain loop, pixels and fall state. Every other case is
// a fall as the transition makes it (under a row a row, no wrapping), the
// others anything.
template <u32 N>
void CheckFramesAgainstThePlainLoop(Draw (*get)(), u32 firstLevel) {
  const u32 top = GetSupportedSimdLevel();
  std::mt19937 rng(7 + N);
  u32 checked = 0;
  for (int i = 0; i < 120; ++i) {
    const bool smooth = i % 2 == 1;
    const int w = 1 + static_cast<int>(rng() % 70), h = 1 + static_cast<int>(rng() % 45);
    // A wider pitch on the target, so that rows are addressed by it; the
    // source is tight, so a read past a row's end would leave it.
    const int dp = w * static_cast<int>(N) + static_cast<int>(rng() % 3) * 4, sp = w * static_cast<int>(N);
    std::vector<u8> src(static_cast<size_t>(sp) * h), start(static_cast<size_t>(dp) * h);
    for (auto& b : src) b = static_cast<u8>(rng());
    for (auto& b : start) b = static_cast<u8>(rng());
    std::vector<i32> off(w), rate0(w), drop0(w);
    const int t = static_cast<int>(rng() % (2 * h + 2));
    for (int x = 0; x < w; ++x) {
      off[x] = -static_cast<i32>(rng() % (h + 1));
      drop0[x] = static_cast<i32>(rng() % (static_cast<u32>(h + 4) << 16));
      rate0[x] = static_cast<i32>(rng() % (smooth ? 50000 : 140000));
      if (!smooth && rng() % 16 == 0) drop0[x] = INT_MAX - static_cast<i32>(rng() % 200000);  // wraps below zero
    }
    const int speed = 3 + static_cast<int>(rng() % (smooth ? 300 : 5000));
    std::vector<u8> want = start;
    std::vector<i32> wantRate = rate0, wantDrop = drop0;
    melt_frame::Rows<N>(want.data(), dp, want.data(), dp, src.data(), sp, w, h, t, off.data(), wantRate.data(),
                        wantDrop.data(), speed);
    // A target whose pixels hold anything (the padding after the rows as in start).
    auto scrambled = [&] {
      std::vector<u8> v = start;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * static_cast<int>(N); ++x) v[static_cast<size_t>(y * dp + x)] = static_cast<u8>(rng());
      return v;
    };
    {
      std::vector<u8> other = scrambled();
      std::vector<i32> rate = rate0, drop = drop0;
      melt_frame::Rows<N>(other.data(), dp, start.data(), dp, src.data(), sp, w, h, t, off.data(), rate.data(),
                          drop.data(), speed);
      ASSERT_EQ(other, want) << "the plain loop apart, case " << i;
    }
    for (u32 level = firstLevel; level <= top; ++level) {
      SetSimdLevel(level);
      const Draw frame = get();
      ASSERT_TRUE(frame) << SimdLevelName(level);
      std::vector<u8> got = start;
      std::vector<i32> rate = rate0, drop = drop0;
      frame(got.data(), dp, got.data(), dp, src.data(), sp, w, h, t, off.data(), rate.data(), drop.data(), speed);
      ASSERT_EQ(got, want) << "case " << i << " level " << SimdLevelName(level);
      ASSERT_EQ(rate, wantRate) << "case " << i << " level " << SimdLevelName(level);
      ASSERT_EQ(drop, wantDrop) << "case " << i << " level " << SimdLevelName(level);
      // With the back picture apart (the frame below), into a target holding
      // anything: what the in-place frame over a copy of it gives.
      std::vector<u8> other = scrambled();
      rate = rate0;
      drop = drop0;
      frame(other.data(), dp, start.data(), dp, src.data(), sp, w, h, t, off.data(), rate.data(), drop.data(), speed);
      ASSERT_EQ(other, want) << "apart, case " << i << " level " << SimdLevelName(level);
      ASSERT_EQ(drop, wantDrop);
      ++checked;
    }
  }
  SetSimdLevel(top);
  if (top >= firstLevel) EXPECT_GT(checked, 0u);
}

}  // namespace

TEST(MeltFrame, VectorFramesMatchThePlainLoopAtEveryLevel) {
  CheckFramesAgainstThePlainLoop<4>([] { return FrameAtLevel(melt_frame::GetFrame32()); }, kSimdSse2);
  EXPECT_EQ(melt_frame::GetFrame32() == nullptr, GetSimdLevel() == kSimdNone);
}

TEST(MeltFrame, SixteenBitFramesMatchThePlainLoopAtEveryLevel) {
  CheckFramesAgainstThePlainLoop<2>([] { return FrameAtLevel(melt_frame::GetFrame16()); }, kSimdAvx2);
  for (u32 level = kSimdNone; level < kSimdAvx2 && level <= GetSupportedSimdLevel(); ++level) {
    SetSimdLevel(level);
    EXPECT_EQ(melt_frame::GetFrame16(), nullptr) << "the plain loop below AVX2";
  }
  SetSimdLevel(GetSupportedSimdLevel());
}

// The frame read from the old frame's columns: blocks of eight rows and
// strips of eight columns with rows and columns left over, blocks whose
// rows step back up or wrap (the gathering path) and blocks wholly above or
// below the frame.
TEST(MeltFrame, ColumnFramesMatchThePlainLoopAtEveryLevel) {
  CheckFramesAgainstThePlainLoop<4>(ColumnFrameAtLevel, kSimdAvx2);
  for (u32 level = kSimdNone; level < kSimdAvx2 && level <= GetSupportedSimdLevel(); ++level) {
    SetSimdLevel(level);
    EXPECT_EQ(melt_frame::GetColumnFrame32(), nullptr) << "the row frames below AVX2";
  }
  SetSimdLevel(GetSupportedSimdLevel());
}

// Columns held still at every offset from the frame (row y - k for k from
// well below to well above it), a group of eight columns at each k, its last
// column one row apart or not: the column frame's blocks meet the frame's top
// and bottom edges at every row of their runs, and the back picture must show
// exactly where a row leaves the frame.
TEST(MeltFrame, ColumnFramesKeepTheBackExactlyWhereRowsLeaveTheFrame) {
  const melt_frame::ColumnFrame32Fn frame = melt_frame::GetColumnFrame32();
  if (!frame) GTEST_SKIP() << "no column frame below AVX2";
  std::mt19937 rng(11);
  for (const int h : {8, 16, 23, 41}) {
    const int groups = 2 * h + 19, w = 8 * groups + 3, sp = w * 4;
    std::vector<u8> src(static_cast<size_t>(sp) * h), start(src.size());
    for (auto& b : src) b = static_cast<u8>(rng());
    for (auto& b : start) b = static_cast<u8>(rng());
    std::vector<u32> columns(melt_frame::ColumnsSize(w, h));
    for (auto& p : columns) p = rng();
    melt_frame::TransposeColumns32(columns.data(), src.data(), sp, w, h);
    const std::vector<i32> off(w, 0), rate0(w, 0);
    for (const int apartLane : {0, 1, -1}) {
      std::vector<i32> drop0(w);
      for (int x = 0; x < w; ++x) {
        const int k = x / 8 - h - 9 + (x % 8 == 7 ? apartLane : 0);
        drop0[x] = static_cast<i32>(static_cast<u32>(k) << 16);
      }
      std::vector<u8> want = start;
      std::vector<i32> wantRate = rate0, wantDrop = drop0;
      melt_frame::Rows<4>(want.data(), sp, want.data(), sp, src.data(), sp, w, h, 2 * h, off.data(), wantRate.data(),
                          wantDrop.data(), 1);
      for (const bool apart : {false, true}) {
        std::vector<u8> got = apart ? std::vector<u8>(start.size(), 0xA5) : start;
        std::vector<i32> rate = rate0, drop = drop0;
        frame(got.data(), sp, apart ? start.data() : got.data(), sp, src.data(), sp, columns.data(), w, h, 2 * h,
              off.data(), rate.data(), drop.data(), 1);
        EXPECT_EQ(got, want) << "height " << h << " last lane " << apartLane << (apart ? " apart" : " in place");
        EXPECT_EQ(drop, wantDrop) << "height " << h << " last lane " << apartLane;
      }
    }
  }
}

// Whole frames whose columns all fall from the first row, each at one rate,
// around the bound of a row over a block where the blocks change from
// selecting rows of their runs to permuting them: still, rising slowly (a
// run's row below its own), the fractions of each column spread so that some
// blocks cross a row and others do not, and faster falls.
TEST(MeltFrame, ColumnFramesMatchThePlainLoopAroundARowABlock) {
  const melt_frame::ColumnFrame32Fn frame = melt_frame::GetColumnFrame32();
  if (!frame) GTEST_SKIP() << "no column frame below AVX2";
  const int w = 40, h = 64, sp = w * 4;
  std::mt19937 rng(5);
  std::vector<u8> src(static_cast<size_t>(sp) * h), start(src.size());
  for (auto& b : src) b = static_cast<u8>(rng());
  for (auto& b : start) b = static_cast<u8>(rng());
  std::vector<u32> columns(melt_frame::ColumnsSize(w, h));
  melt_frame::TransposeColumns32(columns.data(), src.data(), sp, w, h);
  const std::vector<i32> off(w, 0);
  struct Fall {
    i32 rate, speed;
  };
  for (const Fall fall : {Fall{0, 0}, Fall{-3000, 1}, Fall{-9000, 0}, Fall{9000, 1}, Fall{9300, 2}, Fall{9400, 0},
                          Fall{18000, 3}, Fall{70000, 0}}) {
    std::vector<i32> rate0(w, fall.rate), drop0(w);
    for (int x = 0; x < w; ++x) drop0[x] = static_cast<i32>((2u << 16) + static_cast<u32>(x) * 1637u);
    std::vector<u8> want = start;
    std::vector<i32> wantRate = rate0, wantDrop = drop0;
    melt_frame::Rows<4>(want.data(), sp, want.data(), sp, src.data(), sp, w, h, h, off.data(), wantRate.data(),
                        wantDrop.data(), fall.speed);
    std::vector<u8> got = start;
    std::vector<i32> rate = rate0, drop = drop0;
    frame(got.data(), sp, got.data(), sp, src.data(), sp, columns.data(), w, h, h, off.data(), rate.data(), drop.data(),
          fall.speed);
    EXPECT_EQ(got, want) << "rate " << fall.rate << " speed " << fall.speed;
    EXPECT_EQ(drop, wantDrop) << "rate " << fall.rate << " speed " << fall.speed;
  }
}
