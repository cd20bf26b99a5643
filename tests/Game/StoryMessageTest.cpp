// The message command and its waits with the real text window, headless
// through the task controller: a page typed and waited for, a click going
// on, the line waits by frames, skip passing only read text, auto mode; the
// window rebuilt from the text history when the scenario mode starts again
// (a loaded game, the end of a movie) and a slot loaded through the chained
// load actions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AppMode.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameClock.h"
#include "Game/SaveControl/CreateTumb.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/SaveControl/LocalSaveFile.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/Scenario/ScenarioMode.h"
#include "Game/Scenario/ScenarioNameTable.h"
#include "Game/Scenario/ScenarioPaths.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScenarioTask.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/Scenario/StoryCursor.h"
#include "Game/Scenario/StoryMessage.h"
#include "Game/Scenario/StoryRestore.h"
#include "Game/Scenario/VariableInformation.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/TextControl/AdvTextInfoPack.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "Game/WindowControl/TextWindow.h"
#include "Game/WindowControl/WaitIcon.h"
#include "Game/WindowControl/WindowState.h"
#include "LibCompile/LabelDatabase.h"
#include "LibCompile/ScenarioAssembler.h"
#include "LibGame/DataCache.h"
#include "LibGame/InputPlus.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/PictureTypeCheck.h"
#include "LibGame/SkipText.h"
#include "Platform/VirtualKey.h"
#include "GuiRegistryProbe.h"
#include "SoundFixture.h"
#include "StageFixture.h"
#include "TextFieldFixture.h"
#include "WindowFixture.h"
#include "support/Gaf4Writer.h"
#include "support/PngFixture.h"
#include "support/ScenarioWriter.h"
#include "support/TraceCapture.h"

using namespace windowfixture;

namespace {

const std::string kSkin = R"(
Skin "Test" {
  Option NameExist;
  ImageSet "Wnd.4ag";
  TextWindow { FrameMargin 8 8 8 8; TextMargin 10 10 10 10; TextFontSize 16; LineSpace 0; CharAlign Start; }
  NameWindow { Offset 0 -30; FrameMargin 4 4 4 4; TextMargin 4 4 4 4; TextFontSize 16; }
}
)";

// No screens, but what the story asks of the face window, in order.
class FaceLog : public NoStoryScreens {
 public:
  bool FaceOpen() override {
    log += "open ";
    return true;
  }
  bool FaceSetHidden(u32 mode, u32 immediate) override {
    log += (mode == 0 ? "start" : "stop") + std::to_string(immediate) + " ";
    return true;
  }
  // A movie that ends one frame after it starts, then hands the task to the
  // story's continuation (which starts the scenario mode again).
  bool StartMovie(GameTask* task, TaskProc continuation, u32, bool) override {
    ++movies;
    task->SetAction(MovieFrame, TaskArg(continuation));
    return true;
  }
  static i32 MovieFrame(GameTask* task) {
    task->SetAction(nullptr, 0);
    return 0;
  }
  std::string log;
  int movies = 0;
};

