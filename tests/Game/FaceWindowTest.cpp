// The face window beside the text window: placed by the skin, drawing its
// frame, following the face controller, and its script commands.
#include <gtest/gtest.h>

#include "CharacterFixture.h"
#include "Game/AdvObject/AdvObjectScriptFilter.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/Scenario/StoryPeers.h"
#include "Game/WindowControl/FaceWindow.h"
#include "Game/WindowControl/TextWindow.h"
#include "Game/WindowControl/WindowState.h"
#include "WindowFixture.h"
#include "support/TraceCapture.h"

namespace {

using windowfixture::Art;

// With this solid colour behind the window, a pixel that reads back as it proves that neither
// frame nor face was drawn there.
constexpr u32 kBackground = 0x204060;
constexpr u32 kFrameGrey = 0xFF808080;

// These numbers give the places the tests expect. With the text window at (100, 400), the offset
// puts the face window at (100 + 10, 400 - 100) = (110, 300). The image origin then puts the face
// at (150, 340), and the image area of 30 pixels to each side clips it to 120..180 by 310..370.
// Changing one value here moves the pixels probed in nearly every test below.
const char kSkin[] = R"(Skin "s" {
  Option NameExist FaceExist;
  ImageSet "Wnd.4ag";
  TextWindow { FrameMargin 4 4 4 4; TextMargin 8 8 8 8; }
  FaceWindow { Offset 10 -100; ImageOrigin 40 40; ImageArea -30 -30 30 30; }
}
)";

// Builds a stage with one skin, one text window record and a full-screen backdrop, but opens no
// face window. Each test opens it, or lets the face controller open it, because several of them
// check when the window comes into being.
class FaceWindowTest : public CharacterStage {
 protected:
  void SetUp() override {
    CharacterStage::SetUp();
    std::vector<u8> compiled;
    ASSERT_TRUE(windowfixture::CompileSkin(windowfixture::StandardIcons() + kSkin, &compiled));
    ASSERT_TRUE(fixture::WriteBytes(folder + "/skin.dta", compiled));
    // The picture that shows up as the face frame is the grey one of 80 x 80, and its width gives
    // the window's right edge of 110 + 80 = 190.
    const std::vector<Art> frames = {Art(40, 30, 0xFF000080), Art(40, 30, 0), Art(40, 30, 0xFF000080),
                                     Art(40, 30, 0),          Art(80, 80, kFrameGrey), Art(80, 80, 0)};
    ASSERT_TRUE(fixture::WriteBytes(folder + "/wnd.arc",
                                    fixture::BuildVarc({{"Icon.4ag", windowfixture::Picture("Icon.4ag", {Art(24, 8, 0xFFFFFFFF)})},
                                                        {"Wnd.4ag", windowfixture::Picture("Wnd.4ag", frames)}})
                                        .bytes));
    // The skin data and the pictures have to be on disk before this load and the text window's
    // skin load below. The text record names skin 0, the single skin compiled above.
    ASSERT_TRUE(GetWindowState().skins.Load(DataFolder()));
    AdvTextInfoPack* pack = TextScene().GetTextPack(0);
    ASSERT_NE(pack, nullptr);
    pack->x = 100;
    pack->y = 400;
    pack->skin = 0;
    ASSERT_TRUE(TextWindowLoadSkin(DataFolder()));
    // At 256 the frame covers the backdrop fully, which is what lets Grey accept a range of just
    // three values per colour byte.
    GetSystemInf().SetWindowOpacity(256);
    ASSERT_NE(Solid(1, 1, 0, 800, 600, kBackground), nullptr);
    ASSERT_TRUE(Settle());
  }
  // The face window and the remaining tasks go first, then the skin they draw with, and the stage
  // itself last. Releasing the skin earlier would leave live tasks holding on to it.
  void TearDown() override {
    FaceClose();
    controler.ReleaseAll();
    TextWindowReleaseSkin();
    GetWindowState().skins.Reset();
    CharacterStage::TearDown();
  }
  // Looks the object up anew at each call, so a test sees null once the window has taken its
  // object away instead of keeping a stale pointer.
  CObject* Object() { return live->FindObject(CAdvFace::kObjectId); }
  // The frame's grey, within the rounding of the blend.
  static bool Grey(u32 p) {
    // Checks the three colour bytes one by one and leaves the top byte out, so 0x7F807E passes
    // while 0x7D8080 does not.
    for (u32 s : {0u, 8u, 16u})
      if (((p >> s) & 0xFF) < 0x7E || ((p >> s) & 0xFF) > 0x80) return false;
    return true;
  }
};

