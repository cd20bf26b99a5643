// The outline the gallery mode and the scene replay mode share: inside the
// common sub-mode frame a character selector and the chosen character's
// thumbnail grid, opened, rebuilt on a change of character or category, and
// left through the sub-mode switch. States 0 to 16 are this outline's; what
// follows a chosen thumbnail (states 17 to 19) is each mode's own.
#pragma once
#include "Game/Game/SubModeCommon/SubModeCharaSelector.h"
#include "Game/Game/SubModeCommon/SubModeInterface.h"
#include "Game/Game/SubModeCommon/SubModeThumbnail.h"
#include "LibApp/Types.h"
#include "LibGame/Picture004.h"
#include "LibGame/RootObject.h"

class SubModeCommon;

class SubModeGridMode : public TaskWork {
 public:
  static constexpr u32 kStateCount = 20;
  // States from here on are the mode's own.
  static constexpr u32 kFirstOwnState = 17;
  enum : u32 { kFromFrame = 0, kFromSelector = 1, kFromGrid = 2 };

  SubModeGridMode();
  ~SubModeGridMode() override;
  SubModeGridMode(const SubModeGridMode&) = delete;
  SubModeGridMode& operator=(const SubModeGridMode&) = delete;

  bool SetState(u32 state);
  bool Step(u32 elapsedMs);
  virtual bool CreateCharaSelector() = 0;

  u32 GetState() const { return m_state; }
  i32 GetCategory() const { return m_category; }
  u32 GetNextMode() const { return m_nextMode; }
  SubModeInterface& GetFrame() { return m_frame; }
  SubModeCharaSelector& GetSelector() { return m_selector; }
  SubModeThumbnail& GetGrid() { return m_grid; }

 protected:
  // The frame of sub-mode `mode` with its input off and the layout read;
  // a layout that cannot be read raises the fatal error report.
  bool InitializeFrame(u32 mode, const char* dataFolder, const char* layoutName, bool existed, bool returning);
  bool IsSkipping() const;
  // The grid of the current character's current category.
  virtual bool BuildPage(bool keepShown) = 0;
  // Steps the mode's own part of an opening; true once it has finished.
  virtual bool StepOwnOpening(u32) { return true; }
  // The mode's own part of the end of an opening, after the frame's input is on.
  virtual void OnOpened() {}
  // Once each interactive frame, after the click has been taken: what the
  // cursor is over in the grid.
  virtual void UpdateHover() {}
  // A click in the grid: below the first thumbnail id the category arrows
  // and tabs, from it the thumbnails.
  virtual bool ChooseInGrid(i32 selected) = 0;
  virtual void HideLayerTasks() = 0;
  // The mode's own states, kFirstOwnState to kStateCount - 1.
  virtual bool StepOwnState(u32 state, u32 ms) = 0;
  // Input on, the default focus, the mode's own end of the opening; state 11.
  bool FinishOpening();
  // The selector's and the grid's widgets live under the frame's root.
  void ReleasePanels();

  Picture004 m_layout;
  i32 m_selected = -1;
  u32 m_source = kFromFrame;
  i32 m_category = 0;
  SubModeInterface m_frame;
  SubModeCharaSelector m_selector;
  SubModeThumbnail m_grid;
  SubModeCommon* m_shared = nullptr;
  u32 m_nextMode = 5;
  u32 m_resumePoint = 0;

 private:
  using Handler = bool (SubModeGridMode::*)(u32 ms);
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
  bool StepModeState(u32 ms);
  // Steps a panel (told to skip when skipping); once it is idle, state next.
  template <class Panel>
  bool StepUntilIdle(Panel& panel, u32 ms, u32 next);

  Handler m_handler = &SubModeGridMode::StepNothing;
  u32 m_state = 0;
  u32 m_mode = 0;
};
