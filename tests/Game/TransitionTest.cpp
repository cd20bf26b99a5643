// The transition slot and the numbered transitions, run through the real task
// controller on an 800x600 stage, and the transition commands of a scenario.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AdvObject/AdvObjectScriptBg.h"
#include "Game/AdvObject/Module/Aom_Null.h"
#include "Game/AppMode.h"
#include "LibApp/BufferIo.h"
#include "LibApp/Random.h"
#include "LibDx/CpuFeatures.h"
#include "Game/EffectControl/ScreenEffect/FadeToColor.h"
#include "Game/EffectControl/Transition/Trans_Mask.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/AppGlobals.h"
#include "support/PngFixture.h"
#include "support/VarcWriter.h"
#include "Game/EngineContext.h"
#include "Game/FrameClock.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/Scenario/ScenarioNameTable.h"
#include "Game/Scenario/ScenarioPaths.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScenarioTask.h"
#include "Game/Scenario/StoryCursor.h"
#include "Game/Scenario/VariableInformation.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/ErrorReport.h"
#include "LibCompile/LabelDatabase.h"
#include "LibCompile/ScenarioAssembler.h"
#include "LibGame/DataCache.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/SkipText.h"
#include "StageFixture.h"
#include "support/ScenarioWriter.h"
#include "support/TempDir.h"

namespace {

constexpr u32 kTop = 0xFFFFFFFFu;
constexpr i32 W = 800, H = 600;

// Display pixels of the 32-bit layout: 0x00RRGGBB.
u32 Rgb(u32 r, u32 g, u32 b) { return (r << 16) | (g << 8) | b; }
// The old scene: a colour that changes with the row and the column, so that
// moved pictures can be told apart.
u32 OldAt(i32 x, i32 y) { return Rgb(40 + (y * 200) / H, 30 + (x * 200) / W, 200); }
constexpr u32 kNew = 0x00102030;

class TransitionTest : public LiveStageTest {
 protected:
  void SetUp() override {
    StartLive(plat::PixelLayout::Bgrx32);
    PaintOld();
    ASSERT_TRUE(Settle());
  }
  void PaintOld() {
    CDDS* f = background->GetPictureFrame(0);
    u8* bits;
    i32 pitch;
    ASSERT_TRUE(f->Lock(&bits, &pitch, nullptr));
    for (i32 y = 0; y < H; ++y)
      for (i32 x = 0; x < W; ++x) {
        const u32 v = OldAt(x, y);
        std::memcpy(bits + y * pitch + x * 4, &v, 4);
      }
    f->Unlock(nullptr);
    background->Invalidate(nullptr);
  }
  void PaintNew() {
    background->GetPictureFrame(0)->Cls(kNew, nullptr);
    background->Invalidate(nullptr);
  }
  // A frame of ms milliseconds.
  bool Step(u32 ms) {
    GetFrameClock().SetFrameTime(ms);
    return Frame();
  }
  // Starts in one frame and changes the scene in the next, as a script does.
  void StartAndChange(const std::function<bool()>& start) {
    bool started = false;
    GetFrameClock().SetFrameTime(0);
    ASSERT_TRUE(FrameWith([&] { started = start(); }));
    ASSERT_TRUE(started);
    EXPECT_TRUE(IsTransitionRunning());
    EXPECT_EQ(OldDiff(), 0u) << "the start frame shows the old scene";
    GetFrameClock().SetFrameTime(0);
    ASSERT_TRUE(FrameWith([&] { PaintNew(); }));
  }
  u32 Pixel(i32 x, i32 y) { return PixelAt(*Picture(), x, y) & 0xFFFFFF; }
  // Sum of the channel distances from the new colour.
  static u32 NewDistance(u32 p) {
    u32 d = 0;
    for (u32 s = 0; s < 24; s += 8) d += static_cast<u32>(std::abs(static_cast<i32>((p >> s) & 0xFF) - static_cast<i32>((kNew >> s) & 0xFF)));
    return d;
  }
  u32 OldDiff() {
    u32 n = 0;
    for (i32 y = 0; y < H; y += 7)
      for (i32 x = 0; x < W; x += 7) n += Pixel(x, y) != OldAt(x, y);
    return n;
  }
  u32 NewDiff() {
    u32 n = 0;
    for (i32 y = 0; y < H; y += 7)
      for (i32 x = 0; x < W; x += 7) n += Pixel(x, y) != kNew;
    return n;
  }
};

// Each channel of the Normal blend of a over b at opacity o.
u32 Mix(u32 a, u32 b, u32 o) {
  u32 out = 0;
  for (u32 s = 0; s < 24; s += 8) {
    const i32 ca = (a >> s) & 0xFF, cb = (b >> s) & 0xFF;
    out |= static_cast<u32>(cb + ((ca - cb) * static_cast<i32>(o) >> 8)) << s;
  }
  return out;
}
bool Near(u32 a, u32 b) {
  for (u32 s = 0; s < 24; s += 8)
    if (std::abs(static_cast<i32>((a >> s) & 0xFF) - static_cast<i32>((b >> s) & 0xFF)) > 1) return false;
  return true;
}

TEST_F(TransitionTest, EveryBuiltNumberRunsFromTheOldSceneToTheNewInItsTime) {
  for (u32 n = 0; n <= 48; ++n) {
    SCOPED_TRACE(n);
    PaintOld();
    ASSERT_TRUE(Step(0));
    StartAndChange([&] { return StartTransitionByNumber(n, 600, kTop); });
    u32 frames = 0, between = 0;
    while (IsTransitionRunning() && frames < 100) {
      ASSERT_TRUE(Step(50));
      ++frames;
      if (IsTransitionRunning() && OldDiff() > 0 && NewDiff() > 0) ++between;
    }
    EXPECT_FALSE(IsTransitionRunning());
    // 600 ms of 50 ms steps; the smooth fade adds its two set-up frames, the
    // soft wipe the 64-line edge's way off the screen (664 ms down, 648 across).
    // The switch-off always lasts 700 ms.
    const u32 expected = n == 48 ? 14 : n == 36 ? 14 : (n == 5 || n == 7) ? 14 : (n == 6 || n == 8) ? 13 : 12;
    EXPECT_EQ(frames, expected);
    EXPECT_GT(between, 0u) << "no frame between the two scenes";
    EXPECT_EQ(NewDiff(), 0u) << "the last frame shows the new scene alone";
  }
}

TEST_F(TransitionTest, CrossFadeBlendsTheSnapshotOutOverTheNewScene) {
  StartAndChange([] { return CrossFade(400, kTop); });
  ASSERT_TRUE(Step(0));  // the step becomes current
  EXPECT_EQ(OldDiff(), 0u);
  ASSERT_TRUE(Step(100));
  // level = 100 * 256 / 400 = 64: old at opacity 192 over the new.
  for (auto [x, y] : {std::pair{0, 0}, {400, 300}, {799, 599}})
    EXPECT_TRUE(Near(Pixel(x, y), Mix(OldAt(x, y), kNew, 192))) << x << "," << y << " " << std::hex << Pixel(x, y);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Step(100));
  EXPECT_FALSE(IsTransitionRunning());
  EXPECT_EQ(NewDiff(), 0u);
}

