// The settings record's accessors: ranges that clamp or refuse, the words
// read through more than one field, and the values kept beside the record.
#include "Game/SystemOption/SystemInf.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Game/AppMode.h"
#include "Game/SaveControl/KeyAssignInfo.h"

namespace {

// r is a private copy filled with defaults, while GetSystemInf() gives the one live record that
// static calls such as ClearConfirm work on. Both are set to defaults before each test, so a test
// can change one and check what the other shows.
class SystemInfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SystemInf::SetDefaults(&r));
    SystemInf::ResetDefaults();
  }
  void TearDown() override {
    // The live record and the skip and auto modes outlive the fixture object, so they have to be
    // cleared here or a later test would start with them changed.
    ResetLiveSettings();
    ClearSkipAutoMode();
  }
  SystemInf r;
};

// An emptied record holds frame rate choice 0, which reads as 66 ms. The defaults pick choice 1,
// which reads as 33 ms.
TEST_F(SystemInfTest, TheLiveRecordStartsEmptyAndDefaultsFillIt) {
  ResetLiveSettings();
  EXPECT_EQ(GetSystemInf().GetFrameTime(), 66u);  // choice 0
  EXPECT_FALSE(GetSystemInf().IsWindowMode());
  EXPECT_TRUE(GetKeyAssignInfo().Records().empty());
  // Set before the reset on purpose: the value still reads true afterwards, which proves that
  // ResetDefaults leaves it alone.
  SystemInf::SetMultiUser(true);
  SystemInf::ResetDefaults();
  EXPECT_EQ(GetSystemInf().GetFrameTime(), 33u);
  EXPECT_TRUE(GetSystemInf().IsWindowMode());
  EXPECT_EQ(GetKeyAssignInfo().Records().size(), 30u);
  EXPECT_TRUE(SystemInf::IsMultiUser());  // not part of the record
  // A null target is refused with false rather than written through.
  EXPECT_FALSE(SystemInf::SetDefaults(nullptr));
  EXPECT_FALSE(SystemInf::SetDefaultKeys(nullptr));
}

