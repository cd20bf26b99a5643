// Zoom: the old or the new picture scaled about the screen centre while the
// old one fades.
#include <cmath>

#include "Game/EffectControl/Transition/SceneBelowCopy.h"
#include "Game/EffectControl/Transition/SceneFadeRows.h"
#include "Game/EffectControl/Transition/SceneRows.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameClock.h"
#include "Game/SurfaceUtility.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"

using namespace transition_detail;

namespace {

// Scales are 16.16 fixed point, so 65536 is actual size, and opacity runs from 0 to 256.
// ZoomUpdate sets both from the elapsed time, and the draws only read them.
class ZoomWork : public TransitionWork {
 public:
  // Holds a copy of the picture for the fallback draws, so that the scaling blit does not read the
  // surface it is writing.
  CDDS scene;
  u32 duration = 10, elapsed = 0;
  float factor = 0;
  i32 scale1 = 65536, opacity = 0, scale2 = 65536;
  u32 ease = 0, variant = 0;
  scene_rows::Scratch scratch;  // the in-place draw's
};

// Maps 0..1 onto 0..1 with both ends fixed. At t = 0.5 the fifth power gives about 0.03 and the
// fifth root about 0.87.
float Eased(u32 ease, float t) {
  if (ease == 0x1000) return t * t * t * t * t;
  if (ease == 0x2000) return std::pow(t, static_cast<float>(0.2f));
  return t;
}

// Adds time; ends the task at the duration.
float Advance(GameTask* task, ZoomWork* w, u32 time) {
  u32 e1 = w->elapsed + time;
  // Clamping makes the last step return exactly 1, so the final picture lands on the end of the
  // curve.
  if (e1 >= w->duration) {
    e1 = w->duration;
    SetTaskAlive(task, false);
  }
  w->elapsed = e1;
  return static_cast<float>(e1) / static_cast<float>(w->duration);
}

// Variants 0 and 3 run time backwards: scale1 goes from factor + 1 to 1 and opacity from 256 to 0.
// Variant 1 runs forwards. In variant 3 scale2 follows plain time without the easing, so with
// factor 1.2 the two scales start at 2.2 and 1 and end at 1 and 2.2.
void ZoomUpdate(GameTask* task, ZoomWork* w, u32 time) {
  float t = Advance(task, w, time);
  // The scale peaks halfway, where opacity jumps from 256 to 0 and so swaps the pictures. The
  // curve ignores ease: factor 50 at t = 0.25 gives d = 0.5 and a scale of 50 / 32 + 1 = 2.5625.
  if (w->variant == 2) {
    if (t <= 0.5f) {
      w->opacity = 256;
    } else {
      t = 1 - t;
      w->opacity = 0;
    }
    const float d = 2 * t;
    w->scale1 = static_cast<i32>((d * d * d * d * d * w->factor + 1) * 65536.0f);
  } else {
    if (w->variant == 0 || w->variant == 3) t = 1 - t;
    const float u = 1 - t, e = Eased(w->ease, t);
    w->scale1 = static_cast<i32>((e * w->factor + 1) * 65536.0f);
    w->opacity = static_cast<i32>(e * 256.0f);
    if (w->variant == 3) w->scale2 = static_cast<i32>((u * w->factor + 1) * 65536.0f);
  }
  Invalidate(task, true);
}

i32 ZoomStep(GameTask* task) {
  ZoomUpdate(task, WorkOf<ZoomWork>(task), GetFrameElapsed());
  return 0;
}

void Centred(ZoomWork* w, CDDS* src, i32 scale, i32 opacity, u32 mode) {
  // Half the size in 16.16: a width of 640 gives 320 × 65536.
  const i32 cx = w->drawTarget->GetWidth() * 32768, cy = w->drawTarget->GetHeight() * 32768;
  BlendBltTransform(w->drawTarget, nullptr, src, nullptr, 0, nullptr, opacity, mode, cx, cy, scale, scale, 0);
}

void Over(ZoomWork* w, i32 opacity) {
  BlendBlt(w->drawTarget, nullptr, 0, nullptr, 0, 0, w->oldFrame, 0, 0, nullptr, 0, nullptr, opacity, kBlendNormal,
           nullptr);
}

// The scene scaled into the target in place (the scene is the target's
// picture); with fade, the old frame over each row. False, nothing drawn,
// where the in-place draw does not apply.
bool ScaleInPlace(ZoomWork* w, i32 scale, bool fade, i32 opacity) {
  CDDS* target = w->drawTarget;
  if (target->GetWidth() != w->scene.GetWidth() || target->GetHeight() != w->scene.GetHeight()) return false;
  return scene_rows::ScaleInPlace(&w->scratch, target, target->GetWidth() * 32768, target->GetHeight() * 32768, scale,
                                  scale, fade ? w->oldFrame : nullptr, opacity);
}

// The covering draws that read the frame below directly. False, nothing
// drawn, where they do not apply.
bool DrawFromBelow(ZoomWork* w) {
  CDDS* below = SeparateScene(w);
  if (!below) return false;
  CDDS* target = w->drawTarget;
  const i32 cx = target->GetWidth() * 32768, cy = target->GetHeight() * 32768;
  switch (w->variant) {
    case 0:
      return scene_rows::ScaledFadeOver(&w->scratch, target, below, below, cx, cy, w->scale1, w->scale1, w->oldFrame,
                                        w->opacity) ||
             scene_rows::ScaledOver(&w->scratch, target, below, below, cx, cy, w->scale1, w->scale1, w->oldFrame,
                                    w->opacity);
    case 2:
      // The old frame over the scene in one pass, then that picture scaled in
      // place (where that does not apply, the draw starts again from the scene).
      BlendOnto(target, below, w->oldFrame, w->opacity, kBlendNormal);
      return ScaleInPlace(w, w->scale1, false, 0);
    case 3:
      // Leaving before the old frame is blended lets ZoomDraw start over without blending it
      // twice.
      if (!scene_rows::ScaledOver(&w->scratch, target, below, below, cx, cy, w->scale1, w->scale1, nullptr, 0))
        return false;
      Centred(w, w->oldFrame, w->scale2, w->opacity, kBlendNormal);
      return true;
    default:
      return false;
  }
}

// Tries the direct draw first. If that returns false, the scene is brought into the target and the
// variant is composed there.
i32 ZoomDraw(GameTask* task) {
  auto* w = WorkOf<ZoomWork>(task);
  if (DrawFromBelow(w)) return 0;
  BringSceneUp(w);
  switch (w->variant) {
    case 0:
      if (ScaleInPlace(w, w->scale1, true, w->opacity)) break;
      CopySurface(&w->scene, w->drawTarget);
      Centred(w, &w->scene, w->scale1, 256, kBlendCopy);
      Over(w, w->opacity);
      break;
    case 1:
      // Opacity rises in this variant, so its complement fades the old frame out as it is scaled.
      Centred(w, w->oldFrame, w->scale1, 256 - w->opacity, kBlendNormal);
      break;
    case 2:
      // Blending comes before scaling, so the old frame is scaled too while its opacity is 256.
      Over(w, w->opacity);
      if (ScaleInPlace(w, w->scale1, false, 0)) break;
      CopySurface(&w->scene, w->drawTarget);
      Centred(w, &w->scene, w->scale1, 256, kBlendCopy);
      break;
    default:
      if (!ScaleInPlace(w, w->scale1, false, 0)) {
        CopySurface(&w->scene, w->drawTarget);
        Centred(w, &w->scene, w->scale1, 256, kBlendCopy);
      }
      Centred(w, w->oldFrame, w->scale2, w->opacity, kBlendNormal);
      break;
  }
  return 0;
}

}  // namespace

