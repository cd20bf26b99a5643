// The gallery mode: inside the common sub-mode frame a character selector
// and, for the chosen character, a grid of CG thumbnails by category; an
// open thumbnail opens the viewer.
#pragma once
#include "Game/Game/SubModeCommon/SubModeCharaSelector.h"
#include "Game/Game/SubModeCommon/SubModeInterface.h"
#include "Game/Game/SubModeCommon/SubModeThumbnail.h"
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"
#include "LibGame/Picture004.h"
#include "LibGame/RootObject.h"

class SubModeCommon;

class CGMode : public TaskWork {
 public:
  static constexpr u32 kStateCount = 20;
  enum : u32 { kFromFrame = 0, kFromSelector = 1, kFromGrid = 2 };

  CGMode() = default;
  ~CGMode() override;
  CGMode(const CGMode&) = delete;
  CGMode& operator=(const CGMode&) = delete;

  // The layout, the frame and the layer tasks; the mode then opens from state 1.
  bool Initialize(const char* dataFolder, bool existed);
  bool SetState(u32 state);
  bool Step(u32 elapsedMs);
  bool BuildGrid(bool keepShown);
  bool CreateCharaSelector();
  static u32 GridQuery(u32 code, const u32* context, void* owner);

  u32 GetState() const { return m_state; }
  i32 GetCategory() const { return m_category; }
  u32 GetNextMode() const { return m_nextMode; }
  SubModeInterface& GetFrame() { return m_frame; }
  SubModeCharaSelector& GetSelector() { return m_selector; }
  SubModeThumbnail& GetGrid() { return m_grid; }

 private:
  using Handler = bool (CGMode::*)(u32 ms);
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
  bool StepViewerFade(u32 ms);
  bool StepAfterViewer(u32 ms);
  bool StepWaitAfterViewer(u32 ms);
  bool IsSkipping() const;
  void EnableWithDefaultFocus();

  Picture004 m_layout;
  i32 m_selected = -1;
  u32 m_source = kFromFrame;
  i32 m_category = 0;
  Handler m_handler = &CGMode::StepNothing;
  u32 m_state = 0;
  SubModeInterface m_frame;
  SubModeCharaSelector m_selector;
  SubModeThumbnail m_grid;
  SubModeCommon* m_shared = nullptr;
  u32 m_nextMode = 5;
  u32 m_resumePoint = 0;
  GameTask* m_layerTasks[2] = {nullptr, nullptr};
};

// The gallery mode's own chain on the root task, in the manner of the music
// room: start returns 2, the step 0 or -1, the leave hands the task to the
// sub-mode switch.
i32 StartCgModeAction(GameTask* task);
i32 CgModeStepAction(GameTask* task);
i32 LeaveCgModeAction(GameTask* task);
