// The music room: fourteen tracks inside the common sub-mode frame. Choosing a
// track fades the old music out and plays the new one looped; the frame's
// buttons switch to another sub-mode or leave the family.
#pragma once
#include <memory>

#include "Game/Game/SubModeCommon/ChocoItemA.h"
#include "Game/Game/SubModeCommon/SubModeInterface.h"
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"
#include "LibGame/Picture004.h"
#include "LibGame/RootObject.h"

class CDDS;
class SubModeCommon;
class UIFItem;
class UIFBehaviour;

// One row of the room: the widget's rectangle, the label's place inside it,
// the layout frame and the music it plays, and where the arrow keys lead.
struct MusicRoomItem {
  i32 x, y, width, height;
  i32 labelX, labelY, labelWidth, labelHeight;
  u32 frame;
  i32 music;
  u32 up, down, left, right;
};

class BgmMode : public TaskWork {
 public:
  static constexpr u32 kItemCount = 14;
  static constexpr u32 kStateCount = 17;
  static constexpr u32 kCursorFrame = 15;
  enum : u32 { kClickFrame = 0, kClickTrack = 3 };

  BgmMode() = default;
  ~BgmMode() override;
  BgmMode(const BgmMode&) = delete;
  BgmMode& operator=(const BgmMode&) = delete;

  bool Initialize(const char* dataFolder, bool existed);
  bool SetState(u32 state);
  bool Step(u32 elapsedMs);
  void DrawItems(CDDS* target);
  void InvalidateItem(const ChocoItemA* item);
  // The root widget's notifications (its procedure hands them on).
  void OnButton(UIFItem* widget, u32 code);
  void OnRootDestroyed(UIFItem* item);

  static const MusicRoomItem& GetRow(u32 index);
  // The item that lights: the pending track's while one waits, else the
  // current music's; -1 when no item plays it.
  i32 LitItem() const;

  u32 GetState() const { return m_state; }
  i32 GetHovered() const { return m_hovered; }
  i32 GetSelected() const { return m_selected; }
  i32 GetPendingTrack() const { return m_pendingTrack; }
  u32 GetNextMode() const { return m_nextMode; }
  const ChocoItemA& GetItem(u32 index) const { return m_items[index]; }
  UIFItem* GetRootWidget() const { return m_root; }
  SubModeInterface& GetFrame() { return m_frame; }
  GameTask* GetItemTask() const { return m_itemTask; }

 private:
  using Handler = bool (BgmMode::*)(u32 ms);
  bool StepNothing(u32 ms);
  bool StepOpenFrame(u32 ms);
  bool StepWaitFrame(u32 ms);
  bool StepCrossFade(u32 ms);
  bool StepPass(u32 ms);
  bool StepStartItems(u32 ms);
  bool StepFadeItems(u32 ms);
  bool StepInteractive(u32 ms);
  bool StepWaitMusic(u32 ms);
  bool StepLeave(u32 ms);
  bool StepResume(u32 ms);
  bool StepBlackOut(u32 ms);
  bool StepWaitBlackOut(u32 ms);
  void DestroyRoot();
  void InvalidateItems();
  bool IsSkipping() const;
  static i32 DrawItemsAction(GameTask* task);

  Picture004 m_layout;
  UIFItem* m_root = nullptr;
  std::unique_ptr<UIFBehaviour> m_rootBehaviour;
  ChocoItemA m_items[kItemCount];
  i32 m_selected = -1;
  u32 m_clickKind = kClickFrame;
  i32 m_hovered = -1;
  u8 m_cancelRequest = 0;
  Handler m_handler = &BgmMode::StepNothing;
  u32 m_state = 0;
  SubModeInterface m_frame;
  SubModeCommon* m_shared = nullptr;
  u32 m_nextMode = 5;
  u32 m_resumePoint = 0;
  i32 m_pendingTrack = 0;
  GameTask* m_itemTask = nullptr;
  GameTask* m_emptyTask = nullptr;
};

// Task actions on the root task: start returns 2 (the step runs in the same
// frame), the step 0 or -1, the leave hands the task to the sub-mode switch.
i32 StartMusicRoomAction(GameTask* task);
i32 MusicRoomStepAction(GameTask* task);
i32 LeaveMusicRoomAction(GameTask* task);