// Each row: a setter call and the value read back afterwards.
TEST_F(SystemInfTest, RangedSettersClampOrRefuse) {
  // Setters that clamp return nothing, so their lambdas return true and only the value column
  // tests them. Setters that refuse return false and leave the default in place: cursor type 5 is
  // rejected and 2 is still read. Getters have their own answer for a category out of range, 0 for
  // a voice volume and -1 for a colour. Volume numbers wrap: a value stored under 4 is read back
  // under 9.
  struct Case {
    const char* name;
    std::function<bool(SystemInf&)> set;  // false: refused
    std::function<i64(const SystemInf&)> get;
    bool accepted;
    i64 value;
  } cases[] = {
      {"opacity 300", [](SystemInf& s) { s.SetWindowOpacity(300); return true; },
       [](const SystemInf& s) { return s.GetWindowOpacity(); }, true, 256},
      {"opacity 256", [](SystemInf& s) { s.SetWindowOpacity(256); return true; },
       [](const SystemInf& s) { return s.GetWindowOpacity(); }, true, 256},
      {"volume 7 at 300", [](SystemInf& s) { s.SetVolume(7, 300); return true; },
       [](const SystemInf& s) { return s.GetVolume(2); }, true, 255},
      {"volume -5", [](SystemInf& s) { s.SetVolume(0, -5); return true; },
       [](const SystemInf& s) { return s.GetVolume(0); }, true, 0},
      {"volume 9 reads 4", [](SystemInf& s) { s.SetVolume(4, 77); return true; },
       [](const SystemInf& s) { return s.GetVolume(9); }, true, 77},
      {"fade 100", [](SystemInf& s) { s.SetVoiceFadeTime(100); return true; },
       [](const SystemInf& s) { return s.GetVoiceFadeTime(); }, true, 500},
      {"fade 9000", [](SystemInf& s) { s.SetVoiceFadeTime(9000); return true; },
       [](const SystemInf& s) { return s.GetVoiceFadeTime(); }, true, 5000},
      {"wheel 0", [](SystemInf& s) { s.SetWheelSensitivity(0); return true; },
       [](const SystemInf& s) { return s.GetWheelSensitivity(); }, true, 1},
      {"wheel 11", [](SystemInf& s) { s.SetWheelSensitivity(11); return true; },
       [](const SystemInf& s) { return s.GetWheelSensitivity(); }, true, 10},
      {"wheel 300", [](SystemInf& s) { s.SetWheelSensitivity(300); return true; },
       [](const SystemInf& s) { return s.GetWheelSensitivity(); }, true, 10},
      {"hide delay 20000", [](SystemInf& s) { s.SetCursorHideDelay(20000); return true; },
       [](const SystemInf& s) { return s.GetCursorHideDelay(false); }, true, 10000},
      {"hide delay 10", [](SystemInf& s) { s.SetCursorHideDelay(10); return true; },
       [](const SystemInf& s) { return s.GetCursorHideDelay(false); }, true, 1000},
      {"frame rate 4", [](SystemInf& s) { return s.SetFrameRateIndex(4); },
       [](const SystemInf& s) { return s.GetFrameTime(); }, true, 1},
      {"frame rate 5", [](SystemInf& s) { return s.SetFrameRateIndex(5); },
       [](const SystemInf& s) { return s.GetFrameRateIndex(); }, false, 1},
      {"cursor 4", [](SystemInf& s) { return s.SetCursorType(4); },
       [](const SystemInf& s) { return s.GetCursorType(); }, true, 4},
      {"cursor 5", [](SystemInf& s) { return s.SetCursorType(5); },
       [](const SystemInf& s) { return s.GetCursorType(); }, false, 2},
      {"cursor 261", [](SystemInf& s) { return s.SetCursorType(261); },
       [](const SystemInf& s) { return s.GetCursorType(); }, false, 2},
      {"choice order 3", [](SystemInf& s) { return s.SetChoiceOrder(3); },
       [](const SystemInf& s) { return s.GetChoiceOrder(); }, true, 3},
      {"choice order 4", [](SystemInf& s) { return s.SetChoiceOrder(4); },
       [](const SystemInf& s) { return s.GetChoiceOrder(); }, false, 0},
      {"animation kind 3", [](SystemInf& s) { return s.SetAnimationEnabled(3, false); },
       [](const SystemInf& s) { return s.IsAnimationEnabled(2, true); }, false, 1},
      {"confirm 15", [](SystemInf& s) { return s.SetConfirm(15, true); },
       [](const SystemInf& s) { return s.IsConfirm(15); }, false, 0},
      {"chara volume 300", [](SystemInf& s) { return s.SetCharaVoiceVolume(3, 300); },
       [](const SystemInf& s) { return s.GetCharaVoiceVolume(3); }, false, 255},
      {"chara volume -1", [](SystemInf& s) { return s.SetCharaVoiceVolume(3, -1); },
       [](const SystemInf& s) { return s.GetCharaVoiceVolume(3); }, false, 255},
      {"chara volume category 7", [](SystemInf& s) { return s.SetCharaVoiceVolume(7, 10); },
       [](const SystemInf& s) { return s.GetCharaVoiceVolume(7); }, false, 0},
      {"chara volume 0", [](SystemInf& s) { return s.SetCharaVoiceVolume(6, 0); },
       [](const SystemInf& s) { return s.GetCharaVoiceVolume(6); }, true, 0},
      {"colour category 7", [](SystemInf& s) { return s.SetCharaColorRgb(7, 0x123456); },
       [](const SystemInf& s) { return s.GetCharaColor(7, true); }, false, -1},
  };
  for (const Case& c : cases) {
    // A fresh record for each row keeps the rows independent, and makes the value read after a
    // refusal the default one.
    SystemInf s;
    SystemInf::SetDefaults(&s);
    EXPECT_EQ(c.set(s), c.accepted) << c.name;
    EXPECT_EQ(c.get(s), c.value) << c.name;
  }
}

