// The settings dialog driven by the headless dialog script: the frame's tree,
// path and buttons, the sound page's previews and conversions, OK with its
// confirmation, cancel, the resets, and the page shown again on reopening.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/AppGlobals.h"
#include "Game/SaveControl/KeyAssignInfo.h"
#include "Game/SystemOption/GameSettingProc.h"
#include "Game/SystemOption/SettingDialogState.h"
#include "Game/SystemOption/SettingFormPages.h"
#include "Game/SystemOption/SettingListProp.h"
#include "Game/SystemOption/SettingSoundPage.h"
#include "Game/SystemOption/SettingTextPage.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibGame/JoystickDevice.h"
#include "LibGame/ListPropSheet.h"
#include "Platform/Headless/ScriptedPads.h"
#include "Platform/UserActivity.h"
#include "Platform/DialogWindow.h"
#include "Platform/ModalDialog.h"
#include "support/TempDir.h"
#include "SettingDialogSteps.h"
#include "SoundFixture.h"

namespace {

using namespace setting_steps;

// A running sound context with its live manager, so the sound page is usable.
class SettingDialogTest : public SoundFixture {
 protected:
  // The live settings and keys are shared by the tests, so each starts from the defaults and moves
  // only the values it is about.
  void SetUp() override {
    ASSERT_TRUE(SystemInf::SetDefaults(&GetSystemInf()));
    ASSERT_TRUE(SystemInf::SetDefaultKeys(&GetKeyAssignInfo()));
  }
  void TearDown() override { plat::SetDialogScript({}); }
  // Plays the steps on whichever page the dialog opens on, so a test of another page starts with a
  // Page step. The result is true for OK and false for cancel. The null records make the dialog
  // work on the live settings and keys.
  bool Run(std::vector<DialogStep> steps, bool settingsOnly = false) {
    plat::SetDialogScript(std::move(steps));
    const bool ok = RunSettingDialog(nullptr, nullptr, nullptr, settingsOnly);
    // A dialog that closed too early would leave steps behind. Steps that found their control
    // disabled or hidden are used up and counted as misses instead.
    EXPECT_EQ(plat::DialogScriptLeft(), 0);
    return ok;
  }
  testsupport::ScopedEnv m_env;
};

TEST_F(SettingDialogTest, TheFrameShowsTheSoundPageWithItsPathAndValues) {
  // The volume sliders run upside down: 200 stands at 255 - 200 = 55. The fade time goes in steps
  // of 200 ms, so 1000 ms stands at position 5.
  GetSystemInf().SetVolume(0, 200);
  GetSystemInf().SetVoiceFadeTime(1000);
  // The checks sit in a callback, and one that was never called would pass silently; the flag
  // proves that it ran.
  bool looked = false;
  EXPECT_FALSE(Run({Call([&](plat::WindowHandle d) {
                      looked = true;
                      EXPECT_EQ(plat::GetDialogWindow(d)->text, "環境設定");
                      const plat::DialogWindow* tree = plat::GetDialogWindow(plat::FindDialogTree(d));
                      // A failed assertion leaves only this callback. The dialog runs on to the
                      // cancel step, so it still closes.
                      ASSERT_NE(tree, nullptr);
                      std::string captions;
                      for (const plat::TreeEntry& e : tree->tree) captions += e.text + "|";
                      EXPECT_EQ(captions, "サウンド|キャラクター|テキスト|キー|マウス|確認メッセージ|画面|その他|情報|")
                          << "the built pages in tree order";
                      EXPECT_EQ(tree->treeSelection, kSoundPageId);
                      EXPECT_EQ(TextOf(d, kSettingPathId), "サウンド");
                      const plat::DialogWindow* path = Control(d, kSettingPathId);
                      EXPECT_EQ(path->font.face, "ＭＳ ゴシック");
                      EXPECT_EQ(path->font.height, 16);
                      EXPECT_EQ(path->font.weight, 700);
                      EXPECT_TRUE(Control(d, kSettingResetPageId)->enabled);
                      EXPECT_EQ(Control(d, kSoundMusicSlider)->trackbar.position, 55) << "the top is loudest";
                      EXPECT_EQ(Control(d, kSoundMusicSlider)->trackbar.rangeMax, 255);
                      EXPECT_EQ(TextOf(d, kSoundMusicText), "200");
                      EXPECT_EQ(Control(d, kSoundFadeTimeSlider)->trackbar.position, 5);
                      EXPECT_EQ(TextOf(d, kSoundFadeTimeText), "1.0 秒");
                      EXPECT_NE(plat::DescribeDialog(d).find("slider 1026 on 55"), std::string::npos)
                          << plat::DescribeDialog(d);
                    }),
                    Press(kSettingCancelId)}));
  EXPECT_TRUE(looked);
}

TEST_F(SettingDialogTest, SlidersAndBoxesEditTheWorkingValuesAndOkKeepsThem) {
  GetSystemInf().SetVoiceBgmFade(true);
  // Position 0 is the full volume of 255 and position 255 is silence. Position 5 of the fade time
  // is 5 * 200 = 1000 ms.
  const bool ok = Run({Slide(kSoundMusicSlider, 0), Slide(kSoundEffectSlider, 255), Slide(kSoundFadeTimeSlider, 5),
                       Call([](plat::WindowHandle d) {
                         EXPECT_EQ(TextOf(d, kSoundMusicText), "255");
                         EXPECT_EQ(TextOf(d, kSoundEffectText), "0");
                         EXPECT_EQ(TextOf(d, kSoundFadeTimeText), "1.0 秒");
                         // The volume previews reach the live record at once.
                         EXPECT_EQ(GetSystemInf().GetVolume(0), 255u);
                       }),
                       Check(kSoundVoiceBgmFade, false),
                       Call([](plat::WindowHandle d) {
                         // These depend on the fade box and go off with it; ticking it again
                         // further down brings them back with their values kept.
                         for (i32 id : {kSoundUnderVoiceSlider, kSoundFadeTimeSlider, kSoundWaitFade, 1050, 1068})
                           EXPECT_FALSE(Control(d, id)->enabled) << id;
                       }),
                       Slide(kSoundUnderVoiceSlider, 0),  // disabled: missed
                       Check(kSoundVoiceBgmFade, true), Check(kSoundVoiceOn, false), Check(kSoundStopVoiceOnPage, false),
                       Press(kSettingOkId)});
  EXPECT_TRUE(ok);
  // The miss is the slide on the volume under voices while the fade box was unticked.
  EXPECT_EQ(plat::DialogScriptMisses(), 1);
  const SystemInf& s = GetSystemInf();
  EXPECT_EQ(s.GetVolume(0), 255u);
  EXPECT_EQ(s.GetVolume(1), 0u);
  // The fade time set before the box was unticked outlives the untick and the tick.
  EXPECT_EQ(s.GetVoiceFadeTime(), 1000u);
  EXPECT_TRUE(s.IsVoiceBgmFade());
  EXPECT_FALSE(s.IsVoiceOn());
  // The box and the stored value are opposites: the box says stop, the setting says keep, so
  // unticked is stored as 1.
  EXPECT_EQ(s.GetVoiceKeepOnPage(), 1) << "an unticked stop keeps the voice going";
  // OK saved the settings file.
  SystemInf read;
  KeyAssignInfo keys;
  // Reading into a fresh record shows that the file holds the edits, not just the live settings.
  ASSERT_TRUE(SystemInf::ReadFile((std::string(SaveFolder()) + "KelmarSys.bin").c_str(), &read, &keys, nullptr));
  EXPECT_EQ(read.GetVolume(0), 255u);
  EXPECT_FALSE(read.IsVoiceOn());
}

TEST_F(SettingDialogTest, OkHoldsTheMusicUnderVoicesToTheMusic) {
  GetSystemInf().SetVolume(0, 100);
  // Volume 4 is the music under voices. It is above the music's own 100, and OK lowers it to that
  // even though no slider was moved.
  GetSystemInf().SetVolume(4, 180);
  EXPECT_TRUE(Run({Press(kSettingOkId)}));
  EXPECT_EQ(GetSystemInf().GetVolume(0), 100u);
  EXPECT_EQ(GetSystemInf().GetVolume(4), 100u);
}

TEST_F(SettingDialogTest, AnsweringNoToTheOkQuestionKeepsTheDialogAndItsEdits) {
  // Confirmation bit 9 makes OK ask first. The answers are used in order, so the first press is
  // refused and the second one closes the dialog.
  GetSystemInf().SetConfirm(9, true);
  GetSystemInf().SetVolume(2, 40);
  m_env.Set("KELMAR_MSGBOX_ANSWERS", "no,yes");
  // Position 55 is volume 255 - 55 = 200. The text still says so after the refusal, and the second
  // OK stores it.
  EXPECT_TRUE(Run({Slide(kSoundVoiceSlider, 55), Press(kSettingOkId),
                   Call([](plat::WindowHandle d) { EXPECT_EQ(TextOf(d, kSoundVoiceText), "200"); }),
                   Press(kSettingOkId)}));
  EXPECT_EQ(GetSystemInf().GetVolume(2), 200u);
}

TEST_F(SettingDialogTest, CancelPutsBackTheVolumesThePreviewsChanged) {
  GetSystemInf().SetVolume(2, 40);
  GetSystemInf().SetBgmOn(true);
  // The voice slider and the music switch act on the live settings at once, so cancel has to
  // restore them. The third box is not previewed: its edit stays in the working values and is
  // simply dropped.
  EXPECT_FALSE(Run({Slide(kSoundVoiceSlider, 0), Check(kSoundMusicOn, false), Check(kSoundCgVoiceAuto, false),
                    Call([](plat::WindowHandle) {
                      EXPECT_EQ(GetSystemInf().GetVolume(2), 255u);
                      EXPECT_FALSE(GetSystemInf().IsBgmOn()) << "the music switch previews too";
                    }),
                    Press(kSettingCancelId)}));
  EXPECT_EQ(GetSystemInf().GetVolume(2), 40u);
  EXPECT_TRUE(GetSystemInf().IsBgmOn()) << "the previewed music switch is put back too";
  EXPECT_TRUE(GetSystemInf().IsCgVoiceAuto()) << "the other edits are thrown away";
}

TEST_F(SettingDialogTest, TheResetButtonsAskAndRebuildThePageFromTheDefaults) {
  // The expected values come from a second record with the defaults, so the test does not depend
  // on what those defaults are.
  SystemInf defaults;
  SystemInf::SetDefaults(&defaults);
  GetSystemInf().SetVolume(0, 3);
  GetSystemInf().SetConfirm(6, false);
  // The page reset answered no, then yes; then reset all answered yes.
  m_env.Set("KELMAR_MSGBOX_ANSWERS", "no,yes,yes");
  // The music slider is upside down, so the position is counted back from 255. The volume is
  // unsigned and is cast first to keep the subtraction signed.
  const i32 defaultPosition = 255 - static_cast<i32>(defaults.GetVolume(0));
  EXPECT_TRUE(Run({Press(kSettingResetPageId),
                   Call([](plat::WindowHandle d) { EXPECT_EQ(TextOf(d, kSoundMusicText), "3"); }),
                   Press(kSettingResetPageId),
                   Call([&](plat::WindowHandle d) {
                     EXPECT_EQ(Control(d, kSoundMusicSlider)->trackbar.position, defaultPosition);
                     EXPECT_EQ(GetSystemInf().GetVolume(0), defaults.GetVolume(0)) << "the music previews the reset";
                   }),
                   Press(kSettingResetAllId), Press(kSettingOkId)}));
  // By now OK has made the preview permanent; the volume is the default one instead of the 3 set
  // at the start.
  EXPECT_EQ(GetSystemInf().GetVolume(0), defaults.GetVolume(0));
  // This confirmation is not on the sound page, so it takes the second kind of reset to bring it
  // back.
  EXPECT_EQ(GetSystemInf().IsConfirm(6), defaults.IsConfirm(6)) << "reset all reaches the other groups";
}

TEST_F(SettingDialogTest, TheSettingsOnlyModeEditsValuesWithoutTheMixer) {
  // Position 5 gives 255 - 5 = 250: the conversion and the storing by OK are the same in this
  // mode.
  EXPECT_TRUE(Run({Slide(kSoundSystemSlider, 5), Press(kSettingOkId)}, true));
  EXPECT_EQ(GetSystemInf().GetVolume(3), 250u);
}

// The game's pad is let go while the dialog runs and taken back after; OK
// (not cancel) sets the execution state, the display required only when the
// settings keep it on.
TEST_F(SettingDialogTest, TheGamesPadsAreLetGoWhileItRunsAndOkSetsTheExecutionState) {
  const int raw = plat::headless::AttachScriptedPad("pad");
  // The dialog works on the game's own list of pads, so the scripted pad has to be created in that
  // list; a local device would not be let go.
  JoystickDevice& pad = g_JoystickDevices()[0];
  ASSERT_TRUE(pad.Create(raw, nullptr));
  // Cancel comes first in the loop and must add nothing, so this one count serves both passes:
  // before + 0 after cancel, before + 1 after OK.
  const u32 before = plat::GetExecutionStateCount();
  for (bool ok : {false, true}) {
    bool looked = false;
    EXPECT_EQ(Run({Call([&](plat::WindowHandle) {
                     looked = true;
                     EXPECT_FALSE(pad.IsAcquired());
                   }),
                   Press(ok ? kSettingOkId : kSettingCancelId)}),
              ok);
    EXPECT_TRUE(looked);
    EXPECT_TRUE(pad.IsAcquired()) << ok;
    EXPECT_EQ(plat::GetExecutionStateCount(), before + (ok ? 1 : 0)) << ok;
    EXPECT_EQ(plat::IsDisplayRequired(), GetSystemInf().IsKeepDisplayOn());
  }
  // The device is released before the scripted pads beneath it are taken away, and the shared slot
  // is left free for later tests.
  pad.Release();
  plat::headless::ResetScriptedPads();
}

// The frame follows its window's activation: active while it runs, not while
// another window is, and not once it has ended.
TEST_F(SettingDialogTest, TheFrameKnowsWhetherItsWindowIsActive) {
  // The frame is built by hand here, because RunSettingDialog keeps it to itself and IsActive
  // could not be asked.
  SettingDialogState state;
  state.work.record = &GetSystemInf();
  SettingListPropDesc desc;
  desc.pages = kSettingPages;
  // The row size goes along with the table because its rows may be longer than the base row the
  // frame knows; shorter ones are refused.
  desc.rowSize = sizeof(SettingPageRow);
  desc.state = &state;
  SettingListProp prop;
  ASSERT_TRUE(prop.Create(&desc));
  std::vector<bool> seen;
  // The same step is used three times in the script. It refers to the frame and the list by
  // reference, so both must outlive the run.
  const auto look = Call([&](plat::WindowHandle) { seen.push_back(prop.IsActive()); });
  // The last number of an Activate step is the new state: 0 gives the activation to another
  // window, 1 brings it back.
  plat::SetDialogScript({look, {Kind::Activate, 0, 0, {}}, look, {Kind::Activate, 0, 1, {}}, look,
                         Press(kSettingOkId)});
  EXPECT_TRUE(prop.Run(nullptr));
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
  EXPECT_FALSE(prop.IsActive());
}

TEST_F(SettingDialogTest, ARunOutScriptCancelsAndOneOfTwoRecordsIsRefused) {
  GetSystemInf().SetVolume(0, 10);
  // The slide previews 255 in the live settings. The page step then finds nothing, the script ends
  // without OK, and the cancel that follows must bring the volume back to 10.
  EXPECT_FALSE(Run({Slide(kSoundMusicSlider, 0), Page(99)}));
  EXPECT_EQ(plat::DialogScriptMisses(), 1) << "no page 99 in the tree";
  EXPECT_EQ(GetSystemInf().GetVolume(0), 10u);
  SystemInf record;
  // A settings record of the caller's own needs a key record beside it; with one of the two null,
  // the call returns false.
  EXPECT_FALSE(RunSettingDialog(nullptr, &record, nullptr, false));
}

// The milliseconds travel in the field that holds the control's id in other steps.
DialogStep Wait(i32 ms) { return {Kind::Wait, ms, 0, {}}; }

// Divides the length in bytes by the bytes of one square, 3 in UTF-8, so 90 bytes are 30 squares.
// The count is right only for a text made of squares alone.
size_t SquaresIn(const std::string& text) { return text.size() / std::string("■").size(); }

TEST_F(SettingDialogTest, TheTextPageEditsItsValuesAndItsPreviewTypesAtTheChosenSpeed) {
  // The sliders count in steps of 10 ms a square and 500 ms of waiting, so 20 stands at position 2
  // and 1500 at position 3.
  GetSystemInf().SetTextSpeed(20);
  GetSystemInf().SetAutoWait(1500);
  EXPECT_TRUE(Run({Page(kTextPageId),
                   Call([](plat::WindowHandle d) {
                     EXPECT_EQ(TextOf(d, kSettingPathId), "テキスト");
                     EXPECT_EQ(Control(d, kTextSpeedSlider)->trackbar.position, 2);
                     EXPECT_EQ(Control(d, kTextAutoWaitSlider)->trackbar.position, 3);
                     EXPECT_EQ(TextOf(d, kTextPreview), "");
                   }),
                   Slide(kTextSpeedSlider, 10), Slide(kTextOpacitySlider, 256), Wait(2900),
                   Call([](plat::WindowHandle d) {
                     const size_t typed = SquaresIn(TextOf(d, kTextPreview));
                     // At 100 ms a square after a lead of about 30 ms, 2900 ms make about 28
                     // squares. The bounds leave room for the timer's grain, and the next 200 ms
                     // complete the line of 30.
                     EXPECT_GT(typed, 25u) << "100 ms a square";
                     EXPECT_LT(typed, 30u);
                   }),
                   Wait(200), Call([](plat::WindowHandle d) { EXPECT_EQ(SquaresIn(TextOf(d, kTextPreview)), 30u); }),
                   // The wait moved while the whole line waits: it starts over.
                   Slide(kTextAutoWaitSlider, 1), Wait(700),
                   Call([](plat::WindowHandle d) { EXPECT_LT(SquaresIn(TextOf(d, kTextPreview)), 10u); }),
                   Check(kTextSkipUnread, true), Check(kTextClickStopsAuto, false), Press(kSettingOkId)}));
  // Position 10 of the speed slider is 10 * 10 = 100, and position 1 of the wait slider is 1 * 500
  // = 500.
  EXPECT_EQ(GetSystemInf().GetTextSpeed(), 100u);
  EXPECT_EQ(GetSystemInf().GetWindowOpacity(), 256u);
  EXPECT_EQ(GetSystemInf().GetAutoWait(), 500u);
  EXPECT_TRUE(GetSystemInf().IsSkipUnread());
  EXPECT_FALSE(GetSystemInf().IsClickStopsAuto());
  // Reopened, the dialog shows the page it closed on.
  EXPECT_FALSE(Run({Call([](plat::WindowHandle d) {
                      EXPECT_EQ(plat::GetDialogWindow(plat::FindDialogTree(d))->treeSelection, kTextPageId);
                      EXPECT_EQ(TextOf(d, kSettingPathId), "テキスト");
                    }),
                    Press(kSettingCancelId)}));
}

TEST_F(SettingDialogTest, TheMousePageStoresOnlyWhatIsClickedAndItsSliders) {
  // 7 matches none of the page's choices, so the page shows the first one as chosen. It must not
  // store that by itself: the 7 has to survive OK.
  GetSystemInf().SetRightClickAction(7);
  GetSystemInf().SetCursorAutoHide(false);
  EXPECT_TRUE(Run({Page(kMousePageId),
                   Call([](plat::WindowHandle d) {
                     EXPECT_TRUE(Control(d, kMouseRightOption)->checked) << "an unknown action shows the first";
                     EXPECT_FALSE(Control(d, kMouseHideDelaySlider)->enabled);
                   }),
                   Slide(kMouseHideDelaySlider, 1),  // disabled: missed
                   Check(kMouseAutoHide, true), Slide(kMouseHideDelaySlider, 1), Slide(kMouseWheelSlider, 9),
                   Check(kMouseCursorKind0 + 1, true), Check(kMousePopupPos0 + 2, true),
                   Call([](plat::WindowHandle d) {
                     // Position 1 is 2.0 seconds, stored as 2000 ms. The slide counts this time
                     // because the box was ticked just before it.
                     EXPECT_EQ(TextOf(d, kMouseHideDelayText), "2.0 秒");
                     EXPECT_FALSE(Control(d, kMouseCursorKind0)->checked) << "one radio button of a group";
                   }),
                   Press(kSettingOkId)}));
  // The first slide of the hide delay is the miss, made while automatic hiding was off.
  EXPECT_EQ(plat::DialogScriptMisses(), 1);
  const SystemInf& s = GetSystemInf();
  EXPECT_EQ(s.GetRightClickAction(), 7) << "not clicked, not stored";
  EXPECT_TRUE(s.IsCursorAutoHide());
  EXPECT_EQ(s.GetCursorHideDelay(true), 2000u);
  // This slider runs backwards: its highest position, 9, gives the lowest value, 1.
  EXPECT_EQ(s.GetWheelSensitivity(), 1) << "the right end: one notch a step";
  // The radio buttons of a group have consecutive ids, and the stored value is the distance from
  // the first: 1 for the cursor kind, 2 for the menu position.
  EXPECT_EQ(s.GetCursorType(), 1);
  EXPECT_EQ(s.GetPopupMenuPos(), 2);
}

TEST_F(SettingDialogTest, TheConfirmationAndScreenPagesKeepTheirBitsAndRules) {
  // Box 1056 holds bit 9 and box 1058 holds bit 7. Bit 9 starts clear and is set in this very
  // dialog, yet OK already goes by it, so the test needs one answer ready.
  GetSystemInf().SetConfirm(9, false);
  GetSystemInf().SetGdiDraw(true);
  GetSystemInf().SetFlipDraw(true);
  GetSystemInf().SetAspectFix(1);
  m_env.Set("KELMAR_MSGBOX_ANSWERS", "yes");
  EXPECT_TRUE(Run({Page(kConfirmPageId), Check(1056, true), Check(1058, false), Page(kScreenPageId),
                   Call([](plat::WindowHandle d) {
                     // GDI drawing rules out both flip drawing and the aspect fix. With it off,
                     // the aspect fix also needs flip drawing to be off, which is why the script
                     // unticks the two one after the other.
                     EXPECT_FALSE(Control(d, kScreenFlip)->enabled);
                     EXPECT_FALSE(Control(d, kScreenAspectFix)->enabled);
                   }),
                   Check(kScreenGdi, false),
                   Call([](plat::WindowHandle d) {
                     EXPECT_TRUE(Control(d, kScreenFlip)->enabled);
                     EXPECT_FALSE(Control(d, kScreenAspectFix)->enabled) << "flip still rules it out";
                   }),
                   Check(kScreenFlip, false),
                   Call([](plat::WindowHandle d) { EXPECT_TRUE(Control(d, kScreenAspectFix)->enabled); }),
                   Check(kScreenAspectFix, true), Check(kScreenGdi, true),
                   Call([](plat::WindowHandle d) { EXPECT_FALSE(Control(d, kScreenAspectFix)->checked); }),
                   Check(kScreenFrameRate0 + 3, true),
                   // OK asks, as the new bit 9 says, and is answered yes.
                   Press(kSettingOkId)}));
  const SystemInf& s = GetSystemInf();
  EXPECT_TRUE(s.IsConfirm(9));
  EXPECT_FALSE(s.IsConfirm(7));
  EXPECT_TRUE(s.IsGdiDraw());
  EXPECT_FALSE(s.IsFlipDraw());
  // It was ticked while allowed, then GDI drawing was switched back on. That both clears the box
  // and turns it off, so OK stores false.
  EXPECT_FALSE(s.IsAspectFix()) << "GDI drawing cleared the aspect fix";
  EXPECT_EQ(s.GetFrameRateIndex(), 3);
}

// The controls the pages keep hidden still show the working values and follow
// the rules; the script cannot reach them, and OK writes what they hold.
TEST_F(SettingDialogTest, TheHiddenControlsHoldTheirValuesAndFollowTheRules) {
  SystemInf& live = GetSystemInf();
  live.SetConfirm(13, true);
  live.SetConfirm(3, true);
  live.SetConfirm(4, false);
  live.SetChapterOverwrite(true);
  // With the screen effect at 0, the animation box stays ticked but disabled; ticking the effect
  // later enables it without changing its tick.
  live.SetScreenEffect(0);
  ASSERT_TRUE(live.SetAnimationEnabled(2, true));
  // Checks for a hidden control by its own flag as well as its tick and its enabled state. The
  // look-up still finds hidden controls; it is the script's clicks that do not reach them.
  const auto hiddenAs = [](plat::WindowHandle d, i32 id, bool checked, bool enabled) {
    const plat::DialogWindow* c = Control(d, id);
    ASSERT_NE(c, nullptr) << id;
    EXPECT_TRUE(c->hidden) << id;
    EXPECT_EQ(c->checked, checked) << id;
    EXPECT_EQ(c->enabled, enabled) << id;
  };
  EXPECT_TRUE(Run({Page(kConfirmPageId), Call([&](plat::WindowHandle d) {
                     hiddenAs(d, 1061, true, true);
                     hiddenAs(d, kConfirmOverwriteRadio, true, false);
                     hiddenAs(d, kConfirmChapterMoveRadio, false, false);
                     // The test does not set confirmation 14, so the expected tick is taken from
                     // the live settings.
                     hiddenAs(d, 1062, live.IsConfirm(14), false);
                     hiddenAs(d, 1051, true, true);
                     hiddenAs(d, 1054, false, true);
                   }),
                   Check(1061, false), Page(kScreenPageId),
                   Call([&](plat::WindowHandle d) { hiddenAs(d, kScreenEffectAnimation, true, false); }),
                   Check(kScreenEffect, true),
                   Call([&](plat::WindowHandle d) { hiddenAs(d, kScreenEffectAnimation, true, true); }),
                   Press(kSettingOkId)}));
  // The miss is the attempt to untick 1061, and bit 13 staying set below shows that nothing got
  // through.
  EXPECT_EQ(plat::DialogScriptMisses(), 1) << "the hidden box was not clicked";
  EXPECT_TRUE(live.IsConfirm(13));
  EXPECT_TRUE(live.IsConfirm(3));
  EXPECT_FALSE(live.IsConfirm(4));
  EXPECT_TRUE(live.IsChapterOverwrite());
}

TEST_F(SettingDialogTest, TheOtherPagesResetTakesItsWholeGroupAndTheInformationPageHasNone) {
  SystemInf defaults;
  SystemInf::SetDefaults(&defaults);
  // Picks a value sure to differ from the default, whatever that is: 0 when the default is 2,
  // otherwise 2. The frame rate does the same with 3, so an ineffective reset cannot pass.
  GetSystemInf().SetPopupMenuPos(defaults.GetPopupMenuPos() == 2 ? 0 : 2);
  GetSystemInf().SetFrameRateIndex(defaults.GetFrameRateIndex() == 3 ? 0 : 3);
  GetSystemInf().SetPauseInactive(!defaults.IsPauseInactive());
  GetSystemInf().SetVolume(0, 7);
  m_env.Set("KELMAR_MSGBOX_ANSWERS", "yes");
  // The popup position is edited on the mouse page and the frame rate on the screen page, yet one
  // reset on this page restores both: they share its group.
  EXPECT_TRUE(Run({Page(kOtherPageId), Press(kSettingResetPageId), Page(kInfoPageId),
                   Call([](plat::WindowHandle d) {
                     EXPECT_FALSE(Control(d, kSettingResetPageId)->enabled);
                     EXPECT_NE(TextOf(d, kInfoText).find("version "), std::string::npos);
                   }),
                   Press(kSettingResetPageId),  // disabled: missed
                   Press(kSettingOkId)}));
  // The information page has nothing to reset, so its button is disabled and the second press is
  // the miss. The single answer is left for the first press.
  EXPECT_EQ(plat::DialogScriptMisses(), 1);
  const SystemInf& s = GetSystemInf();
  EXPECT_EQ(s.GetPopupMenuPos(), defaults.GetPopupMenuPos());
  EXPECT_EQ(s.GetFrameRateIndex(), defaults.GetFrameRateIndex());
  EXPECT_EQ(s.IsPauseInactive(), defaults.IsPauseInactive());
  EXPECT_EQ(s.GetVolume(0), 7u) << "the sound group stays";
  // The version is packed with one byte for each number, the highest first: 0x01020304 is written
  // 1.2.3.4.
  const std::string multi = FormatSettingInfo("T", 0x01020304, true, "e", "i", "c", "h", "s");
  // A search back from position 0 can match only at the start, so this compares the beginning and
  // leaves the rest of the text open.
  EXPECT_EQ(multi.rfind("T\r\nversion 1.2.3.4\r\n\r\nマルチユーザー環境 : 有効\r\n", 0), 0u);
  // Without the flag the line about several users is left out, not shown as off.
  EXPECT_EQ(FormatSettingInfo("T", 0, false, "e", "i", "c", "h", "s").find("マルチ"), std::string::npos);
}

TEST(TextPreviewTest, TheLineTypesWaitsAndStartsOver) {
  // State 0 is the empty line before typing, 1 is typing and 2 is the whole line waiting. The
  // times are multiples of the 16 ms tick, so 16 * 189 means exactly 189 ticks.
  struct Case {
    u32 speed, wait, afterMs, state, shown;
  } cases[] = {
      {100, 1000, 16 * 2, 1, 0},     // the first 30 ms pass before typing
      {100, 1000, 16 * 189, 1, 29},  // 100 ms a square: 3 s for the line
      {100, 1000, 16 * 190, 2, 30},
      {0, 1000, 16 * 3, 2, 30},      // a speed of 0 shows it whole after the first 30 ms
      {0, 0, 16 * 6, 0, 0},          // no wait: 30 ms later the line is gone again
  };
  for (const Case& c : cases) {
    TextPreview p;
    p.Reset();
    p.msPerChar = c.speed;
    p.pageWait = c.wait;
    // Fed in small ticks as a timer would do. After 189 ticks, 3024 ms less the lead of 30 give 29
    // squares; one more tick passes 3000 ms of typing and completes the 30.
    for (u32 t = 0; t < c.afterMs; t += 16) p.Tick(16);
    EXPECT_EQ(p.state, c.state) << c.speed << " " << c.afterMs;
    EXPECT_EQ(p.shown, c.shown) << c.speed << " " << c.afterMs;
  }
  EXPECT_EQ(SettingSliderValue(0, 256, 256, 256), 256);
  // The value is the low end plus the position's share of the range: 0 + 5000 * 3 / 10 = 1500.
  EXPECT_EQ(SettingSliderValue(0, 5000, 10, 3), 1500);
  // The other way round, 26 * 10 / 100 = 2.6 steps, which becomes 3.
  EXPECT_EQ(SettingSliderPosition(0, 100, 10, 26), 3) << "rounded to the nearest step";
}

TEST(SettingListPropTest, ADescriptionWithoutPagesOrWithShortRowsIsRefused) {
  SettingListProp dialog;
  EXPECT_FALSE(dialog.Create(nullptr));
  SettingListPropDesc desc;
  desc.pages = kSettingPages;
  // One byte short of the base row is enough to be refused, as the frame could then read past the
  // end of a row.
  desc.rowSize = kSettingBasePageRowSize - 1;
  EXPECT_FALSE(dialog.Create(&desc));
  desc.rowSize = sizeof(SettingPageRow);
  desc.pages = nullptr;
  EXPECT_FALSE(dialog.Create(&desc));
  // The refused attempts must leave the frame as not created, so Run returns false at once and
  // needs no script.
  EXPECT_FALSE(dialog.Run(nullptr)) << "not created";
  desc.pages = kSettingPages;
  // The same object accepts a good description after the refusals, so a failed Create leaves
  // nothing behind that blocks a later one.
  EXPECT_TRUE(dialog.Create(&desc)) << "null callbacks become ones that agree";
  plat::SetDialogScript({{Kind::Press, kSettingOkId, 0, {}}});
  EXPECT_TRUE(dialog.Run(nullptr));
  // There is no fixture here to empty the script afterwards.
  plat::SetDialogScript({});
}

// The sheet under the dialog: its items and page changes.
TEST(ListPropSheetTest, ItemsAreCheckedAndPageChangesAskTheOwner) {
  plat::WindowHandle owner = plat::CreateDialogWindow({plat::DialogKind::TopLevel, nullptr, 0, "", {0, 0, 300, 200}});
  ASSERT_NE(owner, nullptr);
  // Two plain controls mark the places for the tree and the page. Create is given their ids, and
  // afterwards id 10 is found to be the tree itself.
  plat::CreateDialogWindow({plat::DialogKind::Static, owner, 10, "", {0, 0, 80, 200}});
  plat::CreateDialogWindow({plat::DialogKind::Static, owner, 11, "", {90, 0, 300, 200}});
  bool refuse = false;
  std::vector<std::string> heard;
  // The page procedure captures nothing, so it reaches the list through a static pointer. The
  // owner's callback writes to the same list, which records the order between the two.
  static std::vector<std::string>* pages;
  pages = &heard;
  ListPropPageProc proc = [](plat::WindowHandle page, ListPropPageMessage m, const plat::DialogEvent*, void* user) {
    // Indexed by the message's number, so the names must stand in the order of the enum.
    const char* names[] = {"init", "destroy", "event", "changing"};
    pages->push_back(std::string(names[static_cast<int>(m)]) + " " + static_cast<const char*>(user));
    if (m == ListPropPageMessage::Init)
      plat::CreateDialogWindow({plat::DialogKind::CheckButton, page, 50, "", {0, 0, 10, 10}});
    // False as the answer to a page change lets the change go on.
    return false;
  };
  ListPropSheet sheet;
  // The owner returns true to hold a page change, and only for the question before it; the notice
  // after the change is just recorded.
  ASSERT_TRUE(sheet.Create(owner, 10, 11, 171, [&](const ListPropNotify& n) {
    heard.push_back("owner " + std::to_string(n.code) + " " + std::to_string(n.oldId) + ">" + std::to_string(n.newId));
    return n.code == kListPropNotifyChanging && refuse;
  }));
  EXPECT_EQ(plat::GetDialogItem(owner, 10), sheet.GetTreeWindow());
  char a[] = "a", b[] = "b";
  // The text length of 5 cuts "First page" to "First". The second item hangs under item 1 and has
  // no text, so it gets a name made from its id, "item 2".
  const ListPropItem first{1, -1, "First page", 5, 0, proc, a, 0};
  const ListPropItem second{2, 1, nullptr, 0, 0, proc, b, 0};
  EXPECT_TRUE(sheet.AddItem(&first));
  EXPECT_TRUE(sheet.AddItem(&second));
  // Three ways to be refused: an id already in the tree, an id of 70000, which is too large, and a
  // parent 9 that was never added.
  const ListPropItem twice{1, -1, "x", 1, 0, proc, a, 0}, tooBig{70000, -1, "x", 1, 0, proc, a, 0},
      orphan{3, 9, "x", 1, 0, proc, a, 0};
  for (const ListPropItem* bad : {&twice, &tooBig, &orphan}) EXPECT_FALSE(sheet.AddItem(bad));
  EXPECT_FALSE(sheet.AddItem(nullptr));
  const plat::DialogWindow* tree = plat::GetDialogWindow(sheet.GetTreeWindow());
  // Asserted before the entries are indexed. Two entries also mean that the refused items left
  // nothing in the tree.
  ASSERT_EQ(tree->tree.size(), 2u);
  EXPECT_EQ(tree->tree[0].text, "First") << "the text is cut to its length";
  EXPECT_EQ(tree->tree[1].text, "item 2");
  EXPECT_EQ(tree->tree[1].parent, 1);
  ListPropItem got;
  // The id is the question and the rest of the item is the answer, so it must be set before the
  // call.
  got.id = 2;
  EXPECT_TRUE(sheet.GetItem(&got));
  EXPECT_EQ(got.parent, 1);
  got.id = 5;
  EXPECT_FALSE(sheet.GetItem(&got));

  EXPECT_TRUE(sheet.SelectItem(1));
  EXPECT_EQ(sheet.GetCurrentId(), 1);
  // Control 50 is created by the page's init, so finding it shows that the page window exists and
  // its procedure was called.
  EXPECT_NE(plat::GetDialogItem(sheet.GetPageWindow(), 50), nullptr);
  refuse = true;
  // The event counts as handled even though the owner held the page; the return value does not
  // tell whether the page changed.
  EXPECT_TRUE(sheet.HandleEvent({plat::DialogEventKind::TreeSelect, sheet.GetTreeWindow(), 10, 2}));
  EXPECT_EQ(sheet.GetCurrentId(), 1) << "the owner kept the page";
  refuse = false;
  EXPECT_TRUE(sheet.HandleEvent({plat::DialogEventKind::TreeSelect, sheet.GetTreeWindow(), 10, 2}));
  EXPECT_EQ(sheet.GetCurrentId(), 2);
  EXPECT_EQ(tree->treeSelection, 2);
  EXPECT_FALSE(sheet.SelectItem(7));
  // A page about to be left is asked before the owner, code 1 comes before the change and code 2
  // after it, and the old page is destroyed before the new one starts. The refused change ends at
  // the owner's code 1, and the unknown item 7 adds nothing.
  const std::vector<std::string> want = {"owner 1 -1>1", "init a",       "owner 2 -1>1", "changing a",
                                         "owner 1 1>2",  "changing a",   "owner 1 1>2",  "destroy a",
                                         "init b",       "owner 2 1>2"};
  EXPECT_EQ(heard, want);
  // Comes after the comparison, so what the closing page reports is not part of the expected list.
  // The sheet goes before the owner window that holds its tree and page.
  sheet.Destroy();
  plat::DestroyDialogWindow(owner);
}

}  // namespace
