// The modal in-game question: one or two lines in a skinned frame with two
// buttons and an optional "do not ask again" check box over a darkened copy
// of the screen. The answer goes into a word the caller owns and reads once
// the dialog has closed; the dialog runs as the root of its own task level.
#pragma once
#include <string>

#include "Game/TextControl/TextImage.h"
#include "Game/UserInterface/UIFControl.h"
#include "Game/WindowControl/DDSWindowB.h"
#include "Game/WindowControl/MessageDialog.h"
#include "LibApp/Types.h"
#include "LibGame/RootObject.h"

class GameTask;

// Flags of YesNoDialogOpen.
constexpr u32 kYesNoCancelAnswersNo = 0x01;
constexpr u32 kYesNoFocusFirst = 0x10;
constexpr u32 kYesNoFocusSecond = 0x20;

struct YesNoDialogDesc {
  GameTask** slot = nullptr;
  const DialogSkin* frameSkin = nullptr;
  const DialogSkin* buttonSkin = nullptr;
  i32 anchorX = 0, anchorY = 0;
  u32 alignment = 1;
  const char* text = "";
  const char* first = "";
  const char* second = "";
  u32 taskPriority = 10;
  u32 dialogDrawPriority = 0xFE000000u;
  u32 frameDrawPriority = 10;
  u16 itemId = 110;
  u32* answer = nullptr;
  u32 flags = 0;
  CDDS* checkPicture = nullptr;
  i32 checkWidth = 0, checkHeight = 0;
  u32* check = nullptr;
};

class YesNoDialog : public TaskWork, public UIFBehaviour {
 public:
  static constexpr u32 kOpen = 0x2, kFrameSkinSet = 0x4, kButtonSkinSet = 0x8, kButtonsRedraw = 0x10,
                       kFrameRedraw = 0x20;
  static constexpr i32 kButtonHeight = 41;

  struct ButtonSlot {
    i32 width = 0;
    u32 state = 0;
    UIFItem* item = nullptr;
  };
  struct LabelColour {
    u32 colour = 0xFFFFFF;
    i32 opacity = 256;
  };

  YesNoDialog() = default;
  ~YesNoDialog() override;

  bool SetFrameSkin(const DialogSkin& skin);
  bool SetButtonSkin(const DialogSkin& skin);
  bool SetCheckBox(CDDS* picture, i32 cellWidth, i32 cellHeight);
  void SetAnchor(i32 x, i32 y) {
    m_anchorX = x;
    m_anchorY = y;
  }
  void SetAlignment(u32 alignment) { m_alignment = alignment; }
  bool SetTextColor(u32 state, u32 colour, i32 opacity);
  bool Show(const char* text, const char* first, const char* second, u32* answer, u32* check, u16 id, u32 flags);
  bool IsOpen() const { return (m_state & kOpen) != 0; }
  void Answer(u32 value);
  void DrawFrame();
  void DrawButtons();
  static i32 PanelProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour);

  DDSWindowB m_frameWindow;
  DDSWindowB m_buttonWindow;
  UIFItem* m_panel = nullptr;
  ButtonSlot m_buttons[3];  // first, second, check box
  bool m_twoLines = false;
  TextImage m_lines[2];
  TextImage m_labels[2];
  CDDS* m_checkPicture = nullptr;
  i32 m_cellWidth = 0, m_cellHeight = 0;
  u32* m_answer = nullptr;
  u32* m_check = nullptr;
  u32 m_flags = 0;
  u32 m_state = 0;
  LabelColour m_labelColours[4];
  i32 m_anchorX = 0, m_anchorY = 0, m_offsetX = 0, m_offsetY = 0;
  u32 m_alignment = 0;
  i32 m_width = 0, m_height = 0;
  GameTask* m_frameTask = nullptr;
  CDDS* m_target = nullptr;
};

class YesNoDialogWork : public TaskWork {
 public:
  ~YesNoDialogWork() override;
  u32* m_answer = nullptr;
  u32* m_check = nullptr;
  u32 m_flags = 0;
  std::string m_text, m_first, m_second;
  GameTask* m_snapshot = nullptr;
  GameTask* m_dialog = nullptr;
};

bool YesNoDialogLoad(const char* dataFolder);
void YesNoDialogRelease();
bool YesNoDialogOpen(u32* answer, const char* text, const char* first, const char* second, u32 flags, u32* check);
bool YesNoDialogGetSkin(YesNoDialogDesc* desc);
GameTask* YesNoDialogCreateTask(YesNoDialogDesc* desc);
