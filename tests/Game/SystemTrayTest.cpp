// The tray bar headless through the program's task controller: the slide
// states frame by frame, the command of each button and hot key read once per
// frame, disabled buttons, and the bar's picture in the composed frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/AppMode.h"
#include "Game/SaveControl/LocalSaveHeader.h"
#include "Game/TaskUtility.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScriptHandlers.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/WindowControl/MessageDialog.h"
#include "Game/WindowControl/ScreenArt.h"
#include "Game/WindowControl/SystemTray.h"
#include "Platform/ModalDialog.h"
#include "ScreenFixture.h"
#include "support/TraceCapture.h"
#include "support/VarcWriter.h"

namespace {

class PermissionHooks : public NoScreenHostHooks {
 public:
  u32 GetSaveLoadPermission() override { return permission; }
  bool OpenSettingsTask() override {
    ++settingsOpened;
    return true;
  }
  u32 permission = 3;
  int settingsOpened = 0;
};

class SkipInput : public NoScriptWaitHooks {
 public:
  bool IsWaitSkipInput() override { return on; }
  bool on = false;
};

constexpr i32 kBarX = 430, kBarY = 550;

class SystemTrayTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    GetScreenArtState().hooks.Set(&hooks);
    GetScenarioState().waitHooks.Set(&skipInput);
    GetSystemInf().SetTrayAutoClose(false);
    GetSystemInf().SetRightClickAction(0);
    GetSystemInf().SetWindowOpacity(256);
    GetSystemInf().SetAutoWait(1500);
  }
  void TearDown() override {
    SetSkipMode(false);
    SetAutoMode(false);
    GetScenarioState().waitHooks.Set(nullptr);
    GetScreenArtState().hooks.Set(nullptr);
    ScreenTest::TearDown();
  }
  void Open() {
    bool opened = false;
    ASSERT_TRUE(FrameWith([&] { opened = SystemTrayOpen(true); }));
    ASSERT_TRUE(opened);
    ASSERT_TRUE(Frames(1));
  }
  SystemTray* Tray() { return SystemTrayGetWork(); }
  // Polls as the story does, first in each frame (the root runs before the
  // tray task), and a second time to see the once-per-frame rule.
  std::vector<u32> PlayPolling(const std::string& script, int frames, std::vector<u32>* second = nullptr) {
    std::vector<u32> codes;
    Play(script, frames, [&](int) {
      ScreenRootWork() = [&] {
        u32 code = 99, again = 99;
        EXPECT_TRUE(SystemTrayPollCommand(&code, false));
        EXPECT_TRUE(SystemTrayPollCommand(&again, false));
        codes.push_back(code);
        if (second) second->push_back(again);
      };
    });
    return codes;
  }
  static std::string Codes(const std::vector<u32>& v) {
    std::string s;
    for (u32 c : v)
      if (c != 0) s += (s.empty() ? "" : " ") + std::to_string(c);
    return s;
  }
  // The bar's background shows through at its left end, where no button is.
  u32 BarPixel(i32 dy) { return Pixel(kBarX + 2, kBarY + dy); }

  PermissionHooks hooks;
  SkipInput skipInput;
};

TEST_F(SystemTrayTest, OpensDrawnWithEveryButtonInItsLookAndNoCommandWithoutInput) {
  Open();
  EXPECT_TRUE(SystemTrayIsOpen());
  EXPECT_EQ(Tray()->m_state, 4u) << "open and resting";
  EXPECT_EQ(Tray()->m_offsetY, 0);
  EXPECT_TRUE(Tray()->AreButtonsEnabled(kTrayEnableAll));
  // The border (frame 1) is drawn opaque over the background.
  EXPECT_TRUE(Near(BarPixel(1), fixture::CellArtColour(1, 0)));
  // Each button shows look 0 of its own strip.
  for (u32 i = 0; i < SystemTray::kButtonCount; ++i) {
    const SystemTray::ButtonInfo& b = SystemTray::kButtons[i];
    EXPECT_TRUE(Near(Pixel(kBarX + b.x + 2, kBarY + b.y + 2), fixture::CellArtColour(b.frame, 0))) << "button " << i;
  }
  EXPECT_EQ(Codes(PlayPolling("", 3)), "");
}

