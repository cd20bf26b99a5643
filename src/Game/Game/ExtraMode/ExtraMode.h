// The scene replay menu of the sub-mode family: fifteen scene buttons over
// "ExtraMode.4ag" and a back button. A chosen scene is replayed from its
// label of "!回想.pek" in extra-mode play, and the end of that replay starts
// this menu again; leaving it goes to the title through the sub-mode switch.
#pragma once
#include <memory>

#include "Game/Game/SubModeCommon/ChocoItemA.h"
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"
#include "LibGame/Picture004.h"
#include "LibGame/RootObject.h"

class CDDS;
class SubModeCommon;
class UIFItem;
class UIFBehaviour;
struct FrameUpdateList;

// A scene button's scene number and its label in the replay file.
struct ExtraSceneRow {
  u32 scene;
  const char* label;
};

class ExtraMode : public TaskWork {
 public:
  static constexpr u32 kSceneButtons = 15;
  static constexpr u32 kBackId = 15;
  static constexpr u32 kItemCount = 16;
  static constexpr u32 kStateCount = 13;
  static constexpr u32 kRootId = 100;
  static constexpr const char* kReplayFile = "!回想.pek";

  ExtraMode() = default;
  ~ExtraMode() override;
  ExtraMode(const ExtraMode&) = delete;
  ExtraMode& operator=(const ExtraMode&) = delete;

  bool Initialize(const char* dataFolder, bool existed);
  bool BuildButtons();
  bool SetState(u32 state);
  bool Step(u32 elapsedMs);
  void Draw(CDDS* target, const FrameUpdateList* updates);
  static i32 ItemProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour);

  static const ExtraSceneRow& GetSceneRow(u32 id);
  u32 GetState() const { return m_state; }
  i32 GetClicked() const { return m_clicked; }
  i32 GetFocused() const { return m_focused; }
  i32 GetNextMode() const { return m_nextMode; }
  i32 GetReplayGroup() const { return m_replayGroup; }
  u32 GetReplayOffset() const { return m_replayOffset; }
  bool IsOpen(u32 id) const { return id < kItemCount && m_open[id] != 0; }
  ChocoItemA* GetItem(u32 id) { return id < kItemCount ? &m_items[id] : nullptr; }
  UIFItem* GetButton(u32 id) const { return id < kItemCount ? m_buttons[id] : nullptr; }
  GameTask* GetDrawTask() const { return m_drawTask; }
  GameTask* GetBackTask() const { return m_backTask; }

 private:
  using Handler = bool (ExtraMode::*)(u32 ms);
  bool StepIdle(u32 ms);
  bool StepCheckFirst(u32 ms);
  bool StepShow(u32 ms);
  bool StepWaitOpening(u32 ms);
  bool StepPrepareItems(u32 ms);
  bool StepRunItems(u32 ms);
  bool StepInteractive(u32 ms);
  bool StepLeave(u32 ms);
  bool StepToResume(u32 ms);
  bool StepResume(u32 ms);
  bool StepStartReplayFade(u32 ms);
  bool StepBlank(u32 ms);
  bool StepWaitReplayFade(u32 ms);
  bool TakeClick(i32 id);
  void OnNotify(UIFItem* button, u32 code);
  void InvalidateItem(ChocoItemA* item);
  void StopTransitionOnSkip();
  void DestroyWidgets();
  static i32 DrawTaskDraw(GameTask* task);

  Picture004 m_layout;
  u8 m_open[kItemCount] = {};
  ChocoItemA m_items[kItemCount];
  UIFItem* m_buttons[kItemCount] = {};
  UIFItem* m_root = nullptr;
  std::unique_ptr<UIFBehaviour> m_rootBehaviour;
  i32 m_clicked = -1;
  i32 m_focused = -1;
  Handler m_handler = &ExtraMode::StepIdle;
  u32 m_state = 0;
  SubModeCommon* m_shared = nullptr;
  i32 m_nextMode = 0;
  i32 m_resumeKind = 0;
  i32 m_replayGroup = -1;
  u32 m_replayOffset = 0;
  GameTask* m_drawTask = nullptr;
  GameTask* m_backTask = nullptr;
};

// Scene 1 is always open; any other when the global save has opened it.
bool IsExtraSceneOpened(u32 scene);

// The task actions: the start (installed at the end of an extra-mode
// replay), the step while the mode runs and the leave when it ends.
i32 StartExtraModeAction(GameTask* task);
i32 ExtraModeStepAction(GameTask* task);
i32 LeaveExtraModeAction(GameTask* task);
