// Dissolve (the new scene added onto the old, then the old taken away) and
// the smooth cross-fade through blurred copies of both scenes.
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/EffectControl/Transition/Trans_BlendFrame.h"
#include "Game/FrameClock.h"
#include "Game/SurfaceUtility.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"
#include "LibFilter/Smooth.h"

using namespace transition_detail;

namespace {

// Runs two transitions between the old frame and the covered scene. The dissolve derives a level
// from elapsed time in its step and hands it to its draw with a bit that says which picture is on
// top. The smooth fade is a chain of steps that replace one another through SetAction: old frame
// to blurred old frame, to blurred new scene, to live scene. Its steps set an overlay, a base and
// an opacity, and one draw function blends what they left in the work object.
class DissolveWork : public TransitionWork {
 public:
  u32 duration = 1;
  u32 elapsed = 0;
  u32 level = 0;
  u32 half = 0;
  u8 firstHalf = 1;
};

i32 DissolveStep(GameTask* task) {
  auto* w = WorkOf<DissolveWork>(task);
  const bool done = Advance(task, &w->elapsed, w->duration);
  // The level climbs to 256 at the halfway point and falls back to 0: with duration 1000 it is 128
  // at 250, 256 at 500 and 128 again at 750. A duration of 1 gives a half of 0, which makes this
  // test false and so keeps the division by half from running.
  w->firstHalf = w->elapsed < w->half;
  if (w->firstHalf)
    w->level = (w->elapsed * 256u) / w->half;
  else
    w->level = 256u - ((w->elapsed - w->half) * 256u) / (w->duration - w->half);
  if (!done) Invalidate(task, false);
  return 0;
}

i32 DissolveDraw(GameTask* task) {
  auto* w = WorkOf<DissolveWork>(task);
  // In the first half the new scene is the upper picture.
  const u32 opacity = w->level | (w->firstHalf ? kBlendSwapBit : 0u);
  CDDS* scene = CoveredScene(w);
  // When the one-pass blend reports false, the scene is copied first and the old frame blended
  // over it with the same opacity and mode.
  if (BlendFrames(w->drawTarget, scene, w->oldFrame, opacity, kBlendDissolve)) return 0;
  CopyPixels(w->drawTarget, scene);
  BlendBlt(w->drawTarget, nullptr, 0, nullptr, 0, 0, w->oldFrame, 0, 0, nullptr, 0, nullptr, static_cast<i32>(opacity),
           kBlendDissolve, nullptr);
  return 0;
}

class SmoothWork : public TransitionWork {
 public:
  CDDS a, b;
  u32 phaseDuration = 1;
  u32 phaseElapsed = 0;
  CDDS* overlay = nullptr;
  u32 opacity = 256;
  CDDS* base = nullptr;
  u8 firstDraw = 1;
};

// True when the phase is done.
bool PhaseUpdate(SmoothWork* w, u32 time) {
  w->phaseElapsed += time;
  if (w->phaseElapsed >= w->phaseDuration) {
    w->phaseElapsed = w->phaseDuration;
    w->opacity = 256;
    return true;
  }
  // The overlay fades out over the base: 75 of 300 elapsed gives 256 - 64 = 192.
  w->opacity = 256 - (w->phaseElapsed * 256u) / w->phaseDuration;
  return false;
}

void Blur(CDDS* s) { FilterSmooth(s, nullptr, s, nullptr, 2, 2); }

i32 SmoothPhase3(GameTask* task) {
  auto* w = WorkOf<SmoothWork>(task);
  if (PhaseUpdate(w, GetFrameElapsed())) {
    SetTaskAlive(task, false);
    return 0;
  }
  Invalidate(task, false);
  return 0;
}

i32 SmoothPhase2(GameTask* task) {
  auto* w = WorkOf<SmoothWork>(task);
  if (PhaseUpdate(w, GetFrameElapsed())) {
    task->SetAction(SmoothPhase3, 0);
    w->phaseElapsed = 0;
    // The blurred new scene is read where it is instead of from a copy.
    w->overlay = &w->b;
    w->base = nullptr;
    // Time 0 only recomputes the opacity, so the new overlay begins at 256. Time left over from
    // the finished phase is dropped.
    PhaseUpdate(w, 0);
  }
  Invalidate(task, false);
  return 0;
}

i32 SmoothSetup2(GameTask* task) {
  auto* w = WorkOf<SmoothWork>(task);
  task->SetAction(SmoothPhase2, 0);
  w->overlay = &w->a;
  w->base = &w->b;
  w->phaseElapsed = 0;
  PhaseUpdate(w, 0);
  Invalidate(task, false);
  return 0;
}

i32 SmoothPhase1(GameTask* task) {
  auto* w = WorkOf<SmoothWork>(task);
  if (PhaseUpdate(w, GetFrameElapsed())) {
    task->SetAction(SmoothSetup2, 0);
    w->phaseElapsed = 0;
    // The blurred old frame lies at full opacity until SmoothSetup2 puts its new base under it, so
    // the live scene does not show through between the phases.
    w->overlay = &w->a;
    w->base = nullptr;
    PhaseUpdate(w, 0);
  }
  Invalidate(task, false);
  return 0;
}

i32 SmoothSetup1(GameTask* task) {
  auto* w = WorkOf<SmoothWork>(task);
  task->SetAction(SmoothPhase1, 0);
  // The blur works in place, so the old frame is copied first and stays sharp as the overlay that
  // fades out over its own blurred copy.
  CopySurface(&w->a, w->oldFrame);
  Blur(&w->a);
  Blur(&w->b);
  w->overlay = w->oldFrame;
  w->base = &w->a;
  w->phaseElapsed = 0;
  PhaseUpdate(w, 0);
  Invalidate(task, false);
  return 0;
}

i32 SmoothDraw(GameTask* task) {
  auto* w = WorkOf<SmoothWork>(task);
  CDDS* scene = CoveredScene(w);
  // The scene is copied into b once. Later draws must leave b alone, since the steps blur it and
  // use it as base and overlay.
  if (w->firstDraw) {
    CopySurface(&w->b, scene);
    w->firstDraw = 0;
  }
  // Without a base of its own the phase draws over the new scene.
  CDDS* base = w->base ? w->base : scene;
  if (base != w->drawTarget && w->overlay) {
    // The base copied and the overlay blended onto it, in one pass.
    if (!BlendFrames(w->drawTarget, base, w->overlay, w->opacity, kBlendNormal))
      BlendOnto(w->drawTarget, base, w->overlay, static_cast<i32>(w->opacity), kBlendNormal);
    return 0;
  }
  if (base != w->drawTarget) CopySurface(w->drawTarget, base);
  if (w->overlay && !BlendFrames(w->drawTarget, w->drawTarget, w->overlay, w->opacity, kBlendNormal))
    BlendBlt(w->drawTarget, nullptr, 0, nullptr, 0, 0, w->overlay, 0, 0, nullptr, 0, nullptr,
             static_cast<i32>(w->opacity), kBlendNormal, nullptr);
  return 0;
}

}  // namespace

