/*
 * Swings the picture to and fro along a sine curve. ShakeCreate turns the period into the length
 * of one hump, half a swing; ShakeStep advances through the humps and stores an offset, and
 * ShakeDraw scrolls the target's contents by it. The script command starts the shake in the
 * stage's slot and then watches that slot through the shared wait step.
 */
#include <cmath>
#include <new>

#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/EffectControl/ScreenEffect/ScreenEffect.h"
#include "Game/EffectControl/ScreenEffect/ScreenEffectWait.h"
#include "Game/EngineContext.h"
#include "Game/FrameClock.h"
#include "Game/FrameSurfaces.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/TaskUtility.h"
#include "LibApp/TraceFail.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"
#include "LibGame/RootObject.h"

namespace {

constexpr const char kTracePath[] = "Game/EffectControl/ScreenEffect/Shake";
constexpr double kPi = 3.14159265358979323846;

class ShakeWork : public TaskWork {
 public:
  CDDS* target = nullptr;
  i32 offsetX = 0, offsetY = 0;
  u32 humps = 0, time = 0, limit = 0, length = 1;
  i32 amplitudeX = 0, amplitudeY = 0;
  u32 quarter = 0;
};

ShakeWork* WorkOf(GameTask* task) { return task ? dynamic_cast<ShakeWork*>(task->GetWork()) : nullptr; }

i32 ShakeStep(GameTask* task) {
  ShakeWork* w = WorkOf(task);
  if (!w) return 0;
  const u32 P = w->length;
  w->time += GetFrameElapsed();
  // The first step to reach the middle of a hump is set to exactly the middle, so the full
  // amplitude is shown even with long frames. With P = 50 and frames of 30, time 30 becomes 25;
  // the next step reaches 55, which ends the hump and leaves 5 for the following one.
  if (w->quarter < (2 * w->time) / P) {
    ++w->quarter;
    if (w->quarter & 1) w->time = w->quarter * P / 2;
  }
  if (w->time >= P) {
    ++w->humps;
    w->quarter = 0;
    w->time %= P;
  }
  const double f = static_cast<double>(w->time) / P;
  // Humps alternate in sign, and the first goes against the amplitude: 10 gives -10 at its middle,
  // then +10 in the second hump.
  const double v = (w->humps & 1) ? std::sin(kPi * f) : std::sin(-kPi * f);
  w->offsetX = static_cast<i32>(w->amplitudeX * v);
  w->offsetY = static_cast<i32>(w->amplitudeY * v);
  InvalidateScreen();
  if (w->humps >= w->limit) {
    // The screen is already invalidated, and zero offsets make ShakeDraw leave the picture in
    // place.
    w->offsetX = w->offsetY = 0;
    KillTask(task);
  }
  return 0;
}

i32 ShakeDraw(GameTask* task) {
  ShakeWork* w = WorkOf(task);
  if (w && w->target && (w->offsetX || w->offsetY)) ScrollSurfaceRect(w->target, nullptr, nullptr, w->offsetX, w->offsetY);
  return 0;
}

GameTask*& Slot() { return Engine().stage->shakeTask; }
i32 ShakeWait(GameTask* task) { return WaitForScreenEffect(task, Slot()); }

}  // namespace

GameTask* ShakeCreate(GameTask** slot, i32 amplitudeX, i32 amplitudeY, u32 period, u32 humpLimit, u32 taskPriority,
                      u32 drawPriority) {
  GameTask* task = nullptr;
  auto* w = CreateTaskWithWork<ShakeWork>(slot, "", &task);
  if (!w) return FAIL(nullptr);
  w->target = GetDrawTarget();
  w->amplitudeX = amplitudeX;
  w->amplitudeY = amplitudeY;
  // A period below 2 ms would give humps of no length, by which the step divides.
  w->length = period / 2 < 1 ? 1 : period / 2;
  w->limit = humpLimit;
  task->SetPriority(taskPriority);
  task->SetDrawPriority(drawPriority);
  task->SetAction(ShakeStep, 0);
  task->SetDrawAction(ShakeDraw, 0);
  task->AddFlags(GameTask::kVisible);
  SetTaskAlive(task, true);
  AddTask(0, task, true);
  return task;
}

bool GetShakeOffset(GameTask* task, i32* x, i32* y) {
  ShakeWork* w = WorkOf(task);
  if (!w || !x || !y) return false;
  *x = w->offsetX;
  *y = w->offsetY;
  return true;
}

i32 ScriptScreenShake(GameTask* task) {
  ScriptCommand command;
  OperandReader in;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) return ScreenEffectCommandFailed();
  const i32 x = in.I32(), y = in.I32();
  const u32 period = in.U32();
  u32 cycles = in.U32();
  const u32 half = in.U8();
  if (!in.Ok()) return ScreenEffectCommandFailed();
  if (!ScreenEffectsAllowed()) {
    ScriptNextCommand(task);
    return 0;
  }
  if (cycles == 0xFFFFFFFFu) cycles = 0;
  // A cycle is two humps and half adds one more: 3 cycles with half set give 7. A limit of 0 ends
  // the shake on its first step.
  ShakeCreate(&Slot(), x, y, period, 2 * cycles + (half != 0), 10, 0x06000000u);
  task->SetAction(ShakeWait, 0);
  return 0;
}
