// The music room and the gallery mode's viewer on the real task controller
// and widget toolkit, headless, each started as the root task's action: the
// room's opening, its choices and ways out; the viewer's panel, pans and
// variations; and the gallery's CG list over the global save's bits.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Game/Game/BgmMode/BgmMode.h"
#include "Game/Game/CgMode/CGMode.h"
#include "Game/Game/CgMode/CGModeResources.h"
#include "Game/Game/CgMode/CgModeViewer.h"
#include "Game/Game/ExtraMode/SubModeSwitch.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/SaveControl/GlobalSave.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "ScreenFixture.h"
#include "support/PngFixture.h"
#include "support/TraceCapture.h"
#include "support/VarcWriter.h"
#include "support/WindowArtWriter.h"

namespace {

using fixture::CellArtFrame;

// The sheet is the cell size times the grid, followed by the size of one cell: Strip(103, 34, 2,
// 4) describes a 206x136 sheet cut into cells of 103x34.
CellArtFrame Strip(u32 w, u32 h, u32 columns, u32 rows) { return {w * columns, h * rows, w, h}; }

// kMissing leaves the viewer's layout out of the archive altogether. kBroken stores 64 filler
// bytes under its name, so the entry is found but cannot be read as a layout. The two lead to
// different error reports.
enum class ViewerLayout { kWhole, kMissing, kBroken };

// "gd.arc": the shared layout, the room's layout and the viewer's.
std::vector<u8> GalleryArchive(bool withRoomLayout = true, ViewerLayout viewerLayout = ViewerLayout::kWhole) {
  std::vector<CellArtFrame> common;
  for (int i = 0; i < 5; ++i) common.push_back(Strip(103, 34, 2, 4));
  common.push_back({29, 30, 29, 30});
  common.insert(common.end(), {Strip(84, 30, 1, 4), Strip(56, 30, 1, 4), Strip(42, 30, 1, 4), Strip(56, 30, 1, 4)});
  common.insert(common.end(), {{160, 40, 160, 40}, {800, 600, 800, 600}, {108, 83, 108, 83}, {108, 83, 108, 83},
                               Strip(100, 75, 1, 3), {30, 16, 30, 16}});
  // The room's layout is the 800x600 background, one label strip for each item and a closing 29x30
  // frame, so kItemCount + 2 frames in that order.
  std::vector<CellArtFrame> room = {{800, 600, 800, 600}};
  for (u32 i = 0; i < BgmMode::kItemCount; ++i) {
    // The label sizes come from the room's own table, so the artwork keeps matching the rows when
    // the table changes.
    const MusicRoomItem& row = BgmMode::GetRow(i);
    room.push_back(Strip(static_cast<u32>(row.labelWidth), static_cast<u32>(row.labelHeight), 2, 3));
  }
  room.push_back({29, 30, 29, 30});
  // Twelve frames in all: three plain 100x24 ones, six button strips, an 8x8 piece and two of
  // 307x70.
  std::vector<CellArtFrame> viewer(3, CellArtFrame{100, 24, 100, 24});
  viewer.insert(viewer.end(), {Strip(54, 23, 1, 4), Strip(18, 18, 1, 4), Strip(25, 24, 1, 4), Strip(25, 24, 1, 4),
                               Strip(61, 27, 1, 4), Strip(15, 18, 2, 4), {8, 8, 8, 8}, {307, 70, 307, 70},
                               {307, 70, 307, 70}});
  std::vector<fixture::VarcEntry> entries = {
      {"SubModeCommon.4ag", fixture::CellArtPicture("SubModeCommon.4ag", common)}};
  // kMissing satisfies neither this test nor the one for kBroken, so no entry with the viewer's
  // name is written.
  if (viewerLayout == ViewerLayout::kWhole)
    entries.push_back({"CgViewer.4ag", fixture::CellArtPicture("CgViewer.4ag", viewer)});
  if (viewerLayout == ViewerLayout::kBroken) entries.push_back({"CgViewer.4ag", std::vector<u8>(64, 0x5A)});
  if (withRoomLayout) entries.push_back({"BgmMode.4ag", fixture::CellArtPicture("BgmMode.4ag", room)});
  entries.push_back({"CgMode.4ag", fixture::CellArtPicture("CgMode.4ag", {{800, 600, 800, 600}})});
  for (const char* sheet : {"SubModeThumb-00-0.png", "SubModeThumb-02-0.png"})
    entries.push_back({sheet, fixture::PatternPng(432, 332, 6, 3)});
  return fixture::BuildVarc(entries).bytes;
}

// Screen coordinates inside item i's label.
std::string ClickItem(u32 i) {
  // The point lies 10 pixels inside the label's left edge and half way down the row, both taken
  // from the table. In these scripts a "+" time counts from the line before it, so the press comes
  // 16 ms after the move and the release 32 ms after the press.
  const MusicRoomItem& row = BgmMode::GetRow(i);
  const int x = row.x + row.labelX + 10, y = row.y + row.height / 2;
  return "0 move " + std::to_string(x) + " " + std::to_string(y) + "\n+16 button down left\n+32 button up left\n";
}

// Base fixture for the room and, through CgViewerTest, for the viewer. It writes a new archive for
// each test and puts back the system settings it changes, since those are global and outlive the
// test.
class MusicRoomTest : public ScreenTest {
 protected:
  // The base set-up runs first because the archive is written into its directory. The settings are
  // read before the screen effect is overridden, so TearDown has the earlier values to restore.
  void SetUp() override {
    ScreenTest::SetUp();
    WriteGallery(true);
    savedEffect = GetSystemInf().GetScreenEffect(true);
    savedAutoSelect = GetSystemInf().IsAutoSelectDefault();
    GetSystemInf().SetScreenEffect(1);
  }
  void TearDown() override {
    ScreenRootWork() = nullptr;
    // The root task may still hold a room or a viewer when a test ends early. Its release callback
    // runs before the idle action replaces the running one, and all of this happens before the
    // base fixture tears down.
    if (GameTask* root = GetRootTask()) {
      root->CallReleaseCallback();
      root->SetAction(ScreenRootIdle, 0);
    }
    GetSystemInf().SetScreenEffect(savedEffect);
    GetSystemInf().SetAutoSelectDefault(savedAutoSelect);
    // Tests that make a start fail go through the fatal report, which must not carry over into the
    // next test.
    ClearFatalReport();
    ScreenTest::TearDown();
  }
  // The file is truncated, so a test can call this again after SetUp to replace the whole archive.
  // That has to happen before the start action is run, as MissingLayoutFailsTheStart and
  // FailedStart do.
  void WriteGallery(bool withRoomLayout, ViewerLayout viewerLayout = ViewerLayout::kWhole) {
    const std::vector<u8> archive = GalleryArchive(withRoomLayout, viewerLayout);
    std::ofstream(dir / "gd.arc", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  }

  // Starts the room as the root task's action and runs it until it waits
  // for the player; the room, or null.
  BgmMode* Open() {
    GetRootTask()->SetAction(StartMusicRoomAction, 0);
    // The limit of 300 frames turns an opening that hangs into a test failure instead of an
    // endless loop.
    for (int i = 0; i < 300; ++i) {
      if (!Frames(1)) return nullptr;
      // The work is fetched again after every frame, because setting the action does not yet
      // create the room. Until the root's work is a BgmMode the cast gives null and the loop goes
      // on.
      auto* room = dynamic_cast<BgmMode*>(GetRootTask()->GetWork());
      if (room && room->GetState() == 8) return room;
    }
    ADD_FAILURE() << "the room never waited for the player";
    return nullptr;
  }
  // Plays the script; the room stops being stepped once it hands the task
  // to the switch (the title is not part of these tests).
  bool PlayInRoom(const std::string& script, int frames) {
    // The action is checked in the callback during the script and not after it, since the frames
    // left over would otherwise run the switch and start the next mode.
    return Play(script, frames, [](int) {
      GameTask* root = GetRootTask();
      if (root->GetAction() == SubModeSwitchAction) root->SetAction(ScreenRootIdle, 0);
    });
  }
  // Null when the root task has no work or its work is something other than the music room.
  BgmMode* Room() { return dynamic_cast<BgmMode*>(GetRootTask()->GetWork()); }

  u32 savedEffect = 0;
  bool savedAutoSelect = false;
};

TEST_F(MusicRoomTest, OpensWithItsTracksFadedInAndTheFamilysMusicLit) {
  BgmMode* room = Open();
  ASSERT_NE(room, nullptr);
  SubModeCommon* common = GetSubModeCommon();
  ASSERT_NE(common, nullptr);
  // Track numbers and item indices are separate scales: track 1 is item 0 here, and track 16 is
  // item 13 in the next test.
  EXPECT_EQ(common->GetCurrentMusic(), 1);
  EXPECT_EQ(room->LitItem(), 0);
  for (u32 i = 0; i < BgmMode::kItemCount; ++i) {
    const ChocoItemA& item = room->GetItem(i);
    EXPECT_TRUE(item.IsIdle()) << i;
    // 256 is full opacity, so together with IsIdle this shows that the fade has run to its end and
    // not merely paused.
    EXPECT_EQ(item.opacity, 256) << i;
    EXPECT_EQ(item.x, BgmMode::GetRow(i).x) << i;
    EXPECT_EQ(item.y, BgmMode::GetRow(i).y) << i;
  }
  ASSERT_NE(room->GetRootWidget(), nullptr);
  EXPECT_FALSE(room->GetRootWidget()->IsBlocked());
  // kStateCount is the first value past the last state. It has to be refused and must leave the
  // current state, 8, as it was.
  EXPECT_FALSE(room->SetState(BgmMode::kStateCount));
  EXPECT_EQ(room->GetState(), 8u);
}

TEST_F(MusicRoomTest, ChoosingAnotherTrackWaitsForTheOldMusicThenPlaysItLit) {
  BgmMode* room = Open();
  ASSERT_NE(room, nullptr);
  // Track 16 is the last item; while the old music ends the frame is deaf
  // and the chosen item shows lit and pressed.
  bool sawWait = false;
  // The wait, state 9, lasts just some of the six frames, so its conditions are checked from
  // inside the script. sawWait then proves that the checks ran at all; without it a room that
  // skipped the wait would pass.
  ASSERT_TRUE(Play(ClickItem(13), 6, [&](int) {
    if (room->GetState() != 9) return;
    sawWait = true;
    EXPECT_EQ(room->GetPendingTrack(), 16);
    EXPECT_EQ(room->LitItem(), 13);
    EXPECT_EQ(room->GetItem(13).pictureState, 2u);
    EXPECT_TRUE(room->GetRootWidget()->IsBlocked());
  }));
  EXPECT_TRUE(sawWait);
  EXPECT_EQ(room->GetState(), 8u);
  EXPECT_EQ(GetSubModeCommon()->GetCurrentMusic(), 16);
  // The pending track goes back to 0 once it has become the current music, which tells a finished
  // change from one still waiting.
  EXPECT_EQ(room->GetPendingTrack(), 0);
  EXPECT_EQ(room->LitItem(), 13);
  EXPECT_FALSE(room->GetRootWidget()->IsBlocked());
}

TEST_F(MusicRoomTest, ChoosingTheTrackThatPlaysOnlyGivesTheInputBack) {
  BgmMode* room = Open();
  ASSERT_NE(room, nullptr);
  bool waited = false;
  // State 9 is looked for in every frame, because it could come and go before the script ends and
  // the final state would not show it.
  ASSERT_TRUE(Play(ClickItem(0), 6, [&](int) { waited = waited || room->GetState() == 9; }));
  EXPECT_FALSE(waited);
  EXPECT_EQ(room->GetState(), 8u);
  EXPECT_EQ(GetSubModeCommon()->GetCurrentMusic(), 1);
  // The click blocks the frame's input even when there is nothing to change, so the room has to
  // unblock it on this path too.
  EXPECT_FALSE(room->GetRootWidget()->IsBlocked());
}

TEST_F(MusicRoomTest, RightClickAndCancelLeaveTheFamilyForTheTitle) {
  // Key 27 is Escape. Both scripts have to lead to the same leave.
  const std::string scripts[] = {"0 button down right\n+16 button up right\n", "0 key down 27\n+16 key up 27\n"};
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    // The previous pass ended with its room released, so each script needs a newly opened one.
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(PlayInRoom(script, 4));
    EXPECT_EQ(GetRootTask()->GetWork(), nullptr);  // the room is gone with its leave
    EXPECT_EQ(GetSubModeCommon()->GetNextMode(), SubModeCommon::kModeTitle);
    // The family's music goes on across the leave.
    EXPECT_EQ(GetSubModeCommon()->GetCurrentMusic(), 1);
    // The shared part outlives the room. Without this reset the second script would find the title
    // mode left by the first and pass without having set it.
    GetSubModeCommon()->SetNextMode(0);
  }
}

TEST_F(MusicRoomTest, FrameButtonsLeadToTheOtherSubModes) {
  struct Case {
    u32 button;
    i32 mode;
  };
  // Frame button 0 leads to mode 0 and button 1 to mode 1. The two expected values differ, so the
  // second pass cannot succeed on the mode stored by the first.
  for (const Case& c : {Case{0, 0}, Case{1, 1}}) {
    SCOPED_TRACE(c.button);
    BgmMode* room = Open();
    ASSERT_NE(room, nullptr);
    ChocoItemA* button = room->GetFrame().GetButton(c.button);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->widget, nullptr);
    // The click goes 5 pixels inside the widget's corner on the screen, so it follows the frame's
    // layout instead of relying on fixed coordinates.
    const int x = button->widget->GetAbsX() + 5, y = button->widget->GetAbsY() + 5;
    ASSERT_TRUE(PlayInRoom("0 move " + std::to_string(x) + " " + std::to_string(y) +
                               "\n+16 button down left\n+32 button up left\n",
                           6));
    EXPECT_EQ(GetRootTask()->GetWork(), nullptr);
    EXPECT_EQ(GetSubModeCommon()->GetNextMode(), c.mode);
  }
}

