/*
 * Runs the CG gallery as a set of hooks on the grid mode base, which drives the states and calls
 * here to build the selector and the thumbnail page and to act on a chosen id. Low ids turn the
 * category page, the rest open the viewer as a pushed root task. The shared object carries the
 * category to the viewer and back. After the viewer, states 17 to 19 fade, rebuild the grid for
 * the returned category and wait before the page opens again.
 */
#include "Game/Game/CgMode/CGMode.h"

#include "Game/BgControl/BG.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/Game/CgMode/CGModeResources.h"
#include "Game/Game/CgMode/CgModeViewer.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/Game/BgmMode/SubModeChain.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"

namespace {

i32 DrawNothing(GameTask*) { return 0; }

}  // namespace

CGMode::~CGMode() {
  ReleasePanels();
  for (GameTask*& t : m_layerTasks) KillTaskAndSlot(t);
}

bool CGMode::Initialize(const char* dataFolder, bool existed) {
  if (!InitializeFrame(SubModeCommon::kModeGallery, dataFolder, "CgMode.4ag", existed, false)) return false;
  for (GameTask*& t : m_layerTasks) {
    // StartSubModeChain reuses a mode it finds on the task, so Initialize can meet layer tasks of
    // an earlier run; they go before their slots are filled again.
    KillTaskAndSlot(t);
    t = CreateScreenDrawTask(&t, this, GameTask::MakeDrawPriority(&t == &m_layerTasks[0] ? 20 : 10, 20), DrawNothing);
    if (!t) {
      TRACE_ERROR();
      return false;
    }
    HideTask(t);
  }
  return SetState(1);
}

bool CGMode::BuildGrid(bool keepShown) {
  const CgCharacter* character = CGModeResources::GetCharaCgs(static_cast<u32>(m_shared->GetCharacter()));
  if (!character || m_category < 0 || static_cast<u32>(m_category) >= character->categoryCount) {
    TRACE_ERROR();
    return false;
  }
  const CgCategory& category = character->categories[m_category];
  // The array below has kMaxThumbnails places, so a longer category has to stop here.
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

// The context holds character, category and entry, in that order. The answer is 1 for an entry
// with an opened image not yet viewed; an index out of range gives 0 without an error.
u32 CGMode::GridQuery(u32 code, const u32* context, void*) {
  if (code != 1 || !context) return 0;
  const CgCharacter* character = CGModeResources::GetCharaCgs(context[0]);
  if (!character || context[1] >= character->categoryCount) return 0;
  const CgCategory& category = character->categories[context[1]];
  if (context[2] >= category.entryCount) return 0;
  return CGModeResources::IsEntryNew(&category.entries[context[2]]) ? 1 : 0;
}

bool CGMode::ChooseInGrid(i32 selected) {
  if (selected < static_cast<i32>(SubModeThumbnail::kFirstThumbnailId)) {
    // Id 0 is one category back, 1 is one forward, and the others are tabs: id 4 means category 2.
    // From category 0, id 0 gives -1, which the test below turns away.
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
  // The viewer reads its category from the remembered page in Setup, so it must be stored before
  // the viewer opens.
  m_shared->SetRememberedPage(m_category);
  OpenCgViewer(m_shared, static_cast<u32>(selected) - SubModeThumbnail::kFirstThumbnailId);
  m_grid.ResetButtons();
  return SetState(17);
}

void CGMode::HideLayerTasks() {
  for (GameTask* t : m_layerTasks) HideTask(t);
}

bool CGMode::StepOwnState(u32 state, u32 ms) {
  // Indexed by the distance from kFirstOwnState, so the order follows the state numbers and the
  // caller may pass only these three states.
  static constexpr bool (CGMode::*kSteps[3])(u32) = {&CGMode::StepViewerFade, &CGMode::StepAfterViewer,
                                                      &CGMode::StepWaitAfterViewer};
  return (this->*kSteps[state - kFirstOwnState])(ms);
}

bool CGMode::StepViewerFade(u32) {
  if (!IsSkipping()) CrossFade(300, 0xFFFFFFFFu);
  return SetState(18);
}

bool CGMode::StepAfterViewer(u32) {
  BgUnfreezeScreen();
  // Paging in the viewer can cross categories, so the grid follows the one it closed on, not the
  // one it was opened from.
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
  return FinishOpening();
}

i32 StartCgModeAction(GameTask* task) { return StartSubModeChain<CGMode>(task, CgModeStepAction); }

i32 CgModeStepAction(GameTask* task) { return StepSubModeChain<CGMode>(task, LeaveCgModeAction); }

i32 LeaveCgModeAction(GameTask* task) { return LeaveSubModeChain(task); }