TEST_F(TransitionTest, SlideOutMovesTheOldPictureDownByItsShare) {
  StartAndChange([] { return SlideOut(1000, 8, kTop); });  // 8 is direction 0
  ASSERT_TRUE(Step(0));
  ASSERT_TRUE(Step(100));
  // f = 100 * 65536 / 1000 = 6553; offset = (600 * 6553) >> 16 = 59.
  EXPECT_EQ(Pixel(10, 58), kNew);
  EXPECT_EQ(Pixel(10, 59), OldAt(10, 0));
  EXPECT_EQ(Pixel(700, 599), OldAt(700, 540));
}

TEST_F(TransitionTest, Dot4x4SwitchesCellsInItsOrder) {
  StartAndChange([] { return Dot4x4(1600, kTop); });
  ASSERT_TRUE(Step(0));
  ASSERT_TRUE(Step(49));
  EXPECT_EQ(Pixel(0, 0), OldAt(0, 0)) << "no cell before 50 ms";
  ASSERT_TRUE(Step(1));
  EXPECT_EQ(Pixel(0, 0), kNew);
  EXPECT_EQ(Pixel(4, 8), kNew);
  EXPECT_EQ(Pixel(2, 2), OldAt(2, 2));
  ASSERT_TRUE(Step(100));  // 150 ms: (0,0) and (2,2)
  EXPECT_EQ(Pixel(2, 2), kNew);
  EXPECT_EQ(Pixel(6, 2), kNew);
  EXPECT_EQ(Pixel(0, 2), OldAt(0, 2));
  EXPECT_EQ(Pixel(3, 0), OldAt(3, 0));
}

