// The screen flash, shake, surprise and vibrate run through the real task
// controller: their frames, the commands' defaults, the gating by the
// settings and skip mode, and the wait that the player can cut short.
#include <gtest/gtest.h>

#include "CharacterFixture.h"
#include "Game/AppMode.h"
#include "Game/EffectControl/ScreenEffect/ScreenEffect.h"
#include "Game/EngineContext.h"
#include "LibGame/InputPlus.h"

#include <functional>

namespace {

constexpr u32 kBackground = 0x204060;

class ScreenEffectTest : public CharacterStage {
 protected:
  void SetUp() override {
    CharacterStage::SetUp();
    background = Solid(1, 1, 0, 800, 600, kBackground);
    ASSERT_NE(background, nullptr);
    ASSERT_TRUE(Settle());
  }
  StageState& S() { return *Engine().stage; }
  CObject* background = nullptr;
};

TEST_F(ScreenEffectTest, TheDefaultFlashIsOneTenthOfASecondAtHalfStrength) {
  Run("opblock 117 0 u32:0x0000FF u32:255 u32:500 u32:500 u32:500 u8:9 u8:0 u16:256\n"
      "SetVariable mark 1\nop 105 0 0\n");
  GameTask* flash = S().flashTask;
  ASSERT_NE(flash, nullptr);
  EXPECT_EQ(flash->GetDrawPriority(), LayerPriority(0, 3) << 24);
  // Blend mode 6 adds the colour at the opacity: red (COLORREF 0xFF) + 127.
  std::vector<u32> levels;
  for (int i = 0; i < 6 && Mark() == 0; ++i) {
    ASSERT_TRUE(Step(40));
    if (S().flashTask) levels.push_back(GetFlashLevel(S().flashTask));
    if (i == 0) EXPECT_EQ(Pixel(10, 10), 0x9F4060u);
  }
  for (u32 l : levels) EXPECT_EQ(l, 128u);
  EXPECT_EQ(Mark(), 1u);
  EXPECT_EQ(S().flashTask, nullptr);
  EXPECT_EQ(Pixel(10, 10), kBackground);
}

TEST_F(ScreenEffectTest, FlashPhasesShowEachEndValueOnceBeforeMovingOn) {
  struct Case {
    u32 fadeIn, hold, fadeOut, repeat;
    std::vector<u32> levels;  // per 50 ms frame while the flash lives
  };
  const Case cases[] = {
      // Rise to the peak, fall: the step that reaches a shown phase's end
      // shows its end value and moves on; the end of the last phase ends it.
      {100, 0, 100, 1, {100, 200, 100}},
      {0, 0, 0, 2, {200, 200}},  // one frame at the peak per repeat
      {0, 100, 0, 1, {200}},
      {50, 0, 0, 3, {200, 200, 200}},  // a frame as long as the rise shows its end at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fadeIn + c.hold * 10 + c.fadeOut * 100);
    GameTask* task = nullptr;
    ASSERT_TRUE(FrameWith([&] {
      task = FlashCreate(&S().flashTask, 0xFFFFFF, 200, 0, c.fadeIn, c.hold, c.fadeOut, c.repeat, 10, 0x06000000);
    }));
    ASSERT_NE(task, nullptr);
    std::vector<u32> seen;
    for (int i = 0; i < 20 && S().flashTask; ++i) {
      ASSERT_TRUE(Step(50));
      if (S().flashTask && S().flashTask->IsAlive()) seen.push_back(GetFlashLevel(S().flashTask));
    }
    EXPECT_EQ(seen, c.levels);
  }
  EXPECT_EQ(FlashCreate(&S().flashTask, 0, 10, 0, 0, 0, 0, 0, 10, 0), nullptr) << "no repeat is refused";
}

TEST_F(ScreenEffectTest, AShakeOfOneCycleIsTwoHumpsAndAHalfAddsOne) {
  // The command with a half (three humps), then a task of two humps.
  for (u32 half : {1u, 0u}) {
    SCOPED_TRACE(half);
    if (half)
      Run("opblock 119 0 u32:10 u32:4 u32:200 u32:1 u8:1\nSetVariable mark 1\nop 105 0 0\n");
    else
      ASSERT_TRUE(FrameWith([&] { ShakeCreate(&S().shakeTask, 10, 4, 200, 2, 10, 0x06000000); }));
    ASSERT_NE(S().shakeTask, nullptr);
    EXPECT_EQ(S().shakeTask->GetDrawPriority(), 0x06000000u);
    std::vector<i32> xs;
    int frames = 0;
    while (S().shakeTask && S().shakeTask->IsAlive() && frames < 40) {
      ASSERT_TRUE(Step(25));
      ++frames;
      i32 x = 0, y = 0;
      if (S().shakeTask && GetShakeOffset(S().shakeTask, &x, &y)) xs.push_back(x);
    }
    // Humps of 100 ms at 25 ms frames; the first goes towards negative offsets.
    EXPECT_EQ(frames, half ? 12 : 8);
    ASSERT_GE(xs.size(), 3u);
    EXPECT_EQ(xs[0], -7);   // sin(pi / 4) of 10
    EXPECT_EQ(xs[1], -10);  // the peak is shown
    EXPECT_GT(xs[5], 0) << "the second hump goes the other way";
    if (half) EXPECT_TRUE(UntilMark(25, 3));
  }
}

TEST_F(ScreenEffectTest, AShakeMovesThePicture) {
  CDDS* f = background->GetPictureFrame(0);
  const Rect stripe{0, 0, 800, 300};
  f->Cls(0x00FF00, &stripe);
  background->Invalidate(nullptr);
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(FrameWith([&] { ShakeCreate(&S().shakeTask, 0, 20, 200, 2, 10, 0x06000000); }));
  ASSERT_TRUE(Step(50));  // the peak of the first hump: 20 up
  i32 x = 0, y = 0;
  ASSERT_TRUE(GetShakeOffset(S().shakeTask, &x, &y));
  EXPECT_EQ(y, -20);
  EXPECT_EQ(Pixel(400, 279), 0x00FF00u);
  EXPECT_EQ(Pixel(400, 280), kBackground);
}

TEST_F(ScreenEffectTest, AnEndlessCountWithoutAHalfEndsAtOnce) {
  Run("opblock 119 0 u32:10 u32:4 u32:1 u32:0xFFFFFFFF u8:0\nSetVariable mark 1\nop 105 0 0\n");
  ASSERT_NE(S().shakeTask, nullptr);
  ASSERT_TRUE(Step(0));
  EXPECT_FALSE(S().shakeTask && S().shakeTask->IsAlive()) << "no hump to play";
  EXPECT_TRUE(UntilMark(0, 2));
}

TEST_F(ScreenEffectTest, SurprisePresetsAndDuration) {
  EXPECT_EQ(GetSurprisePreset(12).scaleX, GetSurprisePreset(0).scaleX);
  EXPECT_EQ(GetSurprisePreset(5).tintColour, 0x8080FFu);
  EXPECT_EQ(GetSurprisePreset(8).tintMode, 6u);
  Run("opblock 118 0 i32:400 i32:12\nSetVariable mark 1\nop 105 0 0\n");
  ASSERT_NE(S().surpriseTask, nullptr);
  ASSERT_TRUE(Step(0));  // the step starts one frame later
  ASSERT_TRUE(Step(100));
  SurpriseValues v{};
  ASSERT_TRUE(GetSurpriseValues(S().surpriseTask, &v));
  EXPECT_EQ(v.remaining, 300);
  // s = sin(pi * 300 / 400) = 0.7071 -> 46340; 6553 * s >> 16 = 4633.
  EXPECT_NEAR(v.scaleX, 4633, 1);
  EXPECT_NEAR(v.angle, 70, 1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Step(100));
  EXPECT_FALSE(S().surpriseTask && S().surpriseTask->IsAlive());
  EXPECT_TRUE(UntilMark(100, 2));
  EXPECT_EQ(Pixel(400, 300), kBackground);
  // A duration of 0 is 1 ms: gone at its first step.
  ASSERT_TRUE(FrameWith([&] { SurpriseCreate(&S().surpriseTask, 10, 0x06000000, 0, GetSurprisePreset(1)); }));
  ASSERT_TRUE(Step(16));
  ASSERT_TRUE(Step(16));
  EXPECT_FALSE(S().surpriseTask && S().surpriseTask->IsAlive());
}

TEST_F(ScreenEffectTest, AVibrationOfSpeedEightPlaysFourSegmentsThenDecays) {
  Run("opblock 116 0 u32:8 u32:10 u32:6 u32:0 u32:0 u32:0\nSetVariable mark 1\nop 105 0 0\n");
  ASSERT_NE(S().vibrateTask, nullptr);
  VibrateValues v{};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Step(125));  // one segment each
  ASSERT_TRUE(GetVibrateValues(S().vibrateTask, &v));
  EXPECT_EQ(v.segment, 3u);
  EXPECT_FALSE(v.decaying);
  ASSERT_TRUE(Step(125));
  ASSERT_TRUE(GetVibrateValues(S().vibrateTask, &v));
  EXPECT_EQ(v.segment, 4u);
  EXPECT_TRUE(v.decaying) << "four segments played and the hold reached";
  EXPECT_EQ(v.amplitude[0], 10 << 16) << "the step that switches does not lower it";
  ASSERT_TRUE(Step(100));
  ASSERT_TRUE(GetVibrateValues(S().vibrateTask, &v));
  // Decay 50 pixels a second: 100 ms takes 5 pixels off.
  EXPECT_NEAR(v.amplitude[0], 5 << 16, 0x200);
  EXPECT_TRUE(UntilMark(100, 4));
}

