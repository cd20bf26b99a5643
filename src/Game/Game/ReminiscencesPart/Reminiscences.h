// The scene replay mode: inside the common sub-mode frame a character
// selector and a grid of the chosen character's scene thumbnails, with a
// caption naming the scene under the cursor. A chosen open scene is replayed
// from its label, and the replay's end starts this mode again.
#pragma once
#include "Game/Game/SubModeCommon/SubModeGridMode.h"
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"

class CDDS;
struct FrameUpdateList;

class Reminiscences : public SubModeGridMode {
 public:
  static constexpr i32 kCaptionX = 228, kCaptionY = 411, kTitleRowHeight = 45, kTitleRowWidth = 572;
  static constexpr i32 kCaptionFull = 256 << 16;

  Reminiscences() = default;
  ~Reminiscences() override;

  bool Initialize(const char* dataFolder, bool existed, bool returning);
  bool BuildGrid();
  bool CreateCharaSelector() override;
  static u32 GridQuery(u32 code, const u32* context, void* owner);
  void DrawCaption(CDDS* target, const FrameUpdateList* updates);
  void InvalidateCaption();
  void FadeCaption(u32 ms, bool up);

  i32 GetReplayGroup() const { return m_replayGroup; }
  u32 GetReplayOffset() const { return m_replayOffset; }
  i32 GetHoveredScene() const { return m_hovered; }
  i32 GetCaptionOpacity() const { return m_captionOpacity; }
  GameTask* GetCaptionTask() const { return m_captionTask; }

 private:
  // The scene grid is never built to keep its thumbnails shown.
  bool BuildPage(bool) override { return BuildGrid(); }
  bool StepOwnOpening(u32 ms) override;
  void OnOpened() override;
  bool ChooseInGrid(i32 selected) override;
  void HideLayerTasks() override;
  bool StepOwnState(u32 state, u32 ms) override;
  bool StepReplayFade(u32 ms);
  bool StepBlank(u32 ms);
  bool StepWaitReplayFade(u32 ms);
  void UpdateHover() override;
  bool ChooseScene(i32 index);
  static i32 CaptionDraw(GameTask* task);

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
