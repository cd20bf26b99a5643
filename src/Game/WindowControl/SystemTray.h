// The strip of seven buttons at the bottom right of the story screen: one
// task takes the input, turns clicks and hot keys into command codes once
// per frame and slides the bar in and out; a second task on the top layer
// paints it.
#pragma once
#include "Game/UserInterface/UIFControl.h"
#include "LibApp/Types.h"
#include "LibGame/Picture004.h"
#include "LibGame/RootObject.h"

class GameTask;

// Command codes of a poll.
enum : u32 {
  kTrayNone = 0,
  kTrayUsed = 1,
  kTraySave = 2,
  kTrayLoad = 3,
  kTrayQuickSave = 4,
  kTrayQuickLoad = 5,
  kTrayAuto = 6,
  kTraySkip = 7,
  kTrayBackLog = 8,
  kTrayHide = 9,
  kTrayMenu = 10,
  kTrayConfig = 11,
  kTraySettings = 12,
  kTrayAutoTick = 15,
};

// Enable bits.
enum : u32 {
  kTrayEnableAuto = 1,
  kTrayEnableSkip = 2,
  kTrayEnableBackLog = 4,
  kTrayEnableSave = 8,
  kTrayEnableLoad = 16,
  kTrayEnableQuickSave = 32,
  kTrayEnableQuickLoad = 64,
  kTrayEnableSettings = 128,
  kTrayEnableHide = 256,
  kTrayEnableAll = 0x1FF,
};

using TrayCommandHandler = bool (*)(u32 code, u32 argument);

class SystemTray : public TaskWork, public UIFBehaviour {
 public:
  static constexpr u32 kButtonCount = 7;
  static constexpr i32 kWidth = 360, kHeight = 32;
  // Root item flag bits the toolkit leaves alone.
  static constexpr u32 kClosedMark = 0x100, kShownMark = 0x200;
  static constexpr u32 kPolledBit = 0x10000;

  struct ButtonInfo {
    i32 x, y, width, height;
    u32 frame, enableBit, code;
  };
  static const ButtonInfo kButtons[kButtonCount];

  struct Button {
    UIFItem* item = nullptr;
    u32 look = 0;  // bit 0 focus, bit 1 pressed, bit 2 clicked
    CDDS* strip = nullptr;
  };

  SystemTray();
  ~SystemTray() override;

  void SetPosition(i32 x, i32 y);
  bool SetUp(UIFControl* control, u32 rootId);
  bool Poll(u32 ms, bool visible, u32* out);
  bool RunCommand(u32 code, u32* out);
  bool SetButtonStates(u32 mask, u32 changeMask);
  bool AreButtonsEnabled(u32 mask) const { return (m_enable & mask) == mask; }
  bool SetState(u32 state);
  bool RunState(u32 ms);
  void Draw();
  void SetCommandHandler(TrayCommandHandler handler, u32 argument);
  static i32 ItemProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour);
  static bool DefaultCommand(u32 code, u32 argument);

  bool HasClosedMark() const;
  bool IsClosedAndHidden() const;
  bool ButtonHasFocus() const;

  Picture004 m_art;
  i32 m_x = 0, m_y = 0;
  Button m_buttons[kButtonCount];
  UIFControl* m_control = nullptr;
  u32 m_rootId = 0;
  UIFItem* m_root = nullptr;
  i32 m_hovered = -1;
  u32 m_redraw = 0;
  i32 m_clicked = -1;
  u32 m_cachedCode = 0;
  u32 m_pollFlags = 0;
  u32 m_enable = 0;
  i32 m_offsetX = 0, m_offsetY = 0;
  i32 m_hiddenX = 0, m_hiddenY = 0;
  u32 m_duration = 0;
  u32 m_elapsed = 0;
  u32 m_remaining = 0;
  Rect m_bar{0, 0, 0, 0};
  Rect m_keepOpen{0, 0, 0, 0};
  u32 m_autoWait = 0;
  u32 m_state = 0;
  TrayCommandHandler m_handler;
  u32 m_handlerArgument = 0;

 private:
  void DestroyItems();
  void SetMark(u32 bit, bool on);
  bool CursorKeepsOpen() const;
};

bool SystemTrayOpen(bool withDraw);
bool SystemTrayIsOpen();
SystemTray* SystemTrayGetWork();
bool SystemTrayPollCommand(u32* out, bool suppress);
bool SystemTrayHasCommand();
bool SystemTraySetButtons(u32 mask);
void SystemTrayEnableButton2(bool on);
bool SystemTraySetAutoWait(u32 ms);
bool SystemTrayHasAutoWait();
u32 SystemTrayGetAutoWait();
// Ends both tray tasks (the window tasks close).
void SystemTrayClose();
GameTask* SystemTrayGetTask();
GameTask* SystemTrayGetDrawTask();