TEST_F(MusicRoomTest, SelectDefaultFocusesTheFirstTrackOnceTheTracksAreIn) {
  // The setting has to be in place before the start, as the focus is given during the opening.
  // TearDown restores the saved value.
  GetSystemInf().SetAutoSelectDefault(true);
  BgmMode* room = Open();
  ASSERT_NE(room, nullptr);
  ASSERT_NE(room->GetItem(0).widget, nullptr);
  EXPECT_TRUE(room->GetItem(0).widget->HasFocus());
  EXPECT_EQ(room->GetHovered(), 0);
}

TEST_F(MusicRoomTest, CommandInputDuringTheOpeningCutsTheFadesShort) {
  // The room is started by hand here, because Open would sit through the whole opening before any
  // key could be sent.
  GetRootTask()->SetAction(StartMusicRoomAction, 0);
  // A decide key in the first frames: the frame's opening, the cross-fade
  // and the items' fades end at once.
  int frames = 0;
  // frames takes the index of the first callback that finds the room waiting; 0 stands for "not
  // seen yet". Key 13 is Enter, and it stays down for 200 ms of the opening.
  ASSERT_TRUE(Play("0 key down 13\n+200 key up 13\n", 40, [&](int i) {
    BgmMode* room = Room();
    if (room && room->GetState() == 8 && frames == 0) frames = i;
  }));
  ASSERT_NE(Room(), nullptr);
  EXPECT_EQ(Room()->GetState(), 8u);
  EXPECT_GT(frames, 0);
  // The bound of 20 frames is what separates a shortened opening from one that merely finishes,
  // which Open allows 300 frames for.
  EXPECT_LT(frames, 20);
}

