// The story's own commands run by the real task controller over scripts
// assembled from text: sound commands, the click wait with the tray's
// commands, the story-level commands and the input tests.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "Game/AppGlobals.h"
#include "Game/AppMode.h"
#include "Game/PopupMenu.h"
#include "Game/PopupMenuTask.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/Scenario/ScenarioNameTable.h"
#include "Game/Scenario/ScenarioPaths.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScenarioTask.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/Scenario/StoryCommands.h"
#include "Game/Scenario/StoryCursor.h"
#include "Game/SelectControl/Dest2.h"
#include "Game/UserInterface/UIFControl.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "LibGaf/GafFormat.h"
#include "LibDx/DD.h"
#include "LibDx/DDS.h"
#include "LibGame/DataCache.h"
#include "LibGame/PictureLoad.h"
#include "GuiRegistryProbe.h"
#include "support/Gaf4Writer.h"
#include "support/PngFixture.h"
#include "support/VarcWriter.h"
#include "Game/Scenario/StoryTextCommands.h"
#include "Game/TextControl/AdvTextInfoPack.h"
#include "Game/WindowControl/TextWindow.h"
#include "Game/Scenario/VariableInformation.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SoundControl/SoundObjectScript.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "LibCompile/LabelDatabase.h"
#include "LibCompile/ScenarioAssembler.h"
#include "LibGame/InputDevice.h"
#include "LibGame/InputPlus.h"
#include "LibGame/SkipText.h"
#include "LibGame/WheelAccumulator.h"
#include "Platform/Clock.h"
#include "Platform/Window.h"
#include "Platform/VirtualKey.h"
#include "SoundFixture.h"
#include "TextFieldFixture.h"
#include "support/ScenarioWriter.h"
#include "support/TempDir.h"
#include "support/TraceCapture.h"

namespace {

const char kHeader[] = R"(
var rv global 0
var mark global 1
var a global 2
var b global 3
var c global 4
var d global 5
)";

// A tray that delivers one scripted command while it is open.
class ScriptedTray : public NoTray {
 public:
  bool Open(u32) override {
    open = true;
    return true;
  }
  bool IsOpen() override { return open; }
  u32 PollCommand(bool) override {
    const u32 c = pending;
    pending = 0;
    return c;
  }
  bool open = false;
  u32 pending = 0;
};

class RecordingScreens : public NoStoryScreens {
 public:
  bool MessageDialogOpen(u32, const char* text) override {
    dialogs.push_back(text);
    return true;
  }
  bool BackLogOpen() override {
    ++backLogs;
    return true;
  }
  bool StartHideWindows(GameTask*, TaskProc) override {
    ++hides;
    return true;
  }
  bool StartTitle(GameTask* task) override {
    ++titles;
    task->SetAction(Halt, 0);
    return true;
  }
  TaskProc ExtraMenuAction() override { return ExtraModeReturn; }
  static i32 Halt(GameTask*) { return 0; }
  static i32 ExtraModeReturn(GameTask* task) {
    ++extraReturns;
    task->SetAction(Halt, 0);
    return 0;
  }
  static inline int extraReturns = 0;
  int titles = 0;
  bool StartSaveScreen(GameTask*, TaskProc resume) override {
    ++saves;
    return !refuseSave && resume != nullptr;
  }
  bool StartLoadScreen(GameTask*, TaskProc resume) override {
    ++loads;
    return resume != nullptr;
  }
  bool StartConfigScreen(GameTask*, TaskProc resume) override {
    ++configs;
    configResume = resume;
    return true;
  }
  bool StartPopupMenu(GameTask* task, TaskProc resume) override { return StartPopupMenuTask(task, resume); }
  std::vector<std::string> dialogs;
  int backLogs = 0, hides = 0, saves = 0, loads = 0, configs = 0;
  bool refuseSave = false;  // a save screen that cannot open
  TaskProc configResume = nullptr;
};

class RecordingScene : public NoScene {
 public:
  void AddClearFlags(u32 bits) override { clearFlags |= bits; }
  void SetSceneOpened(u32 bit) override { opened.push_back(bit); }
  u32 GetPlayMode() override { return playMode; }
  u32 clearFlags = 0;
  std::vector<u32> opened;
  u32 playMode = 0;
};