TEST_F(ScreenEffectTest, TheVibrationPathStartsTowardsItsFirstPoint) {
  VibrateParams p{};
  p.amplitudeX = 8 << 16;
  p.amplitudeY = 8 << 16;
  p.speed = 1 << 16;
  p.minimumHold = 1;
  p.segments = 4;
  ASSERT_TRUE(FrameWith([&] { VibrateCreate(&S().vibrateTask, &p, 10, 0x06000000); }));
  ASSERT_TRUE(Step(500));  // half of the first segment: (0, 0) to (-1, 0.5)
  VibrateValues v{};
  ASSERT_TRUE(GetVibrateValues(S().vibrateTask, &v));
  EXPECT_EQ(v.t, 0x8000);
  EXPECT_EQ(v.offsetX, -4);
  EXPECT_EQ(v.offsetY, 2);
}

TEST_F(ScreenEffectTest, AVibrationOfSpeedZeroEndsOnlyOnASkip) {
  Run("opblock 116 0 u32:0 u32:10 u32:6 u32:5 u32:5 u32:100\nSetVariable mark 1\nop 105 0 0\n");
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(Step(100));
  VibrateValues v{};
  ASSERT_TRUE(GetVibrateValues(S().vibrateTask, &v));
  EXPECT_EQ(v.segment, 0u);
  EXPECT_FALSE(v.decaying);
  EXPECT_EQ(Mark(), 0u);
  input.skip = true;
  ASSERT_TRUE(Step(33));
  input.skip = false;
  EXPECT_FALSE(S().vibrateTask && S().vibrateTask->IsAlive()) << "the input ends the effect in the same frame";
  EXPECT_TRUE(UntilMark(33, 1)) << "and the next command runs in the next";
  EXPECT_TRUE(IsEffectSkipRequested());
  EXPECT_GT(input.stops, 0);
}

