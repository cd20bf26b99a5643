// The settings dialog's working values: taken from a record by groups,
// written back whole, the music under voices held to the music volume, the
// resets of one group, and the opening volumes put back on cancel.
#include <gtest/gtest.h>

#include <string>

#include "Game/SaveControl/KeyAssignInfo.h"
#include "Game/SystemOption/SettingWork.h"
#include "Game/SystemOption/SystemInf.h"
#include "support/TempDir.h"

namespace {

// The record as the settings file stores it: every field compared at once.
std::string FileBytes(const testsupport::TempDir& dir, const SystemInf& record, const char* name) {
  KeyAssignInfo keys;
  const std::string path = dir / name;
  EXPECT_TRUE(SystemInf::WriteFile(path.c_str(), &record, &keys, nullptr));
  FILE* in = std::fopen(path.c_str(), "rb");
  std::string bytes;
  for (int c; in && (c = std::fgetc(in)) != EOF;) bytes.push_back(static_cast<char>(c));
  if (in) std::fclose(in);
  return bytes.substr(0, kSystemInfHeadSize);
}

// A record whose edited values all differ from the defaults.
SystemInf Edited() {
  SystemInf s;
  SystemInf::SetDefaults(&s);
  for (u32 i = 0; i < kVolumeCount; ++i) s.SetVolume(i, 50 - static_cast<i32>(i));  // under voices below the music
  s.SetBgmOn(false);
  s.SetSystemSeOn(false);
  s.SetVoiceBgmFade(false);
  s.SetVoiceWaitFade(true);
  s.SetVoiceFadeTime(3000);
  s.SetCgVoiceAuto(false);
  s.SetVoiceKeepOnPage(1);
  s.SetBleep(false);
  s.SetWindowOpacity(200);
  s.SetTextSpeed(70);
  s.SetAutoWait(900);
  s.SetLinkStopsSkip(false);
  s.SetClickStopsAuto(false);
  s.SetAntialias(0);
  s.SetTextDecoration(false);
  s.SetSkipUnread(1);
  s.SetScreenEffect(0);
  s.SetAnimationEnabled(2, false);
  s.SetFrameRateIndex(3);
  s.SetGdiDraw(true);
  s.SetFlipDraw(true);
  s.SetPopupMenuPos(2);
  s.SetSystemVoiceFolder(true);
  s.SetChoiceOrder(2);
  s.SetSavePreview(false);
  s.SetShortcutKeysShown(true);
  s.SetAutoSelectDefault(true);
  s.SetAskSaveComment(0);
  s.SetPauseInactive(true);
  s.SetDataCache(true);
  s.SetAspectFix(1);
  s.SetDirectInput(0);
  s.SetConfirm(kConfirmQuit, false);
  s.SetConfirm(kConfirmAutoOverwrite, false);
  s.SetChapterOverwrite(true);
  s.SetWheelSensitivity(4);
  s.SetWheelUpLog(false);
  s.SetWheelDownNext(false);
  s.SetCursorAutoHide(false);
  s.SetCursorHideDelay(7000);
  s.SetCursorType(1);
  s.SetRightClickAction(2);
  s.SetFaceShowFlags(5);
  s.SetFaceEffectFlag(1, false);
  for (u32 c = 0; c < kCharaCategoryCount; ++c) {
    s.SetCharaColorEnabled(c, c % 2 == 0);
    s.SetCharaColorRgb(c, 0x102030 + c);
    s.SetCharaVoiceOn(c, c % 3 == 0);
    s.SetCharaVoiceVolume(c, 100 + static_cast<i32>(c));
  }
  return s;
}

TEST(SettingWorkTest, EveryEditedValueGoesThroughTheWorkingCopyAndBack) {
  testsupport::TempDir dir;
  SystemInf edited = Edited();
  SettingWork work;
  work.Load(edited, kSettingGroupAll);
  SystemInf out;
  SystemInf::SetDefaults(&out);
  KeyAssignInfo keys;
  ASSERT_TRUE(work.Write(&out, &keys));
  EXPECT_EQ(FileBytes(dir, out, "out.bin"), FileBytes(dir, edited, "edited.bin"));
}

TEST(SettingWorkTest, TheMusicUnderVoicesIsHeldToTheMusicVolume) {
  SystemInf s;
  SystemInf::SetDefaults(&s);
  s.SetVolume(0, 100);
  s.SetVolume(4, 180);
  SettingWork work;
  work.Load(s, kSettingGroupSound);
  KeyAssignInfo keys;
  ASSERT_TRUE(work.Write(&s, &keys));
  EXPECT_EQ(s.GetVolume(0), 100u);
  EXPECT_EQ(s.GetVolume(4), 100u);
  EXPECT_EQ(work.volumes[4], 100);
}

TEST(SettingWorkTest, AGroupResetTakesItsDefaultsAndLeavesTheOthers) {
  const SystemInf edited = Edited();
  SystemInf defaults;
  SystemInf::SetDefaults(&defaults);
  SettingWork work;
  work.Load(edited, kSettingGroupAll);
  ASSERT_TRUE(SystemInf::SetDefaultKeys(&work.keys));
  work.keys.Clear();
  // The other page: its own values and the screen page's, nothing else.
  ASSERT_TRUE(work.Reset(kSettingGroupOther));
  EXPECT_EQ(work.popupMenuPos, defaults.GetPopupMenuPos());
  EXPECT_EQ(work.frameRate, defaults.GetFrameRateIndex());
  EXPECT_TRUE(work.screenEffect);
  EXPECT_FALSE(work.gdiDraw);
  EXPECT_FALSE(work.flipDraw);
  EXPECT_EQ(work.aspectFix, 0);
  EXPECT_EQ(work.textSpeed, 70u);
  EXPECT_EQ(work.rightClickAction, 2);
  EXPECT_TRUE(work.keys.Records().empty());
  // The key page: the default bindings, the values untouched.
  ASSERT_TRUE(work.Reset(kSettingGroupKeys));
  EXPECT_EQ(work.keys.Records().size(), 30u);
  EXPECT_EQ(work.textSpeed, 70u);
  EXPECT_EQ(work.volumes[0], 50);
}

TEST(SettingWorkTest, CancelPutsTheOpeningVolumesBack) {
  SystemInf s;
  SystemInf::SetDefaults(&s);
  SettingWork work;
  work.Open(&s, false);
  s.SetVolume(0, 5);
  s.SetVolume(2, 7);
  work.RestoreOpeningVolumes();
  EXPECT_EQ(s.GetVolume(0), 130u);
  EXPECT_EQ(s.GetVolume(2), 240u);
}

}  // namespace
