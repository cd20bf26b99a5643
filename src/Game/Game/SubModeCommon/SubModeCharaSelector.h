// The column of up to five character buttons that a sub-mode shows inside
// its frame: fades the buttons in and out, marks the focused one and
// reports the chosen character.
#pragma once
#include <memory>

#include "Game/Game/SubModeCommon/ChocoItemA.h"
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"
#include "LibGame/RootObject.h"

class CDDS;
class SubModeCommon;
class SubModeInterface;
class UIFItem;
class UIFBehaviour;

// Where a character's button goes; kind 1: the character has no button.
struct CharaButtonRow {
  i32 x = 0;
  i32 y = 0;
  i32 kind = 0;
};

class SubModeCharaSelector : public TaskWork {
 public:
  static constexpr u32 kMaxButtons = 5;
  static constexpr u32 kRootId = 1;
  static constexpr u32 kCursorFrame = 5;

  SubModeCharaSelector() = default;
  ~SubModeCharaSelector() override;
  SubModeCharaSelector(const SubModeCharaSelector&) = delete;
  SubModeCharaSelector& operator=(const SubModeCharaSelector&) = delete;

  // records: five, one per character. flag and word are accepted and not used.
  bool Initialize(SubModeCommon* shared, SubModeInterface* frame, const CharaButtonRow* records, u32 character,
                  bool withCurrent, u32 flag, bool noMark, u32 word);
  bool Build(u32 character, bool reset);
  void Open();
  void Close();
  void Reopen();
  bool IsIdle() const { return m_state == 0; }
  void SetSkip() { m_skip = 1; }
  bool Step(u32 elapsedMs);
  u32 GetChosen() const;
  bool SetFocus(i32 index);
  void Release();
  void InvalidateButton(ChocoItemA* item);
  bool SetState(u32 state);
  static i32 ItemProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour);

  UIFItem* GetRootWidget() const { return m_root; }
  ChocoItemA* GetItem(u32 index) { return index < kMaxButtons ? &m_items[index] : nullptr; }
  u32 GetButtonCount() const { return m_buttonCount; }
  u32 GetCharacter() const { return m_character; }
  i32 GetClicked() const { return m_clicked; }
  void ResetClicked() { m_clicked = -1; }
  u8 IsOpened() const { return m_opened; }
  u8 GetCancel() const { return m_cancel; }
  void ClearCancel() { m_cancel = 0; }
  u32 GetState() const { return m_state; }
  GameTask* GetDrawTask() const { return m_drawTask; }
  GameTask* GetBackTask() const { return m_backTask; }

 // What the root widget's procedure does with a button's code and its destruction.
  void OnButton(UIFItem* widget, u32 code);
  void OnRootDestroyed(UIFItem* item);
  // The character button i stands for.
  u32 CharacterOf(u32 button) const;

 private:
  using Handler = bool (SubModeCharaSelector::*)(u32 ms);
  bool StepIdle(u32 ms);
  bool StepPlaceForOpen(u32 ms);
  bool StepShow(u32 ms);
  bool StepStartFades(u32 ms);
  bool StepFinishFades(u32 ms);
  bool StepStartClose(u32 ms);
  bool StepHide(u32 ms);
  bool StepWaitClose(u32 ms);
  bool StepStartReplace(u32 ms);
  bool StepReplace(u32 ms);
  bool StepWaitReplace(u32 ms);
  const CharaButtonRow& RecordOf(u32 button) const;
  static i32 DrawTaskAction(GameTask* task);
  static i32 DrawTaskDraw(GameTask* task);

  CDDS* m_drawTarget = nullptr;
  UIFItem* m_parent = nullptr;
  UIFItem* m_root = nullptr;
  std::unique_ptr<UIFBehaviour> m_rootBehaviour;
  u8 m_withCurrent = 0;
  u32 m_character = 0;
  u32 m_buttonCount = 0;
  ChocoItemA m_items[kMaxButtons];
  CharaButtonRow m_records[kMaxButtons];
  SubModeCommon* m_shared = nullptr;
  Handler m_handler = &SubModeCharaSelector::StepIdle;
  u32 m_state = 0;
  i32 m_clicked = -1;
  u8 m_opened = 0;
  u8 m_skip = 0;
  u8 m_noMark = 0;
  u8 m_cancel = 0;
  GameTask* m_drawTask = nullptr;
  GameTask* m_backTask = nullptr;
};

// Places the records in a column from (x + 68, y + 330): 46 pixels apart
// when fewer than six have buttons, else 40; a record without a button
// takes the place of the next one.
bool LayoutCharaButtons(CharaButtonRow* records, u32 count, i32 x, i32 y);
