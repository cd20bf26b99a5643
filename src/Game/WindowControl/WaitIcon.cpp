/*
 * Runs the animated icon the text window shows while it waits, as one task whose work holds an
 * image and a definition for each icon type. WaitIconCreate builds or refreshes that task from the
 * skin's definitions. Each action then takes the type and place from the text window, passes
 * changes to WaitIconSetAt and steps the animation. The draw only reads the resulting type, cell
 * and position, so a change reaches the screen through InvalidateTask.
 */
#include "Game/WindowControl/WaitIcon.h"

#include <new>

#include "Game/AppGlobals.h"
#include "Game/FrameClock.h"
#include "Game/FrameSurfaces.h"
#include "Game/TaskUtility.h"
#include "Game/WindowControl/TextWindow.h"
#include "Game/WindowControl/WindowState.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"

namespace {

constexpr u32 kIconPriority = 10070;
constexpr u32 kIconDraw = GameTask::MakeDrawPriority(254, 10010);

// A definition without an Animation statement has no cells: it shows its
// first cell as one still picture.
u32 CellCount(const WaitIconDef& d) { return d.cells == 0 ? 1u : d.cells; }

// Looks the work up without creating it; gives null for a null task or work of another type.
WaitIconWork* WorkOf(GameTask* task) { return task ? dynamic_cast<WaitIconWork*>(task->GetWork()) : nullptr; }

}  // namespace

GameTask* GetWaitIconTask() { return GetWindowState().waitIconTask; }
GameTask** GetWaitIconSlot() { return &GetWindowState().waitIconTask; }

// Attaches new work on first use, with the release callback that frees it. Existing work is
// returned as it is, or null if it is of another type.
WaitIconWork* GetWaitIconWork(GameTask* task, i32 (*release)(GameTask*)) {
  if (!task) return nullptr;
  if (TaskWork* w = task->GetWork()) return dynamic_cast<WaitIconWork*>(w);
  auto* work = new (std::nothrow) WaitIconWork;
  if (!work) return nullptr;
  task->SetWork(work);
  task->SetReleaseCallback(release);
  return work;
}

bool WaitIconCreate(i32 x, i32 y, const WaitIconDef* definitions) {
  const WaitIconDef* defs = definitions ? definitions : SkinDataGetDefaultWaitIcons();
  GameTask* task = CreateTask(GetWaitIconSlot(), "");
  if (!task) {
    TRACE_ERROR();
    return false;
  }
  // Taken before any setup because it picks the teardown: a linked task is killed through the task
  // system, an unlinked one is taken apart by hand.
  const bool linked = task->IsLinked();
  auto dropTask = [&] {
    if (linked) {
      KillTaskAndSlot(task);
    } else {
      ReleaseTaskWork(task);
      task->ClearSlot();
      delete task;
    }
  };
  WaitIconWork* work = GetWaitIconWork(task, ReleaseTaskWork);
  if (!work) {
    TRACE_ERROR();
    dropTask();
    return false;
  }
  work->drawTarget = GetDrawTarget();
  // A task that is already alive keeps its type, cell and position, so a skin change doesn't hide
  // a showing icon.
  if (!task->IsAlive()) {
    work->type = kWaitIconNone;
    work->cell = 0;
    work->windowIndex = -1;
    const Rect empty{x, y, x, y};
    task->SetRect(&empty);
    work->x = x;
    work->y = y;
  }
  for (u32 t = 0; t < kWaitIconTypes; ++t) {
    CDDS& icon = work->icons[t];
    // An image is reloaded only if its name changed or nothing is loaded yet.
    const bool keep = defs[t].image == work->defs[t].image && icon.GetWidth() != 0 && icon.GetHeight() != 0;
    if (!keep && !SkinDataLoadIconImage(DataFolder(), defs[t].image, &icon)) {
      TRACE_ERROR();
      dropTask();
      return false;
    }
    work->defs[t] = defs[t];
  }
  // The new definition may have fewer cells: cell 5 of a strip that now has 4 becomes 3, so the
  // draw stays inside the strip.
  if (work->type < kWaitIconTypes && work->cell >= CellCount(work->defs[work->type]))
    work->cell = CellCount(work->defs[work->type]) - 1;
  task->SetPriority(kIconPriority);
  task->AddFlags(GameTask::kNoAutoInvalidate);
  task->SetDrawPriority(kIconDraw);
  task->SetAction(WaitIconAction, 0);
  task->SetDrawAction(WaitIconDraw, 0);
  task->AddFlags(GameTask::kAlive | GameTask::kVisible);
  task->CallAliveCallback(1);
  if (!task->IsLinked() && !AddTask(0, task, true)) {
    TRACE_ERROR();
    dropTask();
    return false;
  }
  return true;
}