// Every pixel, at every vector level: the rows' masks are made once a frame
// and each row must take the one of its own row of cells.
TEST_F(TransitionTest, Dot4x4CellsHoldAcrossTheWholeFrame) {
  const u32 top = GetSupportedSimdLevel();
  for (u32 level = kSimdNone; level <= top; ++level) {
    SetSimdLevel(level);
    SCOPED_TRACE(SimdLevelName(level));
    StartAndChange([] { return Dot4x4(1600, kTop); });
    ASSERT_TRUE(Step(0));
    // At 750 ms eight cells are new, two in every row; at 1050 ms eleven.
    for (u32 ms : {750u, 300u}) {
      ASSERT_TRUE(Step(ms));
      const u32 elapsed = ms == 750u ? 750u : 1050u;
      const u32 cells = elapsed / 100 + (elapsed % 100 >= 50);
      static constexpr u8 kOrder[16][2] = {{0, 0}, {2, 2}, {0, 2}, {2, 0}, {1, 1}, {3, 3}, {1, 3}, {3, 1},
                                           {0, 1}, {2, 3}, {0, 3}, {2, 1}, {1, 0}, {3, 2}, {1, 2}, {3, 0}};
      bool fresh[4][4] = {};
      for (u32 i = 0; i < cells; ++i) fresh[kOrder[i][1]][kOrder[i][0]] = true;
      i32 wrong = 0;
      for (i32 y = 0; y < H; ++y)
        for (i32 x = 0; x < W; ++x)
          if (Pixel(x, y) != (fresh[y & 3][x & 3] ? kNew : OldAt(x, y))) ++wrong;
      EXPECT_EQ(wrong, 0) << ms << " ms";
    }
    for (int i = 0; i < 10 && IsTransitionRunning(); ++i) EXPECT_TRUE(Step(500));
    EXPECT_FALSE(IsTransitionRunning());
    PaintOld();
    ASSERT_TRUE(Settle());
  }
  SetSimdLevel(top);
}

TEST_F(TransitionTest, WaveKeepsItsSolidPartAndBands) {
  // 600 rows, band 16: count 37, total 52.
  StartAndChange([] { return Wave(5200, 0, 16, kTop); });
  ASSERT_TRUE(Step(0));
  ASSERT_TRUE(Step(100));
  // step = ((100 * 65536 / 5200) * 52) >> 16 = 0: S = 592, then band k rows.
  EXPECT_EQ(Pixel(5, 591), OldAt(5, 591));
  EXPECT_EQ(Pixel(5, 592), OldAt(5, 592));  // the first band keeps 15 rows
  EXPECT_EQ(Pixel(5, 599), OldAt(5, 599));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(Step(100));
  // 1100 ms: step = ((1100 * 65536 / 5200) * 52) >> 16 = 10; S = 27 * 16 = 432.
  EXPECT_EQ(Pixel(5, 431), OldAt(5, 431));
  EXPECT_EQ(Pixel(5, 432 + 14), OldAt(5, 446));
  EXPECT_EQ(Pixel(5, 432 + 15), kNew);
  EXPECT_EQ(Pixel(5, 448 + 13), OldAt(5, 461));
  EXPECT_EQ(Pixel(5, 448 + 14), kNew);
}

TEST_F(TransitionTest, ZoomVariantOneStartsWithTheOldPictureUnscaled) {
  StartAndChange([] { return Zoom(1000, 1, 80.0f, kTop); });
  EXPECT_EQ(OldDiff(), 0u) << "scale 1 and full opacity";
  ASSERT_TRUE(Step(100));
  // Linear: t = 0.1, scale = 0.1 * 50 + 1 = 6 (the factor is held at 50), opacity 230.
  // The centre pixel is the old centre's, drawn at 256 - 25 over the new.
  EXPECT_TRUE(Near(Pixel(400, 300), Mix(OldAt(400, 300), kNew, 231)) ||
              Near(Pixel(400, 300), Mix(OldAt(399, 299), kNew, 231)))
      << std::hex << Pixel(400, 300);
}

// The melt-down drawn at each vector level gives the plain loop's frames,
// frame after frame: whatever a level keeps from the old frame between
// frames stays true to it.
TEST_F(TransitionTest, MeltDownFramesAreTheSameAtEveryLevel) {
  const u32 top = GetSupportedSimdLevel();
  auto frames = [&](u32 level) {
    SetSimdLevel(level);
    SeedEngineRandom(11);
    std::vector<u32> seen;
    StartAndChange([] { return StartTransitionByNumber(46, 1000, kTop); });
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(Step(150));
      EXPECT_TRUE(IsTransitionRunning());
      for (i32 y = 0; y < H; ++y)
        for (i32 x = 0; x < W; ++x) seen.push_back(Pixel(x, y));
    }
    for (int i = 0; i < 10 && IsTransitionRunning(); ++i) EXPECT_TRUE(Step(500));
    EXPECT_FALSE(IsTransitionRunning());
    PaintOld();
    EXPECT_TRUE(Settle());
    return seen;
  };
  const std::vector<u32> plain = frames(kSimdNone);
  for (u32 level = kSimdSse2; level <= top; ++level)
    EXPECT_TRUE(frames(level) == plain) << SimdLevelName(level);
  SetSimdLevel(top);
}