TEST_F(SystemTrayTest, SlidesThroughEveryStateFrameByFrameAndReversesFromWhereItStood) {
  GetSystemInf().SetTrayAutoClose(true);
  ASSERT_TRUE(Play("0 move 100 100\n", 1));
  Open();
  // Auto-close: the bar starts closed at the hidden offset.
  EXPECT_EQ(Tray()->m_state, 8u);
  EXPECT_EQ(Tray()->m_offsetY, 25);
  EXPECT_TRUE(Tray()->HasClosedMark());
  EXPECT_TRUE(Near(BarPixel(26), fixture::CellArtColour(1, 0))) << "drawn 25 pixels lower";
  EXPECT_FALSE(Near(BarPixel(1), fixture::CellArtColour(1, 0)));

  // The pointer comes within 10 pixels: 100 ms of opening in 16 ms frames.
  std::vector<std::pair<u32, i32>> seen;
  ASSERT_TRUE(Play("0 move 500 545\n", 1));
  seen.push_back({Tray()->m_state, Tray()->m_offsetY});
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(Frames(1));
    seen.push_back({Tray()->m_state, Tray()->m_offsetY});
  }
  // Frame 1 only starts the slide (state 8 sees the pointer, state 1 then runs).
  const std::vector<std::pair<u32, i32>> opening = {{1, 25}, {2, 21}, {2, 17}, {2, 13}, {2, 9}, {2, 5}, {2, 1}, {3, 0}};
  EXPECT_EQ(seen, opening);
  ASSERT_TRUE(Frames(1));
  EXPECT_EQ(Tray()->m_state, 4u);
  EXPECT_FALSE(Tray()->HasClosedMark());
  EXPECT_TRUE(Near(BarPixel(1), fixture::CellArtColour(1, 0)));

  // Leaving the keep-open rectangle starts the 200 ms close.
  ASSERT_TRUE(Play("0 move 500 300\n", 1));
  EXPECT_EQ(Tray()->m_state, 5u);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Frames(1));
  EXPECT_EQ(Tray()->m_state, 6u);
  EXPECT_EQ(Tray()->m_offsetY, 25 * (64 * 256 / 200) / 256) << "64 ms of 200";
  EXPECT_TRUE(Tray()->HasClosedMark());
  // Coming back turns it round: the opening continues from the offset reached.
  ASSERT_TRUE(Play("0 move 500 545\n", 1));
  EXPECT_EQ(Tray()->m_state, 1u);
  const u32 remaining = Tray()->m_remaining;
  EXPECT_EQ(remaining, 256u - 80 * 256 / 200);
  ASSERT_TRUE(Frames(1));
  EXPECT_EQ(Tray()->m_state, 2u);
  EXPECT_EQ(Tray()->m_elapsed, remaining * 100 / 256 + 16);
  for (int i = 0; i < 6 && Tray()->m_state != 4; ++i) ASSERT_TRUE(Frames(1));
  EXPECT_EQ(Tray()->m_offsetY, 0);
  // Away again for good: it closes fully and rests closed.
  ASSERT_TRUE(Play("0 move 10 10\n", 16));
  EXPECT_EQ(Tray()->m_state, 8u);
  EXPECT_EQ(Tray()->m_offsetY, 25);
  EXPECT_TRUE(Near(BarPixel(26), fixture::CellArtColour(1, 0)));
  EXPECT_FALSE(Tray()->SetState(9));
}

