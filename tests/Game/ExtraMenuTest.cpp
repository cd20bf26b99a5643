// The extra menu stepped state by state without a stage: its rows as pages
// ask for them, its page and category switches, its two ways out, the music
// page's tracks over the live sound manager, and the scene pages' open
// scenes and replay start against an assembled "!回想.pek".
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Game/Game/Extra/GameExtraAction.h"
#include "Game/Game/Extra/GameExtraModeBgm.h"
#include "Game/Game/Extra/GameExtraModeCg.h"
#include "Game/Game/Extra/GameExtraModeScene.h"
#include "Game/Game/Title/GameTitleAction.h"
#include "Game/SaveControl/GlobalSave.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/SaveControl/ScenarioVariableStores.h"
#include "Game/Scenario/ScenarioMode.h"
#include "Game/Scenario/ScenarioNameTable.h"
#include "Game/Scenario/ScenarioPaths.h"
#include "Game/Scenario/VariableInformation.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/UserInterface/UIFControl.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "LibCompile/LabelDatabase.h"
#include "LibCompile/ScenarioAssembler.h"
#include "LibGaf/GafFormat.h"
#include "LibDx/DD.h"
#include "LibDx/DDS.h"
#include "LibGame/DataCache.h"
#include "LibGame/InputPlus.h"
#include "LibGame/PictureKey.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/PictureTypeCheck.h"
#include "LibGame/WheelAccumulator.h"
#include "Platform/System.h"
#include "SoundFixture.h"
#include "support/TempDir.h"
#include "support/VarcWriter.h"
#include "support/WindowArtWriter.h"

