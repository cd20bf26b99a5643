// The scene-list panel and the scroll roll on the real task controller and
// frame stack, headless: the panel's fades and its input, the roll's rows,
// its end by time or by a skip, and its music; invalidations are watched
// between the task utilities and the frame stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Game/EffectControl/Transition/Transition.h"
#include "Game/Game/ReminiscencesPart/RmSceneList.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/SoundObjectScript.h"
#include "Game/SystemOption/SystemInf.h"
#include "ScreenFixture.h"
#include "SoundFixture.h"
#include "support/SurfacePixel.h"
#include "support/TraceCapture.h"

namespace {

// Passes everything to the frame stack and notes the roll's invalidations.
class WatchingCompositor : public FrameCompositor {
 public:
  struct Note {
    bool whole;
    Rect rect;
  };
  explicit WatchingCompositor(FrameCompositor* real) : real(real) {}
  void Reset() override { real->Reset(); }
  u32 BeginTaskExecute() override { return real->BeginTaskExecute(); }
  u32 EndTaskExecute() override { return real->EndTaskExecute(); }
  u32 BeginTaskDraw() override { return real->BeginTaskDraw(); }
  u32 EndTaskDraw() override { return real->EndTaskDraw(); }
  u32 BeginDrawPass(u32 layer) override { return real->BeginDrawPass(layer); }
  u32 ChangeLayer(u32 layer) override { return real->ChangeLayer(layer); }
  u32 ChangeLayerCovered(u32 layer) override { return real->ChangeLayerCovered(layer); }
  u32 EndDrawPass() override { return real->EndDrawPass(); }
  void CollectDirtyRects(u32 first, u32 last) override { real->CollectDirtyRects(first, last); }
  const FrameUpdateList* BuildUpdateList() override { return real->BuildUpdateList(); }
  const FrameUpdateList* GetUpdateList() override { return real->GetUpdateList(); }
  bool LayerNeedsRedraw(u32 layer) override { return real->LayerNeedsRedraw(layer); }
  // The caller's name tells the roll from the panel. Roll calls are stored with a copy of the
  // rectangle, since the pointer need not outlive the call, while for the panel a count is enough.
  // Each call is passed on in any case, or the frame stack would not redraw.
  u32 Invalidate(u32 layer, const Rect* rect, u32 subLevel, const char* name) override {
    if (name && std::strcmp(name, "ScrollRoll") == 0) notes.push_back({rect == nullptr, rect ? *rect : Rect{}});
    if (name && std::strcmp(name, "SceneList") == 0) ++panelInvalidations;
    return real->Invalidate(layer, rect, subLevel, name);
  }
  void SetBackdropLayer(u32 layer) override { real->SetBackdropLayer(layer); }
  bool HasUpdates() override { return real->HasUpdates(); }
  u32 GetWidth() override { return real->GetWidth(); }
  u32 GetHeight() override { return real->GetHeight(); }