TEST_F(SystemTrayTest, EachButtonGivesItsCommandOnceInTheFrameOfTheClick) {
  Open();
  struct Case {
    u32 button;
    std::string codes;
  };
  // A press on the bar is used by it (1) while the button holds the pointer;
  // the click's own code comes in the frame of the release.
  const Case cases[] = {{3, "1 1 2"}, {4, "1 1 3"}, {2, "1 1 8"}, {5, "1 1 12"}, {6, "1 1 9"}};
  for (const Case& c : cases) {
    const SystemTray::ButtonInfo& b = SystemTray::kButtons[c.button];
    const std::string at = std::to_string(kBarX + b.x + 5) + " " + std::to_string(kBarY + b.y + 5);
    std::vector<u32> second;
    const std::vector<u32> codes =
        PlayPolling("0 move " + at + "\n+40 button down left\n+32 button up left\n", 8, &second);
    EXPECT_EQ(Codes(codes), c.codes) << "button " << c.button;
    // The second poll of a frame only says whether there was a command.
    for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(second[i], codes[i] ? 1u : 0u);
    ASSERT_TRUE(Play("0 move 10 10\n", 2));
  }
  EXPECT_EQ(hooks.settingsOpened, 1) << "the settings button opens the settings dialog";
}

TEST_F(SystemTrayTest, AutoAndSkipButtonsToggleTheModesAndShowThemPressed) {
  Open();
  const SystemTray::ButtonInfo& autoButton = SystemTray::kButtons[0];
  const std::string at = std::to_string(kBarX + autoButton.x + 5) + " " + std::to_string(kBarY + 5);
  EXPECT_EQ(Codes(PlayPolling("0 move " + at + "\n+40 button down left\n+32 button up left\n", 6)), "1 1 6");
  EXPECT_TRUE(IsAutoMode());
  EXPECT_EQ(SystemTrayGetAutoWait(), 1500u - 16) << "one frame after the click";
  ASSERT_TRUE(Play("0 move 10 10\n", 2));
  EXPECT_TRUE(Near(Pixel(kBarX + autoButton.x + 2, kBarY + 2), fixture::CellArtColour(autoButton.frame, 2)))
      << "auto mode shows the pressed look";
  // The auto wait runs down with the frames while the tray polls.
  const u32 left = SystemTrayGetAutoWait();
  ASSERT_TRUE(Frames(3));
  EXPECT_EQ(SystemTrayGetAutoWait(), left - 48);
  // The skip key turns skip on and auto off.
  EXPECT_EQ(Codes(PlayPolling("0 key down 83\n+16 key up 83\n", 3)), "7");
  EXPECT_TRUE(IsSkipMode());
  EXPECT_FALSE(IsAutoMode());
  ASSERT_TRUE(Frames(1));
  EXPECT_TRUE(Near(Pixel(kBarX + SystemTray::kButtons[1].x + 2, kBarY + 2), fixture::CellArtColour(5, 2)));
  EXPECT_TRUE(Near(Pixel(kBarX + autoButton.x + 2, kBarY + 2), fixture::CellArtColour(autoButton.frame, 0)));
}

TEST_F(SystemTrayTest, HotKeysFollowTheTableOrderAndTheRightClickSetting) {
  Open();
  struct Case {
    std::string keys;  // keys pressed together; '<' right button, '^' middle button
    u32 rightAction;
    u32 code;
  };
  const Case cases[] = {
      {"H", 0, 9},  {"\x1B", 0, 9}, {"C", 0, 11}, {"O", 0, 12}, {"O", 2, 11}, {"V", 0, 2},  {"D", 0, 3},
      {"Q", 0, 4},  {"W", 0, 5},    {"L", 0, 8},  {"M", 0, 10}, {"HV", 0, 9}, {"VD", 0, 2}, {"<", 0, 11},
      {"<", 1, 10}, {"<", 2, 9},    {"^", 0, 10}, {"^", 1, 9},
  };
  for (const Case& c : cases) {
    GetSystemInf().SetRightClickAction(static_cast<u8>(c.rightAction));
    std::string down, up;
    for (char k : c.keys) {
      const std::string what = k == '<'   ? "button %s right"
                               : k == '^' ? "button %s middle"
                                          : "key %s " + std::to_string(static_cast<u8>(k));
      const size_t at = what.find("%s");
      down += "0 " + what.substr(0, at) + "down" + what.substr(at + 2) + "\n";
      up += "+16 " + what.substr(0, at) + "up" + what.substr(at + 2) + "\n";
    }
    const std::vector<u32> codes = PlayPolling(down + up, 3);
    EXPECT_EQ(Codes(codes), std::to_string(c.code)) << c.keys << " with right-click action " << c.rightAction;
  }
  // The wheel turned up opens the backlog only when the setting says so.
  GetSystemInf().SetRightClickAction(0);
  GetSystemInf().SetWheelUpLog(false);
  EXPECT_EQ(Codes(PlayPolling("0 wheel 120\n", 2)), "");
  GetSystemInf().SetWheelUpLog(true);
  EXPECT_EQ(Codes(PlayPolling("0 wheel 120\n", 2)), "8");
}

