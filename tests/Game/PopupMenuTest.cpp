// The popup menu's entries as the application mode, the play mode and the
// settings leave them: removals, renames, checks, grey entries and the
// shortcut names after a tab.
#include "Game/PopupMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/AppMode.h"
#include "Game/MainWindow.h"
#include "Game/SaveControl/KeyAssignInfo.h"
#include "Game/Scenario/StoryPeers.h"
#include "Game/SystemOption/SystemInf.h"
#include "Platform/VirtualKey.h"
#include "SoundFixture.h"

namespace {

// Scene peer whose play mode is a plain field, so a test picks the mode by writing it before the
// menu is built.
class PlayModeScene : public NoScene {
 public:
  u32 GetPlayMode() override { return playMode; }
  u32 playMode = 0;
};

// The application mode, the full-screen-only switch, the scene peer and the settings are global
// and outlive a test, so whatever a test changes there must be undone in TearDown.
class PopupMenuTest : public SoundFixture {
 protected:
  explicit PopupMenuTest(u32 soundAvailable = 1) : SoundFixture(soundAvailable) {}
  void SetUp() override {
    ASSERT_TRUE(created);
    // The sound tests change only some switches and count on the others being on, which is their
    // default.
    SystemInf::ResetDefaults();
    GetStoryPeers().scene.Set(&m_scene);
  }
  void TearDown() override {
    // m_scene dies with the fixture, so the global peer must let go of it here.
    GetStoryPeers().scene.Set(nullptr);
    SetAppMode(kAppModeNone);
    FullScreenOnly() = 0;
    ResetLiveSettings();
  }
  // The commands in order, 0 for a separator; a sub-menu shows as its entries in brackets.
  static std::vector<u32> Commands(const PopupMenu& menu) {
    std::vector<u32> out;
    for (const PopupMenu::Item& item : menu.Items()) {
      // The entry's own command is left out for a sub-menu; an empty one gives 1, 2 side by side,
      // as the story menu test expects.
      if (!item.subMenu) {
        out.push_back(item.text.empty() ? 0 : item.command);
        continue;
      }
      out.push_back(1);
      for (const PopupMenu::Item& sub : item.items) out.push_back(sub.command);
      out.push_back(2);
    }
    return out;
  }
  static std::string Text(PopupMenu& menu, u32 command) {
    const PopupMenu::Item* item = menu.Find(command);
    // A missing entry yields a text that no expected entry has, so the comparison fails instead of
    // following a null pointer.
    return item ? item->text : "(none)";
  }
  static u32 Flags(PopupMenu& menu, u32 command) {
    const PopupMenu::Item* item = menu.Find(command);
    // All bits set equals none of the flag values the tests expect, so a missing entry cannot pass
    // for a plain one with flags 0.
    return item ? item->flags : 0xFFFFFFFFu;
  }

  PlayModeScene m_scene;
};

TEST_F(PopupMenuTest, TitleAndOptionModesOfferOnlyTheSoundSettingsScreenAndExit) {
  for (u32 mode : {kAppModeTitle, kAppModeOption}) {
    SCOPED_TRACE(mode);
    SetAppMode(mode);
    EXPECT_EQ(Commands(BuildPopupMenu()),
              (std::vector<u32>{kMenuCancel, 0, kMenuBgm, kMenuSe, kMenuVoice, kMenuSystemSe, 0, kMenuSettings, 0,
                                kMenuScreenSwitch, 0, kMenuExit}));
  }
}

TEST_F(PopupMenuTest, TheStoryMenuFollowsThePlayMode) {
  SetAppMode(kAppModeScenario);
  // Without return points the auto-save sub-menu is empty (the ring is empty).
  const std::vector<u32> tail = {kMenuBgm, kMenuSe, kMenuVoice, kMenuSystemSe, 0, kMenuSettings, 0, kMenuReturn,
                                 kMenuScreenSwitch, kMenuHideWindows, 0, kMenuBackLog, 0, kMenuExit};
  std::vector<u32> withSaves = {kMenuCancel, 0, kMenuSave, kMenuLoad, 1, 2, 0};
  withSaves.insert(withSaves.end(), tail.begin(), tail.end());
  // Without the save entries their closing separator goes too, or two separators would follow each
  // other after Cancel.
  std::vector<u32> withoutSaves = {kMenuCancel, 0};
  withoutSaves.insert(withoutSaves.end(), tail.begin(), tail.end());
  const struct {
    u32 playMode;
    const char* returnText;
    std::vector<u32> commands;
  } cases[] = {
      {0, "タイトルに戻る(&T)", withSaves},
      {1, "シーン選択に戻る(&R)", withoutSaves},
      {2, "戻る(&R)", withSaves},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.playMode);
    m_scene.playMode = c.playMode;
    PopupMenu menu = BuildPopupMenu();
    EXPECT_EQ(Commands(menu), c.commands);
    EXPECT_EQ(Text(menu, kMenuReturn), c.returnText);
    // No text window on the screen: nothing to hide.
    EXPECT_EQ(Flags(menu, kMenuHideWindows), plat::kMenuGrayed);
  }
}

