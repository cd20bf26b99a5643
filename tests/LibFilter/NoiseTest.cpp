// The noise table and the random noise filter in every mode, both kernel sets.
#include "LibApp/Random.h"
#include "LibDx/BlendRows.h"
#include "LibFilter/RandomNoise.h"
#include "LibFilter/FilterTestKit.h"
#include "support/TraceCapture.h"

using namespace filter_test;

namespace {

class NoiseTest : public FilterTest {
 protected:
  void TearDown() override {
    SelectNoiseTables(false);
    FilterTest::TearDown();
  }
};

TEST(NoiseTableTest, HoldsTheUnseededGeneratorsLowBytes) {
  // The generator written out here: x' = x * 214013 + 2531011 from 1, bits 16..30.
  u32 x = 1;
  for (u32 i = 0; i < kNoiseTableSize; ++i) {
    x = x * 214013u + 2531011u;
    ASSERT_EQ(NoiseTable[i], static_cast<u8>((x >> 16) & 0x7FFF)) << i;
  }
  EXPECT_EQ(NoiseTable[0], 41);  // the first value of the unseeded generator is 41
}

TEST_F(NoiseTest, Level256Mode0IsTheTableItselfFromTheSeed) {
  for (bool fast : {false, true}) {
    SelectNoiseTables(fast);
    for (auto layout : kLayouts) {
      SCOPED_TRACE(::testing::Message() << LayoutName(layout) << (fast ? " fast" : " plain"));
      Use(layout);
      CDDS s;
      Make(s, 37, 3);  // wide enough for the vector paths and their tails
      Pattern(s);
      ASSERT_TRUE(FilterRandomNoise(nullptr, nullptr, &s, nullptr, false, 256, 1000, 0));
      for (i32 y = 0; y < 3; ++y)
        for (i32 x = 0; x < 37; ++x) {
          const i32 n = NoiseTable[1000 + y * 37 + x];  // the index runs on across rows
          EXPECT_EQ(Get(s, x, y), Stored(s, Rgb{n, n, n})) << x << "," << y;
        }
      // Colour: three bytes a pixel, red first; the index wraps at the table's end.
      ASSERT_TRUE(FilterRandomNoise(nullptr, nullptr, &s, nullptr, true, 256, kNoiseTableSize - 2, 5));
      const u32 base = kNoiseTableSize - 2;
      for (i32 k = 0; k < 111; ++k) {
        const u32 i = base + 3 * k;
        const Rgb want{NoiseTable[i & kNoiseTableMask], NoiseTable[(i + 1) & kNoiseTableMask],
                       NoiseTable[(i + 2) & kNoiseTableMask]};
        EXPECT_EQ(Get(s, k % 37, k / 37), Stored(s, want)) << k;
      }
    }
  }
}

TEST_F(NoiseTest, SeedsLevelsAndModes) {
  for (bool fast : {false, true}) {
    SelectNoiseTables(fast);
    for (auto layout : kLayouts) {
      SCOPED_TRACE(::testing::Message() << LayoutName(layout) << (fast ? " fast" : " plain"));
      Use(layout);
      CDDS a, b, d;
      Make(a, 9, 4);
      Make(b, 9, 4);
      Make(d, 9, 4);
      for (bool colour : {false, true}) {
        for (u32 mode = 0; mode < kNoiseModeCount; ++mode) {
          SCOPED_TRACE(::testing::Message() << "mode " << mode << (colour ? " colour" : " gray"));
          Pattern(a);
          const std::vector<u32> before = Colours(a);
          ASSERT_TRUE(FilterRandomNoise(nullptr, nullptr, &a, nullptr, colour, 0, 77, mode));
          EXPECT_EQ(Colours(a), before);  // level 0 changes nothing

          // Same seed, same picture: same result; seed + table size: same pattern; separate
          // destination: same as in place.
          Pattern(a);
          Pattern(b);
          ASSERT_TRUE(FilterRandomNoise(&d, nullptr, &a, nullptr, colour, 140, 5, mode));
          ASSERT_TRUE(FilterRandomNoise(nullptr, nullptr, &a, nullptr, colour, 140, 5, mode));
          ASSERT_TRUE(FilterRandomNoise(nullptr, nullptr, &b, nullptr, colour, 140, 5 + kNoiseTableSize, mode));
          EXPECT_EQ(Colours(a), Colours(b));
          EXPECT_EQ(Colours(d), Colours(a));
        }
        // Mode 5 is mode 0.
        Pattern(a);
        Pattern(b);
        ASSERT_TRUE(FilterRandomNoise(nullptr, nullptr, &a, nullptr, colour, 100, 9, 0));
        ASSERT_TRUE(FilterRandomNoise(nullptr, nullptr, &b, nullptr, colour, 100, 9, 5));
        EXPECT_EQ(Colours(a), Colours(b));
      }
      // Gray Add only brightens, Multiply only darkens.
      for (u32 mode : {1u, 2u}) {
        Pattern(a);
        const std::vector<u32> before = Snapshot(a);
        ASSERT_TRUE(FilterRandomNoise(nullptr, nullptr, &a, nullptr, false, 200, 3, mode));
        bool changed = false;
        for (i32 y = 0; y < 4; ++y)
          for (i32 x = 0; x < 9; ++x) {
            const Rgb was = Unpack(a, before[y * 9 + x]), now = Get(a, x, y);
            changed |= !(was == now);
            if (mode == 1) {
              EXPECT_TRUE(now.r >= was.r && now.g >= was.g && now.b >= was.b) << was << " " << now;
            } else {
              EXPECT_TRUE(now.r <= was.r && now.g <= was.g && now.b <= was.b) << was << " " << now;
            }
          }
        EXPECT_TRUE(changed);
      }
    }
  }
}

// 32-bit rows at every vector level (the wide kernels that make and mix the
// noise in one step among them) against the pixel-by-pixel operations, and
// byte 3 against the row kernels; starts near the table's end take the rows
// that would wrap, 40 and 100 bytes before it a wrap inside the first row
// (gray and colour) with vector steps on both sides of it.
TEST_F(NoiseTest, EveryVectorLevelGivesThePixelOperationsBytes) {
  const u32 top = GetSupportedSimdLevel();
  Use(plat::PixelLayout::Bgrx32);
  CDDS s, d;
  Make(s, 53, 4);
  Make(d, 53, 4);
  u32 st = 99;
  for (i32 y = 0; y < 4; ++y)
    for (i32 x = 0; x < 53; ++x) {
      st = st * 1664525u + 1013904223u;
      PutRaw(s, x, y, st);
    }
  for (bool fast : {false, true}) {
    SelectNoiseTables(fast);
    for (bool colour : {false, true})
      for (u32 mode : {0u, 1u, 2u, 5u})
        for (i32 level : {0, 1, 100, 127, 128, 129, 200, 255, 256})
          for (u32 seed : {2u, 5u, kNoiseTableSize - 400, kNoiseTableSize - 100, kNoiseTableSize - 40}) {
            SCOPED_TRACE(::testing::Message() << (fast ? "fast " : "plain ") << (colour ? "colour" : "gray")
                                              << " mode " << mode << " level " << level << " seed " << seed);
            SetSimdLevel(kSimdNone);
            ASSERT_TRUE(FilterRandomNoise(&d, nullptr, &s, nullptr, colour, level, seed, mode));
            const std::vector<u32> want = Colours(d);
            std::vector<u32> rowKernels;
            for (u32 v = 1; v <= top; ++v) {
              SetSimdLevel(v);
              ASSERT_TRUE(FilterRandomNoise(&d, nullptr, &s, nullptr, colour, level, seed, mode));
              ASSERT_EQ(Colours(d), want) << "vector level " << v;
              // Byte 3 as the blitter's row kernels leave it.
              if (v == 1) rowKernels = Snapshot(d);
              else ASSERT_EQ(Snapshot(d), rowKernels) << "vector level " << v;
            }
          }
  }
  SetSimdLevel(top);
}

// In place (as the active filter draws it) every vector level gives the
// scalar bytes, byte 3 included.
TEST_F(NoiseTest, InPlaceEveryVectorLevelGivesTheScalarBytes) {
  const u32 top = GetSupportedSimdLevel();
  Use(plat::PixelLayout::Bgrx32);
  CDDS s;
  Make(s, 61, 3);
  auto fill = [&] {
    u32 st = 7;
    for (i32 y = 0; y < 3; ++y)
      for (i32 x = 0; x < 61; ++x) {
        st = st * 1664525u + 1013904223u;
        // Some black and white pixels: the widest steps between noise and backdrop.
        PutRaw(s, x, y, x % 5 == 1 ? 0u : x % 5 == 3 ? ~0u : st);
      }
  };
  for (bool fast : {false, true}) {
    SelectNoiseTables(fast);
    for (bool colour : {false, true})
      for (u32 mode : {0u, 1u})
        for (i32 level : {0, 1, 100, 127, 128, 129, 200, 255, 256}) {
          SCOPED_TRACE(::testing::Message() << (fast ? "fast " : "plain ") << (colour ? "colour" : "gray") << " mode "
                                            << mode << " level " << level);
          SetSimdLevel(kSimdNone);
          fill();
          ASSERT_TRUE(FilterRandomNoise(&s, nullptr, &s, nullptr, colour, level, 77, mode));
          const std::vector<u32> want = Snapshot(s);
          for (u32 v = 1; v <= top; ++v) {
            SetSimdLevel(v);
            fill();
            ASSERT_TRUE(FilterRandomNoise(&s, nullptr, &s, nullptr, colour, level, 77, mode));
            ASSERT_EQ(Snapshot(s), want) << "vector level " << v;
          }
        }
  }
  SetSimdLevel(top);
}

TEST_F(NoiseTest, WorkedBlendsOnOnePixel) {
  // Gray noise over (100, 50, 200) at level 128, seed 0: n = NoiseTable[0] = 41.
  const i32 n = NoiseTable[0];
  auto mix = [](i32 f, i32 d) { return d + (((f - d) * 128) >> 8); };
  Use(plat::PixelLayout::Bgrx32);
  CDDS s;
  Make(s, 1, 1);
  struct Case {
    u32 mode;
    Rgb want;
  } cases[] = {
      {0, {mix(n, 100), mix(n, 50), mix(n, 200)}},
      {1, {mix(n + 100, 100), mix(n + 50, 50), mix(std::min(n + 200, 255), 200)}},
      {2, {mix((n * 100) >> 8, 100), mix((n * 50) >> 8, 50), mix((n * 200) >> 8, 200)}},
      {3, {mix(255 - (((255 - n) * 155) >> 8), 100), mix(255 - (((255 - n) * 205) >> 8), 50),
           mix(255 - (((255 - n) * 55) >> 8), 200)}},
      {4, {mix(std::max(100 + 2 * n - 254, 0), 100), mix(std::max(50 + 2 * n - 254, 0), 50),
           mix(std::max(200 + 2 * n - 254, 0), 200)}},
  };
  for (const auto& c : cases) {
    Put(s, 0, 0, Rgb{100, 50, 200});
    ASSERT_TRUE(FilterRandomNoise(nullptr, nullptr, &s, nullptr, false, 128, 0, c.mode));
    EXPECT_EQ(Get(s, 0, 0), c.want) << c.mode;
  }
}

TEST_F(NoiseTest, RandomSeedDrawsFromTheEngineGeneratorAndBadModesAreRefused) {
  CDDS a, b;
  Make(a, 6, 2);
  Make(b, 6, 2);
  SeedEngineRandom(4242);
  const u32 drawn = EngineRandom();
  SeedEngineRandom(4242);
  Pattern(a);
  Pattern(b);
  ASSERT_TRUE(FilterRandomNoise(nullptr, nullptr, &a, nullptr, false, 256, kNoiseRandomSeed, 0));
  ASSERT_TRUE(FilterRandomNoise(nullptr, nullptr, &b, nullptr, false, 256, drawn, 0));
  EXPECT_EQ(Colours(a), Colours(b));

  fixture::TraceCapture trace;
  const std::vector<u32> before = Snapshot(a);
  EXPECT_FALSE(FilterRandomNoise(nullptr, nullptr, &a, nullptr, false, 256, 0, 6));
  EXPECT_EQ(Snapshot(a), before);
  EXPECT_TRUE(trace.Contains(u8"RandomNoise.cpp"));
}

}  // namespace
