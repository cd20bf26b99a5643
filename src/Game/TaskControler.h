// The single task controller: each frame it executes every live task in
// task order, draws the visible ones by layer into the compositor, releases
// the tasks that ended and applies a pending root pop or push.
#pragma once
#include <memory>
#include <vector>

#include "Game/FrameCompositor.h"
#include "LibApp/Peer.h"
#include "LibGame/GameTask.h"

class FrameStack;

// The GUI control registry as the controller drives it: input once per
// frame before the tasks run, and its layer following the root stack.
class TaskGuiControls {
 public:
  virtual ~TaskGuiControls() = default;
  // Sees this frame's pointer, wheel notches, GUI key word and scroll lines
  // (the implementation reads them from the input object).
  virtual bool UpdateFrameInput() = 0;
  virtual bool SetLayer(i32 layer, bool drop) = 0;
};

// The widget toolkit's root as the controller drives it.
class TaskWidgetRoot {
 public:
  virtual ~TaskWidgetRoot() = default;
  // Sees the input object, the wheel accumulator and the clamped elapsed time.
  virtual bool UpdateFrameInput(u32 clampedElapsed) = 0;
  virtual void SetLayer(i32 layer) = 0;
};

class CTaskControler {
 public:
  static constexpr u32 kRepeatLimit = 3000;
  // Controller flag bits.
  static constexpr u32 kRecomposeAll = 0x01;
  static constexpr u32 kDrawEnabled = 0x02;

  CTaskControler() = default;
  virtual ~CTaskControler();
  CTaskControler(const CTaskControler&) = delete;
  CTaskControler& operator=(const CTaskControler&) = delete;

  bool Init(FrameCompositor* compositor, TaskGuiControls* gui, TaskWidgetRoot* widgets);
  void ReleaseAll();

  bool AddTask(GameTask* task, bool withDraw);
  bool RunFrame();
  // Stores the task that becomes the root at the end of this frame; returns
  // the previous pending one.
  GameTask* PushRoot(GameTask* task);
  bool HasPendingPush() const { return pendingPush != nullptr; }
  void SetDrawEnabled(bool on);
  bool IsDrawEnabled() const { return flags & kDrawEnabled; }
  bool HasUpdates() const;
  bool ChangeDrawPriority(GameTask* task, u32 priority);
  bool InrTaskRelease(GameTask* task);

  GameTask* GetRootTask() const { return root; }
  u32 GetRootDepth() const { return depth; }
  void SetFrameFlag(u8 v) { frameFlag = v; }
  u8 GetFrameFlag() const { return frameFlag; }
  FrameCompositor* GetCompositor() const { return compositor; }
  u32 GetExecutedCount() const { return executedCount; }
  u32 GetDrawVisitedCount() const { return drawVisitedCount; }
  u32 GetDrawnCount() const { return drawnCount; }

 private:
  bool ExecutePass();
  bool DrawPass();
  void PrepareLayerGroup(GameTask* first);
  void Sweep();
  bool Pop();
  void Push();
  void MoveListToRoot(GameTask* list);
  void UnlinkWithDrawNode(GameTask* task);
  void Invalidate(u32 layer, const Rect* rect, u32 subLevel, const char* name);

  u32 executedCount = 0;
  u32 drawVisitedCount = 0;
  u32 drawnCount = 0;
  u32 flags = 0;
  GameTask* root = nullptr;
  GameTask addedList;
  std::vector<GameTask*> parked;
  u32 depth = 0;
  GameTask* pendingPush = nullptr;
  FrameCompositor* compositor = nullptr;
  TaskGuiControls* guiControls = nullptr;
  TaskWidgetRoot* widgetRoot = nullptr;
  u8 frameFlag = 0;
  bool groupReachesEnd = false;  // the last layer group extends to the top layer
};

// Scenario information for the runaway-repetition trace: the scene state's
// source line (-1 without one) and the current command's offset (0 without
// an open scenario).
struct ScenarioErrorInfo {
  u32 sourceLine;
  u32 commandOffset;
};
class ScenarioErrorInfoSource {
 public:
  virtual ~ScenarioErrorInfoSource() = default;
  virtual ScenarioErrorInfo Get() = 0;
};
// Reads the live scene state and the story cursor.
class LiveScenarioErrorInfo : public ScenarioErrorInfoSource {
 public:
  ScenarioErrorInfo Get() override;
};

// The task system of the engine context: the one controller, the compositor
// the task utilities invalidate on, the program's compositor, and the ones
// the start-up made and owns.
struct TaskSystemState {
  TaskSystemState();
  ~TaskSystemState();
  CTaskControler* controler = nullptr;
  FrameCompositor* compositor = nullptr;
  FrameStack* frameStack = nullptr;
  std::unique_ptr<CTaskControler> programControler;
  std::unique_ptr<FrameStack> programFrameStack;
  Peer<ScenarioErrorInfoSource, LiveScenarioErrorInfo> scenarioInfo;
};
TaskSystemState& GetTaskSystemState();

// The program's one controller (null until the start-up made it).
CTaskControler* GetTaskControler();
