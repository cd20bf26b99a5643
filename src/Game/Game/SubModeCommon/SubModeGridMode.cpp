/*
 * Runs a sub-mode screen as a table of state handlers, one handler for each Step: the frame, the
 * character selector and the thumbnail grid open in turn, state 11 polls their clicks, and a
 * choice leads to leaving, to a rebuild or to the mode's own states. InitializeFrame has to
 * succeed first, since most handlers use m_shared without a null test. It starts nothing by
 * itself; until a state is set, Step does nothing. A handler returns true while it is waiting and
 * false only on failure.
 */
#include "Game/Game/SubModeCommon/SubModeGridMode.h"

#include "Game/AppGlobals.h"
#include "Game/BgControl/BG.h"
#include "Game/Game/BgmMode/SubModeChain.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/UserInterface/UIFControl.h"
#include "Game/WindowControl/ScreenArt.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibGame/InputPlus.h"

// Out of line: the panels' members need the widget types complete.
SubModeGridMode::SubModeGridMode() = default;
// Members are destroyed in reverse order of declaration: the grid, then the selector, then the
// frame whose root widget holds both.
SubModeGridMode::~SubModeGridMode() = default;

bool SubModeGridMode::InitializeFrame(u32 mode, const char* dataFolder, const char* layoutName, bool existed,
                                      bool returning) {
  m_mode = mode;
  m_shared = GetSubModeCommon();
  // returning arrives in the frame as plainFade: true opens with a cross-fade, false with the
  // alternating mask wipe.
  if (!m_shared || !m_frame.Initialize(m_shared, mode, existed, returning)) {
    TRACE_ERROR();
    return false;
  }
  // Input stays off through the whole opening; FinishOpening turns it on.
  m_frame.EnableInput(false);
  if (!LoadWindowArt(&m_layout, dataFolder, "gd.arc", layoutName)) {
    SrcPos pos = SRCPOS;
    ExitErrorReprot(&pos, 1, 0, 0);
    return false;
  }
  m_selected = -1;
  m_source = kFromFrame;
  m_category = 0;
  m_resumePoint = 0;
  return true;
}

bool SubModeGridMode::SetState(u32 state) {
  using G = SubModeGridMode;
  static constexpr Handler kHandlers[kStateCount] = {
      &G::StepNothing,        &G::StepOpenFrame,       &G::StepWaitFrame,          &G::StepBuild,
      &G::StepOpenSelector,   &G::StepOpenGrid,        &G::StepReopenSelector,     &G::StepRebuildSelector,
      &G::StepWaitSelector,   &G::StepRebuildGrid,     &G::StepWaitGrid,           &G::StepInteractive,
      &G::StepLeave,          &G::StepCloseSelector,   &G::StepWaitSelectorClosed, &G::StepCloseGrid,
      &G::StepWaitGridClosed, &G::StepModeState,       &G::StepModeState,          &G::StepModeState};
  // A number of 20 or more is refused and leaves state and handler as they were. Both are set
  // together because StepModeState hands m_state on to the mode.
  if (state >= kStateCount) return false;
  m_state = state;
  m_handler = kHandlers[state];
  return true;
}

bool SubModeGridMode::Step(u32 elapsedMs) {
  // Refreshed before the handler runs, so input seen in this frame already shortens this frame's
  // animation.
  if (m_shared) m_shared->CheckSkipInput();
  return (this->*m_handler)(elapsedMs);
}

bool SubModeGridMode::IsSkipping() const { return m_shared && m_shared->GetSkipRequest() != 0; }

bool SubModeGridMode::FinishOpening() {
  m_frame.EnableInput(true);
  if (GetSystemInf().IsAutoSelectDefault()) m_grid.FocusFirst();
  OnOpened();
  return SetState(11);
}

// The grid and selector go before the frame, so each destroys its own root while the parent root
// still exists.
void SubModeGridMode::ReleasePanels() {
  m_grid.Release();
  m_selector.Release();
  m_frame.Release();
}

template <class Panel>
bool SubModeGridMode::StepUntilIdle(Panel& panel, u32 ms, u32 next) {
  // Repeated every frame because opening a panel clears its skip flag, so a flag set earlier would
  // be lost.
  if (IsSkipping()) panel.SetSkip();
  if (!panel.Step(ms)) return false;
  return panel.IsIdle() ? SetState(next) : true;
}

bool SubModeGridMode::StepNothing(u32) { return true; }

bool SubModeGridMode::StepOpenFrame(u32) {
  m_frame.Open();
  // Has to be set before the frame's own state 2 passes the surface to the background; a null
  // surface falls back to the common one.
  m_frame.SetBackground(m_layout.GetFrame(0));
  return SetState(2);
}

bool SubModeGridMode::StepWaitFrame(u32 ms) { return StepUntilIdle(m_frame, ms, 3); }

bool SubModeGridMode::StepBuild(u32) {
  if (!CreateCharaSelector()) {
    TRACE_ERROR();
    return false;
  }
  m_category = 0;
  if (!BuildPage(false)) {
    TRACE_ERROR();
    return false;
  }
  m_selected = -1;
  m_resumePoint = 0;
  m_selector.Open();
  // Only armed here: the grid is not stepped until state 5, so its fade waits for the selector.
  m_grid.Open(false);
  return SetState(4);
}

bool SubModeGridMode::StepOpenSelector(u32 ms) {
  if (IsSkipping()) m_selector.SetSkip();
  if (!m_selector.Step(ms)) return false;
  // Opened is enough to move on. The selector may still be animating and is stepped along with the
  // grid in state 5.
  return m_selector.IsOpened() ? SetState(5) : true;
}