class StoryCommandTest : public SoundFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(created);
    m_dir = fixture::MakeTempFolder("story");
    SetScenarioDataFolder(m_dir.c_str());
    ASSERT_TRUE(CreateLiveSceneState());
    ASSERT_TRUE(CreateSkipTextTables());
    StoryPeers& peers = GetStoryPeers();
    peers.tray.Set(&m_tray);
    peers.screens.Set(&m_screens);
    peers.scene.Set(&m_scene);
    InstallStoryWaitHooks();
    g_InputPlus().AssignKey(kButtonLeftClick, 0, plat::VK_LBUTTON);
    g_InputPlus().SetScreenSize(800, 600);
    g_InputPlus().OnMouseMove(10, 10);
    GetSystemInf().SetCharaVoiceOn(1, true);
    ClearSkipAutoMode();
    SetEffectSkipRequested(false);
  }
  void TearDown() override {
    tasks.controler.ReleaseAll();
    StoryPeers& peers = GetStoryPeers();
    peers.tray.Set(nullptr);
    peers.screens.Set(nullptr);
    peers.scene.Set(nullptr);
    GetScenarioState().waitHooks.Set(nullptr);
    ReleaseScenarioNameTable();
    ReleaseVariableInformation();
    ReleaseSkipTextTables();
    GetStoryCursor().Reset();
    ReleaseLiveSceneState();
    fixture::RemoveFolder(m_dir);
  }

  void Start(const std::string& body) {
    std::string error;
    ASSERT_TRUE(scenario_data::AssembleScenario(std::string(kHeader) + "file 0\n" + body + "\nSetVariable mark 1\nIdle105\n",
                                                &m_data, &error))
        << error;
    ASSERT_TRUE(scenario_data::WriteAssembled(m_data, m_dir));
    ASSERT_TRUE(LoadVariableInformation());
    GetLabelDatabase().SetNotify(BuildScenarioNameTable, 0);
    ASSERT_EQ(GetLabelDatabase().LoadFile(LabelDatabasePath().c_str()), 0u);
    ASSERT_NE(StartScenarioTask(0, 0, nullptr), nullptr);
    Step();  // the task joins the ring
  }
  bool Step(u32 ms = 33) {
    GetFrameClock().SetFrameTime(ms);
    GetFrameClock().clampedElapsed = ms;
    const bool ok = tasks.controler.RunFrame();
    g_InputPlus().EndFrame();
    return ok;
  }
  // The frame (1 = the first the task runs in) after which mark is set; 0 within the limit, -1 on a failed frame.
  int FrameOfMark(int limit = 8) {
    for (int f = 1; f <= limit; ++f) {
      if (!Step()) return -1;
      if (Var("mark")) return f;
    }
    return 0;
  }
  void Click() {
    g_InputPlus().OnMouseDown(plat::VK_LBUTTON);
    g_InputPlus().Update(true, false);
    g_InputPlus().OnMouseUp(plat::VK_LBUTTON);
  }
  u32 Var(const char* name) { return *FindScenarioVariable(name); }
  SoundObject* Bgm(u32 n) { return manager->FindObject(MakeSoundId(kBankBgm, n)); }
  SoundObject* Se(u32 n) { return manager->FindObject(MakeSoundId(kBankSe, n)); }

  std::string m_dir;
  scenario_data::AssembledData m_data;
  ScriptedTray m_tray;
  RecordingScreens m_screens;
  RecordingScene m_scene;
};

TEST_F(StoryCommandTest, MusicCommandsFollowTheFadeRule) {
  Start("BgmPlay 1 fade=45000\nBgmPlay 2\nBgmPlay 6\nBgmChange 5 time=0");
  ASSERT_EQ(FrameOfMark(), 1);
  ASSERT_NE(Bgm(5), nullptr);
  // BgmChange with no BGM to stop stops every other one: 1, 2 and 6 are gone or stopping.
  for (u32 n : {1u, 2u, 6u}) {
    SCOPED_TRACE(n);
    SoundObject* o = Bgm(n);
    EXPECT_TRUE(o == nullptr || GetSoundStatus(static_cast<i32>(n), kBankBgm) != 2);
  }
  EXPECT_EQ(GetSoundStatus(5, kBankBgm), 2);
}

TEST_F(StoryCommandTest, AOneShotEffectIsDroppedWhileSkippingALoopIsNot) {
  SetSkipMode(true);
  Start("SePlay 3\nSePlay 4 loop fade=500");
  ASSERT_EQ(FrameOfMark(), 1);
  EXPECT_EQ(Se(3), nullptr);
  ASSERT_NE(Se(4), nullptr);
  EXPECT_EQ(GetSoundStatus(4, kBankSe), 2);  // started at once, no fade-in
}