TEST_F(MusicRoomTest, MissingLayoutFailsTheStart) {
  // The archive is written again without BgmMode.4ag while all its other entries stay, so the
  // failure can come from the room's layout alone.
  WriteGallery(false);
  GetRootTask()->SetAction(StartMusicRoomAction, 0);
  EXPECT_FALSE(GetTaskControler()->RunFrame());
}

// ---- the gallery's viewer ----

class CgViewerTest : public MusicRoomTest {
 protected:
  // The shared part is created last, when the archive is on disk and the save has been reduced to
  // a single opened picture, 137. That one picture is why the tests find an opened count of 1 and
  // no paging.
  void SetUp() override {
    MusicRoomTest::SetUp();
    GlobalSave::SetDefaults();
    GlobalSave::SetCgOpened(137);
    savedBleep = GetSystemInf().IsBleep();
    savedCgVoiceAuto = GetSystemInf().IsCgVoiceAuto();
    GetSystemInf().SetCgVoiceAuto(false);
    // An ASSERT inside the lambda returns from the lambda alone. The outer one is needed to stop
    // the set-up when the frame fails.
    ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(CreateSubModeCommon(DataFolder(), -1, nullptr, 0)); }));
  }
  void TearDown() override {
    GetSystemInf().SetBleep(savedBleep);
    GetSystemInf().SetCgVoiceAuto(savedCgVoiceAuto);
    // The global save is shared by all tests in the process, so the opened and viewed bits of
    // picture 137 are cleared again here.
    GlobalSave::SetDefaults();
    MusicRoomTest::TearDown();
  }
  // Opens the viewer on entry 0 of the character and runs it until it
  // waits for the player; the viewer, or null.
  CgModeViewer* OpenViewer(i32 character) {
    // The viewer receives an entry index and the shared part, so the character and page that the
    // index belongs to must be set before it is opened.
    GetSubModeCommon()->SetCharacter(character);
    GetSubModeCommon()->SetRememberedPage(0);
    EXPECT_TRUE(FrameWith([] { EXPECT_TRUE(OpenCgViewer(GetSubModeCommon(), 0)); }));
    for (int i = 0; i < 100; ++i) {
      if (!Frames(1)) return nullptr;
      // The root task is asked for anew after each frame, because the viewer runs as a root pushed
      // over the earlier one. A task pointer taken before the opening would name the wrong task.
      auto* viewer = dynamic_cast<CgModeViewer*>(GetRootTask()->GetWork());
      if (viewer && viewer->GetState() == 13) return viewer;
    }
    ADD_FAILURE() << "the viewer never waited for the player";
    return nullptr;
  }
  std::string ClickPanelButton(CgModeViewer* viewer, u32 id) {
    // Button positions are relative to the panel. The panel's x is read from the viewer because it
    // slides between kPanelX and 800, while its y is a constant; the click goes to the middle of
    // the button.
    const CgViewerButton& b = viewer->GetButton(id);
    const int x = viewer->GetPanelX() + b.x + b.width / 2, y = CgModeViewer::kPanelY + b.y + b.height / 2;
    return "0 move " + std::to_string(x) + " " + std::to_string(y) + "\n+16 button down left\n+32 button up left\n";
  }

  // The traces of a viewer start over the given layout, which fails the frame.
  std::string FailedStart(ViewerLayout layout) {
    // The layout is swapped before the capture begins. Opening the viewer still succeeds, and the
    // failure appears in the frame after it, when the viewer starts and RunFrame returns false.
    WriteGallery(true, layout);
    fixture::TraceCapture capture;
    EXPECT_TRUE(FrameWith([] { EXPECT_TRUE(OpenCgViewer(GetSubModeCommon(), 0)); }));
    EXPECT_FALSE(GetTaskControler()->RunFrame());
    return capture.Text();
  }

  bool savedBleep = false;
  bool savedCgVoiceAuto = false;
};