// The switch and the delay are set separately, and neither setter may disturb the other. With
// hiding off, the delay asked for with false reads as 0xFFFFFFFF, while true reads the stored
// delay whatever the switch says.
TEST_F(SystemInfTest, CursorHidingKeepsItsBitApartFromTheDelay) {
  EXPECT_TRUE(r.IsCursorAutoHide());
  EXPECT_EQ(r.GetCursorHideDelay(false), 5000u);
  r.SetCursorAutoHide(false);
  // 20000 is clamped to 10000 and stored although hiding is off, so switching hiding on again
  // brings back 10000 and not the default 5000.
  r.SetCursorHideDelay(20000);
  EXPECT_FALSE(r.IsCursorAutoHide());
  EXPECT_EQ(r.GetCursorHideDelay(false), 0xFFFFFFFFu);
  EXPECT_EQ(r.GetCursorHideDelay(true), 10000u);
  r.SetCursorAutoHide(true);
  EXPECT_EQ(r.GetCursorHideDelay(false), 10000u);
}

// A colour and its switch are kept per category. Asking with false respects the switch, and asking
// with true reads the colour even when it is switched off.
TEST_F(SystemInfTest, CharacterColoursKeepTheirSwitchApartFromTheColour) {
  EXPECT_EQ(r.GetCharaColor(0, false), 0xD0FFFF);
  ASSERT_TRUE(r.SetCharaColorEnabled(4, false));
  ASSERT_TRUE(r.SetCharaColorRgb(4, 0xFF123456));  // the top byte of the argument is not taken
  EXPECT_FALSE(r.IsCharaColorEnabled(4));
  // -1 means that no colour applies. It is the answer both for a category switched off and,
  // further down, for a category out of range.
  EXPECT_EQ(r.GetCharaColor(4, false), -1);
  EXPECT_EQ(r.GetCharaColor(4, true), 0x123456);
  ASSERT_TRUE(r.SetCharaColorEnabled(4, true));
  EXPECT_EQ(r.GetCharaColor(4, false), 0x123456);
  EXPECT_FALSE(r.SetCharaColorEnabled(7, true));
  EXPECT_FALSE(r.IsCharaColorEnabled(7));
  EXPECT_EQ(r.GetCharaColor(9, false), -1);
}

// Numbers for real questions have a stored setting that SetConfirm changes. kConfirmNever and
// kConfirmAlways have fixed answers, and 15 belongs to neither group, so it reads false and can't
// be cleared.
TEST_F(SystemInfTest, ConfirmationsAndTheirFixedNumbers) {
  EXPECT_TRUE(r.IsConfirm(kConfirmQuit));
  EXPECT_FALSE(r.IsConfirm(kConfirmApplySettings));
  EXPECT_FALSE(r.IsConfirm(kConfirmLeaveSettings));
  EXPECT_FALSE(r.IsConfirm(15));
  EXPECT_FALSE(r.IsConfirm(kConfirmNever));
  EXPECT_TRUE(r.IsConfirm(kConfirmAlways));
  EXPECT_TRUE(r.SetConfirm(kConfirmApplySettings, true));
  EXPECT_TRUE(r.IsConfirm(kConfirmApplySettings));

  // ClearConfirm works on the live record.
  SystemInf& live = GetSystemInf();
  // The second argument decides whether anything is cleared. With false the call still succeeds,
  // but the question stays on.
  EXPECT_TRUE(SystemInf::ClearConfirm(kConfirmLoad, false));
  EXPECT_TRUE(live.IsConfirm(kConfirmLoad));
  EXPECT_TRUE(SystemInf::ClearConfirm(kConfirmLoad, true));
  EXPECT_FALSE(live.IsConfirm(kConfirmLoad));
  // The fixed numbers are accepted without an error, so a caller need not single them out before
  // clearing.
  EXPECT_TRUE(SystemInf::ClearConfirm(kConfirmAlways, true));
  EXPECT_TRUE(SystemInf::ClearConfirm(kConfirmNever, true));
  EXPECT_FALSE(SystemInf::ClearConfirm(15, true));
}