  FrameCompositor* real;
  std::vector<Note> notes;
  int panelInvalidations = 0;
};

// What the root action steps each frame besides the screen work.
std::function<void(u32)>& Subject() {
  // Shared by all tests because the root action is a plain function without a fixture pointer. The
  // stored lambdas capture the fixture, so it must be emptied before the fixture goes.
  static std::function<void(u32)> subject;
  return subject;
}
// The subject is stepped after the screen work and gets a fixed 16 ms, so frame counts turn into
// exact times: 20 frames are 320 ms.
i32 RootStep(GameTask* task) {
  ScreenRootIdle(task);
  if (Subject()) Subject()(16);
  return 0;
}

bool FillSurface(CDDS* s, u32 colour) {
  u8* bits;
  i32 pitch;
  u32 bitCount = 0;
  if (!s->LockAndGetBitCount(&bits, &pitch, &bitCount, nullptr) || bitCount != 32) return false;
  for (i32 y = 0; y < s->GetHeight(); ++y)
    for (i32 x = 0; x < s->GetWidth(); ++x) std::memcpy(bits + y * pitch + x * 4, &colour, 4);
  s->Unlock(nullptr);
  return true;
}

// Owns the panel and the roll under test and puts the watcher in front of the real frame stack. A
// test fills definition, makes the roll or starts the panel, and then runs frames; RootStep drives
// whichever object Subject holds.
class RmSceneListTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(CreateSoundContext(&output, &soundSettings, 1));
    ASSERT_TRUE(GetSoundContext()->CreateLiveManager(GetTaskControler()));
    // The setting outlives the test, so its old value is kept for TearDown.
    savedEffect = GetSystemInf().GetScreenEffect(true);
    GetSystemInf().SetScreenEffect(1);
    // 'F' is code 70, the key the scripts press for fast-forward.
    g_InputPlus().AssignKey(kButtonFastForward, 0, 'F');
    // The real compositor must be taken before the watcher replaces it; the other way round the
    // watcher would call itself without end.
    watcher.real = GetTaskSystemState().compositor;
    GetTaskSystemState().compositor = &watcher;
    GetRootTask()->SetAction(RootStep, 0);
  }
  void TearDown() override {
    // The subject goes first so that no later frame steps a released object. The panel and the
    // roll are released while the watcher is still in place, and the compositor is put back before
    // the watcher dies with the fixture.
    Subject() = nullptr;
    panel.Release();
    roll.Release();
    GetTaskSystemState().compositor = watcher.real;
    GetSystemInf().SetScreenEffect(savedEffect);
    ReleaseSoundContext();
    ScreenTest::TearDown();
  }

  // A roll over rows of 100x50 pictures, each filled with its own colour.
  void MakeRoll(u32 rows, double distance, i32 startY) {
    ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(roll.Initialize(&definition, rows, distance, startY)); }));
    ASSERT_TRUE(roll.GetPicture().Allocate(rows ? rows : 1));
    for (u32 i = 0; i < rows; ++i) {
      CDDS* frame = roll.GetPicture().GetFrame(i);
      ASSERT_TRUE(frame->CreateSurface(100, 50, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
      // Row 0 gets 0x102030, row 1 0x204060 and row 2 0x306090, so a pixel tells which row it came
      // from.
      ASSERT_TRUE(FillSurface(frame, 0x102030u * (i + 1)));
    }
  }
  void StartRoll() {
    Subject() = [this](u32 ms) { roll.Step(ms); };
    // State 1 is the start; the next frame turns it into the running state 2 and does not count as
    // elapsed time.
    ASSERT_TRUE(roll.SetState(1));
    ASSERT_TRUE(Frames(1));
    ASSERT_EQ(roll.GetState(), 2u);
  }
  // Frames until the roll is in the given state; -1 when it never gets there.
  int FramesUntilRoll(u32 state, int limit = 400) {
    for (int i = 1; i <= limit; ++i) {
      if (!Frames(1)) return -1;
      if (roll.GetState() == state) return i;
    }
    return -1;
  }
  void StartPanel() {
    ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(panel.Initialize(&shared, nullptr)); }));
    Subject() = [this](u32 ms) { panel.Step(ms); };
  }

  FakeSoundSettings soundSettings;
  fake::SoundOutputLog output;
  WatchingCompositor watcher{nullptr};
  u32 savedEffect = 0;
  SubModeCommon shared;
  RmSceneList panel;
  // The roll reads this through a pointer, so a test can change a field after Initialize, and it
  // must outlive the roll; hence its place above it.
  RmScrollRollDefinition definition;
  RmScrollRoll roll;
};

// ---- states ----

TEST_F(RmSceneListTest, StatesOutsideTheTablesAreRefused) {
  struct Case {
    const char* what;
    std::function<bool(u32)> set;
    u32 first, last;
  };
  const Case cases[] = {{"panel", [&](u32 s) { return panel.SetState(s); }, 0, RmSceneList::kStateCount},
                        {"roll", [&](u32 s) { return roll.SetState(s); }, 0, RmScrollRoll::kStateCount}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (u32 s = c.first; s < c.last; ++s) EXPECT_TRUE(c.set(s)) << s;
    EXPECT_FALSE(c.set(c.last));
    EXPECT_FALSE(c.set(0xFFFFFFFFu));
  }
  fixture::TraceCapture trace;
  EXPECT_FALSE(panel.SetState(9));
  EXPECT_NE(trace.Text().find("error."), std::string::npos);
}

// ---- scene-list panel ----