TEST_F(CgViewerTest, PanelHidesAndCancelBringsItBackThenClosesMarkingThePictureViewed) {
  CgModeViewer* viewer = OpenViewer(0);
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->IsPanelShown());
  EXPECT_EQ(viewer->GetPanelX(), CgModeViewer::kPanelX);
  EXPECT_EQ(viewer->GetCurrentCg(), 137u);
  // One opened entry: no paging.
  EXPECT_EQ(viewer->GetOpenedCount(), 1u);
  EXPECT_EQ(viewer->GetButton(CgModeViewer::kPrevious).enabled, 0);
  EXPECT_EQ(viewer->GetButton(CgModeViewer::kNext).enabled, 0);

  // The twenty frames leave the panel time to slide out. The last move takes the cursor to (100,
  // 100), away from where the panel was.
  ASSERT_TRUE(Play(ClickPanelButton(viewer, CgModeViewer::kHide) + "+100 move 100 100\n", 20));
  EXPECT_FALSE(viewer->IsPanelShown());
  // The screen is 800 wide, so a panel at x 800 lies completely beyond the right edge.
  EXPECT_EQ(viewer->GetPanelX(), 800);
  EXPECT_EQ(viewer->GetState(), 13u);
  // Showing the picture does not mark it yet; the mark is set when the viewer closes.
  EXPECT_FALSE(GlobalSave::IsCgViewed(137));

  // Cancel with the panel hidden: the panel comes back.
  ASSERT_TRUE(Play("0 key down 27\n+16 key up 27\n", 20));
  EXPECT_TRUE(viewer->IsPanelShown());
  EXPECT_EQ(viewer->GetPanelX(), CgModeViewer::kPanelX);
  // Cancel with the panel shown closes the viewer; the picture is viewed.
  GetSubModeCommon()->SetRememberedPage(5);
  ASSERT_TRUE(Play("0 key down 27\n+16 key up 27\n", 6));
  EXPECT_EQ(dynamic_cast<CgModeViewer*>(GetRootTask()->GetWork()), nullptr);
  EXPECT_TRUE(GlobalSave::IsCgViewed(137));
  // The page was set to 5 just before the close, so finding 0 proves that closing writes the page
  // of entry 0 back for the gallery.
  EXPECT_EQ(GetSubModeCommon()->GetRememberedPage(), 0);
}

