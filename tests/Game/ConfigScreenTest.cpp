// The in-game configuration screen headless over the program's task
// controller: every command's clamping on the live settings, the slider
// tracks' bands, the screen opened over a story task (fade-in, drawing, a
// button and a track clicked, a right click back to the story), save and
// load handing the story's wait to their screens or resuming it, the scene
// replay's disabled save button and unasked return, and the quit question
// whose "do not ask again" clears the confirmation before the program ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/EffectControl/Transition/Transition.h"
#include "Game/Game/Config/GameConfigAction.h"
#include "Game/SaveControl/LocalSaveHeader.h"
#include "Game/Scenario/StoryPeers.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/WindowControl/YesNoDialog.h"
#include "ScreenFixture.h"
#include "TextFieldFixture.h"
#include "support/VarcWriter.h"

namespace {

using fixture::CellArtColour;
using fixture::CellArtFrame;

// Volume channels of the settings. Under-voice is not set by hand here: it follows the music at 30
// less, down to 0, so music 255 gives 225 and music 16 gives 0.
constexpr i32 kMusic = 0, kSe = 1, kVoice = 2, kUnderVoice = 4;

// "config.4ag" in the test art's form: each button strip's four rows one colour each.
std::vector<CellArtFrame> ConfigArtFrames() {
  // Order matters, as the screen finds its pictures by frame index. Frames 0 and 1 are full-screen
  // pictures and the strips follow from frame 2, so button 9 is drawn from frame 11.
  std::vector<CellArtFrame> frames = {{800, 600, 800, 600}, {800, 600, 800, 600, 0}};
  const u32 sizes[24][2] = {{100, 36}, {100, 36}, {70, 36}, {70, 36}, {70, 36}, {70, 36}, {70, 36}, {70, 36},
                            {70, 36},  {70, 36},  {70, 36}, {70, 36}, {70, 36}, {70, 36}, {80, 36}, {36, 36},
                            {76, 36},  {58, 36},  {48, 24}, {48, 24}, {48, 24}, {76, 30}, {76, 30}, {18, 18}};
  // The first size is one row; the picture is four rows high, one for each button state. Row 3 is
  // the disabled look.
  for (const auto& s : sizes) frames.push_back({s[0], s[1] * 4, s[0], s[1]});
  // Frame 26 is the slider knob and frame 27 the tick, each a single row.
  frames.push_back({8, 36, 8, 36});
  frames.push_back({16, 36, 16, 36});
  return frames;
}

// A resume action is a plain function without captured state, so it can report only through a
// file-level flag. SetUp and each save or load case reset it.
bool s_resumed = false;
i32 StoryResume(GameTask*) {
  s_resumed = true;
  return 0;
}
i32 StoryIdle(GameTask*) { return 0; }

// The story's save and load screens: each either takes the task or refuses.
class SaveLoadScreens : public NoStoryScreens {
 public:
  bool MessageDialogOpen(u32, const char* text) override {
    notices.push_back(text);
    return true;
  }
  bool StartSaveScreen(GameTask* task, TaskProc resume) override { return Start(task, resume, "save"); }
  bool StartLoadScreen(GameTask* task, TaskProc resume) override { return Start(task, resume, "load"); }
  // Records the request, then takes or refuses the task as accept says. On refusal the task is
  // left untouched, and the caller has to resume the story itself.
  bool Start(GameTask* task, TaskProc resume, const char* which) {
    started = which;
    resumeGiven = resume;
    // Replaces the task's action without calling resume, so a set s_resumed can only come from the
    // configuration screen.
    if (accept) task->SetAction(StoryIdle, 0);
    return accept;
  }
  bool accept = false;
  std::string started;
  TaskProc resumeGiven = nullptr;
  std::vector<std::string> notices;
};

class ConfigScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    fonts = std::make_unique<FakeTextFonts>();
    ASSERT_TRUE(fonts->loaded);
    WriteArt(fixture::BuildVarc({{"MessageDialog.4ag", fixture::CellArtPicture("MessageDialog.4ag", fixture::DialogArtFrames())},
                                 {"config.4ag", fixture::CellArtPicture("config.4ag", ConfigArtFrames())}})
                 .bytes);
    ASSERT_TRUE(SystemInf::SetDefaults(&GetSystemInf()));
    ASSERT_TRUE(YesNoDialogLoad(DataFolder()));
    ASSERT_TRUE(SetSaveModeKind(0));
    s_resumed = false;
    ASSERT_TRUE(Frames(2));
    // The root task while no question is open. Tests compare against it to tell whether a dialog
    // has been put on top.
    base = GetRootTask();
  }
  // The tasks are stopped before the dialog pictures and fonts that they draw with are released.
  // The save mode is global, so it is put back to 0 for later tests.
  void TearDown() override {
    KillTransitionAndSlot();
    StopTaskSystem();
    YesNoDialogRelease();
    fonts.reset();
    SetSaveModeKind(0);
    ScreenTest::TearDown();
  }
  // The screen on a story task, run until its menu is up.
  void Open() {
    // The story and its screen are built inside one frame. After Attach the screen belongs to the
    // story task: the tests never delete config and should not use it once it has detached.
    ASSERT_TRUE(FrameWith([this] {
      story = CreateTask(nullptr, "story");
      story->SetAction(StoryIdle, 0);
      story->AddFlags(GameTask::kAlive | GameTask::kVisible);
      AddTask(0, story, true);
      config = new GameConfigAction;
      GameConfigAction::SetReturnParameters(StoryResume, 0);
      config->Attach(story);
    }));
    // Thirty frames are enough for the fade-in. State 2 with fade level 255 means that the menu is
    // up and takes input.
    ASSERT_TRUE(Frames(30));
    ASSERT_EQ(config->GetState(), 2u);
    ASSERT_EQ(config->GetFadeLevel(), 255u);
  }
  // Builds an input script that moves first, then presses and releases at separate later times, so
  // the screen sees both edges of the click.
  static std::string ClickAt(i32 x, i32 y, const char* button = "left") {
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    return "0 move " + at + "\n+32 button down " + button + "\n+32 button up " + button + "\n";
  }
  std::string ClickButton(u32 id) {
    const GameConfigAction::Button& b = config->GetButton(id);
    return ClickAt(b.x + b.width / 2, b.y + b.height / 2);
  }
  // The cast holds only while a question is the root task, so callers first check that the root
  // differs from base.
  YesNoDialogWork* Question() { return static_cast<YesNoDialogWork*>(GetRootTask()->GetWork()); }
  // Null until the question has created its window, which takes some frames after the question
  // opens.
  YesNoDialog* QuestionWindow() {
    YesNoDialogWork* work = Question();
    return work && work->m_dialog ? static_cast<YesNoDialog*>(work->m_dialog->GetWork()) : nullptr;
  }
  static std::string ClickAt(const UIFItem* item) { return ClickAt(item->GetAbsX() + 5, item->GetAbsY() + 5); }
  // One frame whose failure is expected (no test failure of its own).
  bool FrameRuns() {
    // The virtual clock and the frame time advance by the same 16 ms, so input timing and
    // animation stay in step.
    now += 16;
    plat::SetVirtualTime(now);
    InputFrameBegin(true, 0);
    GetFrameClock().SetFrameTime(16);
    // The result is held back so that the input frame is closed even when the task frame fails.
    const bool ran = GetTaskControler()->RunFrame();
    InputFrameEnd(16);
    return ran;
  }

  std::unique_ptr<FakeTextFonts> fonts;
  GameTask* base = nullptr;
  GameTask* story = nullptr;
  GameConfigAction* config = nullptr;
};

