// The replay screens of the sub-mode family headless on the real task
// controller and widget toolkit: the extra mode over an assembled "!回想.pek",
// the sub-mode switch, and the scene replay mode's list, caption fade and
// "new" query.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Game/Game/Extra/GameExtraAction.h"
#include "Game/Game/ExtraMode/ExtraMode.h"
#include "Game/Game/ExtraMode/SubModeSwitch.h"
#include "Game/Game/ReminiscencesPart/Reminiscences.h"
#include "Game/Game/ReminiscencesPart/ReminiscencesResources.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/Game/Title/GameTitleAction.h"
#include "Game/SaveControl/GlobalSave.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/Scenario/ScenarioNameTable.h"
#include "Game/Scenario/ScenarioPaths.h"
#include "Game/Scenario/VariableInformation.h"
#include "Game/UserInterface/UIFControl.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "LibCompile/LabelDatabase.h"
#include "LibCompile/ScenarioAssembler.h"
#include "ScreenFixture.h"
#include "support/TraceCapture.h"
#include "support/VarcWriter.h"
#include "support/WindowArtWriter.h"

namespace {

using fixture::CellArtFrame;

// "gd.arc" with the extra mode's layout in its sizes and the shared layout.
std::vector<u8> ReplayArchive() {
  // Each entry is the sheet's width and height, then its cell's. 43 by 45 with cells 15 high is
  // three pieces, 500 by 675 is five columns by nine rows, and 316 by 480 is fifteen rows of 32.
  std::vector<CellArtFrame> extra = {{800, 600, 800, 600}, {43, 45, 43, 15}, {500, 675, 100, 75}, {316, 480, 316, 32}};
  std::vector<CellArtFrame> common;
  // The count matters more than the size here: the shared layout is addressed by frame numbers 0
  // to 15.
  for (int i = 0; i < 16; ++i) common.push_back({108, 83, 108, 83});
  return fixture::BuildVarc({{"ExtraMode.4ag", fixture::CellArtPicture("ExtraMode.4ag", extra)},
                             {"SubModeCommon.4ag", fixture::CellArtPicture("SubModeCommon.4ag", common)}})
      .bytes;
}

// Extra mode tests call LoadReplayScenario, StartMode and StepTo in that order, because the mode
// looks up labels and a variable that the first of them loads. The shared object comes from SetUp
// and carries the choice of the next mode and the remembered page.
class SubModeReplayTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    const std::vector<u8> archive = ReplayArchive();
    // The stream is a temporary, so the archive is flushed and closed at the end of this
    // statement, before anything opens it.
    std::ofstream(dir / "gd.arc", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    ASSERT_TRUE(CreateLiveSceneState());
    GlobalSave::SetDefaults();
    // Process-wide input that the right-click test writes by hand, so each test starts from zero.
    g_dwButtonPressed() = 0;
    // The object is created from inside a controller frame. The inner ASSERT leaves only the
    // lambda, which is why the pointer is checked again below.
    ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(CreateSubModeCommon(DataFolder(), -1, nullptr, 0)); }));
    common = GetSubModeCommon();
    ASSERT_NE(common, nullptr);
  }
  void TearDown() override {
    // The mode goes first, while the label database, the variables and the scene state it works
    // with still exist.
    mode.reset();
    GlobalSave::SetDefaults();
    GetLabelDatabase().Free();
    GetLabelDatabase().SetNotify(nullptr, 0);
    ReleaseScenarioNameTable();
    ReleaseVariableInformation();
    ReleaseLiveSceneState();
    ScreenTest::TearDown();
  }

  // The replay file with the first scene's label, and flgRmFirst when asked for.
  void LoadReplayScenario(bool withFirstFlag, u32 first) {
    std::string error;
    scenario_data::AssembledData data;
    std::string source = "var rv global 0\n";
    if (withFirstFlag) source += "var flgRmFirst global 1\n";
    // The assembler reads UTF-8; this file's narrow literals are Shift-JIS.
    source += "file 0 \"story.txt\"\n*start\n    Return\nfile 1 \"scenario\\\\!\xE5\x9B\x9E\xE6\x83\xB3.pek\"\n"
              "*rm100\n    EndReplay\n*rm101\n    EndReplay\n";
    ASSERT_TRUE(scenario_data::AssembleScenario(source, &data, &error)) << error;
    ASSERT_TRUE(scenario_data::WriteAssembled(data, DataFolder()));
    ASSERT_TRUE(LoadVariableInformation());
    ASSERT_TRUE(SyncSavedVariableTables());
    GetLabelDatabase().SetNotify(BuildScenarioNameTable, 0);
    ASSERT_EQ(GetLabelDatabase().LoadFile(LabelDatabasePath().c_str()), 0u);
    // The variable exists only when its declaration was added above, so the pointer is written
    // only in that case.
    if (withFirstFlag) *FindScenarioVariable("flgRmFirst") = first;
    // The key is the file number and the label, so this is the rm101 of file 1. The tests compare
    // it with the offset the mode picks for its first scene.
    rm101Offset = data.labelOffsets["1:rm101"];
  }

  // An extra mode stepped once a frame until it reaches the state (or a limit).
  bool StartMode() {
    mode = std::make_unique<ExtraMode>();
    bool ok = false;
    // If the lambda never runs, ok stays false and the start counts as failed.
    FrameWith([&] { ok = mode->Initialize(DataFolder(), true); });
    return ok;
  }
  // The state is compared after a step, so a mode already in that state is still stepped once.
  // False means a failed frame, a failed step or the limit reached.
  bool StepTo(u32 state, int limit = 200) {
    for (int i = 0; i < limit; ++i) {
      bool ok = true;
      if (!FrameWith([&] { ok = mode->Step(16); }) || !ok) return false;
      if (mode->GetState() == state) return true;
    }
    return false;
  }
  // Sends the code through the button's parent, the way a widget reports it, and does so inside a
  // frame. No mouse position is involved.
  void Notify(u32 id, u32 code) {
    UIFItem* button = mode->GetButton(id);
    ASSERT_NE(button, nullptr);
    UIFNotifyData n{code, button, 0, nullptr};
    FrameWith([&] { button->NotifyParent(kUIFNotify, &n); });
  }

  SubModeCommon* common = nullptr;
  std::unique_ptr<ExtraMode> mode;
  u32 rm101Offset = 0;
};

