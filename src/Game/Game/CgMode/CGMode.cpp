#include "Game/Game/CgMode/CGMode.h"

#include <new>

#include "Game/AppGlobals.h"
#include "Game/AppMode.h"
#include "Game/BgControl/BG.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameClock.h"
#include "Game/Game/CgMode/CGModeResources.h"
#include "Game/Game/CgMode/CgModeViewer.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/Game/BgmMode/SubModeChain.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SystemOption/GameSettingProc.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/UserInterface/UIFControl.h"
#include "Game/WindowControl/ScreenArt.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibGame/InputPlus.h"

namespace {

i32 DrawNothing(GameTask*) { return 0; }

}  // namespace

CGMode::~CGMode() {
  m_grid.Release();
  m_selector.Release();
  m_frame.Release();
  for (GameTask*& t : m_layerTasks) KillTaskAndSlot(t);
}

bool CGMode::Initialize(const char* dataFolder, bool existed) {
  m_shared = GetSubModeCommon();
  if (!m_shared || !m_frame.Initialize(m_shared, SubModeCommon::kModeGallery, existed, false)) return false;
  m_frame.EnableInput(false);
  if (!LoadWindowArt(&m_layout, dataFolder, "gd.arc", "CgMode.4ag")) {
    SrcPos pos = SRCPOS;
    ExitErrorReprot(&pos, 1, 0, 0);
    return false;
  }
  for (GameTask*& t : m_layerTasks) {
    KillTaskAndSlot(t);
    t = CreateScreenDrawTask(&t, this, GameTask::MakeDrawPriority(&t == &m_layerTasks[0] ? 20 : 10, 20), DrawNothing);
    if (!t) {
      TRACE_ERROR();
      return false;
    }
    HideTask(t);
  }
  m_selected = -1;
  m_source = kFromFrame;
  m_category = 0;
  m_resumePoint = 0;
  return SetState(1);
}

bool CGMode::SetState(u32 state) {
  static constexpr Handler kHandlers[kStateCount] = {
      &CGMode::StepNothing,        &CGMode::StepOpenFrame,       &CGMode::StepWaitFrame,
      &CGMode::StepBuild,          &CGMode::StepOpenSelector,    &CGMode::StepOpenGrid,
      &CGMode::StepReopenSelector, &CGMode::StepRebuildSelector, &CGMode::StepWaitSelector,
      &CGMode::StepRebuildGrid,    &CGMode::StepWaitGrid,        &CGMode::StepInteractive,
      &CGMode::StepLeave,          &CGMode::StepCloseSelector,   &CGMode::StepWaitSelectorClosed,
      &CGMode::StepCloseGrid,      &CGMode::StepWaitGridClosed,  &CGMode::StepViewerFade,
      &CGMode::StepAfterViewer,    &CGMode::StepWaitAfterViewer};
  if (state >= kStateCount) return false;
  m_state = state;
  m_handler = kHandlers[state];
  return true;
}

bool CGMode::Step(u32 elapsedMs) {
  if (m_shared) m_shared->CheckSkipInput();
  return (this->*m_handler)(elapsedMs);
}

bool CGMode::IsSkipping() const { return m_shared && m_shared->GetSkipRequest() != 0; }

bool CGMode::BuildGrid(bool keepShown) {
  const CgCharacter* character = CGModeResources::GetCharaCgs(static_cast<u32>(m_shared->GetCharacter()));
  if (!character || m_category < 0 || static_cast<u32>(m_category) >= character->categoryCount) {
    TRACE_ERROR();
    return false;
  }
  const CgCategory& category = character->categories[m_category];
  if (category.entryCount > SubModeThumbnail::kMaxThumbnails) {
    TRACE_ERROR();
    return false;
  }
  u8 opened[SubModeThumbnail::kMaxThumbnails] = {};
  for (u32 e = 0; e < category.entryCount; ++e) opened[e] = CGModeResources::IsEntryOpened(&category.entries[e]) ? 1 : 0;
  const u32 index = static_cast<u32>(m_category);
  if (!m_grid.Build(m_shared, &m_frame, HasNextPage(character->categoryCount, index), HasPreviousPage(index),
                    category.entryCount, opened, static_cast<u32>(m_shared->GetCharacter()), character->categoryCount,
                    index, keepShown, true, &CGMode::GridQuery, this)) {
    TRACE_ERROR();
    return false;
  }
  m_selected = -1;
  m_frame.ResetButtons();
  return true;
}

