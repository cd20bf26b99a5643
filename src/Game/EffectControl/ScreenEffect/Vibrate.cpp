/*
 * Shakes, scales and turns the picture already drawn on a target, as a task that ends itself.
 * Creation copies the parameters into the task's work; each step moves along a closed path and
 * turns position and amplitudes into the offsets, scales and angle that the draw action applies.
 * The amplitudes hold until enough time and path segments have passed, then decay to zero and the
 * task is killed. The script command starts such a task in the stage's slot and leaves the script
 * task waiting on that slot.
 */
#include <algorithm>
#include <new>

#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/EffectControl/ScreenEffect/ScreenEffect.h"
#include "Game/EffectControl/ScreenEffect/ScreenEffectWait.h"
#include "Game/EngineContext.h"
#include "Game/FrameClock.h"
#include "Game/FrameSurfaces.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/SurfaceUtility.h"
#include "Game/TaskUtility.h"
#include "LibApp/TraceFail.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DD.h"
#include "LibDx/DDS.h"
#include "LibGame/RootObject.h"

namespace {

constexpr const char kTracePath[] = "Game/EffectControl/ScreenEffect/Vibrate";
// 1.0 in 16.16 fixed point, the format of path positions, amplitudes, scales and t alike.
constexpr i32 kOne = 0x10000;
constexpr u32 kPathPoints = 7;
// Corners visited in turn, as fractions of the amplitude; the last is the origin, so the shake
// passes through rest before it repeats.
constexpr i32 kPath[kPathPoints][2] = {{-kOne, kOne / 2}, {kOne, kOne * 3 / 4}, {0, kOne / 2}, {kOne / 4, 0},
                                       {-kOne / 2, -kOne / 2}, {kOne / 4, -kOne / 4}, {0, 0}};

class VibrateWork : public TaskWork {
 public:
  CDDS* target = nullptr;
  CDDS surface;
  bool hasSurface = false;
  // x, y, scale x, scale y, angle.
  i32 amplitude[5] = {}, decay[5] = {};
  i32 speed = 0;
  // Both conditions must be met before decay starts: hold reaches minimumHold and segments has
  // counted down to 0.
  u32 minimumHold = 0, segments = 0;
  i32 offsetX = 0, offsetY = 0;
  u32 k = 0, hold = 0;
  i32 t = 0;
  i32 start[2] = {0, 0}, end[2] = {kPath[0][0], kPath[0][1]};
  i32 scaleX = kOne, scaleY = kOne, angle = 0;
  bool decaying = false;
};

// Gives null for a task whose work is of another type, so callers need only one test.
VibrateWork* WorkOf(GameTask* task) { return task ? dynamic_cast<VibrateWork*>(task->GetWork()) : nullptr; }

i32 VibrateStep(GameTask* task) {
  VibrateWork* w = WorkOf(task);
  if (!w) return 0;
  const u32 elapsed = GetFrameElapsed();
  // Elapsed thousandths become a 16.16 fraction: 250 gives 16384, so at speed 4.0 that step
  // completes a whole segment.
  const i64 dt = static_cast<i64>(elapsed) * kOne / 1000;
  w->t += static_cast<i32>((static_cast<i64>(w->speed) * dt) >> 16);
  // At most one segment ends per step and the overshoot is dropped, so a long frame slows the path
  // instead of skipping a corner.
  if (w->t >= kOne) {
    w->t = 0;
    if (w->segments) --w->segments;
    w->k = (w->k + 1) % kPathPoints;
    w->start[0] = w->end[0];
    w->start[1] = w->end[1];
    w->end[0] = kPath[w->k][0];
    w->end[1] = kPath[w->k][1];
  }
  const i64 px = w->start[0] + ((static_cast<i64>(w->end[0] - w->start[0]) * w->t) >> 16);
  const i64 py = w->start[1] + ((static_cast<i64>(w->end[1] - w->start[1]) * w->t) >> 16);
  // The product of two 16.16 values has 32 fraction bits, so the shift leaves whole pixels:
  // halfway to -1.0 at amplitude 10.0 gives -5.
  w->offsetX = static_cast<i32>((px * w->amplitude[0]) >> 32);
  w->offsetY = static_cast<i32>((py * w->amplitude[1]) >> 32);
  // Even segments ramp up from 0 towards 1.0, odd ones ramp back down.
  const i64 s = (w->k % 2 == 0) ? w->t : kOne - w->t;
  w->scaleX = kOne + static_cast<i32>((static_cast<i64>(w->amplitude[2]) * s) >> 16);
  w->scaleY = kOne + static_cast<i32>((static_cast<i64>(w->amplitude[3]) * s) >> 16);
  w->angle = static_cast<i32>((static_cast<i64>(w->amplitude[4]) * s) >> 16);
  if (w->t < kOne / 2) w->angle = -w->angle;
  if (!w->decaying) {
    w->hold += elapsed;
    if (w->hold >= w->minimumHold) {
      // The clamp keeps hold from growing until it wraps while segments are still left to run.
      w->hold = w->minimumHold;
      if (w->segments == 0) w->decaying = true;
    }
  } else {
    bool any = false;
    for (u32 i = 0; i < 5; ++i) {
      const i64 down = (static_cast<i64>(w->decay[i]) * dt) >> 16;
      // The floor at 0 is what lets the task end; an amplitude above 0 with a decay of 0 keeps it
      // running.
      w->amplitude[i] = static_cast<i32>(std::max<i64>(0, w->amplitude[i] - down));
      any |= w->amplitude[i] != 0;
    }
    if (!any) {
      InvalidateScreen();
      KillTask(task);
      return 0;
    }
  }
  InvalidateScreen();
  return 0;
}

i32 VibrateDraw(GameTask* task) {
  VibrateWork* w = WorkOf(task);
  if (!w || !w->target) return 0;
  // A plain scroll is enough while scale and angle are at rest. It is also the fallback when the
  // surface could not be created, which then loses only scaling and turning.
  if (!w->hasSurface || (w->scaleX == kOne && w->scaleY == kOne && w->angle == 0)) {
    if (w->offsetX || w->offsetY) ScrollSurfaceRect(w->target, nullptr, nullptr, w->offsetX, w->offsetY);
    return 0;
  }
  // The transform overwrites the target, so it has to read the picture from a copy.
  CopySurface(&w->surface, w->target);
  const i32 cx = (w->target->GetWidth() & ~1) / 2 + w->offsetX;
  const i32 cy = (w->target->GetHeight() & ~1) / 2 + w->offsetY;
  BlendBltTransform(w->target, nullptr, &w->surface, nullptr, 0, nullptr, 256, kBlendCopy, cx << 16, cy << 16,
                    w->scaleX, w->scaleY, w->angle);
  return 0;
}

// Returned by reference, so that creation and the wait work on the stage's own pointer.
GameTask*& Slot() { return Engine().stage->vibrateTask; }
i32 VibrateWait(GameTask* task) { return WaitForScreenEffect(task, Slot()); }

}  // namespace

