// The backlog screen: sixteen rows of the text history at a time over a
// darkened snapshot of the story screen, with a scroll bar, a close button
// and voice replay by clicking a voiced row. It runs as a new root, so the
// story is parked while it is open.
#pragma once
#include "Game/TextControl/TextField.h"
#include "Game/UserInterface/ButtonFramework.h"
#include "Game/UserInterface/ScrollBarFramework.h"
#include "LibApp/Types.h"
#include "LibGame/RootObject.h"

class GameTask;
class TextHistory;

class BackLogWork : public TaskWork {
 public:
  static constexpr u32 kLines = 16;
  static constexpr u32 kNone = 0xFFFFFFFFu;

  BackLogWork();
  ~BackLogWork() override;

  bool Init(TextHistory* history);
  void Update();
  void Highlight(u32 serial, u32 voice);
  bool FillFields();
  void DrawContent();
  void InvalidateContent();

  GameTask* m_task = nullptr;
  GameTask* m_snapshot = nullptr;
  GameTask* m_background = nullptr;
  GameTask* m_content = nullptr;
  TextHistory* m_history = nullptr;
  ScrollBarFramework m_scroll;
  u32 m_partLooks[5] = {0, 0, 0, 0, 0};
  ButtonFramework m_close;
  u32 m_closeLook = 0;
  u32 m_topRow = kNone;
  u8 m_cachedAntialias = 0;
  u8 m_cachedDecoration = 0;
  TextField m_fields[kLines];
  i32 m_fieldRows[kLines];
  u32 m_hoveredLine = kNone;
  u32 m_highlightSerial = kNone;
  u32 m_highlightVoice = 0;
  i32 m_windowX = 0;
  i32 m_windowY = 0;
  u32 m_pendingVoice = 0;
  bool m_closeFlag = false;
  bool m_waitTraced = false;  // the wait for the playing voice was traced
};

bool BackLogInit();
void BackLogRelease();
// Opens the screen from a story wait; null (traced) when another root push
// is pending or the screen cannot be made.
GameTask* BackLogOpen(GameTask** slot);