namespace {

using fixture::CellArtFrame;

// A button strip: four pieces of w x h, one cell each.
CellArtFrame Strip(u32 w, u32 h) { return {w, h * 4, w, h}; }

std::vector<u8> ExtraArchive() {
  std::vector<CellArtFrame> menu;
  const u32 sizes[12][2] = {{82, 30}, {54, 30}, {42, 30}, {58, 30}, {66, 30}, {74, 30},
                            {40, 30}, {40, 30}, {56, 36}, {40, 36}, {56, 36}, {50, 36}};
  for (const auto& s : sizes) menu.push_back(Strip(s[0], s[1]));
  std::vector<CellArtFrame> music = {{800, 600, 800, 600}};
  for (int i = 0; i < 17; ++i) music.push_back(Strip(i < 15 ? 204 : 84, i == 0 ? 60 : i < 15 ? 30 : 80));
  const std::vector<CellArtFrame> scenes = {{800, 600, 800, 600}, {800, 600, 800, 600}, {180, 135, 180, 135},
                                            {180, 135, 180, 135}};
  std::vector<CellArtFrame> gallery(8, CellArtFrame{800, 600, 800, 600});
  gallery.insert(gallery.end(), {{120, 90, 120, 90}, {120, 90, 120, 90}});
  gallery.insert(gallery.end(), 3, CellArtFrame{800, 600, 800, 600});
  gallery.insert(gallery.end(), {{320, 70, 320, 70}, Strip(58, 26), Strip(32, 26), Strip(32, 26), Strip(12, 18),
                                 Strip(18, 18)});
  gallery.insert(gallery.end(), 3, CellArtFrame{128, 36, 128, 36});
  return fixture::BuildVarc({{"extra.4ag", fixture::CellArtPicture("extra.4ag", menu)},
                             {"extra_cg.4ag", fixture::CellArtPicture("extra_cg.4ag", gallery)},
                             {"extra_bgm.4ag", fixture::CellArtPicture("extra_bgm.4ag", music)},
                             {"extra_scene.4ag", fixture::CellArtPicture("extra_scene.4ag", scenes)},
                             {"extra_scene2.4ag", fixture::CellArtPicture("extra_scene2.4ag", scenes)}})
      .bytes;
}

// A page of 30 items, 12 a page, with three categories.
class PagedTestPage : public GameExtraModeInfo {
 public:
  PagedTestPage() {
    m_columns = 3;
    m_rows = 4;
    m_hasCategories = true;
    m_categoryCount = 3;
  }
  i32 Enter(GameExtraAction* menu) override {
    GameExtraModeInfo::Enter(menu);
    m_itemCount = 30;
    return 0;
  }
  i32 OnButton(GameExtraAction*, i32 id) override {
    clicked.push_back(id);
    return 0;
  }
  std::vector<i32> clicked;
};

class ExtraMenuTest : public SoundFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(created);
    plat::Sys().SetDisplayLayout(plat::PixelLayout::Bgrx32);
    DisplayFormat() = {};
    ASSERT_TRUE(CDD::Init(nullptr));
    ASSERT_TRUE(screen.CreatePrimarySurface(0));
    ASSERT_TRUE(CDDS::SetupDisplayFormat());
    std::snprintf(DataFolder(), sizeof DataFolder(), "%s/", dir.Path().c_str());
    const std::vector<u8> archive = ExtraArchive();
    std::ofstream(dir / "gd.arc", std::ios::binary).write(reinterpret_cast<const char*>(archive.data()),
                                                          static_cast<std::streamsize>(archive.size()));
    ASSERT_TRUE(InitImageCodecs(&cache));
    SetPictureKeyName(gaf::kPictureKeyName);
    ASSERT_TRUE(GetUIFControl().Init());
    ASSERT_TRUE(CreateLiveSceneState());
    GlobalSave::SetDefaults();
    g_dwButtonPressed() = 0;
    savedBgmOn = GetSystemInf().IsBgmOn();
    savedCgVoiceAuto = GetSystemInf().IsCgVoiceAuto();
  }
  void TearDown() override {
    if (task.GetWork()) task.CallReleaseCallback();
    GetSystemInf().SetBgmOn(savedBgmOn);
    GetSystemInf().SetCgVoiceAuto(savedCgVoiceAuto);
    GlobalSave::SetDefaults();
    GetLabelDatabase().Free();
    GetLabelDatabase().SetNotify(nullptr, 0);
    ReleaseScenarioNameTable();
    ReleaseVariableInformation();
    ReleaseLiveSceneState();
    GetUIFControl().Release();
    ReleaseImageCodecs();
    cache.Clear();
    screen.Release();
    CDD::ReleaseDevice();
  }

  // The replay scenario and the clear flags of the second scene page.
  void LoadReplayScenario(const std::string& labels) {
    std::string error;
    scenario_data::AssembledData data;
    const std::string source =
        "var rv global 0\nvar flgClearCharSayane global 1\nvar flgClearCharNorika global 2\n"
        "var flgClearCharTesa global 3\nfile 0 \"story.txt\"\n*start\n    Return\n"
        // The assembler reads UTF-8; this file's narrow literals are Shift-JIS.
        "file 1 \"scenario\\\\!\xE5\x9B\x9E\xE6\x83\xB3.pek\"\n" +
        labels;
    ASSERT_TRUE(scenario_data::AssembleScenario(source, &data, &error)) << error;
    // The scenario's data folder is the data folder that holds "gd.arc".
    ASSERT_TRUE(scenario_data::WriteAssembled(data, DataFolder()));
    ASSERT_TRUE(LoadVariableInformation());
    ASSERT_TRUE(SyncSavedVariableTables());
    GetLabelDatabase().SetNotify(BuildScenarioNameTable, 0);
    ASSERT_EQ(GetLabelDatabase().LoadFile(LabelDatabasePath().c_str()), 0u);
    labelOffset = data.labelOffsets["1:rm205"];
  }

  // A menu on page, run until it waits for the player.
  GameExtraAction* Open(u32 page) {
    AttachExtraMenu(&task, page);
    menu = static_cast<GameExtraAction*>(task.GetWork());
    EXPECT_TRUE(Settle());
    return menu;
  }
  // Steps until the menu is interactive again (state 5).
  bool Settle() {
    for (int i = 0; i < 20; ++i) {
      if (TaskAction::ActionThunk(&task) != 0) return false;
      if (menu->GetState() == 5) return true;
    }
    return false;
  }
  ExtraButtonRow* Row(i32 id) {
    for (u32 i = 0; i < menu->GetButtonCount(); ++i)
      if (menu->GetButton(i)->id == id) return menu->GetButton(i);
    return nullptr;
  }
  std::vector<i32> RowIds() {
    std::vector<i32> ids;
    for (u32 i = 0; i < menu->GetButtonCount(); ++i) ids.push_back(menu->GetButton(i)->id);
    return ids;
  }
  // A click on the row's widget, taken in the next step.
  void Click(i32 id) {
    ExtraButtonRow* row = Row(id);
    ASSERT_NE(row, nullptr) << id;
    menu->OnButtonNotify(row->widget, kUIFButtonClicked);
    TaskAction::ActionThunk(&task);
  }
  // Frames past the music's short fade-out.
  void FadeOut() {
    for (int i = 0; i < 20; ++i) Frame(16);
  }
  // What the draw asks of the page for every row, without drawing.
  void Adjust() {
    for (u32 i = 0; i < menu->GetButtonCount(); ++i) menu->GetCurrentPage()->AdjustButton(menu, menu->GetButton(i));
  }

  testsupport::TempDir dir;
  DataCache cache;
  CDDS screen;
  GameTask task;
  GameExtraAction* menu = nullptr;
  bool savedBgmOn = true;
  bool savedCgVoiceAuto = false;
  u32 labelOffset = 0;
};