bool SubModeGridMode::StepOpenGrid(u32 ms) {
  if (IsSkipping()) {
    m_selector.SetSkip();
    m_grid.SetSkip();
  }
  if (!m_selector.Step(ms) || !m_grid.Step(ms)) return false;
  // Kept in a local so that the mode's part is stepped every frame, whether or not the panels are
  // idle yet.
  const bool ownPartDone = StepOwnOpening(ms);
  if (!m_selector.IsIdle() || !m_grid.IsIdle() || !ownPartDone) return true;
  return FinishOpening();
}

bool SubModeGridMode::StepReopenSelector(u32 ms) {
  m_selector.Reopen();
  if (!m_selector.Step(ms)) return false;
  return SetState(7);
}

bool SubModeGridMode::StepRebuildSelector(u32) {
  if (!m_selector.Build(static_cast<u32>(m_shared->GetCharacter()), false)) {
    TRACE_ERROR();
    return false;
  }
  // A new character starts at category 0. Resuming at state 9 instead skips this line and keeps
  // the category.
  m_category = 0;
  return SetState(8);
}

bool SubModeGridMode::StepWaitSelector(u32 ms) { return StepUntilIdle(m_selector, ms, 9); }

bool SubModeGridMode::StepRebuildGrid(u32) {
  if (!BuildPage(true)) return false;
  m_grid.Open(true);
  m_selected = -1;
  m_resumePoint = 0;
  return SetState(10);
}

bool SubModeGridMode::StepWaitGrid(u32 ms) {
  if (IsSkipping()) m_grid.SetSkip();
  if (!m_grid.Step(ms)) return false;
  const bool ownPartDone = StepOwnOpening(ms);
  if (!m_grid.IsIdle() || !ownPartDone) return true;
  return FinishOpening();
}

bool SubModeGridMode::StepInteractive(u32) {
  // Cancel moves the focus outwards one level per frame: from the grid to the selector, from the
  // selector to the frame's first button.
  if (m_selector.GetCancel()) {
    m_selector.ClearCancel();
    m_frame.FocusFirstButton(-1);
    return true;
  }
  if (m_grid.GetCancel()) {
    m_grid.ClearCancel();
    m_selector.SetFocus(-1);
    return true;
  }
  if (m_frame.GetClicked() >= 0) {
    m_selected = m_frame.GetClicked();
    m_source = kFromFrame;
  } else if (m_selector.GetClicked() >= 0) {
    m_selected = m_selector.GetClicked();
    m_source = kFromSelector;
  } else if (m_grid.GetClicked() >= 0) {
    m_selected = m_grid.GetClicked();
    m_source = kFromGrid;
  }
  UpdateHover();
  if (m_selected < 0) {
    if (!SubModeKeysAskToLeave(g_dwButtonPressed())) return true;
    m_nextMode = SubModeCommon::kModeTitle;
    m_shared->SetRememberedPage(0);
    m_frame.EnableInput(false);
    RequestSystemSe(2);
    return SetState(12);
  }
  // Copied because m_selected is cleared before the switch; left set, it would count as a new
  // click in the next interactive frame.
  const i32 selected = m_selected;
  m_shared->SetRememberedPage(0);
  m_selected = -1;
  // Without this a request left from earlier input would cut short the animation that follows the
  // choice.
  m_shared->SetSkipRequest(0);
  m_frame.EnableInput(false);
  switch (m_source) {
    case kFromFrame:
      m_nextMode = static_cast<u32>(SubModeFromButton(static_cast<i32>(m_mode), selected));
      m_resumePoint = 0;
      return SetState(12);
    case kFromSelector:
      m_shared->SetCharacter(static_cast<i32>(m_selector.GetChosen()));
      // The selector survives the rebuild, so its click must be dropped or state 11 would take it
      // again.
      m_selector.ResetClicked();
      m_resumePoint = 1;
      return SetState(15);
    default:
      return ChooseInGrid(selected);
  }
}

bool SubModeGridMode::StepLeave(u32) {
  m_shared->SetNextMode(static_cast<i32>(m_nextMode));
  // Captured while panels and layers are still up; afterwards they are released and hidden.
  BgCaptureScreen();
  ReleasePanels();
  HideLayerTasks();
  return SetState(0);
}

bool SubModeGridMode::StepCloseSelector(u32) {
  m_selector.Close();
  return SetState(14);
}

bool SubModeGridMode::StepWaitSelectorClosed(u32 ms) { return StepUntilIdle(m_selector, ms, 15); }

bool SubModeGridMode::StepCloseGrid(u32) {
  // Closing with true starts no fade, so the old thumbnails stay on screen until the new page
  // replaces them.
  m_grid.Close(true);
  return SetState(16);
}

bool SubModeGridMode::StepWaitGridClosed(u32 ms) {
  if (IsSkipping()) m_grid.SetSkip();
  if (!m_grid.Step(ms)) return false;
  if (!m_grid.IsIdle()) return true;
  // Indexed by m_resumePoint: 0 repeats the opening from the frame, 1 rebuilds selector and grid,
  // 2 rebuilds the grid alone. A changed character sets 1 and so continues at state 6.
  static constexpr u32 kResume[3] = {1, 6, 9};
  if (m_resumePoint >= 3) {
    TRACE_ERROR();
    return false;
  }
  return SetState(kResume[m_resumePoint]);
}

bool SubModeGridMode::StepModeState(u32 ms) { return StepOwnState(m_state, ms); }
