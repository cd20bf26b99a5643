// The choice menu: up to five text items in the middle of the screen, one
// widget button each, animated in and out; the chosen item blinks and its
// 1-based position in the script's list is the result.
#pragma once
#include <memory>

#include "LibApp/Types.h"
#include "LibDx/DDS.h"
#include "LibGame/GameTask.h"
#include "LibGame/Picture004.h"
#include "LibGame/RootObject.h"
#include "Game/TextControl/TextImage.h"
#include "Game/WindowControl/DDSWindowB.h"

class UIFItem;

inline constexpr u32 kMaxChoices = 5;

struct Dest2Record {
  TextImage text;
  UIFItem* button = nullptr;
  u32 value = 0;  // 1-based position in the script's list; 0 for the hint button
  u32 mode = 0;   // 0 selectable, 1 shown only, 2 hidden
  u32 look = 0;   // 0 normal, 1 hovered, 2 pressed or chosen, 3 disabled
  u32 kind = 0;   // 0 choice, 1 hint button
  u32 delay = 0, duration = 0, elapsed = 0, type = 0;
  bool done = false;
  i32 scaleX = 0x10000, scaleY = 0x10000;
  i32 opacity = 256;
  bool blinkOn = false;
};

class Dest2 : public TaskWork {
 public:
  enum : u32 { kReady = 1, kFinished = 2, kDecided = 4 };
  ~Dest2() override;

  // texts: count records {u32 length, bytes} (unscrambled); modes may be null.
  bool Setup(GameTask* task, u32 count, const u8* texts, u32 textBytes, const u32* modes, i32 hintId);
  bool Step(u32 ms);
  bool Draw();
  u32 PollResult();
  i32 ItemProc(UIFItem* item, u32 message, void* data);

  u32 GetState() const { return m_state; }
  u32 GetFlags() const { return m_flags; }
  i32 GetChosen() const { return m_chosen; }
  u32 GetRecordCount() const { return m_recordCount; }
  u32 GetVisibleCount() const { return m_visible; }
  const Dest2Record& GetRecord(u32 i) const { return m_records[i]; }
  i32 GetX() const { return m_x; }
  i32 GetY() const { return m_y; }
  i32 GetWidth() const { return m_width; }
  UIFItem* GetRoot() const { return m_root; }
  // Picks a record as the item procedure does on a decide (for the keys and tests).
  void Choose(u32 record);

 private:
  bool RenderLooks();
  bool RenderTexts();
  void StepRecords(u32 ms, bool* allDone);
  void Invalidate();

  GameTask* m_task = nullptr;
  Picture004 m_art;
  DDSWindowB m_frame;
  CDDS m_looks[4];
  DDSWindowPiece m_pieces[2];
  u32 m_visible = 0;
  i32 m_chosen = -1;
  u32 m_flags = 0;
  Dest2Record m_records[kMaxChoices + 1];
  u32 m_recordCount = 0;
  u8 m_antialias = 0;
  u16 m_opacity = 0xFFFF;
  UIFItem* m_root = nullptr;
  i32 m_hovered = -1;
  i32 m_hintId = -1;
  u32 m_blinkStep = 0, m_blinkTime = 0;
  u32 m_state = 0;
  i32 m_x = 0, m_y = 0, m_width = 0, m_height = 62;
};

// Opens the menu in the choice task slot; a count above five fails first.
bool DestOpen(u32 count, const u8* texts, u32 textBytes, const u32* modes, i32 hintId);
// 0 while the menu runs, the chosen item's value once it has closed.
u32 DestPollResult(GameTask* task);
GameTask* GetChoiceTask();
Dest2* GetChoiceMenu();