TEST_F(StoryCommandTest, TheEleventhSoundPushIsTracedAndIgnored) {
  std::string body;
  for (int i = 0; i < 11; ++i) body += "SoundPush\n";
  fixture::TraceCapture trace;
  Start(body + "SoundPop\nSoundStackClear\nSoundPop");
  ASSERT_EQ(FrameOfMark(), 1);
  EXPECT_TRUE(trace.Contains(u8"サウンドスタックが満杯です。"));
  // Ten pushed, one popped, the rest cleared: the last pop meets an empty stack.
  EXPECT_TRUE(trace.Contains(u8"サウンドスタックが空です。"));
  EXPECT_EQ(m_scene.GetSoundStackDepth(), 0u);
}

TEST_F(StoryCommandTest, AnEffectWaitWithoutAnEffectPassesInTheNextFrame) {
  Start("WaitSoundEffect");
  EXPECT_EQ(FrameOfMark(), 2);
}

TEST_F(StoryCommandTest, AVoiceWaitWithoutAVoicePassesInTheNextFrame) {
  Start("WaitVoice");
  EXPECT_EQ(FrameOfMark(), 2);
}

TEST_F(StoryCommandTest, AnEffectWaitHoldsUntilTheEffectIsCutShort) {
  Start("SePlay 2 loop\nWaitSoundEffect");
  EXPECT_EQ(FrameOfMark(4), 0);  // a looping effect never ends by itself
  Click();
  EXPECT_GT(FrameOfMark(4), 0);  // the click stops it, the wait passes
}

TEST_F(StoryCommandTest, ClickWaitPassesOnAClickAndTheTrayCommandsAreActedOn) {
  Start("WaitClick 1");
  m_tray.open = true;
  EXPECT_EQ(FrameOfMark(3), 0);
  // Save and load hand the task to their screens with the wait to come back to.
  m_tray.pending = 2;
  ASSERT_TRUE(Step());
  m_tray.pending = 3;
  ASSERT_TRUE(Step());
  EXPECT_EQ(m_screens.saves, 1);
  EXPECT_EQ(m_screens.loads, 1);
  EXPECT_TRUE(m_screens.dialogs.empty());
  // The configuration screen is handed the wait to come back to.
  m_screens.dialogs.clear();
  m_tray.pending = 11;
  ASSERT_TRUE(Step());
  EXPECT_EQ(m_screens.configs, 1);
  EXPECT_NE(m_screens.configResume, nullptr);
  EXPECT_TRUE(m_screens.dialogs.empty());
  m_tray.pending = 9;
  ASSERT_TRUE(Step());
  EXPECT_EQ(m_screens.hides, 1);
  // The backlog: a cross-fade, the windows hidden, the backlog, back to the wait.
  m_tray.pending = 8;
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(Step());
  EXPECT_EQ(m_screens.backLogs, 1);
  EXPECT_EQ(Var("mark"), 0u);
  Click();
  EXPECT_EQ(FrameOfMark(3), 2);  // passed in the frame of the click, the next command in the next frame
}

// A plain main window for the popup menu to open over.
struct BareMainWindow {
  BareMainWindow() {
    plat::WindowDesc desc;
    desc.proc = [](plat::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) { return plat::DefWindowProc(w, m, wp, lp); };
    MainWindow() = plat::CreateMainWindow(desc);
  }
  ~BareMainWindow() {
    plat::DestroyWindow(MainWindow());
    MainWindow() = nullptr;
  }
};

TEST_F(StoryCommandTest, TheTrayMenuCarriesOutItsCommandAndResumesTheWait) {
  BareMainWindow window;
  ASSERT_NE(MainWindow(), nullptr);
  Start("WaitClick 1");
  m_tray.open = true;
  EXPECT_EQ(FrameOfMark(2), 0);
  const bool musicWasOn = GetSystemInf().IsBgmOn();
  // Hiding the windows is grey without a text window: that answer dismisses the menu.
  const uint32_t answers[] = {kMenuBgm, kMenuSave, 0, kMenuHideWindows, kMenuExit};
  plat::SetPopupAnswers(answers, 5);
  auto openMenu = [&] {
    m_tray.pending = 10;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Step());
  };
  openMenu();
  EXPECT_NE(GetSystemInf().IsBgmOn(), musicWasOn);
  // A save screen that cannot open: the player is told and the wait goes on.
  m_screens.refuseSave = true;
  openMenu();
  EXPECT_EQ(m_screens.saves, 1);
  ASSERT_EQ(m_screens.dialogs.size(), 1u);
  EXPECT_EQ(m_screens.dialogs[0], UnavailableScreenText(2));
  openMenu();
  openMenu();
  EXPECT_EQ(m_screens.hides, 0);
  // Exit goes to the main window as its command.
  openMenu();
  plat::Message m;
  bool exitPosted = false;
  while (plat::PeekMessage(m)) exitPosted |= m.message == plat::WM_COMMAND && m.wParam == kMenuExit;
  EXPECT_TRUE(exitPosted);
  EXPECT_EQ(SystemInf::GetMenuDepth(), 0);
  EXPECT_EQ(Var("mark"), 0u);
  Click();
  EXPECT_GT(FrameOfMark(3), 0) << "the wait did not come back after the menu";
}