TEST_F(PopupMenuTest, SoundSwitchesAreCheckedByTheirSettings) {
  SetAppMode(kAppModeTitle);
  // Two switches off and two left on let one menu show both the checked and the unchecked state.
  GetSystemInf().SetSeOn(false);
  GetSystemInf().SetSystemSeOn(false);
  PopupMenu menu = BuildPopupMenu();
  EXPECT_EQ(Flags(menu, kMenuBgm), plat::kMenuChecked);
  EXPECT_EQ(Flags(menu, kMenuSe), 0u);
  EXPECT_EQ(Flags(menu, kMenuVoice), plat::kMenuChecked);
  EXPECT_EQ(Flags(menu, kMenuSystemSe), 0u);
  EXPECT_EQ(Flags(menu, kMenuScreenSwitch), 0u);
  // A program that may only run full screen cannot switch.
  FullScreenOnly() = 1;
  menu = BuildPopupMenu();
  EXPECT_EQ(Flags(menu, kMenuScreenSwitch), plat::kMenuGrayed);
}

TEST_F(PopupMenuTest, ShortcutNamesFollowATabUnlessTheKeyIsOnAPad) {
  SetAppMode(kAppModeScenario);
  KeyAssignInfo& keys = GetKeyAssignInfo();
  // Clearing first leaves the save entry without a key, which the last expectation needs.
  keys.Clear();
  const KeyCombination escape = MakeKeyCombination(0, plat::VK_ESCAPE);
  // The first argument picks the device: 0 for the keyboard, 1 for a pad.
  const KeyCombination padButton = MakeKeyCombination(1, 5);
  ASSERT_NE(keys.Assign(0x100, &escape), nullptr);
  ASSERT_NE(keys.Assign(0x1000, &padButton), nullptr);
  // The expected name comes from FormatKey itself, so the test does not fix its wording.
  std::string escapeName;
  ASSERT_TRUE(KeyAssignInfo::FormatKey(&escapeName, &escape));
  GetSystemInf().SetShortcutKeysShown(false);
  PopupMenu plain = BuildPopupMenu();
  EXPECT_EQ(Text(plain, kMenuCancel), "キャンセル(&C)");
  EXPECT_EQ(Text(plain, kMenuScreenSwitch), "画面切り替え(&D)");
  GetSystemInf().SetShortcutKeysShown(true);
  PopupMenu named = BuildPopupMenu();
  EXPECT_EQ(Text(named, kMenuCancel), "キャンセル(&C)\t" + escapeName);
  // Alt+Enter shows although the assignments were cleared and none was made for it.
  EXPECT_EQ(Text(named, kMenuScreenSwitch), "画面切り替え(&D)\tAlt+Enter");
  EXPECT_EQ(Text(named, kMenuBackLog), "履歴を表示(&B)");  // a pad button is not named
  EXPECT_EQ(Text(named, kMenuSave), "セーブ(&S)...");     // no key at all
}

class MutePopupMenuTest : public PopupMenuTest {
 protected:
  MutePopupMenuTest() : PopupMenuTest(0) {}
};

TEST_F(MutePopupMenuTest, WithoutSoundTheFourSwitchesAreGrey) {
  SetAppMode(kAppModeTitle);
  PopupMenu menu = BuildPopupMenu();
  // The settings are still at their defaults, so the check mark stays and grey is added to it; the
  // settings entry keeps flags 0.
  for (u32 command : {kMenuBgm, kMenuSe, kMenuVoice, kMenuSystemSe})
    EXPECT_EQ(Flags(menu, command), plat::kMenuChecked | plat::kMenuGrayed) << command;
  EXPECT_EQ(Flags(menu, kMenuSettings), 0u);
}

}  // namespace