bool Zoom(u32 duration, u32 mode, float factor, u32 drawOrder) {
  if (!BeginTransition()) {
    TRACE_ERROR();
    return false;
  }
  GameTask* task = Take<ZoomWork>("Zoom", drawOrder);
  if (!task) return false;
  auto* w = WorkOf<ZoomWork>(task);
  // The low 12 bits pick the variant and the next four the easing: 0x1003 is variant 3 with the
  // fifth power. Variants from 4 up become 0.
  w->variant = (mode & 0xFFF) >= 4 ? 0 : (mode & 0xFFF);
  w->ease = mode & 0xF000;
  w->factor = factor < -50.0f ? -50.0f : factor > 50.0f ? 50.0f : factor;
  w->duration = ClampDuration(duration, 10);
  if (!w->scene.CreateSurface(static_cast<i32>(GetScreenWidth()), static_cast<i32>(GetScreenHeight()),
                              DDSCAPS_SYSTEMMEMORY, kNoColorKey)) {
    TRACE_ERROR();
    return Abandon(task);
  }
  // Zero time sets the starting scales and opacity before any draw, without ending the task, as
  // the duration is at least 10.
  ZoomUpdate(task, w, 0);
  w->coversLayer = true;
  return Launch(task, ZoomStep, ZoomDraw);
}