// ---- extra mode ----

TEST_F(SubModeReplayTest, OnlyScenesWithAReplayLabelOpenWhateverTheSaveSays) {
  LoadReplayScenario(true, 1);
  // Scenes 2 and 3 are opened by the save but carry no label of the file.
  GlobalSave::SetSceneOpened(2);
  GlobalSave::SetSceneOpened(3);
  ASSERT_TRUE(StartMode());
  // Button ids start at 0 and scene numbers at 1, so scenes 2 and 3 are buttons 1 and 2. Scene 1
  // is open because rm101 is in the file.
  EXPECT_TRUE(mode->IsOpen(0));
  EXPECT_FALSE(mode->IsOpen(1));
  EXPECT_FALSE(mode->IsOpen(2));
  EXPECT_TRUE(mode->IsOpen(ExtraMode::kBackId));
  ASSERT_TRUE(StepTo(6));

  // Clicking such a scene takes no choice and leaves the mode running.
  Notify(1, kUIFButtonClicked);
  EXPECT_EQ(mode->GetClicked(), -1);
  // One step is enough when the click was ignored; a click that was taken leads to state 10, as
  // the next test shows.
  ASSERT_TRUE(StepTo(6, 3));
  EXPECT_EQ(mode->GetReplayGroup(), -1);
  // Under the cursor it is lit but names no caption.
  Notify(1, kUIFCodeFocusGot);
  EXPECT_EQ(mode->GetItem(1)->pictureState, 1u);
  EXPECT_EQ(mode->GetFocused(), -1);
}

