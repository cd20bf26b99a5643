/*
 * Two state machines that their owner drives by calling Step once a frame; SetState picks the
 * handler, and the handlers choose the next state themselves. The panel opens from state 3 through
 * 5 into the interactive state 1, and closes from 6 through 8 into state 0 with kClosed set. The
 * roll starts in state 1, runs in 2 until its time is up or the player skips, and fades out
 * through 3 and 4 back to 0. Its row positions come from the elapsed time, and each move
 * invalidates the old and the new rectangles.
 */
#include "Game/Game/ReminiscencesPart/RmSceneList.h"

#include <cmath>
#include <cstring>

#include "Game/BgControl/BG.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameStack.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/TaskUtility.h"
#include "Game/UserInterface/GuiElement.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/BlendParams.h"
#include "LibGame/InputPlus.h"
#include "LibGame/WheelAccumulator.h"
#include "Platform/Clock.h"

namespace {

constexpr u32 kFadeMs = 500;
constexpr u32 kLayerTaskPriority = 20, kLayerDrawPriority = 0x14000000u;

// Edges are half open: a rectangle that ends at 0 or starts at 800 or 600 is off the screen. The
// zero rectangle of a new row is off the screen too, so its first move invalidates no old area.
bool OnScreen(const Rect& r) {
  return r.right > 0 && r.left < RmScrollRoll::kScreenWidth && r.bottom > 0 && r.top < RmScrollRoll::kScreenHeight;
}

}  // namespace

// ---- scene-list panel ----

RmSceneList::~RmSceneList() { Release(); }

// Can be called again, as it releases the earlier tasks first. If the second task cannot be made,
// the first is released too, so the panel never keeps just one. Clearing the flags also takes back
// kClosed from an earlier run.
bool RmSceneList::Initialize(SubModeCommon* shared, TaskProc draw) {
  Release();
  m_shared = shared;
  for (GameTask*& task : m_tasks) {
    task = CreateSubModeLayerTask(&task, kLayerTaskPriority, kLayerDrawPriority, this, "SceneList", false);
    if (!task) {
      TRACE_ERROR();
      Release();
      return false;
    }
    if (draw) task->SetDrawAction(draw, 0);
  }
  m_flags = 0;
  return SetState(0);
}

void RmSceneList::Release() {
  for (GameTask*& task : m_tasks) {
    KillTaskAndSlot(task);
    task = nullptr;
  }
}

bool RmSceneList::SetState(u32 state) {
  // The order is the state number, and the steps below set their successors by number, so a new
  // handler must not shift the others.
  static constexpr Handler kHandlers[kStateCount] = {
      &RmSceneList::StepNothing, &RmSceneList::StepInteractive, &RmSceneList::StepIdle,
      &RmSceneList::StepFadeIn,  &RmSceneList::StepShow,        &RmSceneList::StepWaitFadeIn,
      &RmSceneList::StepFadeOut, &RmSceneList::StepHide,        &RmSceneList::StepWaitFadeOut};
  if (state >= kStateCount) {
    TRACE_ERROR();
    return false;
  }
  m_state = state;
  m_handler = kHandlers[state];
  return true;
}

bool RmSceneList::Step(u32 elapsedMs) { return (this->*m_handler)(elapsedMs); }

void RmSceneList::ShowTasks(bool on) {
  for (GameTask* task : m_tasks)
    if (task) {
      if (on) {
        // Shown as SetTaskVisible shows a task, so the panel is drawn at once.
        ShowSubModeLayerTask(task);
        InvalidateTask(task, nullptr);
      } else {
        SetTaskVisible(task, false);
      }
    }
}

// The running check comes after the stop, so a skip can end the wait in the same step.
bool RmSceneList::TransitionDone() {
  if (m_shared && m_shared->CheckSkipInput()) StopTransition();
  return !IsTransitionRunning();
}

bool RmSceneList::StepNothing(u32) { return true; }

// Drops a skip request on every interactive step, so that one left over from the fade does not
// stay pending.
bool RmSceneList::StepInteractive(u32) {
  if (m_shared) m_shared->SetSkipRequest(0);
  const InputPlus& in = g_InputPlus();
  m_buttons.Input(in.GetMouseX(), in.GetMouseY(), 0, GetGuiInputBits(), g_WheelAccumulator().GetScrollLines());
  return true;
}

bool RmSceneList::StepIdle(u32) { return SetState(1); }

// Opening starts the cross fade first and shows the tasks in the next state; closing does the same
// with StepHide. The picture thus changes while the transition is already running.
bool RmSceneList::StepFadeIn(u32) {
  CrossFade(kFadeMs, static_cast<u32>(-1));
  return SetState(4);
}