TEST_F(ExtraMenuTest, RowsFollowThePagesOfItemsAndTheCategories) {
  Open(GameExtraAction::kPageBgm);
  // One page of tracks and no categories: neither previous and next nor category tabs.
  std::vector<i32> ids = RowIds();
  EXPECT_EQ(ids.size(), 17u + 6u);
  EXPECT_EQ(std::count_if(ids.begin(), ids.end(), [](i32 id) { return id == 1000 || id == 1001 || (id >= 1008 && id <= 1011); }), 0);

  // A page with three pages of items and three categories.
  auto owned = std::make_unique<PagedTestPage>();
  PagedTestPage* paged = owned.get();
  menu->ReplacePage(GameExtraAction::kPageCg, std::move(owned));
  menu->SelectPage(GameExtraAction::kPageCg, GameExtraAction::kAnyCategory);
  menu->SetState(1);
  ASSERT_TRUE(Settle());
  ids = RowIds();
  for (i32 id : {1000, 1001, 1008, 1009, 1010}) EXPECT_NE(Row(id), nullptr) << id;
  EXPECT_EQ(Row(1011), nullptr);
  EXPECT_EQ(Row(1000)->pictureState, 3u);  // the first page: no previous
  EXPECT_EQ(Row(1001)->pictureState, 0u);
  Click(1001);
  ASSERT_TRUE(Settle());
  Click(1001);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(paged->GetItemPage(), 2);
  EXPECT_EQ(paged->GetItemsOnPage(), 6);
  EXPECT_EQ(Row(1000)->pictureState, 0u);
  EXPECT_EQ(Row(1001)->pictureState, 3u);  // the last page: no next
  // A disabled row does not take the click.
  Click(1001);
  EXPECT_EQ(menu->GetState(), 5u);
  EXPECT_EQ(paged->GetItemPage(), 2);

  // A category tab: back to the first page of items of that category.
  Click(1010);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(paged->GetCategory(), 2);
  EXPECT_EQ(paged->GetItemPage(), 0);
  EXPECT_EQ(menu->GetRequestedCategory(), 2u);
}

TEST_F(ExtraMenuTest, AnotherPageResetsTheCategoryAndTheSamePageKeepsIt) {
  Open(GameExtraAction::kPageScene);
  menu->SelectPage(GameExtraAction::kPageScene, 2);
  EXPECT_EQ(menu->GetRequestedCategory(), 2u);
  menu->SelectPage(GameExtraAction::kPageScene, GameExtraAction::kAnyCategory);
  EXPECT_EQ(menu->GetRequestedCategory(), 2u);
  menu->SelectPage(GameExtraAction::kPageBgm, GameExtraAction::kAnyCategory);
  EXPECT_EQ(menu->GetRequestedCategory(), 0u);
  EXPECT_EQ(menu->GetRequestedPage(), GameExtraAction::kPageBgm);
  // The tabs switch pages, the system-voice page's too.
  Click(1004);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(menu->GetCurrentPage(), menu->GetPage(GameExtraAction::kPageBgm));
  Click(1005);
  EXPECT_EQ(menu->GetState(), 1u);
  EXPECT_EQ(menu->GetRequestedPage(), GameExtraAction::kPageWss);
}