TEST_F(TransitionTest, OneTransitionAtATime) {
  bool first = false, second = true;
  ASSERT_TRUE(FrameWith([&] {
    first = CrossFade(300, kTop);
    second = CrossFade(300, kTop);
  }));
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_TRUE(IsTransitionRunning());
  // Stopped and restarted in one frame: the task object is reused.
  GameTask* task = GetTransitionTask();
  bool again = false;
  ASSERT_TRUE(FrameWith([&] {
    StopTransition();
    again = Dissolve(300, kTop);
  }));
  EXPECT_TRUE(again);
  EXPECT_EQ(GetTransitionTask(), task);
  EXPECT_TRUE(IsTransitionRunning());
}

TEST_F(TransitionTest, ZeroAndHugeDurationsAreClamped) {
  StartAndChange([] { return CrossFade(0, kTop); });
  ASSERT_TRUE(Step(0));
  ASSERT_TRUE(Step(1));
  EXPECT_FALSE(IsTransitionRunning());
  EXPECT_EQ(NewDiff(), 0u);
  for (auto start : {+[] { return Dot4x4(0, kTop); }, +[] { return Dissolve(0, kTop); },
                     +[] { return Wave(0, 1, 0, kTop); }, +[] { return Mosaic(0, kTop); }}) {
    PaintOld();
    ASSERT_TRUE(Step(0));
    StartAndChange(start);
    for (int i = 0; i < 4 && IsTransitionRunning(); ++i) ASSERT_TRUE(Step(10));
    EXPECT_FALSE(IsTransitionRunning());
  }
  PaintOld();
  ASSERT_TRUE(Step(0));
  StartAndChange([] { return CrossFade(40000, kTop); });
  ASSERT_TRUE(Step(0));
  for (int i = 0; i < 299; ++i) ASSERT_TRUE(Step(100));
  EXPECT_TRUE(IsTransitionRunning());
  ASSERT_TRUE(Step(100));
  EXPECT_FALSE(IsTransitionRunning());
}

TEST_F(TransitionTest, AFailedStartLeavesTheSlotFree) {
  // Without a frame stack there is no draw target: the start fails.
  GetTaskSystemState().frameStack = nullptr;
  bool started = true;
  ASSERT_TRUE(FrameWith([&] { started = CrossFade(300, kTop); }));
  EXPECT_FALSE(started);
  EXPECT_FALSE(IsTransitionRunning());
  EXPECT_EQ(GetTransitionTask(), nullptr);
  GetTaskSystemState().frameStack = stack.get();
  ASSERT_TRUE(FrameWith([&] { started = CrossFade(300, kTop); }));
  EXPECT_TRUE(started);
}

// Scenario commands 121, 126 and 130, and the fades 122 and 124.
class InputHooks : public ScriptWaitHooks {
 public:
  void StopAutoSkipOnInput() override {}
  bool IsWaitSkipInput() override { return skip; }
  void SetTextWindowWaitState(u32) override {}
  bool ShowWaitIcon(u32) override { return false; }
  bool skip = false;
};
class WindowHooks : public TransitionCommandHooks {
 public:
  void CloseWindows() override { ++closed; }
  void BustupHideAll() override { ++hidden; }
  void HideWindows() override {}
  void CloseWindowsByFlags(u32) override {}
  int closed = 0, hidden = 0;
};