TEST_F(StoryCommandTest, ClickAndEffectWaitsEmptyTheGuiRegistry) {
  IdleGuiControl probe;
  ASSERT_TRUE(RegisterProbe(&probe));
  Start("WaitClick 1\nSetVariable rv 1\nWaitSoundEffect");
  ASSERT_TRUE(Step());
  EXPECT_TRUE(RegistryEmpty());
  ASSERT_TRUE(RegisterProbe(&probe));
  Click();
  EXPECT_EQ(FrameOfMark(4), 3);  // the click; the effect wait starts, and without an effect passes
  EXPECT_TRUE(RegistryEmpty());
}

TEST_F(StoryCommandTest, ACommandFromAClosedTrayIsNotActedOn) {
  Start("WaitClick 1");
  ASSERT_TRUE(Step());
  m_tray.pending = 11;
  ASSERT_TRUE(Step());
  EXPECT_TRUE(m_screens.dialogs.empty());
  EXPECT_EQ(m_screens.configs, 0);
}

TEST_F(StoryCommandTest, AutoModeHoldsAClickWaitWhileAVoicePlays) {
  Start("VoicePlay 100001\nWaitClick 1");
  SetAutoMode(true);
  EXPECT_EQ(FrameOfMark(3), 0);
  VoiceCommand(0, 0, 0, false, 0);
  EXPECT_GT(FrameOfMark(4), 0);
}

TEST_F(StoryCommandTest, SettingsAndFlagsReachRv) {
  GetSystemInf().SetBleep(true);
  GetSystemInf().SetAutoWait(1500);
  m_scene.playMode = 2;
  fixture::TraceCapture trace;
  Start("GetSystemSetting 3\nCopyVariable a rv\nGetSystemSetting 1\nCopyVariable b rv\n"
        "SetVariable rv 77\nGetSystemSetting 9\nCopyVariable c rv\nIsReplay\nCopyVariable d rv\n"
        "SetClearFlag 37\nSetSceneFlag 12");
  ASSERT_EQ(FrameOfMark(), 1);
  EXPECT_EQ(Var("a"), 1u);  // the bleep setting on
  EXPECT_EQ(Var("b"), 1500u);
  EXPECT_EQ(Var("c"), 0u);  // a wrong number: a box, then 0
  EXPECT_TRUE(trace.Contains(u8"GetSystemSetting : 設定番号が不正です。: val=9"));
  EXPECT_EQ(Var("d"), 1u);  // extra play counts as a replay
  EXPECT_EQ(m_scene.clearFlags, 1u << 5);
  EXPECT_EQ(m_scene.opened, std::vector<u32>{12});
}

TEST_F(StoryCommandTest, SceneTitleAndSceneStack) {
  // Script sources are UTF-8.
  Start(reinterpret_cast<const char*>(u8"SceneTitle \"第一章\"\nSceneStackPush\nSceneTitle \"x\"\nSceneStackPop"));
  ASSERT_EQ(FrameOfMark(), 1);
  char title[40] = {};
  ASSERT_TRUE(GetSceneTitle(title));
  EXPECT_STREQ(title, "第一章");
}

TEST_F(StoryCommandTest, PoppingAnEmptySceneStackIsFatal) {
  fixture::TraceCapture trace;
  Start("SceneStackPop");
  EXPECT_EQ(FrameOfMark(), -1);  // an empty stack is fatal
  EXPECT_NE(trace.Text().find("ETA_FAILED"), std::string::npos);
}

TEST_F(StoryCommandTest, ReturnSceneAtTheRootFails) {
  fixture::TraceCapture trace;
  Start("ReturnScene");
  EXPECT_EQ(FrameOfMark(), -1);
  EXPECT_TRUE(trace.Contains(u8"ルートシーンにいるので、これ以上戻ることはできません。"));
}