class StoryMessageTest : public StageTest {
 protected:
  void SetUp() override {
    Start(plat::PixelLayout::Bgrx32);
    ASSERT_TRUE(InitImageCodecs(&m_cache));
    SetPictureKeyName(gaf::kPictureKeyName);
    m_fonts = std::make_unique<FakeTextFonts>();
    ASSERT_TRUE(m_fonts->loaded);
    Art icon(24, 8, 0xFF00FF00);
    ASSERT_TRUE(m_data.Write(StandardIcons("Icon.4ag") + kSkin,
                             {{"Icon.4ag", windowfixture::Picture("Icon.4ag", {icon})},
                              {"Wnd.4ag", windowfixture::Picture("Wnd.4ag", {Art(300, 100, 0xFFFF0000), Art(300, 100, 0xFF0000FF),
                                                              Art(120, 28, 0xFF00FF00), Art(120, 28, 0xFFFFFFFF),
                                                              Art(50, 50, 0xFF00FF00), Art(50, 50, 0xFFFFFFFF)})}}));
    SetScenarioDataFolder(m_data.folder.c_str());
    ASSERT_TRUE(CreateLiveSceneState());
    ASSERT_TRUE(CreateSkipTextTables());
    ASSERT_TRUE(GetUIFControl().Init());
    GetSystemInf().SetTextSpeed(10);
    m_pack = TextScene().GetTextPack(0);
    ASSERT_NE(m_pack, nullptr);
    m_pack->x = 100;
    m_pack->y = 400;
    ASSERT_TRUE(SkinDataLoad(m_data.folder.c_str()));
    ASSERT_TRUE(TextWindowLoadSkin(m_data.folder.c_str()));
    InstallStoryWaitHooks();
    GetStoryPeers().tray.Set(&m_tray);  // the tray bar's own tests cover it
    GetStoryPeers().screens.Set(&m_screens);
    g_InputPlus().AssignKey(kButtonLeftClick, 0, plat::VK_LBUTTON);
    g_InputPlus().SetScreenSize(800, 600);
    g_InputPlus().OnMouseMove(10, 10);
    ClearSkipAutoMode();
    SetEffectSkipRequested(false);
  }
  void TearDown() override {
    controler.ReleaseAll();
    if (m_sound) ReleaseSoundContext();
    GetScenarioState().waitHooks.Set(nullptr);
    GetStoryPeers().tray.Set(nullptr);
    GetStoryPeers().screens.Set(nullptr);
    TextWindowReleaseSkin();
    GetUIFControl().Release();
    ReleaseScenarioNameTable();
    ReleaseVariableInformation();
    ReleaseSkipTextTables();
    GetStoryCursor().Reset();
    ReleaseLiveSceneState();
    m_fonts.reset();
    Stop();
    ReleaseImageCodecs();
    m_cache.Clear();
    ClearFatalReport();
  }
  void Run(const std::string& body, const std::string& variables = "") {
    std::string error;
    const std::string source = "var rv global 0\nvar mark global 1\n" + variables + "file 0 \"t.txt\"\n*start\n" + body +
                               "\nSetVariable mark 1\nIdle105\n";
    ASSERT_TRUE(scenario_data::AssembleScenario(source, &m_assembled, &error)) << error;
    ASSERT_TRUE(scenario_data::WriteAssembled(m_assembled, m_data.folder));
    ASSERT_TRUE(LoadVariableInformation());
    GetLabelDatabase().SetNotify(BuildScenarioNameTable, 0);
    ASSERT_EQ(GetLabelDatabase().LoadFile(LabelDatabasePath().c_str()), 0u);
    m_task = StartScenarioTask(0, 0, nullptr);
    ASSERT_NE(m_task, nullptr);
    ASSERT_TRUE(StepFrame());
  }
  bool StepFrame() {
    GetFrameClock().SetFrameTime(33);
    GetFrameClock().clampedElapsed = 33;
    const bool ok = Frame();
    g_InputPlus().EndFrame();
    return ok;
  }
  // Frames until mark is set: its number, 0 within the limit, -1 on a failed frame.
  int FrameOfMark(int limit) {
    for (int f = 1; f <= limit; ++f) {
      if (!StepFrame()) return -1;
      if (*FindScenarioVariable("mark")) return f;
    }
    return 0;
  }
  void Click() {
    g_InputPlus().OnMouseDown(plat::VK_LBUTTON);
    g_InputPlus().Update(true, false);
    g_InputPlus().OnMouseUp(plat::VK_LBUTTON);
  }
  u32 WaitState() {
    TextWindow* w = GetTextWindowWork(GetTextWindowTask());
    return w ? w->GetWaitState() : 99;
  }

  // The scenario mode's start needs the sound context (voice ducking).
  bool StartSound() {
    m_sound = std::make_unique<SoundParts>();
    if (!CreateSoundContext(&m_sound->output, &m_sound->settings, 1)) return false;
    return GetSoundContext()->CreateLiveManager(&controler);
  }
  struct SoundParts {
    FakeSoundSettings settings;
    fake::SoundOutputLog output;
  };
  std::unique_ptr<SoundParts> m_sound;
  DataCache m_cache;
  NoTray m_tray;
  FaceLog m_screens;
  std::unique_ptr<FakeTextFonts> m_fonts;
  DataFolderFixture m_data;
  scenario_data::AssembledData m_assembled;
  AdvTextInfoPack* m_pack = nullptr;
  GameTask* m_task = nullptr;
};

TEST_F(StoryMessageTest, APageIsTypedWaitsAndAClickGoesOn) {
  Run("TextMode 2\nTextOption autopagefeed on\nOpenTextWindow\nMessage name=\"N\" \"AAAA\" \"AA\"");
  // Typing: the window's wait state is 1 until the text is complete.
  EXPECT_EQ(FrameOfMark(3), 0);
  ASSERT_NE(GetTextWindowTask(), nullptr);
  EXPECT_EQ(WaitState(), 1u);
  EXPECT_EQ(FrameOfMark(40), 0);
  EXPECT_EQ(WaitState(), 3u);  // the page wait
  EXPECT_FALSE(ReadTextFlags().IsRead(0, 0));
  Click();
  EXPECT_EQ(FrameOfMark(3), 2);  // passed in the click's frame, the next command in the next
  EXPECT_TRUE(ReadTextFlags().IsRead(0, 0));
  EXPECT_EQ(m_pack->text.GetCount(), 0u);  // the page went into the history, the pack is empty
}