TEST_F(SubModeReplayTest, ChoosingTheFirstSceneFadesOutForItsReplay) {
  LoadReplayScenario(true, 1);
  ASSERT_TRUE(StartMode());
  ASSERT_TRUE(StepTo(6));
  // Any page other than 0 would do: it proves that choosing a scene writes the 0 checked below.
  common->SetRememberedPage(3);
  Notify(0, kUIFCodeFocusGot);
  EXPECT_EQ(mode->GetFocused(), 0);
  Notify(0, kUIFButtonClicked);
  ASSERT_TRUE(StepTo(10, 2));
  EXPECT_EQ(common->GetRememberedPage(), 0);
  EXPECT_EQ(mode->GetReplayGroup(), FindScenarioIndexByName(ExtraMode::kReplayFile));
  EXPECT_EQ(mode->GetReplayOffset(), rm101Offset);
  ASSERT_TRUE(StepTo(0));
  EXPECT_FALSE(mode->GetDrawTask()->GetFlags() & GameTask::kVisible);
}

TEST_F(SubModeReplayTest, FirstVisitReplaysTheFirstSceneWithoutShowingTheMenu) {
  LoadReplayScenario(true, 0);
  ASSERT_TRUE(StartMode());
  bool shown = false;
  // Stepped by hand instead of with StepTo, because visibility has to be looked at after every
  // step; a menu shown for a single frame must fail the test.
  for (int i = 0; i < 200 && mode->GetState() != 0; ++i) {
    bool ok = true;
    ASSERT_TRUE(FrameWith([&] { ok = mode->Step(16); }));
    ASSERT_TRUE(ok);
    shown = shown || (mode->GetDrawTask()->GetFlags() & GameTask::kVisible);
  }
  EXPECT_EQ(mode->GetState(), 0u);
  EXPECT_FALSE(shown);
  EXPECT_EQ(mode->GetReplayOffset(), rm101Offset);
}

