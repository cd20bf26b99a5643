#include "Game/EffectControl/Transition/SceneBelowCopy.h"

#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameSurfaces.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"

namespace transition_detail {

namespace {

bool Plain(const CDDS* s, const CDDS* like) {
  return !s->GetAlpha() && s->GetWidth() == like->GetWidth() && s->GetHeight() == like->GetHeight();
}

}  // namespace

CDDS* SeparateScene(const TransitionWork* work) {
  CDDS* below = GetLayerBelow();
  CDDS* target = work->drawTarget;
  if (!below || !target || below == target) return nullptr;
  CDDS* old = work->oldFrame ? work->oldFrame : work->capture;
  if (!Plain(target, target) || !Plain(below, target) || (old && !Plain(old, target))) return nullptr;
  return below;
}

void BringSceneUp(TransitionWork* work) {
  CDDS* below = GetLayerBelow();
  if (!below || !work->drawTarget || below == work->drawTarget) return;
  // The pixels only: the compositor copies neither an alpha plane nor, here,
  // the mosaic areas (it has copied them already).
  BlendBlt(work->drawTarget, nullptr, 0, nullptr, 0, 0, below, 0, 0, nullptr, 0, nullptr, 256, kBlendCopy, nullptr);
}

}  // namespace transition_detail
