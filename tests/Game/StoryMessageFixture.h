// The story's message chain over the real text window, headless through
// the task controller; and the same with the full save state, the live
// display objects and the sound context, for slots saved and loaded.
#pragma once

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

namespace storyfixture {

using namespace windowfixture;

// Turns a few lines of script into a running scenario and advances it one simulated frame at a
// time, so that tests can watch the text window, its waits and the face window. Run assembles the
// script, writes and loads its data, starts the task and steps once; FrameOfMark goes on stepping
// until the closing command sets mark. SetUp fills process-wide tables, peers and hooks that
// TearDown empties again in an order that matters. The derived fixture adds sound, a global object
// manager and a save stack, with helpers that return stage, sound and pixel data for comparison.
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
  // Mode 0 is logged as start and any other value as stop, then the immediate value and a space.
  // FaceSetHidden(0, 0) therefore adds "start0 ", and a test compares the whole order of calls
  // with one string.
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
  // Counts the starts, so a test can tell that the script has reached PlayMovie.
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
    // Written before the two skin loads below, which are given this same folder.
    ASSERT_TRUE(m_data.Write(StandardIcons("Icon.4ag") + kSkin, WindowArt()));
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
    // Ties the left-click button to the key code that Click feeds in.
    g_InputPlus().AssignKey(kButtonLeftClick, 0, plat::VK_LBUTTON);
    g_InputPlus().SetScreenSize(800, 600);
    g_InputPlus().OnMouseMove(10, 10);
    // The modes are process-wide and TearDown does not reset them, so a test that ended in auto
    // mode would otherwise let the next one pass its waits without a click.
    ClearSkipAutoMode();
    SetEffectSkipRequested(false);
  }
  void TearDown() override {
    // Tasks go first, while the sound context, the skin, the scene state and the fonts still
    // exist.
    controler.ReleaseAll();
    if (m_sound) ReleaseSoundContext();
    GetScenarioState().waitHooks.Set(nullptr);
    // The peers hold addresses of this fixture's members, so they are cleared before those members
    // are destroyed.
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
    // The codecs were given the address of m_cache, so they are released before it is cleared.
    ReleaseImageCodecs();
    m_cache.Clear();
    ClearFatalReport();
  }
  // Body runs between the start label and an added SetVariable, so mark stays unset while one of
  // body's commands is still waiting. A failed assertion here leaves only Run, not the calling
  // test.
  void Run(const std::string& body, const std::string& variables = "") {
    std::string error;
    // Body needs no final newline because the tail begins with one, but variables must end with
    // its own, as the file line follows it directly.
    const std::string source = "var rv global 0\nvar mark global 1\n" + variables + "file 0 \"t.txt\"\n*start\n" + body +
                               "\nSetVariable mark 1\nIdle105\n";
    ASSERT_TRUE(scenario_data::AssembleScenario(source, &m_assembled, &error)) << error;
    ASSERT_TRUE(scenario_data::WriteAssembled(m_assembled, m_data.folder));
    ASSERT_TRUE(LoadVariableInformation());
    // Registered before LoadFile, so the callback is in place when the labels are read.
    GetLabelDatabase().SetNotify(BuildScenarioNameTable, 0);
    ASSERT_EQ(GetLabelDatabase().LoadFile(LabelDatabasePath().c_str()), 0u);
    m_task = StartScenarioTask(0, 0, nullptr);
    ASSERT_NE(m_task, nullptr);
    // This frame is already spent when Run returns, so FrameOfMark counts from the one after it.
    ASSERT_TRUE(StepFrame());
  }
  // The wait icons' and the window's pictures in "wnd.arc".
  static std::vector<fixture::VarcEntry> WindowArt() {
    return {{"Icon.4ag", windowfixture::Picture("Icon.4ag", {Art(24, 8, 0xFF00FF00)})},
            {"Wnd.4ag", windowfixture::Picture("Wnd.4ag", {Art(300, 100, 0xFFFF0000), Art(300, 100, 0xFF0000FF),
                                                           Art(120, 28, 0xFF00FF00), Art(120, 28, 0xFFFFFFFF),
                                                           Art(50, 50, 0xFF00FF00), Art(50, 50, 0xFFFFFFFF)})}};
  }
  bool StepFrame() {
    // A fixed 33 ms step makes the frame counts independent of real time.
    GetFrameClock().SetFrameTime(33);
    GetFrameClock().clampedElapsed = 33;
    const bool ok = Frame();
    // Comes after the frame, so that input fed in beforehand is still there while the tasks run.
    g_InputPlus().EndFrame();
    return ok;
  }
  // Frames until mark is set: its number, 0 within the limit, -1 on a failed frame.
  int FrameOfMark(int limit) {
    // Mark is read only after a step, so one that was set earlier still costs a frame and gives 1.
    for (int f = 1; f <= limit; ++f) {
      if (!StepFrame()) return -1;
      if (*FindScenarioVariable("mark")) return f;
    }
    return 0;
  }
  // Update takes in the press, while the release waits for the next Update. A second click
  // therefore needs an Update(true, false) before it to count as a new press.
  void Click() {
    g_InputPlus().OnMouseDown(plat::VK_LBUTTON);
    g_InputPlus().Update(true, false);
    g_InputPlus().OnMouseUp(plat::VK_LBUTTON);
  }
  // Without a window the result is 99, which matches none of the wait states the tests compare
  // with (1 typing, 2 line wait, 3 page wait).
  u32 WaitState() {
    TextWindow* w = GetTextWindowWork(GetTextWindowTask());
    return w ? w->GetWaitState() : 99;
  }

  // The scenario mode's start needs the sound context (voice ducking).
  bool StartSound() {
    // The context is given pointers into this object, which therefore stays a member. It is set
    // before the create call, so TearDown also releases the context when creation fails.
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

// The full save state, the live display objects over the stage and the
// sound context: what a saved slot holds and a load puts back.
class LoadGameChainTest : public StoryMessageTest {
 protected:
  void SetUp() override {
    StoryMessageTest::SetUp();
    ASSERT_TRUE(StartSound());
    // The stage's own manager is dropped before the global one is created; external then points to
    // the global one.
    manager.reset();
    ASSERT_TRUE(CreateObjectManager(800, 600, &controler, 10));
    external = GetObjectManager();
    ASSERT_TRUE(LocalSaveUtilityInit(800, 600, &controler, 10));
    ASSERT_TRUE(CreateLocalSaveStack());
    // The pointer taken by the base SetUp dates from before the save stack was created, so the
    // pack is fetched and placed again.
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
    // The stack goes before the base teardown and the object manager after it, so the manager
    // still exists while the tasks are released.
    ReleaseLocalSaveStack();
    StoryMessageTest::TearDown();
    ReleaseObjectManager();
    external = nullptr;
  }
  // EXPECT is used because ASSERT cannot return from a function with a result; after a failure the
  // caller still gets the buffer.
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
    // No picture or a failed lock gives an empty vector, and two empty ones compare equal.
    if (!s || !s->LockAndGetBitCount(&bits, &pitch, &bpp, nullptr)) return out;
    // Stops 20 rows above the pack's y of 400. A full result has 380 * 800 * 3 = 912000 bytes, as
    // a fourth byte of a pixel is left out.
    for (i32 y = 0; y < 380; ++y)
      for (i32 x = 0; x < 800; ++x)
        for (u32 c = 0; c < 3; ++c) out.push_back(bits[y * pitch + x * (bpp / 8) + c]);
    s->Unlock(nullptr);
    return out;
  }
  // One character count for each line box, top-level order kept; empty when there is no window.
  static std::vector<i32> Lines() {
    std::vector<i32> counts;
    if (TextWindow* w = GetTextWindowWork(GetTextWindowTask()))
      for (const LineBox& box : w->GetText().GetTextField().GetLineBoxes()) counts.push_back(box.count);
    return counts;
  }
};

}  // namespace storyfixture
