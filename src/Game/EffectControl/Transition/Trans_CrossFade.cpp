// The scene fade: the snapshot fades out over the live new scene.
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/EffectControl/Transition/Trans_BlendFrame.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"

using namespace transition_detail;

namespace {

// Fades the old frame out over the covered scene. The step turns elapsed time into a level from 0
// to 256, and the draw blends the old frame at 256 minus that level, both working through the same
// work object.
class CrossFadeWork : public TransitionWork {
 public:
  u32 level = 0;
  u32 duration = 1;
  u32 elapsed = 0;
};

i32 CrossFadeStep(GameTask* task) {
  auto* w = WorkOf<CrossFadeWork>(task);
  const bool done = Advance(task, &w->elapsed, w->duration);
  // With elapsed 250 of 1000 the level is 64, so the draw uses opacity 192. The duration must not
  // be 0.
  w->level = (w->elapsed * 256u) / w->duration;
  if (!done) Invalidate(task, false);
  return 0;
}

i32 CrossFadeDraw(GameTask* task) {
  auto* w = WorkOf<CrossFadeWork>(task);
  BlendOverScene(w, w->oldFrame, 256 - static_cast<i32>(w->level), kBlendNormal);
  return 0;
}

}  // namespace

bool CrossFade(u32 duration, u32 drawOrder) {
  if (!BeginTransition()) {
    TRACE_ERROR();
    return false;
  }
  GameTask* task = Take<CrossFadeWork>("CrossFade", drawOrder);
  if (!task) return false;
  auto* w = WorkOf<CrossFadeWork>(task);
  w->duration = ClampDuration(duration, 1);
  w->coversLayer = true;
  return Launch(task, CrossFadeStep, CrossFadeDraw);
}