class TransitionCommandTest : public TransitionTest {
 protected:
  void SetUp() override {
    TransitionTest::SetUp();
    scenarioDir = fixture::MakeTempFolder("transitions");
    SetScenarioDataFolder(scenarioDir.c_str());
    ASSERT_TRUE(CreateLiveSceneState());
    ASSERT_TRUE(CreateSkipTextTables());
    GetScenarioState().waitHooks.Set(&input);
    Engine().stage->transitionHooks.Set(&windows);
    GetSystemInf().SetScreenEffect(1);
  }
  void TearDown() override {
    controler.ReleaseAll();
    GetScenarioState().waitHooks.Set(nullptr);
    Engine().stage->transitionHooks.Set(nullptr);
    GetLabelDatabase().Free();
    ReleaseScenarioNameTable();
    ReleaseVariableInformation();
    ReleaseSkipTextTables();
    GetStoryCursor().Reset();
    ReleaseLiveSceneState();
    fixture::RemoveFolder(scenarioDir);
    ClearFatalReport();
    TransitionTest::TearDown();
  }
  void Run(const std::string& body) {
    std::string error;
    ASSERT_TRUE(scenario_data::AssembleScenario("var mark global 0\nfile 0\n" + body, &data, &error)) << error;
    ASSERT_TRUE(scenario_data::WriteAssembled(data, scenarioDir));
    ASSERT_TRUE(LoadVariableInformation());
    GetLabelDatabase().SetNotify(BuildScenarioNameTable, 0);
    ASSERT_EQ(GetLabelDatabase().LoadFile(LabelDatabasePath().c_str()), 0u);
    ASSERT_NE(StartScenarioTask(0, 0, nullptr), nullptr);
    ASSERT_TRUE(Step(0));
  }
  u32 Mark() { return *FindScenarioVariable("mark"); }
  // Plane 1 has become a colour plane.
  void ExpectColourPlane() {
    CObject* plane = GetObjectManager()->FindObject(1);
    ASSERT_NE(plane, nullptr);
    ASSERT_NE(plane->FindModule(0), nullptr);
    EXPECT_EQ(plane->FindModule(0)->GetType(), kColorFilterModuleType);
  }
  std::string scenarioDir;
  scenario_data::AssembledData data;
  InputHooks input;
  WindowHooks windows;
};

TEST_F(TransitionCommandTest, ByNumberStartsWaitsAndGoesOn) {
  Run("opblock 126 9 u32:300 u32:2 u32:0\n"
      "op 121 0 0\n"
      "SetVariable mark 1\n"
      "op 105 0 0\n");
  ASSERT_TRUE(Step(0));
  EXPECT_TRUE(IsTransitionRunning());
  EXPECT_EQ(GetTransitionTask()->GetDrawPriority(), 0xFE000000u);  // default layer 4
  EXPECT_EQ(windows.closed, 0);
  EXPECT_EQ(windows.hidden, 1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Step(100));
  EXPECT_EQ(Mark(), 0u);
  for (int i = 0; i < 4 && Mark() == 0; ++i) ASSERT_TRUE(Step(100));
  EXPECT_FALSE(IsTransitionRunning());
  EXPECT_EQ(Mark(), 1u);
}

TEST_F(TransitionCommandTest, AClickDuringTheWaitEndsItAndRequestsTheSkip) {
  Run("opblock 126 26 u32:3000 u32:1 u32:0x103\n"
      "op 121 0 0\n"
      "SetVariable mark 1\n"
      "op 105 0 0\n");
  ASSERT_TRUE(Step(0));
  EXPECT_EQ(GetTransitionTask()->GetDrawPriority(), 0x06000001u);
  EXPECT_EQ(windows.closed, 1);
  ASSERT_TRUE(Step(50));
  EXPECT_TRUE(IsTransitionRunning());
  input.skip = true;
  ASSERT_TRUE(Step(50));
  EXPECT_FALSE(IsTransitionRunning());
  EXPECT_TRUE(IsEffectSkipRequested());
  input.skip = false;
  ASSERT_TRUE(Step(50));
  EXPECT_EQ(Mark(), 1u);
}

TEST_F(TransitionCommandTest, EffectsOffOrHighNumbersStartNothingButStillKill) {
  GetSystemInf().SetScreenEffect(0);
  Run("opblock 126 9 u32:3000 u32:0 u32:0\n"
      "opblock 126 60 u32:3000 u32:0 u32:0\n"
      "SetVariable mark 1\n"
      "op 105 0 0\n");
  ASSERT_TRUE(FrameWith([] { CrossFade(3000, kTop); }));
  ASSERT_TRUE(Step(0));
  EXPECT_FALSE(IsTransitionRunning()) << "the running fade is killed";
  GetSystemInf().SetScreenEffect(1);
  ASSERT_TRUE(Step(0));
  EXPECT_FALSE(IsTransitionRunning());
}

TEST_F(TransitionCommandTest, ScrollCommandMovesByItsDistance) {
  Run("opblock 130 0 u32:0 u8:0 u16:300 u16:1000\n"
      "op 121 0 0\n"
      "SetVariable mark 1\n"
      "op 105 0 0\n");
  ASSERT_TRUE(Step(0));
  ASSERT_TRUE(FrameWith([&] { PaintNew(); }));
  ASSERT_TRUE(Step(100));
  ASSERT_TRUE(Step(100));
  // 200 ms: p = ((200 * 65536 / 1000) * 300) >> 16 = 59; the old picture up 59 rows.
  EXPECT_EQ(Pixel(3, 0), OldAt(3, 59));
  EXPECT_EQ(Pixel(3, 540), OldAt(3, 599));
  EXPECT_EQ(Pixel(3, 541), kNew);
}