// Each of the four commands only moves the script on; the next command runs
// in the next frame.
void ExpectAllSkipped(StageState& s, const std::function<void(const std::string&)>& run,
                      const std::function<bool()>& step, const std::function<u32()>& mark) {
  run("opblock 117 0 u32:0xFF u32:0 u32:0 u32:500 u32:0 u8:1 u8:0 u16:200\nSetVariable mark 1\n"
      "opblock 119 0 u32:10 u32:4 u32:200 u32:5 u8:0\nSetVariable mark 2\n"
      "opblock 118 0 i32:500 i32:1\nSetVariable mark 3\n"
      "opblock 116 0 u32:8 u32:10 u32:6 u32:0 u32:0 u32:0\nSetVariable mark 4\nop 105 0 0\n");
  for (u32 expected = 0; expected <= 4; ++expected) {
    EXPECT_EQ(mark(), expected);
    EXPECT_EQ(s.flashTask, nullptr);
    EXPECT_EQ(s.shakeTask, nullptr);
    EXPECT_EQ(s.surpriseTask, nullptr);
    EXPECT_EQ(s.vibrateTask, nullptr);
    if (expected < 4) ASSERT_TRUE(step());
  }
}

TEST_F(ScreenEffectTest, NoEffectStartsWithEffectsOff) {
  GetSystemInf().SetScreenEffect(0);
  ExpectAllSkipped(S(), [&](const std::string& b) { Run(b); }, [&] { return Step(0); }, [&] { return Mark(); });
}

TEST_F(ScreenEffectTest, NoEffectStartsWhileSkipping) {
  SetSkipMode(true);
  ExpectAllSkipped(S(), [&](const std::string& b) { Run(b); }, [&] { return Step(0); }, [&] { return Mark(); });
  SetSkipMode(false);
}

TEST_F(ScreenEffectTest, NoFlashWhileFastForwardIsHeld) {
  g_dwButtonHeld() = kButtonFastForward;
  Run("opblock 117 0 u32:0xFF u32:0 u32:0 u32:500 u32:0 u8:1 u8:0 u16:200\nSetVariable mark 1\nop 105 0 0\n");
  g_dwButtonHeld() = 0;
  EXPECT_EQ(S().flashTask, nullptr);
  EXPECT_TRUE(UntilMark(0, 1));
}

TEST_F(ScreenEffectTest, APendingSkipRequestCutsTheFlashShort) {
  Run("opblock 117 0 u32:0xFF u32:0 u32:0 u32:3000 u32:0 u8:1 u8:0 u16:200\nSetVariable mark 1\nop 105 0 0\n");
  ASSERT_TRUE(Step(50));
  EXPECT_EQ(Mark(), 0u);
  SetEffectSkipRequested(true);
  ASSERT_TRUE(Step(50));
  EXPECT_FALSE(S().flashTask && S().flashTask->IsAlive());
  EXPECT_TRUE(UntilMark(50, 1));
  SetEffectSkipRequested(false);
}

}  // namespace
