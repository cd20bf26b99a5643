// The gallery mode: inside the common sub-mode frame a character selector
// and, for the chosen character, a grid of CG thumbnails by category; an
// open thumbnail opens the viewer.
#pragma once
#include "Game/Game/SubModeCommon/SubModeGridMode.h"
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"

class CGMode : public SubModeGridMode {
 public:
  CGMode() = default;
  ~CGMode() override;

  // The layout, the frame and the layer tasks; the mode then opens from state 1.
  bool Initialize(const char* dataFolder, bool existed);
  bool BuildGrid(bool keepShown);
  bool CreateCharaSelector() override;
  static u32 GridQuery(u32 code, const u32* context, void* owner);

 private:
  bool BuildPage(bool keepShown) override { return BuildGrid(keepShown); }
  bool ChooseInGrid(i32 selected) override;
  void HideLayerTasks() override;
  bool StepOwnState(u32 state, u32 ms) override;
  bool StepViewerFade(u32 ms);
  bool StepAfterViewer(u32 ms);
  bool StepWaitAfterViewer(u32 ms);

  GameTask* m_layerTasks[2] = {nullptr, nullptr};
};

// The gallery mode's own chain on the root task, in the manner of the music
// room: start returns 2, the step 0 or -1, the leave hands the task to the
// sub-mode switch.
i32 StartCgModeAction(GameTask* task);
i32 CgModeStepAction(GameTask* task);
i32 LeaveCgModeAction(GameTask* task);