// Text mode 2 without the AutoPageFeed option: the script waits itself.
// A message opens the face window and starts the face's actions; the line
// and page waits stop them when they are passed.
TEST_F(StoryMessageTest, TheFaceRunsWhileItsMessageIsShownToTheLineWait) {
  Run("TextMode 2\nOpenTextWindow\nMessage \"AAAA\"\nbr\nMessage \"AA\"\nbr");
  EXPECT_EQ(FrameOfMark(40), 0);
  EXPECT_EQ(m_screens.log, "open start0 ");
  Click();
  EXPECT_EQ(FrameOfMark(40), 0);
  EXPECT_EQ(m_screens.log, "open start0 stop0 open start0 ");
}

TEST_F(StoryMessageTest, TheFaceRunsWhileItsMessageIsShownToThePageWait) {
  Run("TextMode 2\nTextOption autopagefeed on\nOpenTextWindow\nMessage \"AAAA\"");
  EXPECT_EQ(FrameOfMark(40), 0);
  EXPECT_EQ(m_screens.log, "open start0 ");
  Click();
  EXPECT_EQ(FrameOfMark(3), 2);
  EXPECT_EQ(m_screens.log, "open start0 stop0 ");
}

TEST_F(StoryMessageTest, WithoutAutoPageFeedTheMessageGoesOnAndBrWaits) {
  Run("TextMode 2\nOpenTextWindow\nMessage \"AAAA\"\nSetVariable rv 5\nbr");
  EXPECT_EQ(FrameOfMark(2), 0);
  EXPECT_EQ(*FindScenarioVariable("rv"), 5u);  // the message did not wait
  EXPECT_TRUE(ReadTextFlags().IsRead(0, 0));   // and was marked read at once
  EXPECT_EQ(FrameOfMark(40), 0);
  EXPECT_EQ(WaitState(), 2u);
  Click();
  EXPECT_EQ(FrameOfMark(2), 1);  // a line wait goes on in the same frame
}

// Opening the window, starting a line wait and ending it each empty the
// program's GUI control registry.
TEST_F(StoryMessageTest, TheWindowAndWaitCommandsEmptyTheGuiRegistry) {
  IdleGuiControl probe;
  ASSERT_TRUE(RegisterProbe(&probe));
  Run("TextMode 2\nOpenTextWindow wait\nMessage \"AAAA\"\nbr\nMessage \"BB\"\np");
  for (int f = 0; f < 3 && !GetTextWindowTask(); ++f) ASSERT_TRUE(StepFrame());
  ASSERT_NE(GetTextWindowTask(), nullptr);
  EXPECT_TRUE(RegistryEmpty());
  // The line wait empties it as it starts.
  ASSERT_TRUE(RegisterProbe(&probe));
  for (int f = 0; f < 40 && WaitState() != 2; ++f) ASSERT_TRUE(StepFrame());
  ASSERT_EQ(WaitState(), 2u);
  EXPECT_TRUE(RegistryEmpty());
  // So does the page wait, and its end.
  ASSERT_TRUE(RegisterProbe(&probe));
  Click();
  EXPECT_EQ(FrameOfMark(40), 0);
  ASSERT_EQ(WaitState(), 3u);
  EXPECT_TRUE(RegistryEmpty());
  ASSERT_TRUE(RegisterProbe(&probe));
  g_InputPlus().Update(true, false);  // the first click's release
  Click();
  const int f = FrameOfMark(40);
  EXPECT_GT(f, 0) << WaitState();
  EXPECT_TRUE(RegistryEmpty());
}

TEST_F(StoryMessageTest, BrnStartsANewLineAfterTheClick) {
  Run("TextMode 2\nOpenTextWindow\nMessage \"AAAA\"\nbrn\nMessage \"AA\"\np");
  EXPECT_EQ(FrameOfMark(40), 0);
  const u32 before = m_pack->text.GetCount();
  Click();
  EXPECT_EQ(FrameOfMark(40), 0);
  EXPECT_EQ(m_pack->text.GetCount(), before + 1);
}

