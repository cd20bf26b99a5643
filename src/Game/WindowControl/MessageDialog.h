// The modal in-game notice: one or two lines in a skinned frame over a
// darkened copy of the screen, closed by a click, decide or cancel, with a
// check box that turns the notice off for good. It runs as the root of its
// own task level.
#pragma once
#include <string>

#include "Game/TextControl/TextImage.h"
#include "Game/UserInterface/UIFControl.h"
#include "Game/WindowControl/DDSWindowB.h"
#include "Game/WindowControl/ScreenArt.h"
#include "LibApp/Types.h"
#include "LibGame/RootObject.h"

class GameTask;

struct MessageDialogDesc {
  GameTask** slot = nullptr;
  const DialogSkin* skin = nullptr;
  i32 anchorX = 0, anchorY = 0;
  u32 alignment = 1;
  const char* text = "";
  u32 taskPriority = 10;
  u32 drawPriority = 10;
  u16 itemId = 110;
  u32* flag = nullptr;
  CDDS* checkPicture = nullptr;
  i32 checkWidth = 0, checkHeight = 0;
};

class MessageDialogFrame : public TaskWork, public UIFBehaviour {
 public:
  static constexpr u32 kNeedsRedraw = 0x1, kSkinSet = 0x4;

  MessageDialogFrame() = default;
  ~MessageDialogFrame() override;

  bool AllocLines(u32 capacity);
  bool SetSkin(const DialogSkin& skin);
  bool SetCheckPicture(CDDS* picture, i32 cellWidth, i32 cellHeight);
  void SetAnchor(i32 x, i32 y) {
    m_anchorX = x;
    m_anchorY = y;
  }
  void SetAlignment(u32 alignment) { m_alignment = alignment; }
  void SetTextColour(u32 colour, i32 opacity) {
    m_textColour = colour;
    m_textOpacity = opacity;
  }
  void SetShadowColour(u32 colour, i32 opacity) {
    m_shadowColour = colour;
    m_shadowOpacity = opacity;
  }
  bool Show(const char* text, u32* flag, u16 id);
  bool Draw();
  bool LayoutText(const char* text);
  static i32 PanelProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour);

  DDSWindowB m_window;
  UIFItem* m_panel = nullptr;
  i32 m_checkWidth = 0;
  u32 m_checkState = 0;
  UIFItem* m_checkItem = nullptr;
  TextImage* m_lines = nullptr;
  u32 m_lineCount = 0;
  u32 m_lineCapacity = 0;
  u32 m_flags = 0;
  i32 m_anchorX = 0, m_anchorY = 0;
  i32 m_offsetX = 0, m_offsetY = 0;
  i32 m_textWidth = 0, m_textHeight = 0;
  u32 m_alignment = 0;
  i32 m_width = 0, m_height = 0;
  u32 m_textColour = 0xFFFFFF;
  i32 m_textOpacity = 256;
  u32 m_shadowColour = 0;
  i32 m_shadowOpacity = 256;
  u32* m_flag = nullptr;
  CDDS* m_checkPicture = nullptr;
  i32 m_cellWidth = 0, m_cellHeight = 0;
  i32 m_result = -1;
  CDDS* m_target = nullptr;

 private:
  void FreeLines();
};

class MessageDialogWork : public TaskWork {
 public:
  ~MessageDialogWork() override;
  bool m_started = false;
  u32 m_turnOff = 0;
  u32 m_confirmId = 0xFFFFFFFFu;
  std::string m_text;
  GameTask* m_frame = nullptr;
  GameTask* m_snapshot = nullptr;
};

bool MessageDialogLoad(const char* dataFolder);
void MessageDialogRelease();
bool MessageDialogOpen(const char* text, u32 confirmId);
bool MessageDialogGetSkin(MessageDialogDesc* desc);
GameTask* CreateMessageDialogFrame(MessageDialogDesc* desc);

// Shared by both dialogs: is a root push already waiting for the end of the frame?
bool DialogRootPushPending();
// Splits text at its line feeds (never inside a two-byte character) into at
// most `lines` parts; returns the count.
u32 SplitDialogLines(const char* text, const char** starts, i32* lengths, u32 lines);