TEST_F(ConfigScreenTest, CommandsClampEveryValueToItsRange) {
  Open();
  enum Field { kOpacity, kSpeed, kAuto, kVolumeMusic, kVolumeVoice, kVolumeSe };
  struct Case {
    i32 item, mouseX;
    Field field;
    i32 before, after;
  };
  // Buttons step and then clamp: voice 100 drops by 16 to 84, while music 250 stops at 255. Tracks
  // span 200 pixels from x 402, so voice at 502 gives 100 * 255 / 200 = 127. Speed and auto wait
  // run the other way, with their greatest track value at the left end. For button items mouseX is
  // just 0.
  const Case cases[] = {
      {9, 0, kVolumeMusic, 250, 255},   {8, 0, kVolumeMusic, 10, 0},      {28, 402, kVolumeMusic, 200, 0},
      {28, 601, kVolumeMusic, 0, 253},  {11, 0, kVolumeVoice, 250, 255},  {10, 0, kVolumeVoice, 100, 84},
      {29, 502, kVolumeVoice, 0, 127},  {12, 0, kVolumeSe, 5, 0},         {30, 601, kVolumeSe, 0, 253},
      {26, 402, kSpeed, 20, 99},        {26, 601, kSpeed, 20, 0},         {4, 0, kSpeed, 95, 100},
      {5, 0, kSpeed, 5, 0},             {6, 0, kAuto, 4800, 5000},        {7, 0, kAuto, 300, 0},
      {27, 402, kAuto, 0, 4999},        {3, 0, kOpacity, 250, 256},       {2, 0, kOpacity, 10, 0},
      {25, 601, kOpacity, 0, 254},      {25, 402, kOpacity, 200, 0},
  };
  SystemInf& s = GetSystemInf();
  auto get = [&](Field f) -> i32 {
    switch (f) {
      case kOpacity: return s.GetWindowOpacity();
      case kSpeed: return static_cast<i32>(s.GetTextSpeed());
      case kAuto: return static_cast<i32>(s.GetAutoWait());
      case kVolumeMusic: return static_cast<i32>(s.GetVolume(kMusic));
      case kVolumeVoice: return static_cast<i32>(s.GetVolume(kVoice));
      default: return static_cast<i32>(s.GetVolume(kSe));
    }
  };
  auto set = [&](Field f, i32 v) {
    switch (f) {
      case kOpacity: s.SetWindowOpacity(static_cast<u32>(v)); break;
      case kSpeed: s.SetTextSpeed(static_cast<u32>(v)); break;
      case kAuto: s.SetAutoWait(static_cast<u32>(v)); break;
      case kVolumeMusic: s.SetVolume(kMusic, v); break;
      case kVolumeVoice: s.SetVolume(kVoice, v); break;
      default: s.SetVolume(kSe, v); break;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << " at " << c.mouseX);
    set(c.field, c.before);
    config->RunCommand(c.item, c.mouseX);
    EXPECT_EQ(get(c.field), c.after);
    // Checked on every music case: 255 expects 225, and 0 expects 0 rather than a negative volume.
    if (c.field == kVolumeMusic) EXPECT_EQ(static_cast<i32>(s.GetVolume(kUnderVoice)), std::max(c.after - 30, 0));
  }
  // The opacity shows in the composed base: frame 0 drawn at the new opacity.
  s.SetWindowOpacity(128);
  config->RunCommand(3, 0);
  const u8* alpha = config->GetBaseSurface()->GetAlpha();
  ASSERT_NE(alpha, nullptr);
  // The step takes 128 to 144, and 144 * 255 / 256 is 143 as an alpha value. The tolerance of 2
  // allows for rounding in the composition.
  EXPECT_NEAR(alpha[0], 144 * 255 / 256, 2);
}