GameTask* VibrateCreate(GameTask** slot, const VibrateParams* p, u32 taskPriority, u32 drawPriority) {
  if (!p) return FAIL(nullptr);
  GameTask* task = nullptr;
  auto* w = CreateTaskWithWork<VibrateWork>(slot, "", &task);
  if (!w) return FAIL(nullptr);
  w->target = GetDrawTarget();
  const i32 amplitude[5] = {p->amplitudeX, p->amplitudeY, p->scaleX, p->scaleY, p->angle};
  const i32 decay[5] = {p->decayX, p->decayY, p->decayScaleX, p->decayScaleY, p->decayAngle};
  std::copy(amplitude, amplitude + 5, w->amplitude);
  std::copy(decay, decay + 5, w->decay);
  w->speed = p->speed;
  w->minimumHold = std::min<u32>(p->minimumHold, 0xFFFFF);
  w->segments = p->segments;
  if (p->scaleX || p->scaleY || p->angle) {
    w->hasSurface = w->surface.CreateSurface(static_cast<i32>(GetScreenWidth()), static_cast<i32>(GetScreenHeight()),
                                             DDSCAPS_SYSTEMMEMORY, kNoColorKey);
    if (!w->hasSurface) TRACE_FAIL();
  }
  task->SetPriority(taskPriority);
  task->SetDrawPriority(drawPriority);
  task->SetAction(VibrateStep, 0);
  task->SetDrawAction(VibrateDraw, 0);
  task->AddFlags(GameTask::kVisible);
  SetTaskAlive(task, true);
  AddTask(0, task, true);
  return task;
}

bool GetVibrateValues(GameTask* task, VibrateValues* out) {
  VibrateWork* w = WorkOf(task);
  if (!w || !out) return false;
  *out = {w->offsetX, w->offsetY, w->k, w->t, w->scaleX, w->scaleY, w->angle, w->decaying, {}};
  std::copy(w->amplitude, w->amplitude + 5, out->amplitude);
  return true;
}

i32 ScriptScreenVibrate(GameTask* task) {
  ScriptCommand command;
  OperandReader in;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) return ScreenEffectCommandFailed();
  const u32 speed = in.U32(), x = in.U32(), y = in.U32(), sx = in.U32(), sy = in.U32(), angle = in.U32();
  if (!in.Ok()) return ScreenEffectCommandFailed();
  // The operands are read before this test, so a malformed command fails even when effects are
  // off.
  if (!ScreenEffectsAllowed()) {
    ScriptNextCommand(task);
    return 0;
  }
  // Every channel decays by at least 50.0 a second: speed 400 gives 100.0, while speed 100 gives
  // 50.0, which takes an amplitude of 10.0 to zero in 0.2 seconds.
  const i32 decay = static_cast<i32>(std::max<u32>(speed / 4, 50) * kOne);
  VibrateParams p{};
  p.amplitudeX = static_cast<i32>(x * kOne);
  p.amplitudeY = static_cast<i32>(y * kOne);
  // Percent to 16.16, widened to 64 bits so the product cannot wrap: 5 gives 3276.
  p.scaleX = static_cast<i32>(static_cast<u64>(sx) * kOne / 100);
  p.scaleY = static_cast<i32>(static_cast<u64>(sy) * kOne / 100);
  p.angle = static_cast<i32>(static_cast<u64>(angle) * kOne / 3600);
  p.decayX = p.decayY = p.decayScaleX = p.decayScaleY = p.decayAngle = decay;
  p.speed = static_cast<i32>(speed * kOne);
  p.minimumHold = 1;
  p.segments = 4;
  VibrateCreate(&Slot(), &p, 10, 0x06000000u);
  task->SetAction(VibrateWait, 0);
  return 0;
}
