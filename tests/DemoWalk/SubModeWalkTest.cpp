// The walks of the sub-mode family. The program has no entry of its own into
// it: only the extra mode starts an extra-mode replay, and only the end of
// such a replay starts the extra mode. So the walk enters at that door with
// the KELMAR_EXTRA_PLAY control (a replay of a scene of "!回想.pek" in place
// of the logo) and then follows the real cycle: the replay's end brings the
// extra mode, which on the first visit (flgRmFirst still 0) replays the
// first scene at once, then shows its scene buttons; a chosen scene is
// replayed and the mode comes back; right click leaves for the title
// through the sub-mode switch. The second walk enters the scene replay mode
// through the switch (the KELMAR_SUB_MODE control, as the music room's
// frame would) after a first run has opened the first two scenes.
#include <string>
#include <vector>

#include "DemoWalk.h"
#include "support/Process.h"

namespace {

// Colours of the demo's extra mode (tools/demodata/SubModeExtraArt.cpp).
constexpr uint32_t kExtraModeBackground = 0x3A2050, kBehindGrid = 0x2A1840, kScenePicture = 0xF8F0E0,
                   kCaptionPlate = 0x181828;
// A closed scene under the cursor: its rectangle tinted by adding the
// colour 0x643232 (blue 0x64, green and red 0x32).
constexpr uint32_t kClosedTinted = 0x5C4AA4;
// The scene picture's state under the cursor.
constexpr uint32_t kSceneLit = 0x58A0D8;

// The places of the first two scene buttons (100 x 75 at x 44 and 152, y 142),
// the caption and the first scene's circle.
constexpr int kScene1X = 94, kScene1Y = 179, kScene2X = 202, kScene2Y = 179;

// The walk's moments (ms of the virtual clock): the pages of the entered
// replay (rm102) and of the first scene's replay at once after it, the menu,
// the cursor on the closed second scene, then on the first, a click on it,
// the page of its replay, the menu again, right click, the end.
// A page is passed by a click after its text is in, and once more 1.5 s
// later, where the next one (or nothing) is.
constexpr int kFirstPage = 3000, kSecondPage = 6500, kMenu = 13000, kOnClosed = 14000, kOnOpen = 15500,
              kChoose = 17000, kReplayPage = 20500, kMenuAgain = 25000, kLeave = 27000, kQuit = 32000;

}  // namespace