TEST_F(ConfigScreenTest, VoiceSwitchesTurnOverAndTheHeroinesGoTogether) {
  Open();
  SystemInf& s = GetSystemInf();
  for (i32 item : {14, 15, 16}) {
    // Items 14 to 16 switch voice categories 3 to 5; categories 0 to 2 are switched together by
    // item 17 below.
    const u32 category = static_cast<u32>(item) - 11;
    const bool was = s.IsCharaVoiceOn(category);
    config->RunCommand(item, 0);
    EXPECT_NE(s.IsCharaVoiceOn(category), was) << item;
  }
  struct Case {
    bool on[3];
    bool after;
  };
  // One voice left on is enough to turn all three off; they come on only when all were off. So
  // off, on, off ends with all off, not with each one inverted.
  for (const Case& c : {Case{{true, true, true}, false}, Case{{false, true, false}, false}, Case{{false, false, false}, true}}) {
    for (u32 i = 0; i < 3; ++i) s.SetCharaVoiceOn(i, c.on[i]);
    config->RunCommand(17, 0);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(s.IsCharaVoiceOn(i), c.after) << i;
  }
}

TEST(ConfigScreenTracks, ATrackIsTheRowsBandBetweenItsEnds) {
  struct Case {
    i32 x, y, item;
  };
  // Both ends count: x 402 to 601 and, in the first row, y 136 to 171 hit item 25, while one pixel
  // further gives -1. So does y 300, which lies between two rows.
  for (const Case& c : {Case{402, 136, 25}, Case{601, 171, 25}, Case{401, 150, -1}, Case{602, 150, -1},
                        Case{402, 172, -1}, Case{500, 182, 26}, Case{500, 265, 27}, Case{500, 322, 28},
                        Case{500, 405, 29}, Case{500, 453, 30}, Case{500, 454, -1}, Case{500, 300, -1}}) {
    EXPECT_EQ(GameConfigAction::TrackItemAt(c.x, c.y), c.item) << c.x << "," << c.y;
  }
}