bool RmSceneList::StepShow(u32) {
  ShowTasks(true);
  return SetState(5);
}

bool RmSceneList::StepWaitFadeIn(u32) { return TransitionDone() ? SetState(1) : true; }

bool RmSceneList::StepFadeOut(u32) {
  CrossFade(kFadeMs, static_cast<u32>(-1));
  return SetState(7);
}

bool RmSceneList::StepHide(u32) {
  ShowTasks(false);
  return SetState(8);
}

// The owner learns of the end through IsClosed, which turns true only when the transition is over
// and not when the tasks are hidden.
bool RmSceneList::StepWaitFadeOut(u32) {
  if (!TransitionDone()) return true;
  m_flags |= kClosed;
  return SetState(0);
}

// ---- scroll roll ----

RmScrollRoll::~RmScrollRoll() { Release(); }

// Keeps the definition's pointer and does not copy it, so it must outlive the run. New rows and
// zeroed values make sure that nothing of an earlier roll is taken as the last drawn place.
bool RmScrollRoll::Initialize(const RmScrollRollDefinition* definition, u32 rowCount, double distance, i32 startY) {
  Release();
  if (!definition) {
    TRACE_ERROR();
    return false;
  }
  m_definition = definition;
  m_rows.assign(rowCount, Row{});
  m_distance = distance;
  m_startY = startY;
  std::memset(m_values, 0, sizeof m_values);
  m_task = CreateSubModeLayerTask(&m_task, kLayerTaskPriority, kLayerDrawPriority, this, "ScrollRoll", false);
  if (!m_task) {
    TRACE_ERROR();
    return false;
  }
  // The roll invalidates only what its rows cover.
  m_task->AddFlags(GameTask::kNoAutoInvalidate);
  m_task->SetDrawAction(DrawAction, 0);
  return SetState(0);
}

void RmScrollRoll::Release() {
  KillTaskAndSlot(m_task);
  m_task = nullptr;
}

bool RmScrollRoll::SetState(u32 state) {
  static constexpr Handler kHandlers[kStateCount] = {&RmScrollRoll::StepNothing, &RmScrollRoll::StepStart,
                                                     &RmScrollRoll::StepRun, &RmScrollRoll::StepEnd,
                                                     &RmScrollRoll::StepFade};
  if (state >= kStateCount) return false;
  m_state = state;
  m_handler = kHandlers[state];
  return true;
}

bool RmScrollRoll::Step(u32 elapsedMs) { return (this->*m_handler)(elapsedMs); }

void RmScrollRoll::InvalidateOnScreen(const Rect& area) {
  if (m_task && OnScreen(area)) InvalidateTask(m_task, &area);
}

void RmScrollRoll::Layout() {
  if (!m_definition) return;
  // A period of 0 would divide by zero: the rows then stay at the start.
  const double periods = m_definition->period ? static_cast<double>(m_elapsed) / m_definition->period : 0.0;
  i32 y = m_startY - static_cast<i32>(std::trunc(periods * m_distance));
  for (u32 i = 0; i < m_rows.size(); ++i) {
    Row& row = m_rows[i];
    CDDS* frame = m_picture.GetFrame(m_definition->firstFrame + i);
    // A row without a frame takes up no height and no gap, so the next one moves into its place.
    if (!frame) continue;
    const i32 width = frame->GetWidth(), height = frame->GetHeight();
    // The old rectangle is marked before it is overwritten; otherwise the row would leave its
    // former picture behind.
    InvalidateOnScreen(row.last);
    switch (m_definition->alignment) {
      case RmScrollRollDefinition::kAlignCentre: row.x = m_definition->x - width / 2; break;
      // The + 1 puts the row's last pixel column on x itself: with x 700 and a width of 100 the
      // row covers 601 to 700.
      case RmScrollRollDefinition::kAlignRight: row.x = m_definition->x - width + 1; break;
      default: row.x = m_definition->x; break;
    }
    row.y = y;
    row.last = Rect{row.x, y, row.x + width, y + height};
    InvalidateOnScreen(row.last);
    y += height + (m_definition->spacing ? m_definition->spacing[i] : 0);
  }
}