TEST_F(RmSceneListTest, PanelFadesInShowsItsTasksFadesOutAndThenSaysClosed) {
  StartPanel();
  watcher.panelInvalidations = 0;
  // Setting 3 starts the fade-in; the panel then waits in 5 and reaches 1 when the fade is over.
  // Closing goes the same way through 6 and 8 to 0.
  ASSERT_TRUE(panel.SetState(3));
  ASSERT_TRUE(Frames(2));
  EXPECT_TRUE(IsTransitionRunning());
  for (u32 i = 0; i < 2; ++i) EXPECT_TRUE(panel.GetLayerTask(i)->IsVisible()) << i;
  EXPECT_GE(watcher.panelInvalidations, 2) << "shown tasks are drawn at once";
  EXPECT_EQ(panel.GetState(), 5u) << "waits while the fade runs";
  int frames = 0;
  while (panel.GetState() != 1 && frames < 100) {
    ASSERT_TRUE(Frames(1));
    ++frames;
  }
  EXPECT_EQ(panel.GetState(), 1u);
  // 500 ms are about 32 frames. The two frames before the loop are not counted, so the bound is
  // lower: 25 frames are 400 ms.
  EXPECT_GE(frames * 16, 400) << "the fade-in runs its 500 ms";
  EXPECT_FALSE(panel.IsClosed());

  ASSERT_TRUE(panel.SetState(6));
  ASSERT_TRUE(Frames(2));
  for (u32 i = 0; i < 2; ++i) EXPECT_FALSE(panel.GetLayerTask(i)->IsVisible()) << i;
  EXPECT_EQ(panel.GetState(), 8u);
  EXPECT_FALSE(panel.IsClosed()) << "not closed while the fade-out runs";
  frames = 0;
  while (panel.GetState() != 0 && frames < 100) {
    ASSERT_TRUE(Frames(1));
    ++frames;
  }
  EXPECT_EQ(panel.GetState(), 0u);
  EXPECT_TRUE(panel.IsClosed());
  EXPECT_FALSE(IsTransitionRunning());
}

TEST_F(RmSceneListTest, APressDuringTheFadeStopsIt) {
  StartPanel();
  ASSERT_TRUE(panel.SetState(3));
  ASSERT_TRUE(Frames(3));
  ASSERT_TRUE(IsTransitionRunning());
  // About 100 ms have passed by the end, far less than the 500 ms of the fade, so the press must
  // have ended it.
  ASSERT_TRUE(Play("0 key down 13\n+16 key up 13\n", 3));
  EXPECT_FALSE(IsTransitionRunning());
  EXPECT_EQ(panel.GetState(), 1u);
}

TEST_F(RmSceneListTest, InteractivePanelClearsTheSkipRequestAndFeedsItsButtons) {
  struct Heard {
    std::vector<u32> events;
  } heard;
  StartPanel();
  // The button spans 100 to 149 across and 100 to 139 down, so the scripted pointer at 120, 120
  // hits it.
  ButtonRecord button;
  button.id = 7;
  button.x = 100;
  button.y = 100;
  button.width = 50;
  button.height = 40;
  ASSERT_TRUE(panel.GetButtons().AddButton(&button));
  ASSERT_TRUE(panel.GetButtons().SetState(1));
  panel.GetButtons().SetEventCallback(
      [](u32 event, const ButtonRecord* b, void* context) {
        if (b && b->id == 7) static_cast<Heard*>(context)->events.push_back(event);
        return true;
      },
      &heard);
  shared.SetSkipRequest(1);
  ASSERT_TRUE(panel.SetState(1));
  ASSERT_TRUE(Play("0 move 120 120\n+32 button down left\n+48 button up left\n", 6));
  EXPECT_EQ(shared.GetSkipRequest(), 0);
  EXPECT_NE(std::find(heard.events.begin(), heard.events.end(), kButtonEventFocus), heard.events.end());
  EXPECT_NE(std::find(heard.events.begin(), heard.events.end(), kButtonEventClick), heard.events.end());
  EXPECT_EQ(panel.GetState(), 1u);
}

// ---- scroll roll ----

TEST_F(RmSceneListTest, RowsFollowTheirAlignment) {
  struct Case {
    u32 alignment;
    i32 x;
  };
  // The picture is 100 wide: centred it starts at 400 - 50 = 350, and right-aligned at 301, so
  // that its last column, 301 + 99, lies on x.
  const Case cases[] = {{RmScrollRollDefinition::kAlignLeft, 400},
                        {RmScrollRollDefinition::kAlignCentre, 350},
                        {RmScrollRollDefinition::kAlignRight, 301}};
  definition.x = 400;
  definition.duration = 100000;
  MakeRoll(1, 0, 100);
  for (const Case& c : cases) {
    definition.alignment = c.alignment;
    roll.Layout();
    EXPECT_EQ(roll.GetRow(0)->x, c.x) << c.alignment;
  }
}