TEST_F(StoryMessageTest, SkipPassesReadTextAndStopsAtUnreadText) {
  ReadTextFlags().SetFlag(0, 0);  // the first message was read before
  GetSystemInf().SetConfirm(0, true);
  Run("TextMode 2\nTextOption autopagefeed on\nOpenTextWindow\nMessage \"AAAA\"\nMessage \"AA\"");
  SetSkipMode(true);
  // The read page passes without a click; the unread one ends skip mode.
  EXPECT_EQ(FrameOfMark(60), 0);
  EXPECT_FALSE(IsSkipMode());
  EXPECT_EQ(WaitState(), 3u);
}

TEST_F(StoryMessageTest, AutoModeGoesOnAfterTheTyping) {
  Run("TextMode 2\nTextOption autopagefeed on\nOpenTextWindow\nMessage \"AAAA\"");
  SetAutoMode(true);
  EXPECT_GT(FrameOfMark(60), 0);
}

TEST_F(StoryMessageTest, WaitsWithAPackSelectorAboveOneFail) {
  fixture::TraceCapture trace;
  Run("TextMode 2\nOpenTextWindow\nMessage \"AAAA\"\np pack=2");
  EXPECT_EQ(FrameOfMark(3), -1);
  EXPECT_TRUE(trace.Contains(u8"ETA_FAILED"));
}

// A loaded game's window: the three pages of the text history, each with an
// empty line after it, then the page that was on screen, all complete; the
// same lines as the window that showed them.
TEST_F(StoryMessageTest, ALoadedSceneShowsItsThreeSavedPagesAndThePageOnScreen) {
  Run("TextMode 2\nTextOption autopagefeed on\nOpenTextWindow\nMessage \"AAAA\"\nMessage \"BB\"\n"
      "Message \"CCC\"\nMessage \"DDDDD\"");
  for (int page = 0; page < 3; ++page) {
    ASSERT_EQ(FrameOfMark(40), 0);
    ASSERT_EQ(WaitState(), 3u);
    g_InputPlus().Update(true, false);  // the last click's release, so this one is a new press
    Click();
  }
  ASSERT_EQ(FrameOfMark(40), 0);
  ASSERT_EQ(WaitState(), 3u);
  ASSERT_EQ(GetTextHistoryCount(), 3u);
  EXPECT_EQ(m_pack->text.GetCount(), 1u);
  auto lines = [] {
    std::vector<i32> counts;
    TextWindow* w = GetTextWindowWork(GetTextWindowTask());
    if (w)
      for (const LineBox& box : w->GetText().GetTextField().GetLineBoxes()) counts.push_back(box.count);
    return counts;
  };
  const std::vector<i32> shown = lines();
  ASSERT_GE(shown.size(), 7u);

  // The window goes as on a load; the scene state alone brings it back.
  ASSERT_TRUE(FrameWith([] { ResetScenarioScreen(0, false, false); }));
  ASSERT_EQ(GetTextWindowTask(), nullptr);
  i32 restored = -2;
  ASSERT_TRUE(FrameWith([&] { restored = RestoreTextWindowFromHistory(); }));
  EXPECT_EQ(restored, 1);
  ASSERT_NE(GetTextWindowTask(), nullptr);
  EXPECT_TRUE(TextWindowIsTextComplete(GetTextWindowTask()));
  EXPECT_EQ(lines(), shown);
  EXPECT_EQ(m_pack->text.GetCount(), 1u);  // the page on screen stays the current one
  EXPECT_EQ(GetTextHistoryCount(), 3u);

  // Without any text nothing is put back and the windows stay hidden.
  ASSERT_TRUE(FrameWith([] { ResetScenarioScreen(0, false, false); }));
  ClearTextHistoryEntries();
  m_pack->Reset();
  ASSERT_TRUE(FrameWith([&] { restored = RestoreTextWindowFromHistory(); }));
  EXPECT_EQ(restored, 0);
  EXPECT_EQ(GetTextWindowTask(), nullptr);
}