TEST_F(TransitionCommandTest, FadeToBlackDarkensThenLeavesABlackPlane) {
  Run("op 122 0 400\n"
      "SetVariable mark 1\n"
      "op 105 0 0\n");
  ASSERT_TRUE(Step(0));  // the command starts the fade
  ASSERT_TRUE(Step(0));  // its step becomes current
  ASSERT_TRUE(Step(100));
  EXPECT_EQ(GetFadeLevel(Engine().stage->fadeTask), 64u);
  for (auto [x, y] : {std::pair{0, 0}, {400, 300}})
    EXPECT_TRUE(Near(Pixel(x, y), Mix(0, OldAt(x, y), 64))) << std::hex << Pixel(x, y);
  for (int i = 0; i < 6 && Mark() == 0; ++i) ASSERT_TRUE(Step(100));
  EXPECT_EQ(Mark(), 1u);
  EXPECT_EQ(Engine().stage->fadeTask, nullptr);
  ExpectColourPlane();
}

TEST_F(TransitionCommandTest, AClickDuringTheFadeEndsOnWhiteAtOnce) {
  Run("op 124 0 3000\n"
      "SetVariable mark 1\n"
      "op 105 0 0\n");
  ASSERT_TRUE(Step(0));
  ASSERT_TRUE(Step(50));
  EXPECT_TRUE(IsFadeRunning(Engine().stage->fadeTask));
  input.skip = true;
  ASSERT_TRUE(Step(50));
  input.skip = false;
  EXPECT_EQ(Engine().stage->fadeTask, nullptr);
  EXPECT_TRUE(IsEffectSkipRequested());
  ASSERT_TRUE(Step(50));
  EXPECT_EQ(Mark(), 1u);
  ExpectColourPlane();
}

TEST_F(TransitionCommandTest, AZeroFadeReachesTheColourInItsFirstStep) {
  Run("op 124 0 0\n"
      "op 105 0 0\n");
  ASSERT_TRUE(Step(0));
  ASSERT_TRUE(Step(0));
  ASSERT_TRUE(Step(10));
  EXPECT_EQ(GetFadeLevel(Engine().stage->fadeTask), 256u);
  EXPECT_FALSE(IsFadeRunning(Engine().stage->fadeTask));
  EXPECT_EQ(Pixel(10, 10), 0xFFFFFFu);
}

// Masks from an archive the fixture writers make.
class MaskTransitionTest : public TransitionCommandTest {
 protected:
  void SetUp() override {
    TransitionCommandTest::SetUp();
    ASSERT_TRUE(InitImageCodecs(&cache));
    std::snprintf(savedFolder, sizeof savedFolder, "%s", DataFolder());
    std::snprintf(DataFolder(), sizeof DataFolder(), "%s/", scenarioDir.c_str());
    fixture::PngShape wide{800, 600, 0};
    fixture::PngShape small{400, 300, 0};
    for (auto* shape : {&wide, &small})
      for (u32 y = 0; y < shape->height; ++y)
        for (u32 x = 0; x < shape->width; ++x) shape->samples.push_back(static_cast<u8>(x / 4));
    fixture::PngShape block{200, 100, 0};
    block.samples.assign(200 * 100, 255);
    const auto archive = fixture::BuildVarc({{"mask0001.png", fixture::EncodePng(wide)},
                                             {"mask0002.png", fixture::EncodePng(small)},
                                             {"mask0003.png", fixture::EncodePng(block)},
                                             {"mask0004.png", fixture::EncodePng(block)},
                                             {"clip0004.def", Text("100 0 0xFFFF 0xFFFF 0x2FFFF 0x2FFFF")},
                                             {"clip0001.def", Text("100 3600 0xFFFF 0xFFFF 0x2FFFF 0x2FFFF")},
                                             {"clip0002.def", Text("100 -3600 1 2 3 4")},
                                             {"clip0003.def", Text("100 3600 1 2 3")}});
    ASSERT_TRUE(fixture::WriteBytes(scenarioDir + "/mask.arc", archive.bytes));
  }
  void TearDown() override {
    std::snprintf(DataFolder(), sizeof DataFolder(), "%s", savedFolder);
    TransitionCommandTest::TearDown();
    ReleaseImageCodecs();
    cache.Clear();
  }
  DataCache cache;
  static std::vector<u8> Text(const char* t) { return std::vector<u8>(t, t + std::strlen(t)); }
  // The old and new channels at weight w of 255, within 2 of either rounding.
  static bool Weighted(u32 got, u32 old, u32 fresh, u32 w) {
    for (u32 s = 0; s < 24; s += 8) {
      const i32 a = (old >> s) & 0xFF, b = (fresh >> s) & 0xFF;
      const i32 want = b + (a - b) * static_cast<i32>(w) / 255;
      if (std::abs(static_cast<i32>((got >> s) & 0xFF) - want) > 2) return false;
    }
    return true;
  }
  char savedFolder[512] = {};
};