TEST_F(ConfigScreenTest, OpensOverTheStoryTakesClicksAndARightClickResumesTheStory) {
  Open();
  SystemInf& s = GetSystemInf();
  // The buttons' normal rows and the music knob where the volume puts it.
  const GameConfigAction::Button& plus = config->GetButton(9);
  EXPECT_TRUE(Near(Pixel(plus.x + 3, plus.y + 3), CellArtColour(11, 0)));
  // The knob starts at the default music volume of 130: 130 * 200 / 255 is 101, so the sample lies
  // at x 505, two pixels inside the knob.
  EXPECT_TRUE(Near(Pixel(402 + 130 * 200 / 255 + 2, 340), CellArtColour(26, 0)));
  ASSERT_TRUE(Play(ClickButton(9), 6));
  // One step up from the default: 130 + 16 = 146, with under-voice 30 below.
  EXPECT_EQ(s.GetVolume(kMusic), 146u);
  EXPECT_EQ(s.GetVolume(kUnderVoice), 116u);
  ASSERT_TRUE(Play(ClickAt(402, 340), 6));
  EXPECT_EQ(s.GetVolume(kMusic), 0u);
  // The text-speed track at both ends; its left end lies under the minus
  // button, which must not step the value the click set.
  ASSERT_TRUE(Play(ClickAt(402, 200), 6));
  EXPECT_EQ(s.GetTextSpeed(), 99u);
  ASSERT_TRUE(Play(ClickAt(601, 200), 6));
  EXPECT_EQ(s.GetTextSpeed(), 0u);
  // One more frame draws the knob at its new place. Volume 0 puts it at x 402, so 404 is two
  // pixels inside.
  ASSERT_TRUE(Frames(1));
  EXPECT_TRUE(Near(Pixel(404, 340), CellArtColour(26, 0)));
  // The tick beside "window mode" in a window.
  EXPECT_TRUE(Near(Pixel(400 - 20 + 3, 88 + 3), CellArtColour(27, 0)));
  EXPECT_FALSE(s_resumed);
  ASSERT_TRUE(Play(ClickAt(300, 300, "right"), 4));
  EXPECT_EQ(config->GetResult(), GameConfigAction::kClose);
  // The result is known at once, but the story gets its wait back only after the screen has
  // closed, so frames are run until then, 60 at most.
  for (int i = 0; i < 60 && !s_resumed; ++i) ASSERT_TRUE(Frames(1));
  EXPECT_TRUE(s_resumed) << "the story's wait did not come back";
  EXPECT_EQ(story->GetWork(), nullptr) << "the screen is still attached";
}

TEST_F(ConfigScreenTest, SaveAndLoadHandTheStorysWaitToTheirScreensOrResumeIt) {
  struct Case {
    u32 button;
    bool accept;
    const char* screen;
  };
  for (const Case& c : {Case{GameConfigAction::kSave, true, "save"}, Case{GameConfigAction::kLoad, false, "load"}}) {
    SCOPED_TRACE(c.screen);
    SaveLoadScreens screens;
    screens.accept = c.accept;
    GetStoryPeers().screens.Set(&screens);
    s_resumed = false;
    Open();
    ASSERT_TRUE(Play(ClickButton(c.button), 6));
    EXPECT_EQ(config->GetResult(), static_cast<i32>(c.button));
    for (int i = 0; i < 60 && screens.started.empty(); ++i) ASSERT_TRUE(Frames(1));
    ASSERT_TRUE(Frames(2));
    // The screens object is local to this pass, so the peer is cleared before it goes out of
    // scope.
    GetStoryPeers().screens.Set(nullptr);
    EXPECT_EQ(screens.started, c.screen);
    EXPECT_EQ(screens.resumeGiven, StoryResume);
    // A refused screen: told, and the story goes on where it was.
    EXPECT_EQ(s_resumed, !c.accept);
    EXPECT_EQ(screens.notices.size(), c.accept ? 0u : 1u);
    // Each pass opens the screen on a story of its own; the extra frame lets the killed task leave
    // before the next Open.
    KillTask(story);
    ASSERT_TRUE(Frames(1));
  }
}