TEST_F(CgViewerTest, TallPicturePansDownAndBackAtAHundredPixelsASecond) {
  CgModeViewer* viewer = OpenViewer(0);
  ASSERT_NE(viewer, nullptr);
  // With a 600-pixel-high screen, 1000 - 600 leaves 400 pixels to pan, so y runs from 0 to -400.
  // The width fits exactly and x has no room to move.
  viewer->SetPictureSize(800, 1000);
  viewer->SetScrollState(CgModeViewer::kScrollPanDown);
  // 62 frames of 16 ms are 992 ms: 99 pixels, the parts of a pixel carried.
  for (int i = 0; i < 62; ++i) EXPECT_TRUE(viewer->Scroll(16));
  // 992 ms at 100 pixels a second are 99.2 pixels. A frame is worth 1.6, so dropping the fraction
  // each time would move 1 pixel a frame and end at -62.
  EXPECT_EQ(viewer->GetScrollY(), -99);
  // A full pan of 400 pixels takes 4000 ms or 250 frames, so 400 rounds are enough for each
  // direction and still end the loop if the pan fails to turn.
  for (int i = 0; i < 400 && viewer->GetScrollState() == CgModeViewer::kScrollPanDown; ++i) viewer->Scroll(16);
  EXPECT_EQ(viewer->GetScrollY(), -400);
  // On reaching the bottom the pan turns round by itself; on reaching the top again it goes idle
  // without starting over.
  EXPECT_EQ(viewer->GetScrollState(), static_cast<u32>(CgModeViewer::kScrollPanUp));
  for (int i = 0; i < 400 && viewer->GetScrollState() == CgModeViewer::kScrollPanUp; ++i) viewer->Scroll(16);
  EXPECT_EQ(viewer->GetScrollY(), 0);
  EXPECT_EQ(viewer->GetScrollState(), static_cast<u32>(CgModeViewer::kScrollIdle));

  // Any command input stops the pan where it is.
  viewer->SetScrollState(CgModeViewer::kScrollPanDown);
  for (int i = 0; i < 10; ++i) viewer->Scroll(16);
  const i32 stopped = viewer->GetScrollY();
  // The pan must really have moved, by 16 pixels after 160 ms, or the comparison after the key
  // press would hold for a picture that stood still.
  ASSERT_LT(stopped, 0);
  ASSERT_TRUE(Play("0 key down 13\n+16 key up 13\n", 2));
  EXPECT_EQ(viewer->GetScrollState(), static_cast<u32>(CgModeViewer::kScrollIdle));
  ASSERT_TRUE(Frames(10));
  EXPECT_EQ(viewer->GetScrollY(), stopped);
}