bool CGMode::CreateCharaSelector() {
  CharaButtonRow records[SubModeCharaSelector::kMaxButtons];
  records[3].kind = 1;
  records[4].kind = 1;
  if (!LayoutCharaButtons(records, SubModeCharaSelector::kMaxButtons, 0, 0) ||
      !m_selector.Initialize(m_shared, &m_frame, records, static_cast<u32>(m_shared->GetCharacter()), true, 1, false,
                             0)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

u32 CGMode::GridQuery(u32 code, const u32* context, void*) {
  if (code != 1 || !context) return 0;
  const CgCharacter* character = CGModeResources::GetCharaCgs(context[0]);
  if (!character || context[1] >= character->categoryCount) return 0;
  const CgCategory& category = character->categories[context[1]];
  if (context[2] >= category.entryCount) return 0;
  return CGModeResources::IsEntryNew(&category.entries[context[2]]) ? 1 : 0;
}

void CGMode::EnableWithDefaultFocus() {
  m_frame.EnableInput(true);
  if (GetSystemInf().IsAutoSelectDefault()) m_grid.FocusFirst();
}

bool CGMode::StepNothing(u32) { return true; }

bool CGMode::StepOpenFrame(u32) {
  m_frame.Open();
  m_frame.SetBackground(m_layout.GetFrame(0));
  return SetState(2);
}

bool CGMode::StepWaitFrame(u32 ms) {
  if (IsSkipping()) m_frame.SetSkip();
  if (!m_frame.Step(ms)) return false;
  return m_frame.IsIdle() ? SetState(3) : true;
}

bool CGMode::StepBuild(u32) {
  if (!CreateCharaSelector()) return false;
  m_category = 0;
  if (!BuildGrid(false)) return false;
  m_selected = -1;
  m_resumePoint = 0;
  m_selector.Open();
  m_grid.Open(false);
  return SetState(4);
}

bool CGMode::StepOpenSelector(u32 ms) {
  if (IsSkipping()) m_selector.SetSkip();
  if (!m_selector.Step(ms)) return false;
  return m_selector.IsOpened() ? SetState(5) : true;
}

bool CGMode::StepOpenGrid(u32 ms) {
  if (IsSkipping()) {
    m_selector.SetSkip();
    m_grid.SetSkip();
  }
  if (!m_selector.Step(ms) || !m_grid.Step(ms)) return false;
  if (!m_selector.IsIdle() || !m_grid.IsIdle()) return true;
  EnableWithDefaultFocus();
  return SetState(11);
}

bool CGMode::StepReopenSelector(u32 ms) {
  m_selector.Reopen();
  if (!m_selector.Step(ms)) return false;
  return SetState(7);
}

bool CGMode::StepRebuildSelector(u32) {
  if (!m_selector.Build(static_cast<u32>(m_shared->GetCharacter()), false)) {
    TRACE_ERROR();
    return false;
  }
  m_category = 0;
  return SetState(8);
}

bool CGMode::StepWaitSelector(u32 ms) {
  if (IsSkipping()) m_selector.SetSkip();
  if (!m_selector.Step(ms)) return false;
  return m_selector.IsIdle() ? SetState(9) : true;
}

bool CGMode::StepRebuildGrid(u32) {
  if (!BuildGrid(true)) return false;
  m_grid.Open(true);
  m_selected = -1;
  m_resumePoint = 0;
  return SetState(10);
}

bool CGMode::StepWaitGrid(u32 ms) {
  if (IsSkipping()) m_grid.SetSkip();
  if (!m_grid.Step(ms)) return false;
  if (!m_grid.IsIdle()) return true;
  EnableWithDefaultFocus();
  return SetState(11);
}

bool CGMode::StepInteractive(u32) {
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
  if (m_selected < 0) {
    if (!SubModeKeysAskToLeave(g_dwButtonPressed())) return true;
    m_nextMode = SubModeCommon::kModeTitle;
    m_shared->SetRememberedPage(0);
    m_frame.EnableInput(false);
    RequestSystemSe(2);
    return SetState(12);
  }
  const i32 selected = m_selected;
  m_shared->SetRememberedPage(0);
  m_selected = -1;
  m_shared->SetSkipRequest(0);
  m_frame.EnableInput(false);
  switch (m_source) {
    case kFromFrame:
      m_nextMode = static_cast<u32>(SubModeFromButton(SubModeCommon::kModeGallery, selected));
      m_resumePoint = 0;
      return SetState(12);
    case kFromSelector:
      m_shared->SetCharacter(static_cast<i32>(m_selector.GetChosen()));
      m_selector.ResetClicked();
      m_resumePoint = 1;
      return SetState(15);
    default:
      break;
  }
  if (selected < static_cast<i32>(SubModeThumbnail::kFirstThumbnailId)) {
    const i32 category = selected == 0 ? m_category - 1 : selected == 1 ? m_category + 1 : selected - 2;
    const CgCharacter* character = CGModeResources::GetCharaCgs(static_cast<u32>(m_shared->GetCharacter()));
    // Only categories the character has: a tab past either end changes nothing.
    if (category == m_category || !character || category < 0 ||
        static_cast<u32>(category) >= character->categoryCount) {
      m_grid.ResetButtons();
      m_frame.EnableInput(true);
      return true;
    }
    m_category = category;
    m_resumePoint = 2;
    return SetState(15);
  }
  m_shared->SetRememberedPage(m_category);
  OpenCgViewer(m_shared, static_cast<u32>(selected) - SubModeThumbnail::kFirstThumbnailId);
  m_grid.ResetButtons();
  return SetState(17);
}

bool CGMode::StepLeave(u32) {
  m_shared->SetNextMode(static_cast<i32>(m_nextMode));
  BgCaptureScreen();
  // The selector's and the grid's widgets live under the frame's root.
  m_grid.Release();
  m_selector.Release();
  m_frame.Release();
  for (GameTask* t : m_layerTasks) HideTask(t);
  return SetState(0);
}

bool CGMode::StepCloseSelector(u32) {
  m_selector.Close();
  return SetState(14);
}

bool CGMode::StepWaitSelectorClosed(u32 ms) {
  if (IsSkipping()) m_selector.SetSkip();
  if (!m_selector.Step(ms)) return false;
  return m_selector.IsIdle() ? SetState(15) : true;
}

bool CGMode::StepCloseGrid(u32) {
  m_grid.Close(true);
  return SetState(16);
}

bool CGMode::StepWaitGridClosed(u32 ms) {
  if (IsSkipping()) m_grid.SetSkip();
  if (!m_grid.Step(ms)) return false;
  if (!m_grid.IsIdle()) return true;
  static constexpr u32 kResume[3] = {1, 6, 9};
  if (m_resumePoint >= 3) {
    TRACE_ERROR();
    return false;
  }
  return SetState(kResume[m_resumePoint]);
}

bool CGMode::StepViewerFade(u32) {
  if (!IsSkipping()) CrossFade(300, 0xFFFFFFFFu);
  return SetState(18);
}

bool CGMode::StepAfterViewer(u32) {
  BgUnfreezeScreen();
  m_category = m_shared->GetRememberedPage();
  if (!BuildGrid(false)) return false;
  m_grid.ShowNow();
  m_selected = -1;
  m_resumePoint = 0;
  return SetState(19);
}

bool CGMode::StepWaitAfterViewer(u32) {
  if (IsSkipping()) StopTransition();
  if (IsTransitionRunning()) return true;
  EnableWithDefaultFocus();
  return SetState(11);
}

i32 StartCgModeAction(GameTask* task) { return StartSubModeChain<CGMode>(task, CgModeStepAction); }

i32 CgModeStepAction(GameTask* task) { return StepSubModeChain<CGMode>(task, LeaveCgModeAction); }

i32 LeaveCgModeAction(GameTask* task) { return LeaveSubModeChain(task); }