// After a movie the scenario mode starts again over the text history: the
// window comes back with the page shown before the movie, hidden (no page is
// on screen), and the next message shows it again and is typed after that
// page, visible.
TEST_F(StoryMessageTest, AfterAMovieTheNextMessageIsTypedOverTheRebuiltWindow) {
  ASSERT_TRUE(StartSound());
  Run("TextMode 2\nTextOption autopagefeed on\nOpenTextWindow\nMessage \"AAAA\"\nPlayMovie 1\nMessage \"BB\"");
  ASSERT_EQ(FrameOfMark(40), 0);
  ASSERT_EQ(WaitState(), 3u);
  Click();
  auto lines = [] {
    std::vector<i32> counts;
    if (TextWindow* w = GetTextWindowWork(GetTextWindowTask()))
      for (const LineBox& box : w->GetText().GetTextField().GetLineBoxes()) counts.push_back(box.count);
    return counts;
  };
  // Frames until the message after the movie has started typing.
  bool typing = false;
  for (int f = 0; f < 10 && !typing; ++f) {
    ASSERT_TRUE(StepFrame());
    typing = m_screens.movies == 1 && m_pack->text.GetCount() == 1 && !TextWindowIsTextComplete(GetTextWindowTask());
  }
  ASSERT_TRUE(typing) << "the message after the movie did not start typing";
  GameTask* task = GetTextWindowTask();
  ASSERT_NE(task, nullptr);
  TextWindow* w = GetTextWindowWork(task);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(TextWindowIsShown(task));
  ASSERT_NE(w->GetText().GetTask(), nullptr);
  EXPECT_TRUE(w->GetText().GetTask()->IsVisible()) << "the window is shown but its text is not";
  // The page from before the movie, the empty line after it, the new text.
  const std::vector<i32> shown = lines();
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.front(), 4);
  EXPECT_EQ(shown.back(), 2);
  EXPECT_EQ(FrameOfMark(40), 0);
  EXPECT_TRUE(TextWindowIsTextComplete(GetTextWindowTask()));
  EXPECT_EQ(WaitState(), 3u);
}

// The full save state, the live display objects over the stage and the
// sound context: what a saved slot holds and a load puts back.
class LoadGameChainTest : public StoryMessageTest {
 protected:
  void SetUp() override {
    StoryMessageTest::SetUp();
    ASSERT_TRUE(StartSound());
    manager.reset();
    ASSERT_TRUE(CreateObjectManager(800, 600, &controler, 10));
    external = GetObjectManager();
    ASSERT_TRUE(LocalSaveUtilityInit(800, 600, &controler, 10));
    ASSERT_TRUE(CreateLocalSaveStack());
    m_pack = TextScene().GetTextPack(0);
    ASSERT_NE(m_pack, nullptr);
    m_pack->x = 100;
    m_pack->y = 400;
    fixture::Gaf4Shape shape;
    shape.fileName = "bg0001.4ag";
    shape.typeName = gaf::kPictureKeyName;
    shape.frames.push_back(
        fixture::Gaf4Frame{{fixture::PictChunk(fixture::PatternPng(400, 300, 2, 1))}, "DSET", {}, false});
    ASSERT_TRUE(fixture::WriteBytes(std::string(DataFolder()) + "bg0001.4ag", fixture::BuildGaf4(shape).bytes));
  }
  void TearDown() override {
    ReleaseLocalSaveStack();
    StoryMessageTest::TearDown();
    ReleaseObjectManager();
    external = nullptr;
  }
  std::vector<u8> StageImage() {
    std::vector<u8> image;
    EXPECT_TRUE(GetObjectManager()->Serialize(image));
    return image;
  }
  std::vector<u8> SoundImage() {
    std::vector<u8> image;
    EXPECT_TRUE(GetCurrentSaveNode()->Sounds()->SaveToBuffer(&image));
    return image;
  }
  // The colour channels of the picture above the message window.
  std::vector<u8> Backdrop() {
    std::vector<u8> out;
    CDDS* s = Picture();
    u8* bits;
    i32 pitch;
    u32 bpp;
    if (!s || !s->LockAndGetBitCount(&bits, &pitch, &bpp, nullptr)) return out;
    for (i32 y = 0; y < 380; ++y)
      for (i32 x = 0; x < 800; ++x)
        for (u32 c = 0; c < 3; ++c) out.push_back(bits[y * pitch + x * (bpp / 8) + c]);
    s->Unlock(nullptr);
    return out;
  }
  static std::vector<i32> Lines() {
    std::vector<i32> counts;
    if (TextWindow* w = GetTextWindowWork(GetTextWindowTask()))
      for (const LineBox& box : w->GetText().GetTextField().GetLineBoxes()) counts.push_back(box.count);
    return counts;
  }
};