TEST_F(CgViewerTest, DragPastTheThresholdMovesTheLargePictureWithTheCursor) {
  CgModeViewer* viewer = OpenViewer(0);
  ASSERT_NE(viewer, nullptr);
  // 1600x1200 against a screen of 800x600 lets x go down to -800 and y down to -600.
  viewer->SetPictureSize(1600, 1200);
  viewer->SetScrollState(CgModeViewer::kScrollIdle);
  // Pressed on the picture, moved 3 pixels (no drag yet), then 50 and 60
  // (the drag starts there), then to (150, 100): the picture follows the
  // cursor from where the drag began; past the edges it stops at them.
  ASSERT_TRUE(Play("0 move 200 200\n+16 button down left\n+48 move 203 200\n", 6));
  EXPECT_EQ(viewer->GetScrollState(), static_cast<u32>(CgModeViewer::kScrollPressed));
  ASSERT_TRUE(Play("0 move 250 260\n+32 move 150 100\n", 6));
  EXPECT_EQ(viewer->GetScrollState(), static_cast<u32>(CgModeViewer::kScrollDragging));
  // The drag counts from (250, 260), where it began: 150 - 250 is -100 and 100 - 260 is -160.
  // Counting from the press at (200, 200) would give -50 and -100, and the picture would jump when
  // the threshold is passed.
  EXPECT_EQ(viewer->GetScrollX(), -100);
  EXPECT_EQ(viewer->GetScrollY(), -160);
  // This move would carry the picture far to the right and down, so both offsets are held at 0,
  // the top-left limit.
  ASSERT_TRUE(Play("0 move 2000 2000\n+32 button up left\n", 6));
  EXPECT_EQ(viewer->GetScrollX(), 0);
  EXPECT_EQ(viewer->GetScrollY(), 0);
  EXPECT_EQ(viewer->GetScrollState(), static_cast<u32>(CgModeViewer::kScrollIdle));
  // A drag is no click: the viewer still waits on the same picture.
  EXPECT_EQ(viewer->GetState(), 13u);
}

TEST_F(CgViewerTest, KeypadPansTheLargePictureAtAHundredPixelsASecond) {
  CgModeViewer* viewer = OpenViewer(0);
  ASSERT_NE(viewer, nullptr);
  viewer->SetPictureSize(1600, 1200);
  viewer->SetScrollState(CgModeViewer::kScrollIdle);
  // Keypad 8 and 4 held together for about 800 ms: 80 pixels, give or take
  // a frame; 2 and 6 bring it back, not past the top-left corner.
  ASSERT_TRUE(Play("0 key down 104\n+0 key down 100\n+800 key up 104\n+0 key up 100\n", 60));
  // Both keys are down for the same frames, so the two axes have to cover the same distance
  // exactly, whatever the frame count was.
  EXPECT_EQ(viewer->GetScrollX(), viewer->GetScrollY());
  // One frame is worth 1.6 pixels, so a tolerance of 2 covers a frame more or less.
  EXPECT_NEAR(viewer->GetScrollY(), -80, 2);
  // 1600 ms would pan 160 pixels, twice the way back, so reaching exactly 0 shows the stop at the
  // corner.
  ASSERT_TRUE(Play("0 key down 98\n+0 key down 102\n+1600 key up 98\n+0 key up 102\n", 110));
  EXPECT_EQ(viewer->GetScrollX(), 0);
  EXPECT_EQ(viewer->GetScrollY(), 0);
}

