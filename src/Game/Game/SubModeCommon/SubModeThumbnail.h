// The grid of up to sixteen picture buttons, four to a row, with which a
// sub-mode lists the entries of one character and category: open entries
// show their cell of the character's sheet, closed ones a fixed picture;
// the one under the cursor is highlighted and new ones carry a mark.
#pragma once
#include <memory>

#include "Game/Game/SubModeCommon/ChocoItemA.h"
#include "LibApp/Types.h"
#include "LibDx/DDS.h"
#include "LibGame/GameTask.h"
#include "LibGame/RootObject.h"

class SubModeCommon;
class SubModeInterface;
class UIFItem;
class UIFBehaviour;

// code 1 with context {character, category, index}: non-zero when the
// entry is new.
using ThumbnailQuery = u32 (*)(u32 code, const u32* context, void* owner);

class SubModeThumbnail : public TaskWork {
 public:
  static constexpr u32 kMaxThumbnails = 16;
  static constexpr u32 kItemCount = 25;
  static constexpr u32 kFirstThumbnailId = 9;
  static constexpr u32 kColumns = 4;
  static constexpr i32 kCellWidth = 108;
  static constexpr i32 kCellHeight = 83;

  SubModeThumbnail() = default;
  ~SubModeThumbnail() override;
  SubModeThumbnail(const SubModeThumbnail&) = delete;
  SubModeThumbnail& operator=(const SubModeThumbnail&) = delete;

  // hasNext, hasPrevious and categoryCount are accepted and not used.
  bool Build(SubModeCommon* shared, SubModeInterface* frame, bool hasNext, bool hasPrevious, u32 count,
             const u8* openFlags, u32 character, u32 categoryCount, u32 category, bool keepShown,
             bool closedChoice, ThumbnailQuery query, void* owner);
  void Release();
  void Open(bool keepShown);
  void Close(bool keepShown);
  bool Step(u32 elapsedMs);
  bool IsIdle() const { return m_state == 0; }
  void SetSkip() { m_skip = 1; }
  void ShowNow();
  void ResetButtons();
  void FocusFirst();
  void RefreshMarks();
  bool SetState(u32 state);
  void InvalidateButton(ChocoItemA* item);
  static i32 ItemProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour);

  // The button rectangle's corner of thumbnail n.
  static Point ThumbnailPosition(u32 n);
  UIFItem* GetRootWidget() const { return m_root; }
  ChocoItemA* GetItem(u32 index) { return index < kItemCount ? &m_items[index] : nullptr; }
  u32 GetCount() const { return m_count; }
  u32 GetCategory() const { return m_category; }
  u32 GetClosedFrame() const { return m_closedFrame; }
  bool IsOpen(u32 id) const { return id < kItemCount && m_open[id] != 0; }
  bool HasNewMark(u32 item) const { return item < kItemCount && m_newMarks[item] != 0; }
  i32 GetClicked() const { return m_clicked; }
  i32 GetFocused() const { return m_focused; }
  u8 GetCancel() const { return m_cancel; }
  void ClearCancel() { m_cancel = 0; }
  u32 GetState() const { return m_state; }
  GameTask* GetImageTask() const { return m_imageTask; }
  GameTask* GetCursorTask() const { return m_cursorTask; }
  CDDS& GetSheet() { return m_sheet; }

 // What the root widget's procedure does with a button's code and its destruction.
  void OnButton(UIFItem* widget, u32 code);
  void OnRootDestroyed(UIFItem* item);

 private:
  using Handler = bool (SubModeThumbnail::*)(u32 ms);
  bool StepIdle(u32 ms);
  bool StepStartOpen(u32 ms);
  bool StepRunOpen(u32 ms);
  bool StepStartClose(u32 ms);
  bool StepRunClose(u32 ms);
  bool RunItems(u32 ms);
  void DrawImages();
  void DrawHighlight();
  static i32 ImageDraw(GameTask* task);
  static i32 CursorDraw(GameTask* task);

  CDDS* m_drawTarget = nullptr;
  UIFItem* m_parent = nullptr;
  UIFItem* m_root = nullptr;
  std::unique_ptr<UIFBehaviour> m_rootBehaviour;
  u32 m_count = 0;
  ChocoItemA m_items[kItemCount];
  u8 m_open[kItemCount] = {};
  u8 m_newMarks[kItemCount] = {};
  u32 m_category = 0;
  SubModeCommon* m_shared = nullptr;
  CDDS m_sheet;
  u32 m_closedFrame = 13;
  Handler m_handler = &SubModeThumbnail::StepIdle;
  u32 m_state = 0;
  i32 m_clicked = -1;
  i32 m_focused = -1;
  u8 m_skip = 0;
  u8 m_keepShown = 0;
  u8 m_cancel = 0;
  ThumbnailQuery m_query = nullptr;
  void* m_owner = nullptr;
  GameTask* m_imageTask = nullptr;
  GameTask* m_cursorTask = nullptr;
};

// Reads "SubModeThumb-%02u-%u.png" of "gd.arc" in the data folder.
bool LoadThumbnailSheet(CDDS* surface, u32 character, u32 category);
// There is a page after index among count (none when count is 0).
bool HasNextPage(u32 count, u32 index);
bool HasPreviousPage(u32 index);