TEST_F(SystemTrayTest, DisabledButtonsGiveNoCommandAndSaveIsNotDrawnWhileSavingIsNotAllowed) {
  Open();
  hooks.permission = 2;  // loading only
  bool set = false;
  ASSERT_TRUE(FrameWith([&] { set = SystemTraySetButtons(kTrayEnableAll & ~kTrayEnableSkip); }));
  ASSERT_TRUE(set);
  ASSERT_TRUE(Frames(1));
  EXPECT_FALSE(Tray()->AreButtonsEnabled(kTrayEnableSave));
  EXPECT_FALSE(Tray()->AreButtonsEnabled(kTrayEnableSkip));
  EXPECT_TRUE(Tray()->AreButtonsEnabled(kTrayEnableLoad | kTrayEnableQuickSave));
  const SystemTray::ButtonInfo& save = SystemTray::kButtons[3];
  const SystemTray::ButtonInfo& skip = SystemTray::kButtons[1];
  // Not drawn: the bar's border shows where the save button would be.
  EXPECT_TRUE(Near(Pixel(kBarX + save.x + 2, kBarY + 2), fixture::CellArtColour(1, 0)));
  // A disabled button shows look 3.
  EXPECT_TRUE(Near(Pixel(kBarX + skip.x + 2, kBarY + 2), fixture::CellArtColour(skip.frame, 3)));
  // A click on the save button's place is used by the bar, never a save.
  const std::string at = std::to_string(kBarX + save.x + 5) + " " + std::to_string(kBarY + 5);
  EXPECT_EQ(Codes(PlayPolling("0 move " + at + "\n+40 button down left\n+32 button up left\n", 6)), "1");
  EXPECT_EQ(Codes(PlayPolling("0 key down 86\n+16 key up 86\n+0 key down 83\n+16 key up 83\n", 3)), "");
  // Enabling the skip button alone.
  ASSERT_TRUE(FrameWith([] { SystemTrayEnableButton2(true); }));
  EXPECT_TRUE(Tray()->AreButtonsEnabled(kTrayEnableSkip));
  EXPECT_EQ(Codes(PlayPolling("0 key down 83\n+16 key up 83\n", 3)), "7");
}

TEST_F(SystemTrayTest, AHiddenBarGivesNoCommandAndAClickEndsSkipModeInsteadOfTheMenu) {
  Open();
  // The window tasks hidden: no key or click reaches the bar.
  ASSERT_TRUE(FrameWith([] { HideTask(SystemTrayGetTask()); }));
  EXPECT_FALSE(SystemTrayIsOpen());
  EXPECT_EQ(Codes(PlayPolling("0 key down 72\n+16 key up 72\n+0 key down 77\n+16 key up 77\n", 3)), "");
  ASSERT_TRUE(FrameWith([] { SystemTrayOpen(true); }));
  EXPECT_TRUE(SystemTrayIsOpen());
  // Skip mode with a wait-skip input: the menu key's code 10 becomes 1.
  GetSystemInf().SetClickStopsSkip(true);
  SetSkipMode(true);
  skipInput.on = true;
  EXPECT_EQ(Codes(PlayPolling("0 key down 77\n+16 key up 77\n", 3)), "1");
  EXPECT_FALSE(IsSkipMode());
  skipInput.on = false;
  EXPECT_EQ(Codes(PlayPolling("0 key down 77\n+16 key up 77\n", 3)), "10");
}