TEST_F(FaceWindowTest, TheSkinPlacesTheFrameAndTheFace) {
  // The window is opened inside a running frame. An ASSERT that fails in the lambda leaves only
  // the lambda, though the test is still marked as failed.
  ASSERT_TRUE(FrameWith([] { ASSERT_TRUE(FaceOpen()); }));
  GameTask* task = GetFaceWindowTask();
  ASSERT_NE(task, nullptr);
  EXPECT_STREQ(task->GetName(), "Face-0");
  EXPECT_EQ(task->GetDrawPriority(), kFaceWindowDraw);
  ASSERT_NE(task->GetRect(), nullptr);
  EXPECT_EQ(task->GetRect()->left, 110);
  EXPECT_EQ(task->GetRect()->top, 300);
  EXPECT_EQ(task->GetRect()->right, 190);
  // The face origin is the window's place plus the offset and the image origin.
  EXPECT_EQ(face->GetBasePosition().x, 150);
  EXPECT_EQ(face->GetBasePosition().y, 340);
  // The clip is the image area laid around the face origin: 150 - 30 = 120 on the left and 340 +
  // 30 = 370 at the bottom.
  EXPECT_EQ(face->GetClipRect().left, 120);
  EXPECT_EQ(face->GetClipRect().bottom, 370);
  // Opcode 157 picks face 2 and opcode 159 moves it by (20, 0). Both only queue actions, which is
  // why the mark is set before anything is seen on the screen.
  Run("op 157 0 2\nopblock 159 0 i32:20 i32:0\nSetVariable mark 1\nop 105 0 0\n");
  EXPECT_EQ(Mark(), 1u);
  // Despite its name, this call with 0 as first argument starts the queued actions, and with 1 it
  // stops them. The pixels are looked at after a further step has drawn the result.
  ASSERT_TRUE(FrameWith([] { ASSERT_TRUE(FaceSetHidden(0, 0)); }));
  ASSERT_TRUE(Step(0));
  ASSERT_NE(Object(), nullptr);
  EXPECT_EQ(Pixel(170, 340), kFaceColour[1]) << "moved 20 to the right";
  EXPECT_EQ(Pixel(177, 333), kFaceColour[1]);
  // The moved face is centred on x = 170, but the clip's right edge stays at 150 + 30 = 180. That
  // edge is exclusive, so the pixel at 180 already shows the frame.
  EXPECT_TRUE(Grey(Pixel(180, 340))) << "cut at the image area";
  EXPECT_TRUE(Grey(Pixel(112, 302)));
  EXPECT_EQ(Pixel(108, 302), kBackground);
  // Stopping keeps the face; killing the window removes its object.
  ASSERT_TRUE(FaceSetHidden(1, 0));
  EXPECT_EQ(face->GetFaceNumber(), 2u);
  ASSERT_TRUE(FrameWith([] { FaceClose(); }));
  ASSERT_TRUE(Step(0));
  EXPECT_EQ(Object(), nullptr);
  EXPECT_EQ(Pixel(112, 302), kBackground);
}

TEST_F(FaceWindowTest, AnActionWhileTheFaceRunsIsIgnoredAndTheScriptGoesOn) {
  ASSERT_TRUE(FrameWith([] { ASSERT_TRUE(FaceOpen()); }));
  // The action's data is the face number as four little-endian bytes, here 1. Face numbers start
  // at 1, so face 1 shows kFaceColour[0], and number 0 stands for no face.
  ASSERT_TRUE(FaceApplyAction("SetFace", reinterpret_cast<const u8*>("\x01\x00\x00\x00"), 4));
  ASSERT_TRUE(FrameWith([] { ASSERT_TRUE(FaceSetHidden(0, 0)); }));
  // The capture begins after the first SetFace has been accepted and started, so the message can
  // only come from the script's second one.
  fixture::TraceCapture trace;
  Run("op 157 0 3\nSetVariable mark 1\nop 105 0 0\n");
  EXPECT_EQ(Mark(), 1u);
  // The trace says that the requested action SetFace is ignored. The face number and the action
  // count below confirm that the command left no mark on the controller.
  EXPECT_TRUE(trace.Contains(u8"要求されたアクション \"SetFace\" は無視します。"));
  EXPECT_EQ(face->GetFaceNumber(), 1u);
  EXPECT_EQ(face->GetActionCount(), 1u);
}