// The input tests, each from one frame's input.
TEST_F(StoryCommandTest, InputTestsTellAdvanceFromWaitSkip) {
  GetSystemInf().SetWheelDownNext(true);
  g_WheelAccumulator().OnWheel(120);  // one notch up
  EXPECT_TRUE(IsWaitSkipInput());
  EXPECT_FALSE(IsAdvanceRequested());
  g_WheelAccumulator().OnWheel(-240);
  EXPECT_TRUE(IsAdvanceRequested());
  g_WheelAccumulator().OnWheel(120);
  EXPECT_FALSE(IsWaitSkipInput());
  SetSkipMode(true);
  EXPECT_TRUE(IsAdvanceRequested());
  EXPECT_FALSE(IsWaitSkipInput());
  SetSkipMode(false);
  Click();
  EXPECT_TRUE(IsWaitSkipInput());
  EXPECT_TRUE(IsAdvanceRequested());
}

TEST(SizedBufferTest, KeepsACopyWithATerminatingZero) {
  SizedBuffer b;
  EXPECT_FALSE(b.Assign("abc", -1));
  EXPECT_FALSE(b.Assign(nullptr, 2));
  ASSERT_TRUE(b.Assign("abcdef", 3));
  EXPECT_EQ(b.Length(), 3);
  EXPECT_STREQ(b.Data(), "abc");
  b.Free();
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.Data(), nullptr);
}

// Text-state commands as one table of scripts and the pack they leave.
TEST_F(StoryCommandTest, TextStateCommandsSetThePack) {
  const struct {
    const char* script;
    int frame;  // of the mark; -1 a failed frame
    u32 mode, options;
    u8 typing;
    i32 colour, x, y;
  } cases[] = {
      {"TextMode 2", 1, 2, 0, 0, -1, 67, 50},
      {"TextMode 2\nTextOption autopagefeed on", 1, 2, kTextOptionAutoPageFeed, 0, -1, 67, 50},
      {"TextMode 2\nTextOption showname on", 1, 2, kTextOptionShowName, 0, -1, 67, 50},
      {"TextMode 1\nTextOption showname on", 1, 1, 0, 0, -1, 67, 50},  // not extended: nothing changes
      {"TypingMode 2", 1, 0, 0, 2, -1, 67, 50},
      {"TypingMode 3", -1, 0, 0, 0, -1, 67, 50},
      {"SetTextTarget 3", 1, 0, 0, 0, 2, 67, 50},
      {"SetTextTarget 0", 1, 0, 0, 0, -1, 67, 50},
      {"MoveTextWindow -10 120", 1, 0, 0, 0, -1, -10, 120},
      {"ClearTextStateWord 0", 1, 0, 0, 0, -1, 67, 50},
      {"ClearTextStateWord 1", -1, 0, 0, 0, -1, 67, 50},
      {"SetSkin \"nosuch\"", -1, 0, 0, 0, -1, 67, 50},
      {"OpenTextWindow", -1, 0, 0, 0, -1, 67, 50},  // no skin data: the window cannot be made
      {"HideTextWindow wait", 2, 0, 0, 0, -1, 67, 50},
      {"AddFieldText 2", 0, 0, 0, 0, -1, 67, 50},   // no window: tried again every frame
  };
  // One scenario file per case, all assembled at once.
  std::string source = kHeader;
  for (size_t i = 0; i < std::size(cases); ++i)
    source += "file " + std::to_string(i) + "\n" + cases[i].script + "\nSetVariable mark 1\nIdle105\n";
  std::string error;
  ASSERT_TRUE(scenario_data::AssembleScenario(source, &m_data, &error)) << error;
  ASSERT_TRUE(scenario_data::WriteAssembled(m_data, m_dir));
  ASSERT_TRUE(LoadVariableInformation());
  GetLabelDatabase().SetNotify(BuildScenarioNameTable, 0);
  ASSERT_EQ(GetLabelDatabase().LoadFile(LabelDatabasePath().c_str()), 0u);
  AdvTextInfoPack* pack = TextScene().GetTextPack(0);
  ASSERT_NE(pack, nullptr);
  GameTask* slot = nullptr;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& k = cases[i];
    SCOPED_TRACE(k.script);
    pack->Reset();
    pack->x = 67, pack->y = 50;
    pack->typingMode = 0, pack->modeOptions = 0;
    *FindScenarioVariable("mark") = 0;
    if (slot) KillTask(slot);
    ASSERT_TRUE(Step());  // the old task goes
    ASSERT_NE(StartScenarioTask(static_cast<u32>(i), 0, &slot), nullptr);
    ASSERT_TRUE(Step());  // the task joins the ring
    EXPECT_EQ(FrameOfMark(3), k.frame);
    EXPECT_EQ(pack->GetTextMode(), k.mode);
    EXPECT_EQ(pack->modeOptions & (kTextOptionAutoPageFeed | kTextOptionShowName), k.options);
    EXPECT_EQ(pack->typingMode, k.typing);
    EXPECT_EQ(pack->colourIndex, k.colour);
    EXPECT_EQ(pack->x, k.x);
    EXPECT_EQ(pack->y, k.y);
    if (k.frame < 0) {
      // A failed frame leaves the task in the ring: start the controller afresh.
      slot = nullptr;
      tasks.controler.ReleaseAll();
      ASSERT_TRUE(tasks.controler.Init(&tasks.compositor, &tasks.gui, &tasks.widgets));
      tasks.controler.GetRootTask()->SetAction([](GameTask*) -> i32 { return 0; }, 0);
    }
  }
}