TEST_F(SubModeReplayTest, RightClickPressesTheBackButtonAndLeavesForTheTitle) {
  LoadReplayScenario(true, 1);
  ASSERT_TRUE(StartMode());
  ASSERT_TRUE(StepTo(6));
  bool ok = false;
  FrameWith([&] {
    // Set inside the frame and right before Step, so input handling earlier in the frame cannot
    // overwrite it.
    g_dwButtonPressed() = 0x02;
    ok = mode->Step(16);
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(mode->GetState(), 7u);
  EXPECT_EQ(mode->GetNextMode(), SubModeCommon::kModeTitle);
  EXPECT_EQ(mode->GetItem(ExtraMode::kBackId)->pictureState, 2u);
  // The mode holds its choice first; the shared object is checked for it once state 0 is reached.
  ASSERT_TRUE(StepTo(0, 2));
  EXPECT_EQ(common->GetNextMode(), SubModeCommon::kModeTitle);
  EXPECT_EQ(mode->GetReplayGroup(), -1);
}

TEST_F(SubModeReplayTest, AMissingFirstVisitFlagFailsTheStep) {
  LoadReplayScenario(false, 0);
  // Initialize succeeds without the variable; the first Step is where its absence shows.
  ASSERT_TRUE(StartMode());
  fixture::TraceCapture traces;
  bool ok = true;
  FrameWith([&] { ok = mode->Step(16); });
  EXPECT_FALSE(ok);
}

// ---- the switch ----

TEST_F(SubModeReplayTest, TheSwitchStartsTheNamedSubModeWithTheDrawPassOff) {
  struct Case {
    i32 mode;
    TaskProc action;  // null: a screen attached to the task
    i32 result;
  };
  // Modes 3 and 4 have no screen, so they expect -1 and the action the task had before. The title
  // expects no action but a GameTitleAction attached as the task's work.
  const Case cases[] = {{SubModeCommon::kModeGallery, StartCgGalleryAction, 0},
                        {SubModeCommon::kModeSceneReplay, StartSceneReplayModeAction, 0},
                        {SubModeCommon::kModeTitle, nullptr, 0},
                        {3, ScreenRootIdle, -1},
                        {4, ScreenRootIdle, -1}};
  for (const Case& c : cases) {
    GameTask task;
    // A known starting action, so a refused mode can be shown to have left the task alone.
    task.SetAction(ScreenRootIdle, 0);
    common->SetNextMode(c.mode);
    i32 result = 99;
    fixture::TraceCapture traces;
    FrameWith([&] {
      // Switched on first, so that finding it off afterwards is the work of the switch.
      GetTaskControler()->SetDrawEnabled(true);
      result = SubModeSwitchAction(&task);
    });
    EXPECT_EQ(result, c.result) << c.mode;
    if (c.action) {
      EXPECT_EQ(task.GetAction(), c.action) << c.mode;
    } else {
      EXPECT_NE(dynamic_cast<GameTitleAction*>(task.GetWork()), nullptr) << c.mode;
    }
    if (c.result == 0) EXPECT_FALSE(GetTaskControler()->IsDrawEnabled()) << c.mode;
    // The task is a local object, so the screen attached to it is released by hand before it goes
    // out of scope.
    if (task.GetWork()) task.CallReleaseCallback();
  }
}

// ---- scene replay mode ----

TEST(SceneReplayList, CharactersZeroToTwoHaveTheirScenesAndOthersNone) {
  struct Case {
    u32 character;
    u32 categories, scenes, firstScene;
    const char* firstLabel;
  };
  // The first scenes lie 20 apart: 1, 21 and 41. Characters 3 and 4 have a record with no
  // categories, while 5 has no record and gives null.
  const Case cases[] = {{0, 1, 5, 1, "rm101"}, {1, 1, 6, 21, "rm201"}, {2, 1, 4, 41, "rm301"}, {3, 0, 0, 0, ""},
                        {4, 0, 0, 0, ""}};
  for (const Case& c : cases) {
    const SceneCharacter* record = ReminiscencesResources::GetCharaScenes(c.character);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->categoryCount, c.categories) << c.character;
    // A record without categories has no first entry to read.
    if (!c.categories) continue;
    EXPECT_EQ(record->categories[0].sceneCount, c.scenes);
    EXPECT_EQ(record->categories[0].scenes[0].scene, c.firstScene);
    EXPECT_STREQ(record->categories[0].scenes[0].label, c.firstLabel);
  }
  fixture::TraceCapture traces;
  EXPECT_EQ(ReminiscencesResources::GetCharaScenes(5), nullptr);
}

TEST_F(SubModeReplayTest, ASceneIsNewUntilItHasBeenViewed) {
  // Each context is character, category and entry. Character 0 starts at scene 1, so entry 0 is
  // scene 1; character 1 starts at 21, so entry 5 is scene 26. Character 0 has five scenes, so its
  // entry 5 is past the end and never new.
  const u32 first[3] = {0, 0, 0}, other[3] = {1, 0, 5}, beyond[3] = {0, 0, 5};
  EXPECT_EQ(Reminiscences::GridQuery(1, first, nullptr), 1u);
  EXPECT_EQ(Reminiscences::GridQuery(1, other, nullptr), 1u);
  GlobalSave::SetSceneViewed(1);
  GlobalSave::SetSceneViewed(26);
  EXPECT_EQ(Reminiscences::GridQuery(1, first, nullptr), 0u);
  EXPECT_EQ(Reminiscences::GridQuery(1, other, nullptr), 0u);
  EXPECT_EQ(Reminiscences::GridQuery(2, first, nullptr), 0u);
  EXPECT_EQ(Reminiscences::GridQuery(1, beyond, nullptr), 0u);
}

TEST(SceneReplayCaption, FadesHalfAUnitAMillisecondWithinItsBounds) {
  Reminiscences mode;
  // The opacity has 16 fraction bits: 100 ms at half a unit each is 50 << 16, and one more
  // millisecond adds 1 << 15.
  mode.FadeCaption(100, true);
  EXPECT_EQ(mode.GetCaptionOpacity(), 50 << 16);
  mode.FadeCaption(1, true);
  EXPECT_EQ(mode.GetCaptionOpacity(), (50 << 16) + (1 << 15));
  mode.FadeCaption(100, false);
  // 50.5 less 50 leaves the half unit, so the fraction survives a change of direction.
  EXPECT_EQ(mode.GetCaptionOpacity(), 1 << 15);
  // A long frame (past 32 bits in the product) reaches the bound, not a wrapped value.
  mode.FadeCaption(40000, true);
  EXPECT_EQ(mode.GetCaptionOpacity(), Reminiscences::kCaptionFull);
  mode.FadeCaption(40000, false);
  EXPECT_EQ(mode.GetCaptionOpacity(), 0);
}

}  // namespace
