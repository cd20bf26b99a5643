// The scene replay mode: inside the common sub-mode frame a character
// selector and a grid of the chosen character's scene thumbnails, with a
// caption naming the scene under the cursor. A chosen open scene is replayed
// from its label, and the replay's end starts this mode again.
#pragma once
#include "Game/Game/SubModeCommon/SubModeCharaSelector.h"
#include "Game/Game/SubModeCommon/SubModeInterface.h"
#include "Game/Game/SubModeCommon/SubModeThumbnail.h"
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"
#include "LibGame/Picture004.h"
#include "LibGame/RootObject.h"

class CDDS;
class SubModeCommon;
struct FrameUpdateList;

class Reminiscences : public TaskWork {
 public:
  static constexpr u32 kStateCount = 20;
  static constexpr i32 kCaptionX = 228, kCaptionY = 411, kTitleRowHeight = 45, kTitleRowWidth = 572;
  static constexpr i32 kCaptionFull = 256 << 16;
  enum : u32 { kFromFrame = 0, kFromSelector = 1, kFromGrid = 2 };

  Reminiscences() = default;
  ~Reminiscences() override;
  Reminiscences(const Reminiscences&) = delete;
  Reminiscences& operator=(const Reminiscences&) = delete;

  bool Initialize(const char* dataFolder, bool existed, bool returning);
  bool SetState(u32 state);
  bool Step(u32 elapsedMs);
  bool BuildGrid();
  bool CreateCharaSelector();
  static u32 GridQuery(u32 code, const u32* context, void* owner);
  void DrawCaption(CDDS* target, const FrameUpdateList* updates);
  void InvalidateCaption();
  void FadeCaption(u32 ms, bool up);

  u32 GetState() const { return m_state; }
  i32 GetCategory() const { return m_category; }
  u32 GetNextMode() const { return m_nextMode; }
  i32 GetReplayGroup() const { return m_replayGroup; }
  u32 GetReplayOffset() const { return m_replayOffset; }
  i32 GetHoveredScene() const { return m_hovered; }
  i32 GetCaptionOpacity() const { return m_captionOpacity; }
  SubModeInterface& GetFrame() { return m_frame; }
  SubModeCharaSelector& GetSelector() { return m_selector; }
  SubModeThumbnail& GetGrid() { return m_grid; }
  GameTask* GetCaptionTask() const { return m_captionTask; }

 private:
  using Handler = bool (Reminiscences::*)(u32 ms);
  bool StepNothing(u32 ms);
  bool StepOpenFrame(u32 ms);
  bool StepWaitFrame(u32 ms);
  bool StepBuild(u32 ms);
  bool StepOpenSelector(u32 ms);
  bool StepOpenGrid(u32 ms);
  bool StepReopenSelector(u32 ms);
  bool StepRebuildSelector(u32 ms);
  bool StepWaitSelector(u32 ms);
  bool StepRebuildGrid(u32 ms);
  bool StepWaitGrid(u32 ms);
  bool StepInteractive(u32 ms);
  bool StepLeave(u32 ms);
  bool StepCloseSelector(u32 ms);
  bool StepWaitSelectorClosed(u32 ms);
  bool StepCloseGrid(u32 ms);
  bool StepWaitGridClosed(u32 ms);
  bool StepReplayFade(u32 ms);
  bool StepBlank(u32 ms);
  bool StepWaitReplayFade(u32 ms);
  bool IsSkipping() const;
  bool FinishOpening();
  void UpdateHover();
  bool ChooseScene(i32 index);
  static i32 CaptionDraw(GameTask* task);

  Picture004 m_layout;
  i32 m_selected = -1;
  u32 m_source = kFromFrame;
  i32 m_category = 0;
  Handler m_handler = &Reminiscences::StepNothing;
  u32 m_state = 0;
  SubModeInterface m_frame;
  SubModeCharaSelector m_selector;
  SubModeThumbnail m_grid;
  SubModeCommon* m_shared = nullptr;
  u32 m_nextMode = 5;
  u32 m_resumePoint = 0;
  i32 m_replayGroup = -1;
  u32 m_replayOffset = 0;
  i32 m_hovered = -1;
  i32 m_captionOpacity = 0;
  GameTask* m_captionTask = nullptr;
  GameTask* m_backDrawTask = nullptr;
};

// The mode's chain on the root task: the start (from the sub-mode switch and
// at the end of the mode's own replays) returns 2, the step 0 or -1, the
// leave hands the task to a replay or to the switch.
i32 StartSceneReplayModeAction(GameTask* task);
i32 SceneReplayModeStepAction(GameTask* task);
i32 LeaveSceneReplayModeAction(GameTask* task);
