/*
 * Pulses a still copy of the picture, which swells and turns slightly and then comes back to rest.
 * SurpriseStep derives the angle and scales from the time left. SurpriseDraw takes the copy on its
 * first call and from then on draws it transformed over the target, so the pulse shows the picture
 * as it was at that moment. The script command starts the effect in the stage's slot and waits on
 * it through the shared wait step.
 */
#include <cmath>
#include <new>

#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/BgControl/BG.h"
#include "Game/EffectControl/ScreenEffect/ScreenEffect.h"
#include "Game/EffectControl/ScreenEffect/ScreenEffectWait.h"
#include "Game/EngineContext.h"
#include "Game/FrameClock.h"
#include "Game/FrameSurfaces.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/TaskUtility.h"
#include "LibApp/TraceFail.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DD.h"
#include "LibDx/DDS.h"
#include "LibGame/RootObject.h"

namespace {

constexpr const char kTracePath[] = "Game/EffectControl/ScreenEffect/Surprise";
constexpr double kPi = 3.14159265358979323846;

// Three strengths, about 0.1, 0.15 and 0.2 of extra scale with a small turn, are repeated for
// three tints. The first three entries have a tint opacity of 0, which makes SurpriseDraw skip the
// tint.
constexpr SurprisePreset kPresets[9] = {
    {6553, 6553, 100, 0xFFFFFF, 0, 0},      {9830, 9830, 150, 0xFFFFFF, 0, 0},
    {13107, 13107, 200, 0xFFFFFF, 0, 0},    {6553, 6553, 100, 0x8080FF, 256, 2},
    {9830, 9830, 150, 0x8080FF, 256, 2},    {13107, 13107, 200, 0x8080FF, 256, 2},
    {6553, 6553, 100, 0xFFFFFF, 256, 6},    {9830, 9830, 150, 0xFFFFFF, 256, 6},
    {13107, 13107, 200, 0xFFFFFF, 256, 6}};

class SurpriseWork : public TaskWork {
 public:
  CDDS* target = nullptr;
  i32 remaining = 1, duration = 1;
  SurprisePreset preset{};
  i32 angle = 0, scaleX = 0, scaleY = 0;
  CDDS copy;
  bool first = true;
};

SurpriseWork* WorkOf(GameTask* task) { return task ? dynamic_cast<SurpriseWork*>(task->GetWork()) : nullptr; }

i32 SurpriseStep(GameTask* task) {
  SurpriseWork* w = WorkOf(task);
  if (!w) return 0;
  w->remaining -= static_cast<i32>(GetFrameElapsed());
  if (w->remaining < 1) {
    w->remaining = 0;
    w->angle = w->scaleX = w->scaleY = 0;
    KillTask(task);
    InvalidateScreen();
    return 0;
  }
  // The time left runs down to 0, so the sine climbs from 0 to 1 at half time and falls back. With
  // a duration of 400 and 200 left, s is 65536 and a scale of 6553 applies in full; with 300 left,
  // s is 46340 and the scale is 4633.
  const i64 s = static_cast<i64>(std::sin(kPi * w->remaining / w->duration) * 65536.0);
  w->angle = static_cast<i32>((w->preset.angle * s) >> 16);
  w->scaleX = static_cast<i32>((w->preset.scaleX * s) >> 16);
  w->scaleY = static_cast<i32>((w->preset.scaleY * s) >> 16);
  InvalidateScreen();
  return 0;
}

i32 SurpriseDraw(GameTask* task) {
  SurpriseWork* w = WorkOf(task);
  if (!w || !w->target) return 0;
  // Tinting the copy once, when it is taken, keeps the tint from building up frame by frame.
  if (w->first) {
    w->first = false;
    BlendBlt(&w->copy, nullptr, 0, nullptr, 0, 0, w->target, 0, 0, nullptr, 0, nullptr, 256, kBlendNormal, nullptr);
    if (w->preset.tintOpacity)
      BlendFillMask(&w->copy, nullptr, 0, nullptr, 0, 0, w->preset.tintColour, nullptr, 0, nullptr,
                    static_cast<i32>(w->preset.tintOpacity), w->preset.tintMode, nullptr);
  }
  // The scales are added to 1.0 (0x10000), so 0 draws the copy at its own size and 6553 at about
  // 1.1 times, around the target's centre.
  const i32 cx = w->target->GetWidth() / 2, cy = w->target->GetHeight() / 2;
  BlendBltTransform(w->target, nullptr, &w->copy, nullptr, 0, nullptr, 256, kBlendNormal, cx << 16, cy << 16,
                    0x10000 + w->scaleX, 0x10000 + w->scaleY, w->angle);
  return 0;
}

GameTask*& Slot() { return Engine().stage->surpriseTask; }
i32 SurpriseWait(GameTask* task) { return WaitForScreenEffect(task, Slot()); }

}  // namespace

const SurprisePreset& GetSurprisePreset(i32 index) { return kPresets[index >= 0 && index <= 8 ? index : 0]; }

GameTask* SurpriseCreate(GameTask** slot, u32 taskPriority, u32 drawPriority, i32 duration,
                         const SurprisePreset& preset) {
  GameTask* task = nullptr;
  auto* w = CreateTaskWithWork<SurpriseWork>(slot, "", &task);
  if (!w) return FAIL(nullptr);
  w->target = GetDrawTarget();
  // The lower bound keeps the step from dividing by zero, and both fields start equal so that the
  // curve starts at 0.
  w->duration = w->remaining = duration < 1 ? 1 : duration > 32767 ? 32767 : duration;
  w->preset = preset;
  if (!w->copy.CreateSurface(static_cast<i32>(GetScreenWidth()), static_cast<i32>(GetScreenHeight()),
                             DDSCAPS_SYSTEMMEMORY, kNoColorKey)) {
    // The task exists by now but has not been added, so it is killed here and not left without a
    // copy to draw.
    KillTask(task);
    return FAIL(nullptr);
  }
  task->SetPriority(taskPriority);
  task->SetDrawPriority(drawPriority);
  task->SetAction(AdvanceTaskAction, TaskArg(SurpriseStep));
  task->SetDrawAction(SurpriseDraw, 0);
  task->AddFlags(GameTask::kVisible);
  SetTaskAlive(task, true);
  AddTask(0, task, true);
  return task;
}

bool GetSurpriseValues(GameTask* task, SurpriseValues* out) {
  SurpriseWork* w = WorkOf(task);
  if (!w || !out) return false;
  *out = {w->remaining, w->angle, w->scaleX, w->scaleY};
  return true;
}

i32 ScriptScreenSurprise(GameTask* task) {
  ScriptCommand command;
  OperandReader in;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) return ScreenEffectCommandFailed();
  const i32 duration = in.I32(), preset = in.I32();
  if (!in.Ok()) return ScreenEffectCommandFailed();
  if (!ScreenEffectsAllowed()) {
    task->SetAction(ScriptAdvanceAndGetHandler(), 0);
    return 0;
  }
  // The operands go in unchecked because SurpriseCreate limits the duration and GetSurprisePreset
  // the index.
  SurpriseCreate(&Slot(), 10, 0x06000000u, duration, GetSurprisePreset(preset));
  BgInvalidatePlane(1);
  task->SetAction(SurpriseWait, 0);
  return 0;
}
