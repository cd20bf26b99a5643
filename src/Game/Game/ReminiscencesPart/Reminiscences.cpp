/*
 * Runs the scene replay mode on one task: the start action makes or reuses a Reminiscences, the
 * step action drives it until its state is 0, and the leave action hands the task to a replay or
 * to the sub-mode switch. The grid and the selector are filled here from the scene table and the
 * global save, and the caption is drawn on a layer task of its own. ChooseScene stores the
 * replay's group and offset, which the leave action must read before it releases the mode.
 */
#include "Game/Game/ReminiscencesPart/Reminiscences.h"

#include <new>

#include "Game/AppGlobals.h"
#include "Game/AppMode.h"
#include "Game/BgControl/BG.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameClock.h"
#include "Game/FrameStack.h"
#include "Game/Game/BgmMode/SubModeChain.h"
#include "Game/Game/ExtraMode/SubModeSwitch.h"
#include "Game/Game/ReminiscencesPart/ReminiscencesResources.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/SaveControl/GlobalSave.h"
#include "Game/Scenario/ScenarioMode.h"
#include "Game/TaskUtility.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibCompile/LabelDatabase.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/BlendParams.h"
#include "Platform/MessageBox.h"

namespace {

constexpr u32 kPlateFrame = 1, kFirstTitleFrame = 2;
// Characters 0, 1 and 2 have scenes; character 0 is the default.
constexpr u8 kCharacterTable[SubModeCommon::kCharacterCount] = {1, 1, 1, 0, 0};

// Null for an unknown character as well as for a category out of range, so callers need a single
// check. A negative character becomes a huge u32 and is refused by GetCharaScenes.
const SceneCategory* CategoryOf(i32 character, i32 category) {
  const SceneCharacter* c = ReminiscencesResources::GetCharaScenes(static_cast<u32>(character));
  if (!c || category < 0 || static_cast<u32>(category) >= c->categoryCount) return nullptr;
  return &c->categories[category];
}

void DrawPiece(CDDS* target, CDDS* frame, const Rect& piece, i32 x, i32 y, i32 opacity,
               const FrameUpdateList* updates) {
  if (!target || !frame) return;
  BlendBltList(target, nullptr, 0, nullptr, x, y, frame, frame->GetAlpha(), static_cast<i32>(frame->GetAlphaPitch()),
               &piece, opacity, kBlendNormal, nullptr, updates);
}

// Release callback for the time after the leave action: the work has been released by then, so
// this clears the pointer and deletes nothing.
i32 ForgetWork(GameTask* task) {
  task->SetWork(nullptr);
  return 0;
}

// After the traced message the program ends through the fatal error report.
bool FailSceneLookup(const SrcPos& pos) {
  ExitErrorReprot(&pos, 3, 0, 0);
  return false;
}

}  // namespace

// Both tasks were made with this object as their owner and CaptionDraw casts the task's work back
// to it, so they must be gone before the object is.
Reminiscences::~Reminiscences() {
  KillTaskAndSlot(m_captionTask);
  KillTaskAndSlot(m_backDrawTask);
}

bool Reminiscences::Initialize(const char* dataFolder, bool existed, bool returning) {
  if (!InitializeFrame(SubModeCommon::kModeSceneReplay, dataFolder, "ReminiscenceMode.4ag", existed, returning))
    return false;
  // A mode object that is still on the task is initialized again, so the tasks of its earlier run
  // are killed before the slots are filled anew.
  KillTaskAndSlot(m_captionTask);
  KillTaskAndSlot(m_backDrawTask);
  m_captionTask = CreateSubModeLayerTask(&m_captionTask, 20, 0x14000000u, this, "", true);
  m_backDrawTask = CreateSubModeLayerTask(&m_backDrawTask, 20, 0x0A000000u, this, "BackDraw", false);
  if (!m_captionTask || !m_backDrawTask) {
    TRACE_ERROR();
    return false;
  }
  // The caption marks its own areas through InvalidateCaption, so automatic invalidation is turned
  // off.
  m_captionTask->AddFlags(GameTask::kNoAutoInvalidate);
  m_backDrawTask->AddFlags(GameTask::kNoAutoInvalidate);
  m_captionTask->SetDrawAction(CaptionDraw, 0);
  // -1 stands for no chosen scene; the leave action starts a replay only for 0 and above.
  m_replayGroup = -1;
  m_hovered = -1;
  m_captionOpacity = 0;
  return SetState(1);
}