TEST_F(DemoWalk, ExtraModeReplaysItsScenesAndLeavesForTheTitle) {
  std::string input = ClickAt(kFirstPage, 600, 80) + ClickAt(kSecondPage, 600, 80) + ClickAt(kSecondPage + 1500, 600, 80);
  input += MoveTo(kOnClosed, kScene2X, kScene2Y) + MoveTo(kOnOpen, kScene1X, kScene1Y);
  input += ClickAt(kChoose, kScene1X, kScene1Y) + MoveTo(kChoose + 300, 600, 80);
  input += ClickAt(kReplayPage, 600, 80) + ClickAt(kReplayPage + 1500, 600, 80) + RightClickAt(kLeave, 600, 80);
  const int status = Run(input, std::to_string(kQuit) + " key 0x13\n", "ok,ok,yes",
                         {"KELMAR_EXTRA_PLAY=rm102", "KELMAR_FRAME_DUMP_INTERVAL=250"});
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;

  // Three starts of the mode: after the entered replay, after the first
  // scene replayed at once, after the chosen one; the first scene twice;
  // then the title through the switch.
  const std::vector<std::string> traces = Traces();
  EXPECT_EQ(CountTraces(traces, "extra mode : start"), 3) << text;
  EXPECT_EQ(CountTraces(traces, "extra mode : replay rm101"), 2) << text;
  EXPECT_EQ(CountTraces(traces, "extra mode : leave for sub-mode 5"), 1) << text;
  EXPECT_EQ(CountTraces(traces, "title : start"), 1) << text;

  // The menu: its background, the open first scene, the closed second one
  // not drawn (the save opened nothing; scene 2 has no label anyway).
  const Frame menu = FrameOn(kMenu);
  ASSERT_TRUE(menu.Loaded());
  EXPECT_EQ(menu.At(10, 10), kExtraModeBackground) << std::hex << menu.At(10, 10);
  EXPECT_TRUE(Near(menu.At(kScene1X, kScene1Y), kScenePicture, 4)) << std::hex << menu.At(kScene1X, kScene1Y);
  EXPECT_EQ(menu.At(kScene2X, kScene2Y), kBehindGrid) << std::hex << menu.At(kScene2X, kScene2Y);
  EXPECT_EQ(CountColour(menu, 454, 444, 770, 476, kCaptionPlate), 0);

  // The cursor on the closed scene tints it and shows no caption; on the
  // open one the scene is lit and its caption shows.
  const Frame onClosed = FrameOn(kOnClosed + 600);
  EXPECT_TRUE(Near(onClosed.At(kScene2X + 40, kScene2Y + 30), kClosedTinted, 4)) << std::hex << onClosed.At(kScene2X + 40, kScene2Y + 30);
  EXPECT_EQ(CountColour(onClosed, 454, 444, 770, 476, kCaptionPlate), 0);
  const Frame onOpen = FrameOn(kOnOpen + 600);
  EXPECT_EQ(onOpen.At(kScene2X + 40, kScene2Y + 30), kBehindGrid);
  EXPECT_TRUE(Near(onOpen.At(kScene1X - 45, kScene1Y), kSceneLit, 4)) << std::hex << onOpen.At(kScene1X - 45, kScene1Y);
  EXPECT_GT(CountColour(onOpen, 454, 444, 770, 476, kCaptionPlate), 1000);

  // The chosen scene fades to black before its replay; the menu comes back after it.
  EXPECT_NE(FrameOn(kChoose + 2500).At(10, 10), kExtraModeBackground);
  EXPECT_EQ(FrameOn(kMenuAgain).At(10, 10), kExtraModeBackground);
  // Right click leaves: the title, not the mode, at the end.
  EXPECT_NE(FrameOn(kQuit - 500).At(10, 10), kExtraModeBackground);
}

namespace {

// Colours of the demo's scene replay mode (tools/demodata/SubModeExtraArt.cpp):
// its background, character 0's open thumbnails, a title row's bar.
constexpr uint32_t kSceneModeBackground = 0x204838, kCharacter0Scene = 0xC06080, kTitleBar = 0xF0F0F0;
// The first thumbnail, its "new" mark's corner, the sixth cell (only
// character 1 has six scenes), the first bar of the caption's title row, the
// second character's button.
constexpr int kThumbX = 340, kThumbY = 173, kMarkX = 375, kMarkY = 203, kSixthX = 450, kSixthY = 263;
constexpr int kBarX = 243, kBarY = 433, kCharacter1X = 119, kCharacter1Y = 392;
constexpr int kRmHover = 6000, kRmChoose = 7000, kRmReplayPage = 10000, kRmBack = 16000, kRmCharacter = 17000,
              kRmLeave = 21000, kRmQuit = 26000;

}  // namespace