// Takes the sequence's current values into m_values. Words 1 to 4 are a rectangle, and both its
// old and new place are invalidated. Word 0 is left out of the comparison, so a change in it alone
// neither redraws nor is stored.
void RmScrollRoll::Update() {
  u32 next[kValueWords];
  std::memcpy(next, m_values, sizeof next);
  if (!m_player.Interpolate(next, nullptr, nullptr)) return;
  if (std::memcmp(next + 1, m_values + 1, (kValueWords - 1) * sizeof(u32)) == 0) return;
  const auto rectOf = [](const u32* v) {
    return Rect{static_cast<i32>(v[1]), static_cast<i32>(v[2]), static_cast<i32>(v[3]), static_cast<i32>(v[4])};
  };
  const Rect before = rectOf(m_values);
  std::memcpy(m_values, next, sizeof next);
  InvalidateOnScreen(before);
  InvalidateOnScreen(rectOf(m_values));
}

// Measures by the system clock and not by the time passed to Step. The end and fade states call it
// too, so the elapsed time keeps counting after the rows have stopped.
u32 RmScrollRoll::Tick() {
  const u32 now = plat::GetTickMs();
  const u32 step = plat::TickDiff(now, m_lastTick);
  m_elapsed += step;
  m_lastTick = now;
  return step;
}

bool RmScrollRoll::SkipAsked() const {
  if (!m_definition || !m_definition->skippable) return false;
  // Fast-forward held since before this frame does not end the roll: only a fresh press does.
  const InputPlus& in = g_InputPlus();
  if ((in.GetHeld() & kButtonFastForward) && !(in.GetPressed() & kButtonFastForward)) return false;
  return IsWaitSkipInput();
}

bool RmScrollRoll::StepNothing(u32) { return true; }

bool RmScrollRoll::StepStart(u32) {
  // Set before the first Tick, which would otherwise count the time since an older tick as part of
  // the roll. Layout below also needs the elapsed time at 0 to put the rows at their start.
  m_lastTick = plat::GetTickMs();
  m_elapsed = 0;
  m_fade = 0;
  Layout();
  Update();
  BgDeleteAllPlanes();
  ShowSubModeLayerTask(m_task);
  if (m_definition) BgmCommand(1, m_definition->music, false, 0, 256);
  return SetState(2);
}

bool RmScrollRoll::StepRun(u32) {
  const u32 step = Tick();
  m_skip = SkipAsked() ? 1 : 0;
  // The end is decided first, but the rows still move once more for this step. A duration of 0
  // ends the roll in its first step.
  const bool ends = (m_definition && m_elapsed >= m_definition->duration) || m_skip;
  m_player.Advance(static_cast<i32>(step));
  Layout();
  Update();
  return ends ? SetState(3) : true;
}

// From here on the rows stand still, as neither this state nor the fade calls Layout. The music is
// faded only if it is still playing.
bool RmScrollRoll::StepEnd(u32) {
  Tick();
  m_fade = 0;
  if (IsBgmPlaying(0)) BgmCommand(0, 0, false, m_definition ? m_definition->fadeTime : 0, 256);
  InvalidateTask(m_task, nullptr);
  return SetState(4);
}

// Counts the time passed to Step and holds the result at fadeTime. With a fadeTime of 1000 and
// steps of 16 ms, the 63rd step reaches 1008, which is cut to 1000 and ends the roll; a fadeTime
// of 0 ends it in the first step.
bool RmScrollRoll::StepFade(u32 ms) {
  Tick();
  InvalidateTask(m_task, nullptr);
  const u32 fadeTime = m_definition ? m_definition->fadeTime : 0;
  m_fade += ms;
  if (m_fade < fadeTime) return true;
  m_fade = fadeTime;
  return SetState(0);
}

// Draws from the positions Layout stored and moves nothing itself. A row that has not been laid
// out still has its zero rectangle and is passed over.
void RmScrollRoll::DrawRows(CDDS* target, const FrameUpdateList* updates) {
  if (!target || !m_definition) return;
  for (u32 i = 0; i < m_rows.size(); ++i) {
    CDDS* frame = m_picture.GetFrame(m_definition->firstFrame + i);
    if (!frame || !OnScreen(m_rows[i].last)) continue;
    const Rect whole{0, 0, frame->GetWidth(), frame->GetHeight()};
    BlendBltList(target, nullptr, 0, nullptr, m_rows[i].x, m_rows[i].y, frame, frame->GetAlpha(),
                 static_cast<i32>(frame->GetAlphaPitch()), &whole, 256, kBlendNormal, nullptr, updates);
  }
}

i32 RmScrollRoll::DrawAction(GameTask* task) {
  auto* roll = static_cast<RmScrollRoll*>(task->GetWork());
  if (roll) roll->DrawRows(GetFrameStack() ? GetFrameStack()->GetDrawTarget() : nullptr, GetFrameUpdateList());
  return 0;
}