TEST_F(StoryCommandTest, FontChangesCountFromTheEndOfTheText) {
  u16 line, col;
  TextPositionFromEnd(3, 7, 1, 2, &line, &col);  // row 1: after the last line's text
  EXPECT_EQ(line, 3);
  EXPECT_EQ(col, 8);
  TextPositionFromEnd(3, 7, 2, 2, &line, &col);  // row 2: a new line, from its start
  EXPECT_EQ(line, 4);
  EXPECT_EQ(col, 1);
  AdvTextInfoPack* pack = TextScene().GetTextPack(0);
  ASSERT_NE(pack, nullptr);
  pack->recordIndex = 3;
  pack->recordDisplayLength = 7;
  Start("TMvPekFont 1 2 4 5 6 7\nTextStyle 150 0x123456 0x654321");
  ASSERT_EQ(FrameOfMark(), 1);
  ASSERT_EQ(pack->fonts.GetEntries().size(), 1u);
  const TextFontEntry& e = pack->fonts.GetEntries()[0];
  EXPECT_EQ(e.line, 3);
  EXPECT_EQ(e.column, 8);
  EXPECT_EQ(e.count, 4);
  EXPECT_EQ(e.sizeOperand, 5);
  EXPECT_EQ(e.colourOperand, 6u);
  EXPECT_EQ(e.decorationOperand, 7u);
}

TEST_F(StoryCommandTest, AppendTextStartsANewLine) {
  AdvTextInfoPack* pack = TextScene().GetTextPack(0);
  ASSERT_NE(pack, nullptr);
  const u32 before = pack->text.GetCount();
  Start("AppendText\nAppendText");
  ASSERT_EQ(FrameOfMark(), 1);
  EXPECT_EQ(pack->text.GetCount(), before + 2);
}

// The choice menu over the art the fixture writers make.
// The story's return to the title ends a replay where the replay's end
// command would: a recollection at its stored return action, an extra-mode
// play in the extra mode, neither at the title.
class ReturnToTitleTest : public StoryCommandTest, public ::testing::WithParamInterface<u32> {
 protected:
  static i32 ReplayReturn(GameTask* task) {
    ++replayReturns;
    task->SetAction(RecordingScreens::Halt, 0);
    return 0;
  }
  static inline int replayReturns = 0;
};

TEST_P(ReturnToTitleTest, EndsAReplayWhereItsEndCommandWould) {
  const u32 playMode = GetParam();
  m_scene.playMode = playMode;
  replayReturns = 0;
  RecordingScreens::extraReturns = 0;
  GetScenarioState().replayReturn = ReplayReturn;
  Start("ReturnToTitle");
  for (int f = 0; f < 4; ++f) ASSERT_TRUE(Step());
  EXPECT_EQ(m_screens.titles, 0);
  EXPECT_EQ(replayReturns, playMode == 1 ? 1 : 0);
  EXPECT_EQ(RecordingScreens::extraReturns, playMode == 2 ? 1 : 0);
  GetScenarioState().replayReturn = nullptr;
}

INSTANTIATE_TEST_SUITE_P(PlayKinds, ReturnToTitleTest, ::testing::Values(1u, 2u));