TEST_F(DemoWalk, SceneReplayModeReplaysAnOpenSceneAndSwitchesCharacters) {
  // A first run plays a story that opens scenes 1 and 2 and returns to the title.
  ASSERT_TRUE(AssembleSceneStory("30-extra.txt", "30:demo_extra"));
  ASSERT_EQ(Run(ClickAt(8000, 710, 405) + ClickAt(11000, 710, 405), "17000 key 0x13\n", "ok,ok,yes",
                {"KELMAR_FRAME_DUMP_INTERVAL=1000"}),
            0);

  std::string input = MoveTo(kRmHover, kThumbX, kThumbY) + MoveTo(kRmHover + 500, kThumbX + 110, kThumbY) +
                      ClickAt(kRmChoose, kThumbX, kThumbY) +
                      MoveTo(kRmChoose + 300, 600, 80);
  input += ClickAt(kRmReplayPage, 600, 80) + ClickAt(kRmReplayPage + 1500, 600, 80);
  input += ClickAt(kRmCharacter, kCharacter1X, kCharacter1Y) + MoveTo(kRmCharacter + 300, 600, 80);
  input += RightClickAt(kRmLeave, 600, 80);
  // The settings and the global save exist now: the only question is the quit's.
  const int status = Run(input, std::to_string(kRmQuit) + " key 0x13\n", "yes",
                         {"KELMAR_SUB_MODE=scene-replay", "KELMAR_FRAME_DUMP_INTERVAL=250"});
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;
  const std::vector<std::string> traces = Traces();
  EXPECT_EQ(CountTraces(traces, "scene replay mode : start"), 2) << text;
  EXPECT_EQ(CountTraces(traces, "scene replay mode : replay rm101"), 1) << text;
  EXPECT_EQ(CountTraces(traces, "title : start"), 1) << text;

  // Character 0's grid: its first scene open and new; the caption plate
  // without a title until the cursor is on that scene.
  const Frame opened = FrameOn(kRmHover - 1000);
  ASSERT_TRUE(opened.Loaded());
  EXPECT_EQ(opened.At(10, 10), kSceneModeBackground) << std::hex << opened.At(10, 10);
  EXPECT_TRUE(Near(opened.At(kThumbX - 40, kThumbY - 33), kCharacter0Scene, 4)) << std::hex << opened.At(kThumbX - 40, kThumbY - 33);
  EXPECT_FALSE(Near(opened.At(kMarkX, kMarkY), kCharacter0Scene, 4)) << "no new mark on a scene never viewed";
  EXPECT_FALSE(Near(opened.At(kBarX, kBarY), kTitleBar, 4));
  // Scene 1's title row has one bar, scene 2's two; each is drawn at the caption's place.
  const Frame onFirst = FrameOn(kRmHover + 400), onSecond = FrameOn(kRmHover + 900);
  EXPECT_TRUE(Near(onFirst.At(kBarX, kBarY), kTitleBar, 4)) << "no title row under the cursor";
  EXPECT_FALSE(Near(onFirst.At(kBarX + 10, kBarY), kTitleBar, 4));
  EXPECT_TRUE(Near(onSecond.At(kBarX + 10, kBarY), kTitleBar, 4)) << "the second scene's title is not drawn in full";

  // After the replay the mode is rebuilt: the scene viewed, its mark gone.
  const Frame back = FrameOn(kRmBack);
  EXPECT_EQ(back.At(10, 10), kSceneModeBackground);
  EXPECT_TRUE(Near(back.At(kMarkX, kMarkY), kCharacter0Scene, 4)) << std::hex << back.At(kMarkX, kMarkY);
  EXPECT_EQ(back.At(kSixthX, kSixthY), kSceneModeBackground);

  // Character 1: six closed scenes in place of character 0's grid.
  const Frame second = FrameOn(kRmLeave - 1000);
  EXPECT_NE(second.At(kSixthX, kSixthY), kSceneModeBackground);
  EXPECT_FALSE(Near(second.At(kThumbX - 40, kThumbY - 33), kCharacter0Scene, 4));
  // Right click leaves for the title.
  EXPECT_NE(FrameOn(kRmQuit - 500).At(10, 10), kSceneModeBackground);
}

// The scene replay mode's second frame button leads through the switch to
// the music room (its background, tools/demodata/SubModeGalleryArt.cpp).
TEST_F(DemoWalk, SceneReplayModeFrameButtonOpensTheMusicRoom) {
  constexpr uint32_t kMusicRoomBackground = 0x182A3C;
  constexpr int kButton = 5000, kQuit = 12000;
  const int status = Run(ClickAt(kButton, 158, 545) + MoveTo(kButton + 300, 780, 20), std::to_string(kQuit) + " key 0x13\n",
                         "ok,ok,yes", {"KELMAR_SUB_MODE=scene-replay", "KELMAR_FRAME_DUMP_INTERVAL=250"});
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;
  EXPECT_EQ(FrameOn(kButton - 500).At(10, 10), kSceneModeBackground) << std::hex << FrameOn(kButton - 500).At(10, 10);
  EXPECT_TRUE(Near(FrameOn(kQuit - 500).At(10, 10), kMusicRoomBackground, 4)) << std::hex << FrameOn(kQuit - 500).At(10, 10);
}