TEST_F(MaskTransitionTest, TheRampFollowsTheMaskAndTheTime) {
  StartAndChange([] { return MaskBlend2FromMaskFile(1000, 1, 256, kTop); });
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Step(100));
  // 500 ms: f = 32768, offset = ((256 + 256) * f >> 16) - 256 = 0, so the old
  // picture's weight is the mask value x / 4 itself.
  EXPECT_EQ(Pixel(0, 10), kNew);
  for (i32 x : {200, 400, 796})
    EXPECT_TRUE(Weighted(Pixel(x, 10), OldAt(x, 10), kNew, static_cast<u32>(x / 4))) << x << " " << std::hex
                                                                                     << Pixel(x, 10);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Step(100));
  EXPECT_FALSE(IsTransitionRunning());
  EXPECT_EQ(NewDiff(), 0u);
}

TEST_F(MaskTransitionTest, ANegativeWidthChangesTheBrightPartsFirst) {
  StartAndChange([] { return MaskBlend2FromMaskFile(1000, 1, -3, kTop); });
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Step(100));
  EXPECT_EQ(Pixel(796, 10), kNew);
  EXPECT_EQ(Pixel(4, 10), OldAt(4, 10));
}

TEST_F(MaskTransitionTest, ASmallMaskChangesTheRestAsItsBrightestLevel) {
  StartAndChange([] { return MaskBlend2FromMaskFile(1000, 2, 256, kTop); });
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Step(100));
  EXPECT_EQ(Pixel(0, 10), kNew);
  EXPECT_TRUE(Weighted(Pixel(200, 100), OldAt(200, 100), kNew, 50));
  EXPECT_TRUE(Weighted(Pixel(600, 100), OldAt(600, 100), kNew, 255));
  EXPECT_TRUE(Weighted(Pixel(100, 500), OldAt(100, 500), kNew, 255));
}

TEST_F(MaskTransitionTest, TheOldPicturesBrightnessIsTheMaskOfNumberZero) {
  StartAndChange([] { return MaskBlend2FromMaskFile(1000, 0, 256, kTop); });
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(Step(100));
  // The darker top left has gone further than the brighter bottom right.
  const u32 dark = NewDistance(Pixel(2, 2)), bright = NewDistance(Pixel(797, 597));
  EXPECT_LT(dark, bright);
}

TEST_F(MaskTransitionTest, BadWidthsAndMissingMasksStartNothing) {
  bool started = true;
  for (i32 width : {-1, 0, 1}) {
    ASSERT_TRUE(FrameWith([&] { started = MaskBlend2FromMaskFile(500, 1, width, kTop); }));
    EXPECT_FALSE(started) << width;
    EXPECT_FALSE(IsTransitionRunning());
    EXPECT_EQ(GetTransitionTask(), nullptr);
  }
  ASSERT_TRUE(FrameWith([&] { started = MaskBlend2FromMaskFile(500, 9, 64, kTop); }));
  EXPECT_FALSE(started);
  EXPECT_FALSE(IsTransitionRunning());
  // The command goes on without an effect.
  Run("opblock 127 0 u32:9 u32:64 u32:500 u32:0 u32:0\n"
      "SetVariable mark 1\n"
      "op 105 0 0\n");
  ASSERT_TRUE(Step(0));
  EXPECT_FALSE(IsTransitionRunning());
  ASSERT_TRUE(Step(0));
  EXPECT_EQ(Mark(), 1u);
}

TEST_F(MaskTransitionTest, CommandRunsAMaskFromTheArchive) {
  Run("opblock 127 0 u32:1 u32:64 u32:500 u32:0 u32:0\n"
      "op 121 0 0\n"
      "SetVariable mark 1\n"
      "op 105 0 0\n");
  ASSERT_TRUE(Step(0));
  EXPECT_TRUE(IsTransitionRunning());
  EXPECT_EQ(GetTransitionTask()->GetDrawPriority(), 0xFE000000u);
  for (int i = 0; i < 8 && Mark() == 0; ++i) ASSERT_TRUE(Step(100));
  EXPECT_EQ(Mark(), 1u);
}