bool WaitIconSetAt(u32 type, i32 x, i32 y) {
  GameTask* task = GetWaitIconTask();
  WaitIconWork* w = WorkOf(task);
  if (!w) {
    TRACE_ERROR();
    return false;
  }
  if (type != kWaitIconNone) {
    if (type >= kWaitIconTypes) {
      TRACE_ERROR();
      return false;
    }
    // Repeating the same request must not restart the animation.
    if (type == w->type && x == w->x && y == w->y) return true;
    w->type = type;
    w->x = x;
    w->y = y;
    w->elapsed = 0;
    w->cell = 0;
    const WaitIconDef& d = w->defs[type];
    const Rect r{x, y, x + d.width, y + d.height};
    task->SetRect(&r);
    InvalidateTask(task, nullptr);
    return true;
  }
  if (w->type != kWaitIconNone) {
    w->type = kWaitIconNone;
    InvalidateTask(task, nullptr);
  }
  return true;
}

// Offsets count from the screen's bottom right corner: width 800 with offsetX -40 gives x 760.
bool WaitIconShow(u32 type) {
  WaitIconWork* w = WorkOf(GetWaitIconTask());
  if (!w) {
    TRACE_ERROR();
    return false;
  }
  i32 x = 0, y = 0;
  if (type < kWaitIconTypes) {
    x = static_cast<i32>(GetScreenWidth()) + w->defs[type].offsetX;
    y = static_cast<i32>(GetScreenHeight()) + w->defs[type].offsetY;
  }
  return WaitIconSetAt(type, x, y);
}

i32 WaitIconAction(GameTask* task) {
  WaitIconWork* w = WorkOf(task);
  if (!w) return TaskActionFailed(SRCPOS);
  // Kept from before WaitIconSetAt can reset it, so the end of the action sees any change of cell.
  const u32 cell = w->cell;
  GameTask* windowTask = GetTextWindowTask();
  TextWindow* window = windowTask ? dynamic_cast<TextWindow*>(windowTask->GetWork()) : nullptr;
  if (window) {
    u32 type;
    bool changed;
    if (!window->TakeWaitIconState(&type, &changed)) return TaskActionFailed(SRCPOS);
    const i32 index = TextScene().GetTextWindowIndex();
    // The index starts at -1, so the first window index of 0 forces a placement even if the window
    // reports no change.
    if (index != w->windowIndex) {
      w->windowIndex = index;
      changed = true;
    }
    if (changed) {
      Point at{0, 0};
      if (!window->GetWaitIconPos(&at)) at = Point{0, 0};
      if (!WaitIconSetAt(type, at.x, at.y)) return TaskActionFailed(SRCPOS);
    }
  }
  if (w->type < kWaitIconTypes) {
    const WaitIconDef& d = w->defs[w->type];
    w->elapsed += GetFrameElapsed();
    // At most one cell a frame; the rest of the time is kept.
    if (w->elapsed >= d.time) {
      // With a time of 100, 340 elapsed moves on one cell and leaves 240 for the next frames.
      w->elapsed -= d.time;
      w->cell = w->cell + 1 >= CellCount(d) ? 0 : w->cell + 1;
    }
  }
  if (w->cell != cell) InvalidateTask(task, nullptr);
  return 0;
}

i32 WaitIconDraw(GameTask* task) {
  WaitIconWork* w = WorkOf(task);
  if (!w || w->type >= kWaitIconTypes || !w->drawTarget) return 0;
  const WaitIconDef& d = w->defs[w->type];
  CDDS& icon = w->icons[w->type];
  // Cells lie side by side: cell 2 at width 32 reads columns 64 to 96.
  const i32 left = static_cast<i32>(w->cell) * d.width;
  const Rect src{left, 0, left + d.width, d.height};
  BlendBltList(w->drawTarget, nullptr, 0, nullptr, w->x, w->y, &icon, icon.GetAlpha(),
               static_cast<i32>(icon.GetAlphaPitch()), &src, 256, 0, nullptr, GetFrameUpdateList());
  return 0;
}