bool Dissolve(u32 duration, u32 drawOrder) {
  if (!BeginTransition()) {
    TRACE_ERROR();
    return false;
  }
  GameTask* task = Take<DissolveWork>("Dissolve", drawOrder);
  if (!task) return false;
  auto* w = WorkOf<DissolveWork>(task);
  w->duration = ClampDuration(duration, 1);
  w->half = w->duration / 2;
  w->coversLayer = true;
  return Launch(task, DissolveStep, DissolveDraw);
}

bool SmoothCrossFade(u32 duration, u32 drawOrder) {
  if (!BeginTransition()) {
    TRACE_ERROR();
    return false;
  }
  GameTask* task = Take<SmoothWork>("SmoothCrossFade", drawOrder);
  if (!task) return false;
  auto* w = WorkOf<SmoothWork>(task);
  const i32 width = static_cast<i32>(GetScreenWidth()), height = static_cast<i32>(GetScreenHeight());
  if (!w->a.CreateSurface(width, height, DDSCAPS_SYSTEMMEMORY, kNoColorKey) ||
      !w->b.CreateSurface(width, height, DDSCAPS_SYSTEMMEMORY, kNoColorKey)) {
    TRACE_ERROR();
    return Abandon(task);
  }
  // Three equal phases by integer division: 1000 gives 333 each.
  w->phaseDuration = ClampDuration(duration, 10) / 3;
  w->overlay = w->oldFrame;
  w->coversLayer = true;
  return Launch(task, SmoothSetup1, SmoothDraw);
}