TEST(SystemTrayWithoutTask, EveryOperationRefusesWithoutCreatingTheBar) {
  u32 code = 5;
  EXPECT_FALSE(SystemTrayPollCommand(&code, false));
  EXPECT_EQ(code, 5u);
  EXPECT_FALSE(SystemTrayIsOpen());
  EXPECT_EQ(SystemTrayGetWork(), nullptr);
  EXPECT_FALSE(SystemTraySetButtons(0));
  EXPECT_FALSE(SystemTraySetAutoWait(10));
  EXPECT_FALSE(SystemTrayHasAutoWait());
  EXPECT_EQ(SystemTrayGetAutoWait(), 0u);
  EXPECT_EQ(SystemTrayGetTask(), nullptr);
}

TEST_F(SystemTrayTest, AMissingArtEntryFailsTheOpenAndLeavesNoTask) {
  WriteArt(fixture::BuildVarc({{"Other.4ag", {1, 2, 3}}}).bytes);
  bool opened = true;
  ASSERT_TRUE(FrameWith([&] { opened = SystemTrayOpen(true); }));
  EXPECT_FALSE(opened);
  EXPECT_EQ(SystemTrayGetTask(), nullptr);
}

}  // namespace

namespace {

// The program's own host: the play mode decides saving and loading, and the
// settings button tells in the message dialog that there is no settings dialog.
TEST_F(SystemTrayTest, TheProgramsHostFollowsThePlayModeAndAnswersTheSettingsButton) {
  GetScreenArtState().hooks.Set(nullptr);
  ASSERT_TRUE(MessageDialogLoad(DataFolder()));
  ASSERT_TRUE(SetSaveModeKind(kPlayModeRecollect));
  Open();
  ASSERT_TRUE(SystemTraySetButtons(kTrayEnableAll));
  EXPECT_FALSE(Tray()->AreButtonsEnabled(kTrayEnableSave)) << "no saving in a replay";
  EXPECT_FALSE(Tray()->AreButtonsEnabled(kTrayEnableLoad));
  EXPECT_TRUE(Tray()->AreButtonsEnabled(kTrayEnableBackLog | kTrayEnableSettings));
  ASSERT_TRUE(SetSaveModeKind(kPlayModeExtra));
  ASSERT_TRUE(SystemTraySetButtons(kTrayEnableAll));
  EXPECT_TRUE(Tray()->AreButtonsEnabled(kTrayEnableSave | kTrayEnableLoad));

  SetAutoMode(true);
  GetSystemInf().SetClickStopsAuto(true);
  const SystemTray::ButtonInfo& b = SystemTray::kButtons[5];
  const std::string at = std::to_string(kBarX + b.x + 5) + " " + std::to_string(kBarY + b.y + 5);
  bool dialogShown = false;
  plat::SetDialogScript({{plat::DialogStep::Kind::Call, 0, 0, [&](plat::WindowHandle) { dialogShown = true; }},
                         {plat::DialogStep::Kind::Press, 2, 0, {}}});
  const u32 depth = GetRootDepth();
  EXPECT_EQ(Codes(PlayPolling("0 move " + at + "\n+40 button down left\n+32 button up left\n", 8)), "1 1 12");
  EXPECT_FALSE(IsAutoMode()) << "the click ends auto mode as the settings say";
  // The settings task ran as the new root, showed the dialog and ended within the frames.
  EXPECT_TRUE(dialogShown) << "the settings dialog ran over the parked screen";
  EXPECT_EQ(GetRootDepth(), depth) << "and the parked tasks came back after it";
  plat::SetDialogScript({});
}

}  // namespace