TEST_F(ExtraMenuTest, AMenuEndedWithItsTaskGivesBackItsWidgets) {
  Open(GameExtraAction::kPageScene2);
  ASSERT_FALSE(GetUIFControl().GetRoot()->GetChildren().empty());
  task.CallReleaseCallback();
  EXPECT_EQ(task.GetWork(), nullptr);
  EXPECT_TRUE(GetUIFControl().GetRoot()->GetChildren().empty());
}

TEST_F(ExtraMenuTest, CancelAndReturnBothLeaveForTheTitleWithoutItsOpening) {
  struct Case {
    const char* name;
    bool cancel;
  };
  for (const Case& c : {Case{"cancel", true}, Case{"return", false}}) {
    SCOPED_TRACE(c.name);
    Open(GameExtraAction::kPageScene);
    ASSERT_TRUE(IsBgmPlaying(12));
    if (c.cancel) {
      g_dwButtonPressed() = 0x100;
      TaskAction::ActionThunk(&task);
      g_dwButtonPressed() = 0;
    } else {
      Click(GameExtraAction::kReturn);
    }
    EXPECT_EQ(menu->GetState(), 6u);
    for (int i = 0; i < 5 && task.GetWork() == menu; ++i) TaskAction::ActionThunk(&task);
    EXPECT_EQ(task.GetWork(), nullptr);
    EXPECT_EQ(task.GetAction(), &StartTitleSkipIntro);
    // The menu's widgets are gone with it.
    EXPECT_TRUE(GetUIFControl().GetRoot()->GetChildren().empty());
  }
}

TEST_F(ExtraMenuTest, MusicPageShowsTheMenuMusicAndPlaysAndStopsTracks) {
  Open(GameExtraAction::kPageBgm);
  auto* page = static_cast<GameExtraModeBgm*>(menu->GetCurrentPage());
  // Entered while the menu's music plays: track 12 playing, play pressed.
  EXPECT_EQ(page->GetPlayingTrack(), 12);
  Adjust();
  EXPECT_EQ(Row(12)->pictureState, 2u);
  EXPECT_EQ(Row(GameExtraModeBgm::kPlay)->pictureState, 2u);

  // A track switches music on even when the player had it off.
  GetSystemInf().SetBgmOn(false);
  Click(1);
  EXPECT_TRUE(GetSystemInf().IsBgmOn());
  EXPECT_EQ(page->GetChosenTrack(), 1);
  EXPECT_EQ(page->GetPlayingTrack(), 1);
  EXPECT_TRUE(IsBgmPlaying(1));
  EXPECT_EQ(Row(GameExtraModeBgm::kStop)->pictureState, 0u);

  // Stop: nothing plays; the stop button is disabled.
  Click(GameExtraModeBgm::kStop);
  FadeOut();
  EXPECT_FALSE(IsBgmPlaying(1));
  EXPECT_EQ(page->GetPlayingTrack(), -1);
  EXPECT_EQ(Row(GameExtraModeBgm::kStop)->pictureState, 3u);
  // Play plays the chosen track again.
  Click(GameExtraModeBgm::kPlay);
  EXPECT_TRUE(IsBgmPlaying(1));

  // A track that stops by itself: within one frame nothing is shown playing.
  BgmCommand(0, 0, false, 0, 256);
  Frame(16);
  TaskAction::ActionThunk(&task);
  EXPECT_EQ(page->GetPlayingTrack(), -1);
  EXPECT_EQ(Row(GameExtraModeBgm::kPlay)->pictureState, 0u);
  EXPECT_EQ(Row(GameExtraModeBgm::kStop)->pictureState, 3u);
}

TEST_F(ExtraMenuTest, PlayWithNothingChosenOnlyStopsTheMusic) {
  Open(GameExtraAction::kPageBgm);
  Click(GameExtraModeBgm::kPlay);
  FadeOut();
  EXPECT_FALSE(IsBgmPlaying(12));
  EXPECT_EQ(static_cast<GameExtraModeBgm*>(menu->GetCurrentPage())->GetPlayingTrack(), -1);
}