bool Reminiscences::BuildGrid() {
  const i32 character = m_shared->GetCharacter();
  const SceneCategory* category = CategoryOf(character, m_category);
  // The upper limit also protects the opened array below, which has kMaxThumbnails entries.
  if (!category || category->sceneCount > SubModeThumbnail::kMaxThumbnails) {
    TRACE_ERROR();
    return false;
  }
  u8 opened[SubModeThumbnail::kMaxThumbnails] = {};
  for (u32 s = 0; s < category->sceneCount; ++s) opened[s] = GlobalSave::IsSceneOpened(category->scenes[s].scene) ? 1 : 0;
  // Not null here, as CategoryOf has already found a category in the same record.
  const SceneCharacter* record = ReminiscencesResources::GetCharaScenes(static_cast<u32>(character));
  const u32 index = static_cast<u32>(m_category);
  if (!m_grid.Build(m_shared, &m_frame, HasNextPage(record->categoryCount, index), HasPreviousPage(index),
                    category->sceneCount, opened, static_cast<u32>(character) + 5, record->categoryCount, index, false,
                    false, &Reminiscences::GridQuery, this)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool Reminiscences::CreateCharaSelector() {
  CharaButtonRow records[SubModeCharaSelector::kMaxButtons];
  // Kind 0 is for a character with scenes and kind 1 for one without, so characters 0 to 4 get 0,
  // 0, 0, 1, 1.
  for (u32 c = 0; c < SubModeCharaSelector::kMaxButtons; ++c) records[c].kind = kCharacterTable[c] ? 0 : 1;
  if (!LayoutCharaButtons(records, SubModeCharaSelector::kMaxButtons, 0, 0) ||
      !m_selector.Initialize(m_shared, &m_frame, records, static_cast<u32>(m_shared->GetCharacter()), true, 1, false,
                             0)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// The grid's callback. For code 1 the context holds the character, the category and the scene
// index, and the answer is 1 while that scene has not been viewed. Another code, a null context or
// an index past the category's scenes gives 0.
u32 Reminiscences::GridQuery(u32 code, const u32* context, void*) {
  if (code != 1 || !context) return 0;
  const SceneCategory* category = CategoryOf(static_cast<i32>(context[0]), static_cast<i32>(context[1]));
  if (!category || context[2] >= category->sceneCount) return 0;
  return GlobalSave::IsSceneViewed(category->scenes[context[2]].scene) ? 0 : 1;
}

// The plate is drawn first and the title over it. The plate follows the fade, with the whole part
// of the 16.16 opacity (0 to 256), while the title is at full opacity as soon as a scene is
// hovered. A character's titles are stacked in one frame, 45 pixels each: character 1 with scene 2
// uses frame 3, from y 90 up to 135.
void Reminiscences::DrawCaption(CDDS* target, const FrameUpdateList* updates) {
  if (m_captionOpacity > 0)
    if (CDDS* plate = m_layout.GetFrame(kPlateFrame))
      DrawPiece(target, plate, Rect{0, 0, plate->GetWidth(), plate->GetHeight()}, kCaptionX, kCaptionY,
                m_captionOpacity >> 16, updates);
  if (m_hovered >= 0) {
    const i32 top = kTitleRowHeight * m_hovered;
    DrawPiece(target, m_layout.GetFrame(kFirstTitleFrame + static_cast<u32>(m_shared->GetCharacter())),
              Rect{0, top, kTitleRowWidth, top + kTitleRowHeight}, kCaptionX, kCaptionY, 256, updates);
  }
}

// The plate's area depends on its frame, which may be absent, so the title row is marked
// separately. That row ends at 800, which is kCaptionX plus kTitleRowWidth (228 + 572).
void Reminiscences::InvalidateCaption() {
  if (!m_captionTask) return;
  if (CDDS* plate = m_layout.GetFrame(kPlateFrame)) {
    const Rect area{kCaptionX, kCaptionY, kCaptionX + plate->GetWidth(), kCaptionY + plate->GetHeight()};
    InvalidateTask(m_captionTask, &area);
  }
  // Every title row is drawn at the caption's place, whichever scene it names.
  const Rect row{kCaptionX, kCaptionY, 800, kCaptionY + kTitleRowHeight};
  InvalidateTask(m_captionTask, &row);
}

// Moves the opacity and clamps it to the range 0 to kCaptionFull. A 16 ms frame gives a step of
// 524288, which is 8 of the 256 levels, so a whole fade takes 512 ms. In 32 bits the product would
// overflow from 66 ms on.
void Reminiscences::FadeCaption(u32 ms, bool up) {
  // 0.5 a millisecond in 16.16 units; 64 bits, as a long frame overflows 32.
  const i64 step = static_cast<i64>(ms) * 125 * (1 << 18) / 1000;
  const i32 before = m_captionOpacity;
  const i64 next = up ? before + step : before - step;
  m_captionOpacity = static_cast<i32>(next > kCaptionFull ? kCaptionFull : next < 0 ? 0 : next);
  // A change in the fraction alone is not visible, so a redraw is asked for only when the whole
  // level changes.
  if ((before >> 16) != (m_captionOpacity >> 16)) InvalidateCaption();
}

i32 Reminiscences::CaptionDraw(GameTask* task) {
  auto* mode = static_cast<Reminiscences*>(task->GetWork());
  CDDS* target = GetFrameStack() ? GetFrameStack()->GetDrawTarget() : nullptr;
  if (mode) mode->DrawCaption(target, GetFrameUpdateList());
  return 0;
}

bool Reminiscences::StepOwnOpening(u32 ms) {
  FadeCaption(ms, true);
  return m_captionOpacity >= kCaptionFull;
}

// Jumps to full opacity from whatever level StepOwnOpening had reached, so the caption is complete
// even if its fade was not.
void Reminiscences::OnOpened() {
  m_captionOpacity = kCaptionFull;
  InvalidateCaption();
}

// Turns the focused button's id into a scene index. A scene that is not open, or a button that is
// no thumbnail, gives -1 and so no title. IsOpen takes the button id, not the index.
void Reminiscences::UpdateHover() {
  i32 hovered = -1;
  const i32 focused = m_grid.GetFocused();
  const i32 first = static_cast<i32>(SubModeThumbnail::kFirstThumbnailId);
  if (focused >= first && focused < first + static_cast<i32>(SubModeThumbnail::kMaxThumbnails)) {
    const i32 index = focused - first;
    if (index >= static_cast<i32>(m_grid.GetCount()))
      TRACE_ERROR();
    else if (m_grid.IsOpen(static_cast<u32>(focused)))
      hovered = index;
  }
  if (hovered == m_hovered) return;
  m_hovered = hovered;
  InvalidateCaption();
}

// Resolves the scene's file to a scenario index and its label to an offset, then starts the replay
// fade with state 17. A bad index keeps the mode running with its input enabled again, while a
// file or label that is not found ends in FailSceneLookup.
bool Reminiscences::ChooseScene(i32 index) {
  const SceneCategory* category = CategoryOf(m_shared->GetCharacter(), m_category);
  // An index outside the category's scenes chooses nothing.
  if (!category || index < 0 || static_cast<u32>(index) >= category->sceneCount) {
    TRACE_ERROR();
    m_grid.ResetButtons();
    m_frame.EnableInput(true);
    return true;
  }
  const SceneEntry& scene = category->scenes[index];
  SrcPos pos = SRCPOS;
  m_replayGroup = FindScenarioIndexByName(scene.file);
  if (m_replayGroup < 0) {
    TraceMessageBox(&pos, nullptr, plat::MB_ICONERROR, "RmMode",
                    "シナリオファイル \"%s\" がラベルデータベースに存在していません。\n", scene.file);
    return FailSceneLookup(pos);
  }
  LabelRecord record{};
  if (!GetLabelByName(&record, static_cast<u32>(m_replayGroup), scene.label)) {
    // The file was found but the label was not, so the group goes back to -1 and cannot pass for a
    // complete replay position.
    m_replayGroup = -1;
    TraceMessageBox(&pos, nullptr, plat::MB_ICONERROR, "RmMode",
                    "シナリオファイル \"%s\" 内にラベル \"%s\" が存在していません。\n", scene.file, scene.label);
    return FailSceneLookup(pos);
  }
  m_replayOffset = record.offset;
  m_shared->SetRememberedPage(m_category);
  // The scene counts as viewed from the moment it is chosen, not from the end of its replay.
  GlobalSave::SetSceneViewed(scene.scene);
  m_grid.ResetButtons();
  Trace(&pos, 1, "scene replay mode : replay %s", scene.label);
  return SetState(17);
}

// 0 and 1 are the page buttons and move to the category before or after. Other values are
// thumbnail ids, so kFirstThumbnailId + 3 chooses scene 3.
bool Reminiscences::ChooseInGrid(i32 selected) {
  if (selected == 0 || selected == 1) {
    m_category += selected == 0 ? -1 : 1;
    m_resumePoint = 2;
    return SetState(15);
  }
  return ChooseScene(selected - static_cast<i32>(SubModeThumbnail::kFirstThumbnailId));
}

void Reminiscences::HideLayerTasks() {
  HideTask(m_captionTask);
  HideTask(m_backDrawTask);
}

// The table's order must follow the state numbers, since the steps name their successors as 18 and
// 19. The index is not checked, so the state has to be one of the three from kFirstOwnState on.
bool Reminiscences::StepOwnState(u32 state, u32 ms) {
  static constexpr bool (Reminiscences::*kSteps[3])(u32) = {
      &Reminiscences::StepReplayFade, &Reminiscences::StepBlank, &Reminiscences::StepWaitReplayFade};
  return (this->*kSteps[state - kFirstOwnState])(ms);
}

// The cross fade is started one state before StepBlank changes the picture. When the player is
// skipping, no fade is started and the wait in state 19 has nothing of it to wait for.
bool Reminiscences::StepReplayFade(u32) {
  if (!IsSkipping()) CrossFade(1000, 0xFFFFFFFFu);
  m_shared->FadeOutMusic(1000);
  return SetState(18);
}

bool Reminiscences::StepBlank(u32) {
  for (GameTask* task : {m_captionTask, m_backDrawTask}) {
    if (!task) continue;
    task->RemoveFlags(GameTask::kVisible);
    task->CallVisibleCallback(0);
  }
  ReleasePanels();
  BgSetColor(0);
  return SetState(19);
}

// State 0 is what SceneReplayModeStepAction takes as the end of the mode.
bool Reminiscences::StepWaitReplayFade(u32) {
  if (IsSkipping()) StopTransition();
  if (IsTransitionRunning()) return true;
  return SetState(0);
}

i32 StartSceneReplayModeAction(GameTask* task) {
  SetDrawEnabled(true);
  // Asked before CreateSubModeCommon, because afterwards the shared object exists in either case.
  const bool existed = GetSubModeCommon() != nullptr;
  if (!CreateSubModeCommon(DataFolder(), -1, kCharacterTable, 0)) return TaskActionFailed(SRCPOS);
  SubModeCommon* shared = GetSubModeCommon();
  shared->SetSkipRequest(0);
  // LeaveSceneReplayModeAction sets this flag when it starts a replay. It is cleared below once
  // the music has been asked for, so it serves one return only.
  const bool returning = shared->GetReturning() != 0;
  if (returning) {
    shared->PlayMusic(-1, 1000);
    shared->SetReturning(0);
  }
  // A null result covers both missing work and work of another type; either way the old work is
  // released and a new mode takes its place. A Reminiscences that is already there is kept.
  auto* mode = dynamic_cast<Reminiscences*>(task->GetWork());
  if (!mode) {
    ReleaseTaskWork(task);
    mode = new (std::nothrow) Reminiscences;
    if (!mode) return TaskActionFailed(SRCPOS);
    task->SetWork(mode);
    task->SetReleaseCallback(ReleaseTaskWork);
  }
  if (!mode->Initialize(DataFolder(), existed, returning)) return TaskActionFailed(SRCPOS);
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "scene replay mode : start");
  task->SetAction(SceneReplayModeStepAction, 0);
  SetAppMode(kAppModeOption);
  return 2;
}

i32 SceneReplayModeStepAction(GameTask* task) {
  auto* mode = dynamic_cast<Reminiscences*>(task->GetWork());
  if (!mode || !mode->Step(GetFrameElapsed())) return TaskActionFailed(SRCPOS);
  if (mode->GetState() == 0) task->SetAction(LeaveSceneReplayModeAction, 0);
  return 0;
}

i32 LeaveSceneReplayModeAction(GameTask* task) {
  BgCaptureScreen();
  auto* mode = dynamic_cast<Reminiscences*>(task->GetWork());
  // A group of 0 or more means that ChooseScene found its scene. The start action is passed along
  // as the place to return to after the replay.
  if (mode && mode->GetReplayGroup() >= 0) {
    if (!SetReplayStartPosition(static_cast<u32>(mode->GetReplayGroup()), mode->GetReplayOffset(),
                                StartSceneReplayModeAction))
      TRACE_ERROR();
    task->SetAction(StartReplayAction, 0);
    if (SubModeCommon* shared = GetSubModeCommon()) shared->SetReturning(1);
  } else {
    task->SetAction(SubModeSwitchAction, 0);
  }
  // Comes after the branch above, which still reads the group and the offset from the mode.
  ReleaseTaskWork(task);
  task->SetReleaseCallback(ForgetWork);
  return 0;
}