class ChoiceTest : public StoryCommandTest {
 protected:
  void SetUp() override {
    StoryCommandTest::SetUp();
    DisplayFormat() = {};
    ASSERT_TRUE(CDD::Init(nullptr));
    ASSERT_TRUE(m_screen.CreatePrimarySurface(0));
    ASSERT_TRUE(CDDS::SetupDisplayFormat());
    ASSERT_TRUE(InitImageCodecs(&m_cache));
    ASSERT_TRUE(m_fonts.loaded);
    ASSERT_TRUE(GetUIFControl().Init());
    std::snprintf(m_savedData, sizeof m_savedData, "%s", DataFolder());
    std::snprintf(DataFolder(), kFolderBufferSize, "%s/", m_dir.c_str());
    fixture::Gaf4Shape shape;
    shape.fileName = "Dest.4ag";
    shape.typeName = gaf::kGenericTypeName;
    for (auto [w, h] : {std::pair{540u, 248u}, {540u, 248u}, {24u, 24u}, {24u, 24u}})
      shape.frames.push_back(fixture::Gaf4Frame{{fixture::PictChunk(fixture::PatternPng(w, h, 6, w + h))}, "DSET", {}, false});
    const auto archive = fixture::BuildVarc({{"Dest.4ag", fixture::BuildGaf4(shape).bytes}});
    ASSERT_TRUE(fixture::WriteBytes(m_dir + "/wnd.arc", archive.bytes));
  }
  void TearDown() override {
    std::snprintf(DataFolder(), kFolderBufferSize, "%s", m_savedData);
    StoryCommandTest::TearDown();
    ReleaseImageCodecs();
    m_cache.Clear();
    m_screen.Release();
    CDD::ReleaseDevice();
    GetUIFControl().Release();
  }
  // Frames until the menu is ready for input (at most two seconds).
  Dest2* WaitReady() {
    for (int f = 0; f < 60; ++f) {
      if (!Step()) return nullptr;
      Dest2* menu = GetChoiceMenu();
      if (menu && (menu->GetFlags() & Dest2::kReady)) return menu;
    }
    return nullptr;
  }
  // A decide on the k-th shown button, as its widget reports it.
  void Decide(Dest2* menu, u32 k) {
    UIFNotifyData n{kUIFButtonDecide, menu->GetRecord(k).button, 0, nullptr};
    menu->GetRoot()->Send(kUIFNotify, &n);
  }
  DataCache m_cache;
  CDDS m_screen;
  FakeTextFonts m_fonts;
  char m_savedData[kFolderBufferSize] = {};
};

TEST_F(ChoiceTest, ThreeItemsOneChosenRvSetAndTheScriptBranches) {
  Start("Select \"a\" \"bb\" \"ccc\"\njeqn rv 2 second\nSetVariable a 1\nJump done\n*second\nSetVariable a 2\n*done");
  Dest2* menu = WaitReady();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetVisibleCount(), 3u);
  EXPECT_EQ(menu->GetX(), 400 - menu->GetWidth() / 2);
  Decide(menu, 1);
  EXPECT_EQ(FrameOfMark(3), 0);  // the chosen item blinks, the others fold away first
  EXPECT_GT(FrameOfMark(60), 0);
  EXPECT_EQ(Var("rv"), 2u);
  EXPECT_EQ(Var("a"), 2u);
  EXPECT_EQ(GetChoiceTask(), nullptr);
}

TEST_F(ChoiceTest, HiddenItemsCountInTheResult) {
  // Modes 0, 2, 0: two buttons; the second shown one is the script's third item.
  Start("SetVariable b 2\nSelectIf a:\"one\" b:\"two\" c:\"three\"");
  Dest2* menu = WaitReady();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetVisibleCount(), 2u);
  Decide(menu, 1);
  EXPECT_GT(FrameOfMark(60), 0);
  EXPECT_EQ(Var("rv"), 3u);
}

TEST_F(ChoiceTest, NoSelectableItemFails) {
  fixture::TraceCapture trace;
  Start("SetVariable a 1\nSetVariable b 5\nSelectIf a:\"one\" b:\"two\"");  // 5 is reduced to 2
  EXPECT_EQ(FrameOfMark(), -1);
  EXPECT_TRUE(trace.Contains(u8"動作指定の値に範囲外の値が指定されました。"));
  EXPECT_TRUE(trace.Contains(u8"選択可能な選択肢が１つもありません。"));
}

TEST_F(ChoiceTest, ACountAboveFiveFailsBeforeTheBlockIsRead) {
  // Six items claimed over a block that holds no records at all.
  Start("opblock 106 6 u8:0");
  fixture::TraceCapture trace;
  EXPECT_EQ(FrameOfMark(), -1);
  EXPECT_TRUE(trace.Contains(u8"ETA_FAILED"));
}


// A game pad whose buttons the test holds (36 codes: 0 up, 1 down, 2 left, 3 right, 4.. buttons).
class HeldPad : public InputDevice {
 public:
  bool Poll(u8 out[kPadCodes]) override {
    for (u32 i = 0; i < kPadCodes; ++i) out[i] = held[i];
    return true;
  }
  u8 held[kPadCodes] = {};
};