// An animation kind counts as enabled only if its own switch is on and, when asked with false, the
// live record's screen effects are on too. Asking with true skips the second condition. Kinds run
// from 0 to 2, so 3 reads false either way.
TEST_F(SystemInfTest, AnimationsFollowTheLiveScreenEffects) {
  ASSERT_TRUE(r.SetAnimationEnabled(1, false));
  EXPECT_TRUE(r.IsAnimationEnabled(2, false));
  EXPECT_FALSE(r.IsAnimationEnabled(1, false));
  // This changes the live record and not r, yet the next answer from r changes with it.
  GetSystemInf().SetScreenEffect(0);
  EXPECT_EQ(GetSystemInf().GetScreenEffect(), 0u);
  EXPECT_EQ(GetSystemInf().GetScreenEffect(true), 0u);
  EXPECT_FALSE(r.IsAnimationEnabled(2, false));  // a copy reads the live switch
  EXPECT_TRUE(r.IsAnimationEnabled(2, true));
  EXPECT_FALSE(r.IsAnimationEnabled(3, true));
  // 0x6 has bits 1 and 2 set but bit 0 clear. The plain reading is therefore 0, while true returns
  // the stored bits unchanged.
  GetSystemInf().SetScreenEffect(0x6);
  EXPECT_EQ(GetSystemInf().GetScreenEffect(false), 0u);  // bit 0 decides
  EXPECT_EQ(GetSystemInf().GetScreenEffect(true), 6u);
}

TEST_F(SystemInfTest, SwitchWordsAndFlags) {
  r.SetSeOn(false);
  EXPECT_TRUE(r.IsBgmOn());
  EXPECT_FALSE(r.IsSeOn());
  EXPECT_FALSE(r.IsSoundOn(1));
  // Sound number 4 is read from the voice fade switch, just as number 1 above is read from the
  // sound effect switch.
  r.SetVoiceBgmFade(false);
  EXPECT_FALSE(r.IsSoundOn(4));
  // Character voices take one bit each, numbered 0 to 31. Clearing bit 5 leaves its neighbour 6
  // on, and 32 is past the last bit and reads as off.
  r.ClearCharaVoiceBit(5);
  EXPECT_FALSE(r.IsCharaVoiceOn(5));
  EXPECT_TRUE(r.IsCharaVoiceOn(6));
  EXPECT_TRUE(r.IsCharaVoiceOn(31));
  EXPECT_FALSE(r.IsCharaVoiceOn(32));
  // The mask names the bits to change and the others stay as they are: setting 0x6 and then
  // clearing 0x1 leaves 0x6.
  r.SetFaceEffectFlag(0x6, true);
  r.SetFaceEffectFlag(0x1, false);
  EXPECT_EQ(r.GetFaceEffectFlags(), 0x6);
  // Flags store the byte they are given where the setters say so, and read as 0 or 1.
  r.SetAspectFix(5);
  EXPECT_TRUE(r.IsAspectFix());
  r.SetRightClickAction(2);
  EXPECT_EQ(r.GetRightClickAction(), 2);
  // With default settings there is no newest slot, which is told by -1 because 0 could be a slot
  // number.
  EXPECT_EQ(r.GetNewestSlot(), -1);
}

// The depth is static and not part of a record. Going down from 0 stays at 0, so the steps here
// give 0, 1, 2 and then 1. Without that floor the last reading would be 0.
TEST_F(SystemInfTest, MenuDepthStaysWithinItsRange) {
  SystemInf::ChangeMenuDepth(false);
  EXPECT_EQ(SystemInf::GetMenuDepth(), 0);
  SystemInf::ChangeMenuDepth(true);
  SystemInf::ChangeMenuDepth(true);
  SystemInf::ChangeMenuDepth(false);
  EXPECT_EQ(SystemInf::GetMenuDepth(), 1);
}

// Skip and auto can be on together, and a link ends each by its own rule. The first call ends auto
// but keeps skip, because only the skip switch was turned off. The second call ends skip once the
// live record allows it.
TEST_F(SystemInfTest, LinksEndSkipAndAutoAsTheLiveRecordSays) {
  SetSkipMode(true);
  SetAutoMode(true);
  GetSystemInf().SetLinkStopsSkip(false);
  SystemInf::StopSkipAutoOnLink();
  EXPECT_TRUE(IsSkipMode());
  EXPECT_FALSE(IsAutoMode());
  GetSystemInf().SetLinkStopsSkip(true);
  SystemInf::StopSkipAutoOnLink();
  EXPECT_FALSE(IsSkipMode());
}

}  // namespace