TEST_F(ExtraMenuTest, ScenePagesOpenScenesByTheirBitsAndByTheClearFlags) {
  LoadReplayScenario("*rm101\n    EndReplay\n");
  GlobalSave::SetSceneOpened(2);
  *FindGlobalVariable("flgClearCharNorika") = 1;
  Open(GameExtraAction::kPageScene);
  EXPECT_EQ(Row(0)->pictureState, 3u);
  EXPECT_EQ(Row(1)->pictureState, 0u);
  EXPECT_EQ(Row(2)->pictureState, 3u);
  Click(1004 + 2);  // the second scene page
  ASSERT_TRUE(Settle());
  std::vector<u32> states;
  for (i32 i = 0; i < 9; ++i) states.push_back(Row(i)->pictureState);
  EXPECT_EQ(states, (std::vector<u32>{3, 3, 3, 0, 0, 0, 3, 3, 3}));
}

TEST_F(ExtraMenuTest, AMissingSceneLabelLeavesThePageAsItWas) {
  LoadReplayScenario("*rm101\n    EndReplay\n");
  GlobalSave::SetSceneOpened(2);
  Open(GameExtraAction::kPageScene);
  Click(1);  // rm102 is not in the scenario
  EXPECT_EQ(task.GetWork(), menu);
  EXPECT_FALSE(menu->IsChangePending());
  EXPECT_EQ(menu->GetState(), 5u);
  EXPECT_EQ(Row(1003)->shown, 0);
  EXPECT_FALSE(menu->GetRootWidget()->IsDisabled());
}

TEST_F(ExtraMenuTest, AnOpenSceneStartsItsReplayThatReturnsToItsPage) {
  LoadReplayScenario("*rm201\n    EndReplay\n*rm205\n    EndReplay\n");
  *FindGlobalVariable("flgClearCharNorika") = 1;
  Open(GameExtraAction::kPageScene2);
  Click(4);  // rm205
  EXPECT_EQ(task.GetWork(), nullptr);
  EXPECT_EQ(task.GetAction(), &StartReplayAction);
  EXPECT_EQ(GetReplayReturnAction(), &ReturnToScenePage2);
  EXPECT_EQ(GetScriptOffset(), static_cast<i32>(labelOffset));
  EXPECT_TRUE(GetUIFControl().GetRoot()->GetChildren().empty());
  // The return: a fresh menu on the second scene page with category 0 and its opening fades.
  ASSERT_EQ(ReturnToScenePage2(&task), 0);
  menu = static_cast<GameExtraAction*>(task.GetWork());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetRequestedPage(), GameExtraAction::kPageScene2);
  EXPECT_EQ(menu->GetRequestedCategory(), 0u);
  TaskAction::ActionThunk(&task);
  TaskAction::ActionThunk(&task);
  EXPECT_EQ(menu->GetState(), 2u);  // the first fade
  ASSERT_TRUE(Settle());
}

// ---- the gallery ----

class GalleryTest : public ExtraMenuTest {
 protected:
  GameExtraModeCg* OpenGallery() {
    Open(GameExtraAction::kPageCg);
    return static_cast<GameExtraModeCg*>(menu->GetCurrentPage());
  }
  ExtraButtonRow* ViewerRow(GameExtraModeCg* page, i32 id) {
    for (ExtraButtonRow& row : page->GetViewerRows())
      if (row.id == id) return &row;
    return nullptr;
  }
  // Steps the viewer until it waits for the player.
  void Show(GameExtraModeCg* page) {
    for (int i = 0; i < 5 && page->GetViewerStep() != 3; ++i) TaskAction::ActionThunk(&task);
    ASSERT_EQ(page->GetViewerStep(), 3u);
  }
  void Press(u32 buttons) {
    g_dwButtonPressed() = buttons;
    TaskAction::ActionThunk(&task);
    g_dwButtonPressed() = 0;
  }
  void Wheel(i32 notches) {
    g_WheelAccumulator().OnWheel(notches * 120);
    TaskAction::ActionThunk(&task);
    g_WheelAccumulator().EndFrame(2000);
  }
  void ViewerClick(GameExtraModeCg* page, i32 id) {
    ExtraButtonRow* row = ViewerRow(page, id);
    ASSERT_NE(row, nullptr) << id;
    page->OnButtonNotify(row->widget, kUIFButtonClicked);
    TaskAction::ActionThunk(&task);
  }
};