TEST_F(ConfigScreenTest, InSceneReplaySaveIsDisabledAndTheTitleIsNotAsked) {
  // Mode 1 is the scene replay. It is set before Open, so the screen comes up with its save button
  // already disabled.
  ASSERT_TRUE(SetSaveModeKind(1));
  Open();
  const GameConfigAction::Button& save = config->GetButton(GameConfigAction::kSave);
  EXPECT_EQ(save.pictureState, 3u);
  EXPECT_TRUE(Near(Pixel(save.x + 3, save.y + 3), CellArtColour(20, 3)));
  ASSERT_TRUE(Play(ClickButton(GameConfigAction::kSave), 6));
  // The click on the disabled button changed nothing: the menu still waits in state 2 and no
  // result is chosen.
  EXPECT_EQ(config->GetState(), 2u);
  EXPECT_EQ(config->GetResult(), -1);
  EXPECT_EQ(save.pictureState, 3u);
  // The confirmation is still switched on, so a missing question can only be due to the replay.
  ASSERT_TRUE(GetSystemInf().IsConfirm(kConfirmTitle));
  ASSERT_TRUE(Play(ClickButton(GameConfigAction::kTitle), 4));
  EXPECT_EQ(config->GetResult(), GameConfigAction::kTitle);
  EXPECT_EQ(config->GetState(), 5u);
  EXPECT_EQ(GetRootTask(), base) << "a question was opened";
}

TEST_F(ConfigScreenTest, QuittingAsksAndDoNotAskAgainClearsTheConfirmationBeforeTheEnd) {
  Open();
  SystemInf& s = GetSystemInf();
  ASSERT_TRUE(s.IsConfirm(kConfirmQuit));
  // "No" keeps the screen and the confirmation.
  ASSERT_TRUE(Play(ClickButton(GameConfigAction::kQuit), 6));
  ASSERT_NE(GetRootTask(), base);
  EXPECT_EQ(Question()->m_text, "ゲームを終了します。よろしいですか？");
  // Lets the question's window come up, as its buttons are looked up and clicked next.
  ASSERT_TRUE(Frames(20));
  ASSERT_TRUE(Play(ClickAt(QuestionWindow()->m_buttons[1].item), 6));
  // The answer does not close the question at once; the root task is base again when it has gone.
  for (int i = 0; i < 40 && GetRootTask() != base; ++i) ASSERT_TRUE(Frames(1));
  ASSERT_TRUE(Frames(2));
  EXPECT_EQ(config->GetState(), 2u);
  EXPECT_TRUE(s.IsConfirm(kConfirmQuit));
  // Ticked and "yes": the confirmation is off and the frame after the fade fails.
  ASSERT_TRUE(Play(ClickButton(GameConfigAction::kQuit), 6));
  ASSERT_NE(GetRootTask(), base);
  ASSERT_TRUE(Frames(20));
  // Button 2 is the "do not ask again" tick. It has to be clicked before button 0, "yes", which
  // closes the question.
  ASSERT_TRUE(Play(ClickAt(QuestionWindow()->m_buttons[2].item), 6));
  ASSERT_TRUE(Play(ClickAt(QuestionWindow()->m_buttons[0].item), 6));
  bool ended = false;
  // A failed frame is how the program's end shows here, so this loop uses FrameRuns, which reports
  // failure without failing the test.
  for (int i = 0; i < 80 && !ended; ++i) ended = !FrameRuns();
  EXPECT_TRUE(ended) << "the program was not closed";
  EXPECT_FALSE(s.IsConfirm(kConfirmQuit));
  EXPECT_EQ(config->GetResult(), GameConfigAction::kQuit);
}

}  // namespace