TEST_F(MaskTransitionTest, ClipDefinitionsAreSixNumbers) {
  ClipRecord r{};
  ASSERT_TRUE(LoadClipDefinition(1, &r));
  EXPECT_EQ(r.scale, 100);
  EXPECT_EQ(r.angle, 3600);
  EXPECT_EQ(r.screenX, 0xFFFF);
  EXPECT_EQ(r.maskY, 0x2FFFF);
  ResolveClipRecord(&r, nullptr, 800, 600, 64, 32);
  EXPECT_EQ(r.screenX, 400);
  EXPECT_EQ(r.screenY, 300);
  EXPECT_EQ(r.maskX, 32);
  EXPECT_EQ(r.maskY, 16);
  EXPECT_FALSE(LoadClipDefinition(2, &r)) << "a minus sign";
  EXPECT_FALSE(LoadClipDefinition(3, &r)) << "five numbers";
  EXPECT_FALSE(LoadClipDefinition(5, &r)) << "no such entry";
  const struct {
    const char* text;
    bool ok;
  } cases[] = {{"1 2 3 4 5 6", true}, {"0x10 0X1f 3 4 5 6 junk", true}, {"1 2 3 4 5 0xZ", false},
               {"1 2 3 4 5 6a", false}, {"  \n1\t2 3 4 5", false}, {"1 2 3 4 5 \x82\xa0", false}};
  for (const auto& c : cases)
    EXPECT_EQ(ParseClipDefinition(reinterpret_cast<const u8*>(c.text), static_cast<u32>(std::strlen(c.text)), &r),
              c.ok)
        << c.text;
  ClipRecord codes{0, 0xFFFFF, 0x1FFFF, 0x3FFFF, 0xFFFF, 7};
  const ClipRecord over{50, 0xFFFFF, 0xFFFF, 10, 0xFFFF, 0xFFFF};
  ResolveClipRecord(&codes, &over, 800, 600, 64, 32);
  EXPECT_EQ(codes.scale, 50);
  EXPECT_EQ(codes.angle, 0);
  EXPECT_EQ(codes.screenX, 0);
  EXPECT_EQ(codes.screenY, 10);
  EXPECT_EQ(codes.maskX, 32);
  EXPECT_EQ(codes.maskY, 7);
  ClipRecord none{0, 0xFFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  ResolveClipRecord(&none, nullptr, 800, 600, 64, 32);
  EXPECT_EQ(none.scale, 2000);
}

TEST_F(MaskTransitionTest, TheClipShapeGrowsAboutItsPivot) {
  StartAndChange([] { return MaskClippingFromFile(1000, 4, false, nullptr, kTop); });
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(Step(100));
  // t = 0.9: scale 0.9^5 = 0.59 of 200x100, about 118x59 at the centre.
  EXPECT_EQ(Pixel(400, 300), kNew);
  EXPECT_EQ(Pixel(450, 300), kNew);
  EXPECT_EQ(Pixel(400, 320), kNew);
  EXPECT_EQ(Pixel(470, 300), OldAt(470, 300));
  EXPECT_EQ(Pixel(400, 340), OldAt(400, 340));
  ASSERT_TRUE(Step(100));
  EXPECT_FALSE(IsTransitionRunning());
  EXPECT_EQ(NewDiff(), 0u);
}

TEST_F(MaskTransitionTest, ABadClipDefinitionFallsBackToTheDefaults) {
  // clip0003 holds five numbers: scale 2000 (20 times the mask), centred.
  StartAndChange([] { return MaskClippingFromFile(1000, 3, false, nullptr, kTop); });
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Step(100));
  // t = 0.5: 0.03125 * 20 = 0.625 of 200x100, 125x62 at the centre.
  EXPECT_EQ(Pixel(400, 300), kNew);
  EXPECT_EQ(Pixel(455, 300), kNew);
  EXPECT_EQ(Pixel(470, 300), OldAt(470, 300));
  EXPECT_EQ(Pixel(400, 340), OldAt(400, 340));
}

TEST_F(MaskTransitionTest, ReversedClippingShowsTheOldPictureInAShrinkingShape) {
  Run("opblock 129 0 u32:4 u8:1 u32:1000 u32:0 u32:0 u32:0xFFFFF u32:0xFFFF u32:0xFFFF u32:0xFFFF u32:0xFFFF "
      "u32:0x0203\n"
      "op 105 0 0\n");
  ASSERT_TRUE(Step(0));
  ASSERT_TRUE(IsTransitionRunning());
  EXPECT_EQ(GetTransitionTask()->GetDrawPriority(), 0x06000002u);
  ASSERT_TRUE(FrameWith([&] { PaintNew(); }));
  ASSERT_TRUE(Step(100));
  // t = 1 - 0.1: the old picture only inside about 118x59 at the centre.
  EXPECT_EQ(Pixel(400, 300), OldAt(400, 300));
  EXPECT_EQ(Pixel(470, 300), kNew);
  EXPECT_EQ(Pixel(10, 10), kNew);
}

}  // namespace