TEST_F(CgViewerTest, PictureThatFitsNeverScrollsAndAClickWithOneVariationChangesNothing) {
  CgModeViewer* viewer = OpenViewer(0);
  ASSERT_NE(viewer, nullptr);
  // The picture is as large as the screen, which leaves no distance to scroll in either direction.
  // The script tries both a click and a held keypad 2.
  viewer->SetPictureSize(800, 600);
  ASSERT_TRUE(Play("0 move 200 200\n+16 button down left\n+32 button up left\n+48 key down 98\n+200 key up 98\n", 16));
  EXPECT_EQ(viewer->GetScrollX(), 0);
  EXPECT_EQ(viewer->GetScrollY(), 0);
  EXPECT_EQ(viewer->GetState(), 13u);
  EXPECT_EQ(viewer->GetCurrentImage(), 0);
  EXPECT_FALSE(viewer->NextOpenedImage());
}

TEST_F(CgViewerTest, CommentIsTheAlternativeOneWithTheBleepSetting) {
  struct Case {
    i32 character;
    bool bleep;
    const char8_t* trace;
  };
  // The traced number is one more than the voice in the CG list: entry 0 of character 2 has
  // comment 29 and alternative 30, traced as 30 without the bleep and 31 with it.
  const Case cases[] = {{2, true, u8"gallery : comment 31"}, {2, false, u8"gallery : comment 30"},
                        {1, true, u8"gallery : comment 12"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.character * 10 + c.bleep);
    GetSystemInf().SetBleep(c.bleep);
    CgModeViewer* viewer = OpenViewer(c.character);
    ASSERT_NE(viewer, nullptr);
    // The capture starts after the viewer is open, so it holds the trace of this PlayComment call
    // and not those of the opening.
    fixture::TraceCapture capture;
    viewer->PlayComment();
    EXPECT_TRUE(capture.Contains(c.trace)) << capture.Text();
    EXPECT_TRUE(viewer->IsCommentFlagged());
    // The panel is still shown, so a single cancel closes the viewer and lets the next case open
    // its own.
    ASSERT_TRUE(Play("0 key down 27\n+16 key up 27\n", 6));
  }
}

TEST_F(CgViewerTest, AMissingLayoutReportsTheArchivesCode) {
  const std::string traces = FailedStart(ViewerLayout::kMissing);
  EXPECT_NE(traces.find("ExitErrorReprot entry : error=3, type=2, code="), std::string::npos) << traces;
  // The first search accepts any code, so this one rules out zero: an entry absent from the
  // archive has to be reported with the archive's own error code.
  EXPECT_EQ(traces.find("error=3, type=2, code=00000000"), std::string::npos) << traces;
}

TEST_F(CgViewerTest, ALayoutThatDoesNotReadReportsNoCode) {
  const std::string traces = FailedStart(ViewerLayout::kBroken);
  // The archive did deliver the entry here, so there is no archive error to pass on. The report
  // has type 0 and an all-zero code, against type 2 and a real code for a missing entry.
  EXPECT_NE(traces.find("ExitErrorReprot entry : error=3, type=0, code=00000000"), std::string::npos) << traces;
}

// ---- the gallery mode ----

