/*
 * Lays a colour over the picture at an opacity that can rise, hold and fall, repeated as often as
 * asked. FlashCreate packs the phases in use into short arrays, FlashStep walks through them and
 * sets the level, and FlashDraw blends the colour at that level unless it is 0. The script command
 * starts the flash in the stage's slot and leaves its own task in FlashWait, which goes on once
 * the flash has ended or been cut short.
 */
#include <new>

#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AppMode.h"
#include "Game/EffectControl/ScreenEffect/ScreenEffect.h"
#include "Game/EngineContext.h"
#include "Game/FrameClock.h"
#include "Game/FrameSurfaces.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "LibApp/TraceFail.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"
#include "LibGame/InputPlus.h"
#include "LibGame/RootObject.h"

namespace {

constexpr const char kTracePath[] = "Game/EffectControl/ScreenEffect/Flash";

enum Rule : u8 { kRise, kPeak, kFall };

class FlashWork : public TaskWork {
 public:
  CDDS* target = nullptr;
  u32 colour = 0, peak = 0, repeat = 1, repeats = 0;
  u32 blend = 0;
  u32 duration[3] = {}, count = 0;
  Rule rule[3] = {};
  u8 shown[3] = {};
  u32 time = 0, phase = 0, level = 0;

  // With peak 128 and a duration of 200, time 50 gives 32 on the rise and 128 - 32 = 96 on the
  // fall. The zero checks keep a phase of no length from dividing by zero.
  u32 LevelOf(u32 p, u32 t) const {
    const u32 d = duration[p];
    switch (rule[p]) {
      case kRise: return d ? static_cast<u32>(static_cast<u64>(peak) * t / d) : peak;
      case kPeak: return peak;
      case kFall: return d ? peak - static_cast<u32>(static_cast<u64>(peak) * t / d) : 0;
    }
    return 0;
  }
};

FlashWork* WorkOf(GameTask* task) { return task ? dynamic_cast<FlashWork*>(task->GetWork()) : nullptr; }

i32 FlashStep(GameTask* task) {
  FlashWork* w = WorkOf(task);
  if (!w) return 0;
  const u32 p = w->phase, before = w->level;
  const u32 d = w->duration[p];
  u32 t = w->time + GetFrameElapsed();
  bool moved = false;
  if (t >= d) {
    t = d;
    // A phase not yet marked as shown is held at its end for one step, so a frame longer than the
    // phase cannot jump over it. A rise of 50 with frames of 80 shows the full peak at time 50;
    // the next step moves on, still with that end level, and the time beyond 50 is dropped.
    if (w->shown[p]) {
      moved = true;
      w->time = 0;
      w->phase = p + 1;
      if (w->phase >= w->count) {
        if (++w->repeats >= w->repeat) {
          InvalidateTask(task, nullptr);
          SetTaskAlive(task, false);
          return 0;
        }
        w->phase = 0;
        w->shown[0] = w->shown[1] = w->shown[2] = 0;
      }
    } else {
      w->time = d;
    }
  } else {
    w->time = t;
  }
  w->shown[p] = 1;
  w->level = w->LevelOf(p, t);
  if (moved || w->level != before) InvalidateTask(task, nullptr);
  return 0;
}

i32 FlashDraw(GameTask* task) {
  FlashWork* w = WorkOf(task);
  if (w && w->target && w->level)
    BlendFillMask(w->target, nullptr, 0, nullptr, 0, 0, w->colour, nullptr, 0, nullptr, static_cast<i32>(w->level),
                  w->blend, GetFrameUpdateList());
  return 0;
}

GameTask*& Slot() { return Engine().stage->flashTask; }

ScriptWaitHooks& Hooks() { return *GetScenarioState().waitHooks; }

i32 FlashWait(GameTask* task) {
  const bool input = Hooks().IsWaitSkipInput();
  if (input || IsEffectSkipRequested()) {
    if (Slot()) SetTaskAlive(Slot(), false);
    // An input raises the shared skip request, so the waits of later effects are cut short too
    // while it stands.
    if (input) SetEffectSkipRequested(true);
  }
  if (Slot() && Slot()->IsAlive()) return 0;
  ScriptNextCommand(task);
  return 0;
}

}  // namespace

bool ScreenEffectsAllowed() { return GetSystemInf().GetScreenEffect(false) != 0 && !IsSkipMode(); }

GameTask* FlashCreate(GameTask** slot, u32 colour, u32 peak, u32 blend, u32 fadeIn, u32 hold, u32 fadeOut, u32 repeat,
                      u32 taskPriority, u32 drawPriority) {
  if (repeat == 0 || blend >= 21) return FAIL(nullptr);
  GameTask* task = nullptr;
  auto* w = CreateTaskWithWork<FlashWork>(slot, "", &task);
  if (!w) return FAIL(nullptr);
  w->target = GetDrawTarget();
  w->colour = colour;
  w->peak = peak > 256 ? 256 : peak;
  w->blend = blend;
  w->repeat = repeat;
  if (fadeIn) w->duration[w->count] = fadeIn, w->rule[w->count++] = kRise;
  // Without a rise, a peak phase is added even when hold is 0, so FlashStep has at least one phase
  // to index. A fade-out of 200 alone gives a peak of 0, then a fall of 200.
  if (hold || !fadeIn) w->duration[w->count] = hold, w->rule[w->count++] = kPeak;
  if (fadeOut) w->duration[w->count] = fadeOut, w->rule[w->count++] = kFall;
  task->SetPriority(taskPriority);
  task->SetDrawPriority(drawPriority);
  task->SetAction(FlashStep, 0);
  task->SetDrawAction(FlashDraw, 0);
  task->AddFlags(GameTask::kVisible | GameTask::kNoAutoInvalidate);
  const Rect whole{0, 0, static_cast<i32>(GetScreenWidth()), static_cast<i32>(GetScreenHeight())};
  task->SetRect(&whole);
  SetTaskAlive(task, true);
  AddTask(0, task, true);
  return task;
}

u32 GetFlashLevel(GameTask* task) {
  FlashWork* w = WorkOf(task);
  return w ? w->level : 0;
}

i32 ScriptScreenFlash(GameTask* task) {
  ScriptCommand command;
  OperandReader in;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "ETA_FAILED\n");
    return -1;
  }
  const u32 colour = in.U32(), word = in.U32();
  u32 fadeIn = in.U32(), hold = in.U32(), fadeOut = in.U32();
  u32 repeat = in.U8(), blend = in.U8(), opacity = static_cast<u16>(in.I16());
  if (!in.Ok()) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "ETA_FAILED\n");
    return -1;
  }
  // The low byte is the layer and the rest the order: 0x1203 is layer 3, order 0x12. The order has
  // at most 24 bits, so it fits below the layer's priority in the draw priority.
  u32 layer = word & 0xFF, order = word >> 8;
  if (layer == 255) {
    // Layer 255 keeps only the colour from the operands.
    fadeIn = 0, hold = 100, fadeOut = 0, repeat = 1, blend = 6, opacity = 128, layer = 0, order = 0;
  }
  const bool fastForward = (g_dwButtonHeld() & kButtonFastForward) != 0;
  if (!ScreenEffectsAllowed() || fastForward) {
    ScriptNextCommand(task);
    return 0;
  }
  FlashCreate(&Slot(), colour, opacity, blend, fadeIn, hold, fadeOut, repeat, 10,
              (LayerPriority(layer, 3) << 24) | order);
  task->SetAction(FlashWait, 0);
  return 0;
}