TEST_F(RmSceneListTest, RowsMoveUpByTheDistancePerPeriodAndOnlyRowsOnScreenAreInvalidated) {
  // Each value is the gap below its row, added to the row's height of 50: the tops lie 60, 60 and
  // 850 apart.
  const i32 spacing[] = {10, 10, 800, 0};
  definition.spacing = spacing;
  definition.x = 20;
  definition.period = 1000;
  definition.duration = 100000;
  // Row 0 above the top, rows 1 and 2 on screen, row 3 below the bottom.
  MakeRoll(4, 100, -60);
  StartRoll();
  watcher.notes.clear();
  ASSERT_TRUE(Frames(20));
  const u32 elapsed = roll.GetElapsed();
  EXPECT_EQ(elapsed, 20u * 16);
  // 100 pixels per 1000 ms is one pixel per 10 ms. After 320 ms row 0 stands at -60 - 32 = -92,
  // row 1 at -32, row 2 at 28 and row 3 at 878.
  const i32 y = -60 - static_cast<i32>(elapsed / 10);
  const i32 expected[] = {y, y + 60, y + 120, y + 970};
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(roll.GetRow(i)->y, expected[i]) << i;
  ASSERT_FALSE(watcher.notes.empty());
  bool sawRow1 = false, sawRow2 = false;
  for (const auto& n : watcher.notes) {
    ASSERT_FALSE(n.whole);
    EXPECT_GT(n.rect.bottom, 0);
    EXPECT_LT(n.rect.top, 600);
    sawRow1 |= n.rect.top == roll.GetRow(1)->y;
    sawRow2 |= n.rect.top == roll.GetRow(2)->y;
  }
  EXPECT_TRUE(sawRow1 && sawRow2);
  // The rows are drawn where they stand.
  CDDS* shown = GetFrameStack()->GetCurrentFrameSurface();
  ASSERT_NE(shown, nullptr);
  // Row 1 begins above the screen; 45 pixels down is y 13, still inside its 50 and visible.
  EXPECT_EQ(fixture::SurfacePixel(*shown, 30, roll.GetRow(1)->y + 45), 0x204060u);
  EXPECT_EQ(fixture::SurfacePixel(*shown, 30, roll.GetRow(2)->y + 25), 0x306090u);
}

TEST_F(RmSceneListTest, APeriodOfZeroKeepsTheRowsAtTheStart) {
  // The distance is counted per period, so 0 needs a case of its own: the rows stay at 200
  // although the distance is 100.
  definition.period = 0;
  definition.duration = 100000;
  MakeRoll(1, 100, 200);
  StartRoll();
  ASSERT_TRUE(Frames(5));
  EXPECT_EQ(roll.GetRow(0)->y, 200);
}

TEST_F(RmSceneListTest, RollEndsByItsDurationAndFadesTheMusicOverTheFadeTime) {
  definition.period = 1000;
  definition.duration = 160;
  definition.fadeTime = 200;
  definition.music = 3;
  MakeRoll(1, 10, 100);
  StartRoll();
  ASSERT_TRUE(Frames(1));
  EXPECT_EQ(GetSoundStatus(3, kBankBgm), 2) << "the music plays from the start";
  const int toEnd = FramesUntilRoll(4);
  ASSERT_GT(toEnd, 0);
  EXPECT_GE(roll.GetElapsed(), 160u);
  EXPECT_LE(roll.GetElapsed(), 160u + 2 * 16);
  EXPECT_FALSE(roll.GetSkip());
  EXPECT_EQ(GetSoundStatus(3, kBankBgm), 3) << "stopping with a fade";
  const int fading = FramesUntilRoll(0);
  // 200 / 16 is 12.5, so the 13th frame ends the fade, and the fade value stops at 200 instead of
  // 208.
  EXPECT_EQ(fading, 13) << "200 ms of 16 ms frames";
  EXPECT_EQ(roll.GetFade(), 200u);
  ASSERT_TRUE(Frames(20));
  EXPECT_FALSE(IsBgmPlaying(3));
}