TEST_F(CgViewerTest, GalleryModeOpensTheViewerAndComesBackOnItsGrid) {
  // The task is kept because GetRootTask returns the viewer's task while the viewer is open, and
  // the gallery's work must still be reachable then.
  GameTask* modeTask = GetRootTask();
  modeTask->SetAction(StartCgModeAction, 0);
  // The work is looked up again at every call, so no pointer to the mode is held across frames
  // that might replace it.
  auto mode = [&] { return dynamic_cast<CGMode*>(modeTask->GetWork()); };
  for (int i = 0; i < 300 && !(mode() && mode()->GetState() == 11); ++i) ASSERT_TRUE(Frames(1));
  ASSERT_NE(mode(), nullptr);
  ASSERT_EQ(mode()->GetState(), 11u);
  // The opened entry is new until the viewer has shown it.
  const u32 first = SubModeThumbnail::kFirstThumbnailId;
  EXPECT_TRUE(mode()->GetGrid().IsOpen(first));
  EXPECT_TRUE(mode()->GetGrid().HasNewMark(first));

  // Its thumbnail opens the viewer as the pushed root; cancel closes it.
  const Point at = SubModeThumbnail::ThumbnailPosition(0);
  ASSERT_TRUE(Play("0 move " + std::to_string(at.x + 40) + " " + std::to_string(at.y + 40) +
                       "\n+16 button down left\n+32 button up left\n",
                   4));
  // In state 17 the gallery stays alive under the viewer and waits for it; state 11 is its wait
  // for the player on the grid.
  EXPECT_EQ(mode()->GetState(), 17u);
  CgModeViewer* viewer = nullptr;
  for (int i = 0; i < 100 && !(viewer && viewer->GetState() == 13); ++i) {
    ASSERT_TRUE(Frames(1));
    viewer = dynamic_cast<CgModeViewer*>(GetRootTask()->GetWork());
  }
  ASSERT_NE(viewer, nullptr);
  EXPECT_NE(GetRootTask(), modeTask);
  ASSERT_TRUE(Play("0 key down 27\n+16 key up 27\n", 4));
  // The viewer's close and the gallery's return take several frames, so the grid state is awaited
  // rather than expected at once.
  for (int i = 0; i < 100 && !(mode() && mode()->GetState() == 11); ++i) ASSERT_TRUE(Frames(1));
  ASSERT_NE(mode(), nullptr);
  EXPECT_EQ(mode()->GetState(), 11u);
  EXPECT_EQ(GetRootTask(), modeTask);
  EXPECT_EQ(mode()->GetCategory(), 0);
  EXPECT_TRUE(GlobalSave::IsCgViewed(137));
  // The mark follows the viewed bit that the viewer set on closing, so the grid has to be brought
  // up to date on the way back.
  EXPECT_FALSE(mode()->GetGrid().HasNewMark(first));

  // Characters without categories have no grid.
  for (i32 character : {3, 4}) {
    GetSubModeCommon()->SetCharacter(character);
    EXPECT_FALSE(mode()->BuildGrid(false)) << character;
  }
  GetSubModeCommon()->SetCharacter(0);
}

// ---- the gallery's CG list ----

TEST(CgModeResources, EntriesAreOpenedNewAndViewedByTheirPicturesBits) {
  // There is no fixture here, so the test resets the global save itself, both before it starts and
  // when it is done.
  GlobalSave::SetDefaults();
  EXPECT_EQ(CGModeResources::GetCharaCgs(5), nullptr);
  // Characters 3 and 4 do have a list, but with no categories in it. A number past the last
  // character, 5, gives null instead, so callers have to handle both.
  for (u32 c : {3u, 4u}) EXPECT_EQ(CGModeResources::GetCharaCgs(c)->categoryCount, 0u) << c;
  const CgEntry* entry = &CGModeResources::GetCharaCgs(2)->categories[0].entries[0];
  EXPECT_EQ(entry->commentVoice, 29);
  EXPECT_EQ(entry->alternativeVoice, 30);
  EXPECT_EQ(CGModeResources::GetImageCount(entry), 1u);
  EXPECT_EQ(CGModeResources::GetImageCount(nullptr), 0u);

  // Closed: neither opened nor new, and cannot become viewed.
  EXPECT_FALSE(CGModeResources::IsEntryOpened(entry));
  EXPECT_FALSE(CGModeResources::IsEntryNew(entry));
  // A closed picture refuses the viewed mark, and its bit stays clear. Otherwise the picture would
  // not show as new once it is opened.
  EXPECT_FALSE(CGModeResources::SetImageViewed(entry, 0));
  EXPECT_FALSE(GlobalSave::IsCgViewed(137));
  // Opened: new until viewed; an image past the count is refused.
  GlobalSave::SetCgOpened(137);
  EXPECT_TRUE(CGModeResources::IsEntryOpened(entry));
  EXPECT_TRUE(CGModeResources::IsEntryNew(entry));
  EXPECT_TRUE(CGModeResources::IsImageNew(entry, 0));
  // The entry has one image, so index 1 is the first one past the end. Asking about it gives
  // false, and marking it changes nothing.
  EXPECT_FALSE(CGModeResources::IsImageNew(entry, 1));
  EXPECT_FALSE(CGModeResources::SetImageViewed(entry, 1));
  EXPECT_TRUE(CGModeResources::SetImageViewed(entry, 0));
  // Viewing ends the new state and leaves the opened bit alone, so the entry stays available.
  EXPECT_FALSE(CGModeResources::IsEntryNew(entry));
  EXPECT_TRUE(CGModeResources::IsEntryOpened(entry));
  GlobalSave::SetDefaults();
}

}  // namespace
