// The save/load screen: 50 slots on 10 pages of 5 over a darkened copy of
// the game, a preview of the highlighted slot, and close, decide and delete
// buttons. Every save, load and delete is confirmed first. The screen runs
// as a new root, so the game's tasks are parked while it is open.
#pragma once
#include <memory>
#include <string>

#include "Game/SaveControl/LocalSaveHeader.h"
#include "Game/TextControl/TextField.h"
#include "Game/UserInterface/UIFControl.h"
#include "LibApp/Types.h"
#include "LibDx/DDS.h"
#include "LibGame/GameTask.h"
#include "LibGame/RootObject.h"

class Picture004;

class SaveMode : public TaskWork {
 public:
  static constexpr u32 kSlots = 50, kRows = 5, kPages = 10, kItems = 18, kStates = 11;
  static constexpr u32 kClose = 15, kDecide = 16, kDelete = 17;
  static constexpr i32 kNone = -1;

  // One of the 18 widgets and how it is drawn.
  struct ItemRecord {
    u32 look = 0;  // 0 normal, 1 pointed, 2 pressed; a disabled widget draws look 3
    Rect source{0, 0, 0, 0};
    u32 frame = 0;
    u32 blend = 0;
    UIFItem* widget = nullptr;
  };
  // The slot files 1 to 50 as the list shows them.
  struct SlotEntry {
    bool hasData = false;
    bool outOfDate = true;
    bool broken = false;  // its load failed since the screen opened: shown as empty
    bool protect = false;  // read-only file
    LocalSaveHeader header{};
    CDDS small;
    CDDS large;
    TextField field;
  };
  // What the comment dialog works on.
  struct CommentRequest {
    u32 slot = 0;  // 1..50
    char comment[kSaveCommentSize] = {};
  };

  SaveMode();
  ~SaveMode() override;

  // The two screen pictures "Save.4ag" and "Load.4ag" of "wnd.arc" in the
  // folder: checked now, decoded when the screen first opens.
  static bool LoadPictures(const char* dataFolder);
  static void ReleasePictures();
  // Null (traced) while a root change is pending.
  static GameTask* OpenSave(GameTask** parentSlot);
  static GameTask* OpenLoad(GameTask** parentSlot, u32* resultOut);
  // The save thumbnails from the screen as it is now.
  static bool CaptureThumbnails();
  // The slot number the last load took (0 for a new game); the game reads
  // it after the screen closed.
  static u32 GetLoadedSlot();
  // Whether the last load took a real save (else it chose a new game).
  static bool IsLoadedSave();

  bool Open(u32 mode);
  bool SetState(u32 state);
  void SelectPage(u32 page, bool force);
  void SetHighlight(i32 slot);
  i32 OnItemNotify(UIFItem* item, u32 message, void* data);
  void OnItemClicked(u32 id);
  bool BuildSlotText(u32 row);
  i32 DrawScreen();
  i32 DrawPanel();
  // False when the player cancelled.
  static bool RunCommentDialog(CommentRequest* request);
  // The running action's step: the state's handler, or the close.
  i32 Step(GameTask* task);

  u32 GetState() const { return m_state; }
  u32 GetPage() const { return m_page; }
  i32 GetHighlight() const { return m_highlight; }
  bool IsCloseRequested() const { return m_close != 0; }
  const SlotEntry& GetSlot(u32 index) const { return m_slots[index]; }
  const ItemRecord& GetItem(u32 id) const { return m_items[id]; }
  UIFItem* GetRootItem() const { return m_root; }

  u8 m_mode = 0;  // 1 save, 0 load
  u8 m_close = 0;
  u8 m_closeWaited = 0;
  u32* m_loadResult = nullptr;
  u32 m_answer = 0;
  u32 m_dontAsk = 0;
  GameTask* m_task = nullptr;
  GameTask* m_snapshot = nullptr;

 private:
  using Handler = bool (SaveMode::*)();

  bool BuildItems();
  Picture004* Picture() const;
  CDDS* Frame(u32 index) const;
  void InvalidateScreen(const Rect* rect);
  void InvalidatePanel();
  void InvalidateRow(u32 row);
  void RestoreFocus();
  void TakeFocus();
  void UnpressRow();
  u32 PressedButtons() const;
  void TurnPagesByWheel();
  bool AskYesNo(const char* text);
  void TellAlways(const char* text);

  bool Idle();
  bool BuildPage();
  bool ConfirmSave();
  bool SaveAnswer();
  bool Save();
  bool ConfirmLoad();
  bool LoadAnswer();
  bool Load();
  bool BackToIdle();
  bool ConfirmDelete();
  bool Delete();

  u32 m_state = 0;
  Handler m_handler = nullptr;
  SlotEntry m_slots[kSlots];
  UIFItem* m_root = nullptr;
  std::unique_ptr<UIFBehaviour> m_rootBehaviour;
  UIFItem* m_focusBack = nullptr;
  UIFItem* m_lastPointed = nullptr;
  Rect m_lastPointedRect{0, 0, 0, 0};
  ItemRecord m_items[kItems];
  GameTask* m_screenTask = nullptr;
  GameTask* m_panelTask = nullptr;
  u32 m_page = 0;
  i32 m_hover = kNone;
  Rect m_markerRect{0, 0, 0, 0};
  i32 m_highlight = kNone;
  i32 m_selected = 0;  // page row for save and load, absolute slot for delete; rows built while preparing
  u8 m_opening = 0;
};

// The slot text of a slot with data (the header's time, title, comment and
// play time) or of an empty slot, for slot number n (1..50).
std::string FormatSlotText(u32 n, const LocalSaveHeader* headerOrNull);