// The menu driven as the program's loop drives it: the input read, the
// widgets fed, the frame run. Keys by the default key map's directions,
// decide and cancel; the first pad by its direction codes and button 0.
struct ChoicePresses {
  const char* name;
  std::vector<std::string> presses;  // "up", "down", "decide", "cancel"; "pad ..." on the pad
  u32 rv;                            // 0: the menu stays open
};

class ChoiceInputTest : public ChoiceTest, public ::testing::WithParamInterface<ChoicePresses> {
 protected:
  void SetUp() override {
    ChoiceTest::SetUp();
    InputPlus& in = g_InputPlus();
    for (auto [bits, vk] : {std::pair{0x08u, plat::VK_UP}, {0x10u, plat::VK_DOWN}, {0x80u, plat::VK_RETURN}, {0x100u, plat::VK_ESCAPE}})
      ASSERT_TRUE(in.AssignKey(bits, 0, vk));
    for (auto [bits, code] : {std::pair{0x08u, 0u}, {0x10u, 1u}, {0x80u, 4u}, {0x100u, 5u}}) ASSERT_TRUE(in.AssignKey(bits, 1, code));
    ASSERT_TRUE(in.SetDevice(0, &m_pad));
  }
  void TearDown() override {
    g_InputPlus().ClearDevice(0);
    ChoiceTest::TearDown();
  }
  // The cursor rests away from the menu (its idle time grows as the window's
  // timer grows it), so the pointer does not take the focus back each frame.
  void InputFrame() {
    plat::AdvanceVirtualTime(33);
    g_InputPlus().UpdateIdleTime();
    g_InputPlus().Update(true, false);
    GetUIFControl().Update(g_InputPlus(), g_WheelAccumulator(), 33);
    Step();
  }
  void Press(const std::string& what) {
    const bool pad = what.rfind("pad ", 0) == 0;
    const std::string key = pad ? what.substr(4) : what;
    const u32 vk = key == "up" ? plat::VK_UP : key == "down" ? plat::VK_DOWN : key == "decide" ? plat::VK_RETURN : plat::VK_ESCAPE;
    const u32 code = key == "up" ? 0 : key == "down" ? 1 : key == "decide" ? 4 : 5;
    if (pad) m_pad.held[code] = 0x80;
    else g_InputPlus().OnKeyDown(vk);
    InputFrame();
    if (pad) m_pad.held[code] = 0;
    else g_InputPlus().OnKeyUp(vk);
    InputFrame();
  }
  HeldPad m_pad;
};

TEST_P(ChoiceInputTest, KeysAndPadMoveTheFocusAndDecide) {
  const ChoicePresses& c = GetParam();
  Start("Select \"a\" \"bb\" \"ccc\"\njeqn rv 3 third\nSetVariable a 1\nJump done\n*third\nSetVariable a 3\n*done");
  ASSERT_NE(WaitReady(), nullptr);
  for (const std::string& p : c.presses) Press(p);
  if (c.rv == 0) {
    EXPECT_EQ(FrameOfMark(30), 0) << "the menu closed without a chosen item";
    EXPECT_NE(GetChoiceMenu(), nullptr);
    // It still answers: a new focus and a decide choose.
    Press("down");
    Press("decide");
    EXPECT_GT(FrameOfMark(60), 0);
    EXPECT_EQ(Var("rv"), 1u);
    return;
  }
  EXPECT_GT(FrameOfMark(60), 0) << "the menu did not close";
  EXPECT_EQ(Var("rv"), c.rv);
  EXPECT_EQ(Var("a"), c.rv == 3 ? 3u : 1u) << "the script did not branch on rv";
  EXPECT_EQ(GetChoiceTask(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, ChoiceInputTest,
    ::testing::Values(ChoicePresses{"FirstDownFocusesTheFirstItem", {"down", "decide"}, 1},
                      ChoicePresses{"EachDownMovesOneItemOn", {"down", "down", "down", "decide"}, 3},
                      ChoicePresses{"UpGoesBack", {"down", "down", "down", "up", "decide"}, 2},
                      ChoicePresses{"PadDirectionsAndButtonZero", {"pad down", "pad down", "pad decide"}, 2},
                      ChoicePresses{"KeysAndPadShareTheFocus", {"down", "pad down", "down", "pad up", "decide"}, 2},
                      ChoicePresses{"DecideWithoutFocusChoosesNothing", {"decide"}, 0},
                      ChoicePresses{"CancelDropsTheFocus", {"down", "cancel", "decide"}, 0},
                      ChoicePresses{"PadCancelDropsTheFocus", {"pad down", "pad cancel", "pad decide"}, 0}),
    [](const ::testing::TestParamInfo<ChoicePresses>& info) { return std::string(info.param.name); });

}  // namespace
