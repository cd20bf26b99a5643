/*
 * Drives the timing classes with fixed millisecond steps and compares the results with values
 * worked out by hand. KeyFrameSequence turns a list of lengths or times into key starts;
 * KeyFramePlayer binds sequences to channels, advances a clock over one of them and hands a window
 * of keys to an interpolator. BlinkCounter, FadeTimer and SwingMotion are tested on their own,
 * each stepped until it ends or rests. No real clock is involved, so the outcome depends on the
 * steps alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "LibGame/BlinkCounter.h"
#include "LibGame/FadeTimer.h"
#include "LibGame/KeyFrameControl.h"
#include "support/TraceCapture.h"

namespace {

// Key data: one value per key.
struct Keys {
  // The triples point into this vector. A copied Keys would still point at the values of the
  // original, so pass it by reference.
  std::vector<i32> values;
  std::vector<KeyFrameTriple> triples;
  Keys(std::initializer_list<std::pair<i32, i32>> keys) {
    values.reserve(keys.size());
    for (auto [length, value] : keys) values.push_back(value);
    u32 i = 0;
    // All values are in place before the first address is taken, so none can move. A braced list
    // is evaluated left to right: the attribute uses i before the increment.
    for (auto [length, value] : keys) triples.push_back({length, 0x12345u + i, &values[i++]});
  }
  u32 Count() const { return static_cast<u32>(triples.size()); }
};

// current + (next - current) x fraction / 65536.
bool Linear(void* out, const KeyFrame* w, i32 fraction, u32) {
  // w[1] is the current key and w[2] the next. The product is formed in 64 bits because a large
  // difference times the fraction overflows 32; the shift rounds down.
  const i32 a = *static_cast<const i32*>(w[1].data), b = *static_cast<const i32*>(w[2].data);
  *static_cast<i32*>(out) = a + static_cast<i32>((static_cast<i64>(b - a) * fraction) >> 16);
  return true;
}

TEST(KeyFrameSequenceTest, StartsAndLengthsByMode) {
  Keys keys{{100, 0}, {200, 0}, {300, 0}};
  KeyFrameSequence s;
  ASSERT_TRUE(s.Build(3, keys.triples.data(), KeyFrameSequence::kLengthToNext));
  // Here a key's length runs to the next key, so key 2 starts at 100 + 200 = 300. A frame's length
  // is the time since the key before it, while frame 0 keeps its own.
  const i32 toNext[3][2] = {{0, 100}, {100, 100}, {300, 200}};
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(s.GetFrame(i)->start, toNext[i][0]) << i;
    EXPECT_EQ(s.GetFrame(i)->length, toNext[i][1]) << i;
  }
  // Without the flag a length counts from the previous key: the starts are 0, 200 and 200 + 300 =
  // 500, and key 0's 100 shifts nothing.
  ASSERT_TRUE(s.Build(3, keys.triples.data(), 0));
  EXPECT_EQ(s.GetFrame(1)->start, 200);
  EXPECT_EQ(s.GetFrame(2)->start, 500);
  EXPECT_EQ(s.GetTotal(), 500);
  Keys absolute{{50, 0}, {100, 0}, {250, 0}};
  // Absolute values are the times themselves, so frame 2 lasts 250 - 100 = 150. The mode bit is
  // used up by Build and GetFlags returns only the 2.
  ASSERT_TRUE(s.Build(3, absolute.triples.data(), KeyFrameSequence::kAbsolute | 2));
  EXPECT_EQ(s.GetFrame(2)->start, 250);
  EXPECT_EQ(s.GetFrame(2)->length, 150);
  EXPECT_EQ(s.GetFrame(0)->length, 50);
  EXPECT_EQ(s.GetFlags(), 2u);
}

TEST(KeyFrameSequenceTest, BadTimesAreRefusedAndTheOldKeysKept) {
  Keys good{{100, 0}, {100, 0}};
  KeyFrameSequence s;
  ASSERT_TRUE(s.Build(2, good.triples.data(), 0));
  // An interval may last from 1 to 32767. In absolute mode the limit applies to the difference:
  // 32868 - 100 = 32768 is one too many, and 100 after 100 is an interval of 0.
  const struct {
    Keys keys;
    u32 flags;
    const char8_t* message;
  } cases[] = {
      {{{0, 0}, {10, 0}}, 0, u8"フレーム 0 の長さが 0 以下です。"},
      {{{32768, 0}, {10, 0}}, 0, u8"フレーム 0 の長さが上限を超えています。"},
      {{{10, 0}, {0, 0}}, 0, u8"フレーム 1 の長さが 0 以下です。"},
      {{{10, 0}, {32768, 0}}, 0, u8"フレーム 1 の長さが上限を超えています。"},
      {{{10, 0}, {10, 0}, {32768, 0}}, 0, u8"フレーム 2 の長さが上限を超えています。"},
      {{{10, 0}, {10, 0}, {5, 0}, {0, 0}}, 0, u8"フレーム 3 の長さが 0 以下です。"},
      {{{10, 0}, {100, 0}, {100, 0}}, KeyFrameSequence::kAbsolute, u8"フレーム 2 の長さが前のフレーム以下です。"},
      {{{10, 0}, {100, 0}, {32868, 0}}, KeyFrameSequence::kAbsolute, u8"フレーム 2 の長さが上限を超えています。"},
  };
  for (const auto& c : cases) {
    fixture::TraceCapture capture;
    EXPECT_FALSE(s.Build(c.keys.Count(), c.keys.triples.data(), c.flags));
    EXPECT_TRUE(capture.Contains(u8"KeyFrameControl : Error : ")) << capture.Text();
    EXPECT_TRUE(capture.Contains(c.message)) << capture.Text();
    // Still the two keys of good, so a refused Build must not have touched the sequence.
    EXPECT_EQ(s.GetCount(), 2u);
  }
  // The limit holds for each interval, not for the sum.
  Keys edge{{32767, 0}, {32767, 0}, {32767, 0}};
  EXPECT_TRUE(s.Build(3, edge.triples.data(), 0));
  Keys empty0{{0, 0}, {10, 0}};
  EXPECT_TRUE(s.Build(2, empty0.triples.data(), KeyFrameSequence::kKey0MayBeEmpty));
  EXPECT_FALSE(s.Build(0, edge.triples.data(), 0));
}

TEST(KeyFramePlayerTest, PlayOnceHoldsTheLastKey) {
  Keys keys{{1, 0}, {100, 1000}, {100, 2000}};
  keys.values[0] = 0;
  KeyFrameSequence s;
  ASSERT_TRUE(s.Build(3, keys.triples.data(), KeyFrameSequence::kLengthToNext));  // starts 0, 1, 101
  Keys abs{{100, 0}, {100, 1000}, {200, 2000}};
  // Replaces the keys built above, so the play below runs over 0, 100 and 200.
  ASSERT_TRUE(s.Build(3, abs.triples.data(), KeyFrameSequence::kAbsolute));  // keys at 0, 100, 200
  KeyFramePlayer p;
  EXPECT_FALSE(p.Advance(10));  // never started
  // The player is set up in this order: Init, interpolator, Bind, Start.
  ASSERT_TRUE(p.Init(1, sizeof(i32)));
  ASSERT_TRUE(p.SetInterpolator(Linear));
  ASSERT_TRUE(p.Bind(0, &s));
  ASSERT_TRUE(p.Start(0));
  i32 v = -1;
  ASSERT_TRUE(p.Interpolate(&v, nullptr, nullptr));
  EXPECT_EQ(v, 0);
  // (step, current time, value, end reached)
  const struct {
    // 150 is 50 ms into the 100 from key 1 to key 2, so the value is 1000 + 1000 / 2. Steps of 0
    // and -5 move nothing. 210 passes the last key, and only the step that gets there reports the
    // end; the next one holds 2000 with the flag clear.
    i32 step, time, value;
    bool end;
  } steps[] = {{150, 150, 1500, false}, {0, 150, 1500, false}, {-5, 150, 1500, false},
               {60, 210, 2000, true},   {100, 210, 2000, false}};
  for (const auto& st : steps) {
    ASSERT_TRUE(p.Advance(st.step));
    ASSERT_TRUE(p.Interpolate(&v, nullptr, nullptr));
    EXPECT_EQ(v, st.value) << st.step;
    EXPECT_EQ(p.IsEndReached(), st.end) << st.step;
    if (st.step == 150) {
      KeyFrame w[4];
      i32 f = 0;
      ASSERT_TRUE(p.GetWindow(w, &f));
      EXPECT_EQ(w[1].index, 1u);
      EXPECT_EQ(p.GetIntervalTime(), 50);
      // 50 x 65536 / 100, half of the interval.
      EXPECT_EQ(f, 32768);
      EXPECT_EQ(w[1].attribute, 0x2346u);  // low 16 bits
    }
    if (st.end) {
      KeyFrame w[4];
      ASSERT_TRUE(p.GetWindow(w, nullptr));
      // At the end the whole window is filled with the last key, so an interpolator gets the same
      // value whichever keys it uses.
      for (const KeyFrame& k : w) EXPECT_EQ(k.index, 2u);
    }
  }
}

TEST(KeyFramePlayerTest, RestartAndCycleModes) {
  Keys keys{{50, 0}, {100, 1000}, {200, 2000}};  // absolute: 0, 100, 200; key 0's length 50
  KeyFrameSequence restart, cycle;
  ASSERT_TRUE(restart.Build(3, keys.triples.data(), KeyFrameSequence::kAbsolute | KeyFrameSequence::kLoopRestart));
  ASSERT_TRUE(cycle.Build(3, keys.triples.data(), KeyFrameSequence::kAbsolute | KeyFrameSequence::kLoopCycle));
  KeyFramePlayer p;
  ASSERT_TRUE(p.Init(2, sizeof(i32)));
  ASSERT_TRUE(p.SetInterpolator(Linear));
  ASSERT_TRUE(p.Bind(0, &restart));
  ASSERT_TRUE(p.Bind(1, &cycle));
  EXPECT_TRUE(p.HasLoopingChannel());
  ASSERT_TRUE(p.Start(0));
  ASSERT_TRUE(p.Advance(210));  // reaching key 2 puts key 0 current at once, 10 ms owed
  EXPECT_EQ(p.GetCurrentTime(), 10);
  EXPECT_EQ(p.GetLoopCount(), 1u);
  i32 v;
  ASSERT_TRUE(p.Interpolate(&v, nullptr, nullptr));
  // The fraction is cut to 6553 before it is used, which gives 99 and not 100; the expected value
  // repeats that rounding.
  EXPECT_EQ(v, (1000 * (10 * 65536 / 100)) >> 16);
  // Start also clears the loop count, which was 1.
  ASSERT_TRUE(p.Start(1));
  ASSERT_TRUE(p.Advance(225));  // after key 2 comes key 0 over its own 50 ms
  ASSERT_TRUE(p.Interpolate(&v, nullptr, nullptr));
  // Halfway through the 50 ms from 2000 back to 0, so 1000. The loop counts only when key 0 is
  // reached at 250, which the next 30 ms do with 5 to spare.
  EXPECT_EQ(v, 2000 - 2000 * 25 / 50);
  EXPECT_EQ(p.GetLoopCount(), 0u);
  ASSERT_TRUE(p.Advance(30));
  EXPECT_EQ(p.GetLoopCount(), 1u);
  EXPECT_EQ(p.GetCurrentTime(), 5);
  EXPECT_EQ(p.GetSequence(0x10000000u, false), &cycle);
  EXPECT_EQ(p.GetSequence(7, false), nullptr);
  // Rebinding the playing channel stops the play.
  ASSERT_TRUE(p.Bind(1, &restart));
  EXPECT_FALSE(p.IsPlaying());
}

TEST(KeyFramePlayerTest, BindRefusesUnplayableSequencesAndZeroIntervalsStillMove) {
  Keys keys{{10, 1}, {0, 2}};
  KeyFrameSequence s;
  // Build accepts the empty last key because of the flag, but Bind turns the sequence down.
  ASSERT_TRUE(s.Build(2, keys.triples.data(), KeyFrameSequence::kKey1MayBeEmpty));
  KeyFramePlayer p;
  ASSERT_TRUE(p.Init(1, 4));
  EXPECT_FALSE(p.Bind(0, &s));
  ASSERT_TRUE(s.Build(2, keys.triples.data(), KeyFrameSequence::kLengthToNext | KeyFrameSequence::kKey1MayBeEmpty));
  EXPECT_FALSE(p.Bind(0, &s));
  // Init(1, 4) made one channel, so index 1 does not exist.
  EXPECT_FALSE(p.Bind(1, nullptr));
  // Key 0 of length 0 in cycle mode: the interval back to key 0 is taken as
  // 1 ms so the clock moves on instead of spinning.
  Keys zero{{0, 1}, {10, 2}};
  ASSERT_TRUE(s.Build(2, zero.triples.data(), KeyFrameSequence::kKey0MayBeEmpty | KeyFrameSequence::kLoopCycle));
  ASSERT_TRUE(p.Bind(0, &s));
  ASSERT_TRUE(p.Start(0));
  // A round takes 10 + 1 = 11 ms, so 25 ms make two rounds and leave 3.
  ASSERT_TRUE(p.Advance(25));
  i32 f = -1;
  // Either output may be null; GetWindow fills the one that is given.
  ASSERT_TRUE(p.GetWindow(nullptr, &f));
  EXPECT_GE(f, 0);
  EXPECT_GE(p.GetLoopCount(), 1u);
}

TEST(BlinkCounterTest, HalvesAndResultBits) {
  BlinkCounter b;
  EXPECT_FALSE(b.Start(50, 50, 0));
  EXPECT_EQ(b.Step(10), 1u);
  ASSERT_TRUE(b.Start(50, 50, 6));
  // Six blinks have 2 x 6 - 1 = 11 halves: the last one needs no second half. In the results, 4
  // marks the halves with an odd number, 2 a half that ended in this step, and 1 a counter that is
  // not running.
  EXPECT_EQ(b.GetHalvesLeft(), 11u);
  // (step, result)
  const std::pair<u32, u32> steps[] = {{30, 4}, {20, 2}, {120, 6}};
  for (auto [ms, bits] : steps) EXPECT_EQ(b.Step(ms), bits) << ms;
  u32 last = 0;
  for (int i = 0; i < 8; ++i) last = b.Step(50);
  EXPECT_EQ(last, 2u | 4u);
  // 2 for the half that ended plus 1 for the finished run; later steps return only the 1.
  EXPECT_EQ(b.Step(50), 3u);  // the 11th half ends
  EXPECT_EQ(b.Step(50), 1u);
  ASSERT_TRUE(b.Start(40, 60, 2));
  b.Stop();
  EXPECT_EQ(b.Step(5), 1u);
}

TEST(FadeTimerTest, DelayRunAndEnd) {
  FadeTimer t;
  t.aStart = 0;
  t.aEnd = 256;
  t.bStart = 10;
  t.bEnd = 0;
  t.cStart = 0;
  t.cEnd = -3;
  ASSERT_TRUE(t.Start(100, 300));
  // (step, state, a)
  const struct {
    // The delay is 100 ms and the run 300. After 120 ms the run is 20 ms old, so a is 256 x 20 /
    // 300 = 17, rounded down. Time left over from the delay counts towards the run.
    u32 ms, state;
    i32 a;
  } steps[] = {{60, FadeTimer::kDelay, 0}, {60, FadeTimer::kRunning, 17}, {300, FadeTimer::kDone, 256}};
  for (const auto& s : steps) {
    EXPECT_TRUE(t.Update(s.ms));
    EXPECT_EQ(t.GetState(), s.state) << s.ms;
    EXPECT_EQ(t.aCurrent, s.a) << s.ms;
  }
  // The weight is in 1/256, so 128 is half: b goes from 10 to 5, and c reaches -1.5 before
  // rounding.
  t.Apply(128);
  EXPECT_EQ(t.bCurrent, 5);
  EXPECT_EQ(t.cCurrent, -2);  // the shift rounds towards minus infinity
  EXPECT_TRUE(t.Changed());
  // The same weight gives the same values, so Changed turns false.
  t.Apply(128);
  EXPECT_FALSE(t.Changed());
  ASSERT_TRUE(t.Start(0, 0));
  // A duration of 0 is raised to 1, so the fade is still running at 0 ms and ends with the first
  // millisecond.
  EXPECT_EQ(t.GetDuration(), 1u);
  EXPECT_TRUE(t.Update(0));
  EXPECT_EQ(t.GetState(), FadeTimer::kRunning);
  EXPECT_EQ(t.aCurrent, 0);
  EXPECT_TRUE(t.Update(1));
  EXPECT_EQ(t.GetState(), FadeTimer::kDone);
  EXPECT_EQ(t.aCurrent, 256);
  EXPECT_FALSE(t.SetState(4));
  t.aCurrent = 3;
  // Sets the end value whatever a held before.
  t.Finish();
  EXPECT_EQ(t.aCurrent, 256);
}

TEST(SwingMotionTest, SwingsCrossesAndRests) {
  SwingMotion s;
  // True means at rest, false still swinging.
  EXPECT_TRUE(s.Step(16));  // not active
  s.baseX = 100;
  s.baseY = 50;
  s.directionX = 2;
  s.directionY = -1;
  s.value = 1;
  s.velocity = -2;
  s.acceleration = 0;
  s.crossingsLeft = 1;
  s.active = 1;
  s.firstHalf = 1;
  // The step is in milliseconds and the velocity per second. x is 100 + 2 x 0.5 = 101, while y
  // would be 49.5 and is expected as 50; after the crossing 50.5 gives 50 as well.
  EXPECT_FALSE(s.Step(250));  // 1 - 0.5 = 0.5
  EXPECT_EQ(s.currentX, 101);
  EXPECT_EQ(s.currentY, 50);
  EXPECT_FALSE(s.Step(500));  // crosses to -0.5: one crossing allowed
  EXPECT_EQ(s.crossingsLeft, 0);
  EXPECT_EQ(s.sign, -1.0f);
  EXPECT_EQ(s.currentX, 99);
  EXPECT_EQ(s.currentY, 50);
  // Turned round by hand, since with no acceleration the value would never come back to 0.
  s.velocity = 2;
  EXPECT_TRUE(s.Step(500));  // crosses again with none left: rests at 0
  EXPECT_EQ(s.value, 0.0f);
  EXPECT_EQ(s.currentX, 100);
  EXPECT_FALSE(s.active);
  Point p;
  // False because the swing is at rest, but the position is still written to p.
  EXPECT_FALSE(s.GetPosition(&p));
  EXPECT_EQ(p.x, 100);
}

}  // namespace