TEST_F(RmSceneListTest, WithoutMusicTheRollStillFadesItsFullTime) {
  definition.duration = 32;
  definition.fadeTime = 100;
  definition.music = 0;
  MakeRoll(1, 10, 100);
  StartRoll();
  ASSERT_GT(FramesUntilRoll(4), 0);
  EXPECT_FALSE(IsBgmPlaying(0));
  // Seven frames are 112 ms, the first multiple of 16 past 100; the value is held at 100.
  EXPECT_EQ(FramesUntilRoll(0), 7);
  EXPECT_EQ(roll.GetFade(), 100u);
}

TEST_F(RmSceneListTest, OnlyAFreshSkipEndsASkippableRoll) {
  struct Case {
    const char* what;
    u8 skippable;
    std::string before;  // played before the roll starts
    std::string during;
    bool ends;
  };
  const Case cases[] = {
      {"fast-forward held from before", 1, "0 key down 70\n", "", false},
      {"fast-forward pressed anew", 1, "0 key down 70\n", "0 key up 70\n+32 key down 70\n", true},
      {"decide pressed", 1, "", "0 key down 13\n+16 key up 13\n", true},
      {"decide pressed, not skippable", 0, "", "0 key down 13\n+16 key up 13\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    definition.duration = 100000;
    definition.skippable = c.skippable;
    MakeRoll(1, 10, 100);
    // Played before StartRoll, so a key held here is not a new press for the roll; only letting go
    // and pressing again ends it.
    ASSERT_TRUE(Play(c.before, 3));
    StartRoll();
    ASSERT_TRUE(Play(c.during, 8));
    // A skipped roll may have finished its fade already and be back in 0, so that counts as ended
    // too.
    EXPECT_EQ(roll.GetState() >= 3 || roll.GetState() == 0, c.ends) << roll.GetState();
    EXPECT_LT(roll.GetElapsed(), 100000u);
    ASSERT_TRUE(Play("0 key up 70\n", 2));
    // The next MakeRoll runs a frame, which must not step the released roll.
    Subject() = nullptr;
    roll.Release();
  }
}

TEST_F(RmSceneListTest, ChangedValuesInvalidateTheOldAndTheNewRectangle) {
  // Words 1 to 4 are left, top, right and bottom of the rectangle.
  u32 first[RmScrollRoll::kValueWords] = {0, 10, 20, 60, 70};
  u32 second[RmScrollRoll::kValueWords] = {0, 300, 200, 340, 260};
  const KeyFrameTriple keys[] = {{160, 0, first}, {160, 0, second}, {160, 0, second}};
  KeyFrameSequence sequence;
  ASSERT_TRUE(sequence.Build(3, keys, KeyFrameSequence::kLoopOnce));
  definition.duration = 100000;
  // No rows, so each note comes from the changed values.
  MakeRoll(0, 0, 0);
  ASSERT_TRUE(roll.InitPlayer(1));
  ASSERT_TRUE(roll.GetPlayer().Bind(0, &sequence));
  // The nearest key makes the values jump in a single frame, which gives exactly two notes;
  // blended values would change on many frames and give more.
  ASSERT_TRUE(roll.GetPlayer().SetInterpolator(KeyFramePlayer::NearestKey));
  ASSERT_TRUE(roll.GetPlayer().Start(0));
  StartRoll();
  EXPECT_EQ(roll.GetValues()[1], 10u);
  watcher.notes.clear();
  ASSERT_TRUE(Frames(2));
  EXPECT_TRUE(watcher.notes.empty()) << "unchanged values invalidate nothing";
  int frames = 0;
  while (roll.GetValues()[1] != 300 && frames < 20) {
    ASSERT_TRUE(Frames(1));
    ++frames;
  }
  ASSERT_EQ(roll.GetValues()[1], 300u);
  ASSERT_EQ(watcher.notes.size(), 2u);
  EXPECT_EQ(watcher.notes[0].rect.left, 10);
  EXPECT_EQ(watcher.notes[0].rect.bottom, 70);
  EXPECT_EQ(watcher.notes[1].rect.left, 300);
  EXPECT_EQ(watcher.notes[1].rect.bottom, 260);
}

}  // namespace