TEST_F(FaceWindowTest, CommandsPassBlocksOfTheirSizes) {
  // Option 0x300 (angle and opacity): keys of 12 bytes; three keys make 46 bytes.
  std::string keys;
  for (int i = 0; i < 3; ++i) keys += " u32:" + std::to_string(i * 100) + " i32:0 u8:2 i16:256 u8:2";
  // The first block is 4 + 4 + 2 bytes of head and 3 x 12 bytes of keys, 46 in all; the second is
  // 4 x 4 + 1 = 17 and the third 7 x 2 = 14. The actions are never started here, so all nine stay
  // queued for the checks.
  Run("opblock 167 0 u32:1 u32:0x300 u16:3" + keys + "\n"
      "opblock 166 0 i32:3 i32:3 u32:100 u32:0xFFFFFFFF u8:1\n"
      "opblock 165 0 u16:0 u16:10 u16:2 u16:2 u16:0 u16:0 u16:0\n"
      "opblock 164 0 u8:1\nopblock 163 0 u16:128\nopblock 162 0 u32:900\n"
      "opblock 161 0 i32:110 i32:90\nopblock 160 0 i32:1 i32:2\nop 158 0 0\n"
      "SetVariable mark 1\nop 105 0 0\n");
  EXPECT_EQ(Mark(), 1u);
  ASSERT_EQ(face->GetActionCount(), 9u);
  const char* names[] = {"SetMove",  "SetShake", "SetVibrate", "SetBlend",  "SetOpacity",
                         "SetAngle", "SetScale", "SetOffset",  "SetDefault"};
  // Names and sizes are matched by index with the order of the commands in the script, so a
  // command added there needs an entry at the same place in both arrays.
  const u16 sizes[] = {46, 17, 14, 1, 2, 4, 8, 8, 0};
  for (u32 i = 0; i < 9; ++i) {
    EXPECT_STREQ(face->GetAction(i)->GetName(), names[i]);
    EXPECT_EQ(face->GetAction(i)->GetDataSize(), sizes[i]) << names[i];
  }
}

TEST_F(FaceWindowTest, AFilterGoesOntoTheFaceAndStaysAfterAStop) {
  // Kind 2 (module type 101) with its operand bytes after the 16-byte header.
  const i32 params = GetFilterParamSize(101);
  ASSERT_GE(params, 0);
  std::string operands;
  // The operands are as many zero bytes as the filter asks for, so the block stays the right
  // length if that size changes.
  for (i32 i = 0; i < params; ++i) operands += " u8:0";
  ASSERT_TRUE(FrameWith([] { ASSERT_TRUE(FaceOpen()); }));
  // The filter block reads as slot 3, order word 0x500, kind 2, then blend and opacity. The
  // module's draw order checked below is the word's upper part: 0x500 >> 8 = 5.
  Run("op 157 0 1\nopblock 168 0 u32:3 u32:0x500 u32:2 u16:0 u16:256" + operands + "\nSetVariable mark 1\nop 105 0 0\n");
  EXPECT_EQ(Mark(), 1u);
  ASSERT_EQ(face->GetActionCount(), 2u);
  EXPECT_EQ(face->GetAction(1)->GetDataSize(), 16u + static_cast<u32>(params));
  ASSERT_TRUE(FrameWith([] { ASSERT_TRUE(FaceSetHidden(0, 0)); }));
  ASSERT_NE(Object(), nullptr);
  ASSERT_NE(Object()->FindModule(3), nullptr);
  EXPECT_EQ(Object()->FindModule(3)->GetType(), 101u);
  EXPECT_EQ(Object()->FindModule(3)->GetDrawOrder(), 5u);
  // The stop drops the finished SetFace action, so the count falls from 2 to 1.
  ASSERT_TRUE(FaceSetHidden(1, 0));
  EXPECT_EQ(face->GetActionCount(), 1u) << "the filter action is persistent";
  EXPECT_NE(Object()->FindModule(3), nullptr);
}