TEST_F(GalleryTest, SeenPicturesComeFirstAndOnlyThoseOpenTheirThumbnail) {
  for (u32 n : {162u, 160u, 174u, 176u}) GlobalSave::SetCgOpened(n);
  GameExtraModeCg* page = OpenGallery();
  const std::vector<ExtraPageItem>& items = page->GetItems();
  ASSERT_EQ(items.size(), 18u);
  // (157, 158, 162, 159, 160, 163, 161, 164) with 162 and 160 seen.
  EXPECT_EQ(items[9], (ExtraPageItem{162, 160, 162, 159, 160, 163, 161, 164, 162, 2, 1, 8}));
  EXPECT_EQ(items[0][10], 0);
  EXPECT_EQ(Row(0)->pictureState, 3u);
  EXPECT_EQ(Row(9)->pictureState, 0u);
  Click(0);  // closed: nothing opens
  EXPECT_EQ(menu->GetState(), 5u);

  // (172 to 176) with two seen, on the second page: markers for all five, the first two usable.
  Click(GameExtraAction::kNextPage);
  ASSERT_TRUE(Settle());
  Click(0);
  ASSERT_EQ(menu->GetState(), 9u);
  for (i32 k = 0; k < 8; ++k) {
    const ExtraButtonRow* marker = ViewerRow(page, GameExtraModeCg::kFirstMarker + k);
    EXPECT_EQ(marker->pictureState, k < 2 ? 0u : 3u) << k;
    EXPECT_EQ(marker->shown & 1, k < 5 ? 0 : 1) << k;
  }
  Show(page);
  EXPECT_TRUE(page->IsShowing());
  EXPECT_EQ(Row(1003)->shown, -1);  // the menu's buttons are hidden under the picture
}

TEST_F(GalleryTest, TheWheelStepsThroughTheSeenPicturesAndPastTheLastCloses) {
  for (u32 n : {174u, 176u}) GlobalSave::SetCgOpened(n);
  GameExtraModeCg* page = OpenGallery();
  Click(GameExtraAction::kNextPage);
  ASSERT_TRUE(Settle());
  Click(0);
  Show(page);
  Wheel(1);  // up on the first: stays
  EXPECT_EQ(page->GetVariation(), 0);
  EXPECT_EQ(page->GetViewerStep(), 3u);
  Wheel(-1);
  EXPECT_EQ(page->GetVariation(), 1);
  Show(page);
  Wheel(1);
  EXPECT_EQ(page->GetVariation(), 0);
  Show(page);
  Wheel(-1);
  Show(page);
  Wheel(-1);  // past the last seen picture
  EXPECT_EQ(page->GetSelected(), -1);
  EXPECT_EQ(menu->GetState(), 3u);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Row(1003)->shown, 0);
}

TEST_F(GalleryTest, WithThePanelHiddenARightClickShowsItAgainInsteadOfClosing) {
  GlobalSave::SetCgOpened(137);
  GameExtraModeCg* page = OpenGallery();
  Click(1);
  Show(page);
  ViewerClick(page, GameExtraModeCg::kHidePanel);
  EXPECT_FALSE(page->IsPanelVisible());
  EXPECT_TRUE(page->GetViewerRoot()->IsDisabled());
  Press(0x02);
  EXPECT_TRUE(page->IsPanelVisible());
  EXPECT_EQ(menu->GetState(), 9u);
  Press(0x02);
  EXPECT_EQ(menu->GetState(), 3u);
}

TEST_F(GalleryTest, TheCommentIsSpokenOnOpeningOnlyWithTheSettingAndAlwaysByItsButton) {
  GlobalSave::SetCgOpened(137);
  for (bool automatic : {false, true}) {
    SCOPED_TRACE(automatic);
    GetSystemInf().SetCgVoiceAuto(automatic);
    GameExtraModeCg* page = OpenGallery();
    const size_t before = output.Count("extra_comment.bin:1");
    Click(1);  // thumbnail 1 of the first category: entry 1
    Show(page);
    EXPECT_EQ(output.Count("extra_comment.bin:1"), before + (automatic ? 1 : 0));
    ViewerClick(page, GameExtraModeCg::kComment);
    EXPECT_EQ(output.Count("extra_comment.bin:1"), before + (automatic ? 2 : 1));
    task.CallReleaseCallback();
  }
}

}  // namespace