// A slot saved on a page of the story and loaded over a new game through
// the chained load actions, as the load screen hands them to the scenario
// task: the 1500 ms cross-fade, the restore under it, then the scenario mode
// started again with the background, the window and its pages, the music
// and the variables of the saved scene.
TEST_F(LoadGameChainTest, ASlotLoadedThroughTheChainedActionsBringsBackTheScene) {
  Run("TextMode 2\nOpenTextWindow\nSetVariable score 1234\nBgmPlay 2\nMessage \"AAAA\"\np\nMessage \"BB\"\np",
      "var score local 0\n");
  ASSERT_TRUE(FrameWith([] {
    CObject* bg = GetObjectManager()->CreateObject(1, 0, LayerFlags(1, 1), "bg-1");
    ASSERT_NE(bg, nullptr);
    bg->SetImageId(10000000 + 64);
    bg->SetPosition(200, 40);
    ASSERT_TRUE(bg->UpdateImage());
  }));
  ASSERT_EQ(FrameOfMark(40), 0);
  ASSERT_EQ(WaitState(), 3u);
  Click();
  ASSERT_EQ(FrameOfMark(40), 0);
  ASSERT_EQ(WaitState(), 3u);  // the second page's wait, the first page in the history
  ASSERT_EQ(GetTextHistoryCount(), 1u);
  const std::vector<i32> lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  const std::vector<u8> stage = StageImage(), sounds = SoundImage(), backdrop = Backdrop();
  ASSERT_EQ(m_sound->output.Count("BM0000.bin:1 loop"), 1u);
  CDDS large, small;
  ASSERT_TRUE(large.CreateSurface(kLargeThumbWidth, kLargeThumbHeight, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  ASSERT_TRUE(small.CreateSurface(kSmallThumbWidth, kSmallThumbHeight, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  ASSERT_TRUE(SaveSaveSlot(3, &small, &large));

  // The story moves on from a new game: no window, no objects, no sounds, the variables cleared.
  ASSERT_TRUE(FrameWith([] {
    ResetScenarioScreen(0, true, true);
    ASSERT_TRUE(ResetLiveSaveState());
  }));
  ASSERT_TRUE(StepFrame());
  ASSERT_EQ(GetTextWindowTask(), nullptr);
  ASSERT_EQ(*FindScenarioVariable("score"), 0u);
  ASSERT_NE(StageImage(), stage);

  // The load screen's end: the slot read, the scenario task handed to the load.
  ASSERT_TRUE(LoadSaveSlot(3, nullptr, nullptr));
  m_task->SetAction(LoadGameAction, 0);
  ASSERT_TRUE(StepFrame());
  EXPECT_TRUE(IsTransitionRunning());
  // The scene comes back under the cross-fade; the scenario mode waits for its end.
  int started = 0;
  for (int f = 1; f <= 80 && !started; ++f) {
    ASSERT_TRUE(StepFrame());
    if (GetTextWindowTask()) started = f;
    if (f == 2) {
      EXPECT_EQ(*FindScenarioVariable("score"), 1234u) << "the save was not applied under the fade";
      EXPECT_EQ(StageImage(), stage);
    }
  }
  ASSERT_GT(started, 0) << "the scenario mode did not start after the load";
  EXPECT_GE(started * 33, 1500 - 66) << "the scenario started before the cross-fade ended";
  EXPECT_LE(started * 33, 1500 + 200);
  EXPECT_FALSE(IsTransitionRunning());
  ASSERT_TRUE(StepFrame());

  // The saved scene: its background drawn as before, its window with both
  // pages complete, its music playing again, its variables.
  EXPECT_EQ(StageImage(), stage);
  EXPECT_EQ(Backdrop(), backdrop);
  ASSERT_NE(GetTextWindowTask(), nullptr);
  EXPECT_TRUE(TextWindowIsShown(GetTextWindowTask()));
  EXPECT_TRUE(TextWindowIsTextComplete(GetTextWindowTask()));
  EXPECT_EQ(Lines(), lines);
  EXPECT_EQ(m_pack->text.GetCount(), 1u);
  EXPECT_EQ(SoundImage(), sounds);
  EXPECT_EQ(m_sound->output.Count("BM0000.bin:1 loop"), 2u) << "the music was not started again";
  EXPECT_EQ(*FindScenarioVariable("score"), 1234u);
  EXPECT_EQ(GetAppMode(), kAppModeScenario);
  // The story goes on from the page wait it was saved in.
  for (int f = 0; f < 5; ++f) ASSERT_TRUE(StepFrame());
  EXPECT_EQ(WaitState(), 3u);
  g_InputPlus().Update(true, false);
  Click();
  EXPECT_GT(FrameOfMark(5), 0);
}

}  // namespace