TEST_F(FaceWindowTest, AnUnknownFilterKindFailsTheCommand) {
  // The filter tests of the other command file use kinds 1 to 13, so 14 is the first number past
  // them. The failure comes before anything is queued.
  Run("opblock 168 0 u32:0 u32:0 u32:14 u16:0 u16:256 u32:0 u32:0\nSetVariable mark 1\n");
  EXPECT_FALSE(runOk);
  EXPECT_EQ(face->GetActionCount(), 0u);
}

TEST_F(FaceWindowTest, WithFacesDisabledTheFrameIsNotDrawnAndTheFaceIsHidden) {
  ASSERT_TRUE(FrameWith([] { ASSERT_TRUE(FaceOpen()); }));
  ASSERT_TRUE(FaceApplyAction("SetFace", reinterpret_cast<const u8*>("\x01\x00\x00\x00"), 4));
  ASSERT_TRUE(FrameWith([] { ASSERT_TRUE(FaceSetHidden(0, 0)); }));
  ASSERT_TRUE(Step(0));
  EXPECT_EQ(Pixel(150, 340), kFaceColour[0]);
  GetSystemInf().SetFaceShowFlags(0);
  // Two frames pass before the picture is checked, both after switching faces off and after
  // switching them on again.
  ASSERT_TRUE(Step(0));
  ASSERT_TRUE(Step(0));
  EXPECT_FALSE(Object()->IsVisible());
  // The task outlives the switch and only stops showing itself, which is why the face comes back
  // below without another FaceOpen.
  EXPECT_TRUE(GetFaceWindowTask()->IsAlive());
  EXPECT_EQ(Pixel(150, 340), kBackground);
  EXPECT_EQ(Pixel(112, 302), kBackground);
  GetSystemInf().SetFaceShowFlags(1);
  ASSERT_TRUE(Step(0));
  ASSERT_TRUE(Step(0));
  EXPECT_EQ(Pixel(150, 340), kFaceColour[0]);
}

TEST_F(FaceWindowTest, AChangedWindowOpacityRendersTheFrameAgain) {
  ASSERT_TRUE(FrameWith([] { ASSERT_TRUE(FaceOpen()); }));
  ASSERT_TRUE(Step(0));
  auto* work = dynamic_cast<FaceWork*>(GetFaceWindowTask()->GetWork());
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(work->opacityUsed, 256);
  GetSystemInf().SetWindowOpacity(128);
  ASSERT_TRUE(Step(0));
  EXPECT_EQ(work->opacityUsed, 128);
  // An even mix of the frame's 0x808080 with the backdrop's 0x204060 would lie near 0x506070. The
  // test asks only that the pixel be neither colour, so it does not depend on the exact rounding.
  const u32 p = Pixel(112, 302);
  EXPECT_FALSE(Grey(p)) << std::hex << p;
  EXPECT_NE(p, kBackground);
}

TEST_F(FaceWindowTest, AnUndefinedSkinFailsWithATrace) {
  TextScene().GetTextPack(0)->skin = 7;
  fixture::TraceCapture trace;
  GameTask* task = nullptr;
  // The frame itself succeeds; the failure shows in the null task, the empty window slot and a
  // trace saying that skin 7 is not defined in the skin information.
  ASSERT_TRUE(FrameWith([&] { task = Face(&GetFaceDisplayState().window, 0); }));
  EXPECT_EQ(task, nullptr);
  EXPECT_EQ(GetFaceWindowTask(), nullptr);
  EXPECT_TRUE(trace.Contains(u8"スキン 7 はスキン情報に定義されていません。"));
  EXPECT_EQ(Face(&GetFaceDisplayState().window, 1), nullptr) << "only window 0";
}

TEST_F(FaceWindowTest, TheWindowFollowsTheFaceAfterARestore) {
  ASSERT_TRUE(FaceApplyAction("SetFace", reinterpret_cast<const u8*>("\x04\x00\x00\x00"), 4));
  // Starting the face does not make a window by itself. FaceUpdateWindow brings the two into line,
  // in both directions: it makes the window for face 4 here and removes it for face 0 below.
  ASSERT_TRUE(FrameWith([] { ASSERT_TRUE(FaceSetHidden(0, 0)); }));
  EXPECT_EQ(GetFaceWindowTask(), nullptr);
  ASSERT_TRUE(FrameWith([] { ASSERT_TRUE(FaceUpdateWindow()); }));
  ASSERT_NE(GetFaceWindowTask(), nullptr) << "a face is set: the window is made";
  ASSERT_TRUE(Step(0));
  EXPECT_EQ(Pixel(150, 340), kFaceColour[3]);
  // A SetFace given while the face is running is ignored, so the controller is stopped before the
  // next one is queued.
  ASSERT_TRUE(FaceSetHidden(1, 0));
  ASSERT_TRUE(FaceApplyAction("SetFace", reinterpret_cast<const u8*>("\x00\x00\x00\x00"), 4));
  ASSERT_TRUE(FrameWith([] { ASSERT_TRUE(FaceSetHidden(0, 0)); }));
  ASSERT_TRUE(FrameWith([] { ASSERT_TRUE(FaceUpdateWindow()); }));
  ASSERT_TRUE(Step(0));
  EXPECT_EQ(GetFaceWindowTask(), nullptr) << "no face: the window goes";
  EXPECT_EQ(Pixel(112, 302), kBackground);
}

// The story's screens peer: a message opens the window only for a face (a
// picture or actions to start) and starts its actions; a face taken away by
// its actions takes the window with it; the story's window helpers reach it.
TEST_F(FaceWindowTest, TheStoryOpensTheWindowOnlyForAFaceAndItsHelpersReachIt) {
  LiveStoryScreens screens;
  const u8 one[4] = {1, 0, 0, 0}, none[4] = {0, 0, 0, 0};
  // Opening and starting share one frame, as they would for a message. With neither a face nor a
  // queued action, the open call still succeeds but makes no window.
  ASSERT_TRUE(FrameWith([&] {
    ASSERT_TRUE(screens.FaceOpen());
    ASSERT_TRUE(screens.FaceSetHidden(0, 0));
  }));
  EXPECT_EQ(GetFaceWindowTask(), nullptr) << "no face, no empty frame";
  ASSERT_TRUE(screens.FaceSetHidden(1, 0));
  ASSERT_TRUE(FaceApplyAction("SetFace", one, 4));
  ASSERT_TRUE(FrameWith([&] {
    ASSERT_TRUE(screens.FaceOpen());
    ASSERT_TRUE(screens.FaceSetHidden(0, 0));
  }));
  ASSERT_NE(GetFaceWindowTask(), nullptr);
  ASSERT_TRUE(Step(0));
  EXPECT_EQ(Pixel(150, 340), kFaceColour[0]);
  // The story's window helpers see the face window in its slot.
  EXPECT_EQ(GetWindowTask(kFaceWindowTask), GetFaceWindowTask());
  ASSERT_TRUE(FrameWith([] { HideWindows(); }));
  ASSERT_TRUE(Step(0));
  EXPECT_EQ(Pixel(112, 302), kBackground) << "hidden with the other windows";
  ASSERT_TRUE(FrameWith([] { RestoreWindows(); }));
  ASSERT_TRUE(Step(0));
  EXPECT_EQ(Pixel(150, 340), kFaceColour[0]);
  // The next message takes the face away: its window goes in the same step.
  ASSERT_TRUE(screens.FaceSetHidden(1, 0));
  ASSERT_TRUE(FaceApplyAction("SetFace", none, 4));
  ASSERT_TRUE(FrameWith([&] {
    ASSERT_TRUE(screens.FaceOpen());
    ASSERT_NE(GetFaceWindowTask(), nullptr) << "actions to start open it";
    ASSERT_TRUE(screens.FaceSetHidden(0, 0));
  }));
  ASSERT_TRUE(Step(0));
  EXPECT_EQ(GetFaceWindowTask(), nullptr);
  EXPECT_EQ(Pixel(112, 302), kBackground);
  // The story's start keeps it only with a face; killing the message
  // windows closes it.
  ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(screens.FaceUpdate()); }));
  EXPECT_EQ(GetFaceWindowTask(), nullptr);
  ASSERT_TRUE(FaceApplyAction("SetFace", one, 4));
  ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(screens.FaceSetHidden(0, 0)); }));
  ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(screens.FaceUpdate()); }));
  ASSERT_NE(GetFaceWindowTask(), nullptr);
  ASSERT_TRUE(FrameWith([] { KillMessageWindows(); }));
  ASSERT_TRUE(Step(0));
  EXPECT_EQ(GetFaceWindowTask(), nullptr);
}

}  // namespace
