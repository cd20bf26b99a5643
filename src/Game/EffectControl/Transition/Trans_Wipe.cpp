// Wipes along an edge: the band wave and the soft-edged wipe.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Game/EffectControl/Transition/Transition.h"
#include "Game/EffectControl/Transition/Trans_BlendFrame.h"
#include "Game/FrameClock.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"

using namespace transition_detail;

namespace {

// The scene below in r, when the layer was not copied up from it.
void PutScene(TransitionWork* w, CDDS* scene, Rect r) { CopyPixels(w->drawTarget, scene, &r); }

// Copies (or blends) the old frame's rectangle onto the same place, over the
// scene below.
void PutOld(TransitionWork* w, CDDS* scene, Rect r, i32 opacity, u32 mode) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  // A blend over the frame below reads it and writes the layer's frame in
  // one pass; a copy needs nothing under it.
  if (scene != w->drawTarget && mode != kBlendCopy) {
    if (BlendArea(w->drawTarget, scene, w->oldFrame, r, static_cast<u32>(opacity), mode)) return;
    PutScene(w, scene, r);
  }
  BlendBlt(w->drawTarget, nullptr, 0, nullptr, r.left, r.top, w->oldFrame, 0, 0, nullptr, 0, &r, opacity, mode,
           nullptr);
}

// Lines [a, b) along one axis as a screen rectangle: rows when vertical, else
// columns; mirrored lines count from the far edge.
Rect Lines(i32 a, i32 b, bool vertical, bool mirrored, i32 width, i32 height) {
  const i32 length = vertical ? height : width;
  if (a < 0) a = 0;
  if (b > length) b = length;
  if (a >= b) return Rect{0, 0, 0, 0};
  if (mirrored) {
    const i32 t = length - b;
    b = length - a;
    a = t;
  }
  return vertical ? Rect{0, a, width, b} : Rect{a, 0, b, height};
}

class WaveWork : public TransitionWork {
 public:
  u32 band = 1, count = 1, total = 1, step = 0, duration = 1, elapsed = 0;
  u32 direction = 0;
};

i32 WaveStep(GameTask* task) {
  auto* w = WorkOf<WaveWork>(task);
  if (Advance(task, &w->elapsed, w->duration)) {
    w->step = w->total;
    return 0;
  }
  w->step = static_cast<u32>((((static_cast<u64>(w->elapsed) * 65536u) / w->duration) * w->total) >> 16);
  Invalidate(task, false);
  return 0;
}

i32 WaveDraw(GameTask* task) {
  auto* w = WorkOf<WaveWork>(task);
  const bool vertical = (w->direction & 1) == 0;
  const bool mirrored = w->direction == 1 || w->direction == 2;
  const i32 width = w->oldFrame->GetWidth(), height = w->oldFrame->GetHeight();
  const i32 band = static_cast<i32>(w->band);
  const i32 s = (static_cast<i32>(w->count) - static_cast<i32>(w->step)) * band;
  CDDS* scene = CoveredScene(w);
  if (!vertical && scene != w->drawTarget) {
    // Narrow columns copy row by row: the scene goes up whole in one pass
    // and only the old frame's columns are put over it.
    CopyPixels(w->drawTarget, scene);
    scene = w->drawTarget;
  }
  if (s > 0) PutOld(w, scene, Lines(0, s, vertical, mirrored, width, height), 256, kBlendCopy);
  i32 y = s;
  for (i32 k = band - 1; k >= 0; --k, y += band) {
    if (k > 0) PutOld(w, scene, Lines(y, y + k, vertical, mirrored, width, height), 256, kBlendCopy);
    PutScene(w, scene, Lines(y + k, y + band, vertical, mirrored, width, height));
  }
  PutScene(w, scene, Lines(y, vertical ? height : width, vertical, mirrored, width, height));
  return 0;
}

// 128 × (1 − cos(π i / 256)), rounded.
const std::array<u16, 257>& EdgeRamp() {
  static const std::array<u16, 257> ramp = [] {
    std::array<u16, 257> r{};
    for (u32 i = 0; i <= 256; ++i) r[i] = static_cast<u16>(std::lround(128.0 * (1.0 - std::cos(M_PI * i / 256.0))));
    return r;
  }();
  return ramp;
}

constexpr u32 kEdge = 64;

class SoftEdgeWork : public TransitionWork {
 public:
  u32 elapsed = 0;
  u64 position = 0;
  u32 speed = 0;
  u32 extent = 600;
  u32 kind = 0;
  std::vector<u8> columns;  // the edge's gathered columns, sized at the start
};

i32 SoftEdgeStep(GameTask* task) {
  auto* w = WorkOf<SoftEdgeWork>(task);
  w->elapsed += GetFrameElapsed();
  w->position = static_cast<u64>(w->speed) * w->elapsed;
  if (w->position >= static_cast<u64>(w->extent + kEdge) << 16) {
    Invalidate(task, false);
    SetTaskAlive(task, false);
    return 0;
  }
  Invalidate(task, false);
  return 0;
}

i32 SoftEdgeDraw(GameTask* task) {
  auto* w = WorkOf<SoftEdgeWork>(task);
  const i32 width = w->oldFrame->GetWidth(), height = w->oldFrame->GetHeight();
  const bool vertical = w->kind < 2;
  const bool mirrored = w->kind == 1 || w->kind == 3;
  const i32 extent = static_cast<i32>(w->extent);
  const i32 p = static_cast<i32>(w->position >> 16);
  CDDS* scene = CoveredScene(w);
  PutScene(w, scene, Lines(0, p - static_cast<i32>(kEdge), vertical, mirrored, width, height));
  PutOld(w, scene, Lines(p, extent, vertical, mirrored, width, height), 256, kBlendCopy);
  const auto& ramp = EdgeRamp();
  const i32 first = std::max(p - static_cast<i32>(kEdge), 0), end = std::min(p, extent);
  if (!vertical && first < end) {
    // Columns of the edge in screen order, each with its own opacity, in one
    // pass over the rows instead of one blit a column.
    std::array<i32, kEdge> opacities{};
    const Rect span = Lines(first, end, vertical, mirrored, width, height);
    for (i32 x = span.left; x < span.right; ++x) {
      const i32 i = mirrored ? extent - 1 - x : x;
      opacities[static_cast<size_t>(x - span.left)] = 256 - ramp[static_cast<u32>(4 * (p - i))];
    }
    if (BlendColumns(w->drawTarget, scene, w->oldFrame, span.left, span.right, 0, height, opacities.data(),
                     kBlendNormal, &w->columns))
      return 0;
  }
  for (i32 i = first; i < end; ++i)
    PutOld(w, scene, Lines(i, i + 1, vertical, mirrored, width, height), 256 - ramp[static_cast<u32>(4 * (p - i))],
           kBlendNormal);
  return 0;
}

}  // namespace

bool Wave(u32 duration, u32 direction, u32 band, u32 drawOrder) {
  if (!BeginTransition()) {
    TRACE_ERROR();
    return false;
  }
  GameTask* task = Take<WaveWork>("Wave", drawOrder);
  if (!task) return false;
  auto* w = WorkOf<WaveWork>(task);
  w->direction = direction & 3;
  const u32 length = static_cast<u32>((w->direction & 1) == 0 ? w->oldFrame->GetHeight() : w->oldFrame->GetWidth());
  w->band = band < 1 ? 1 : band > length ? length : band;
  w->count = length / w->band;
  w->total = w->count + w->band - 1;
  w->duration = ClampDuration(duration, 1);
  w->coversLayer = true;
  return Launch(task, WaveStep, WaveDraw);
}

bool SoftEdgeWipe(u32 duration, u32 direction, u32 drawOrder) {
  if (!BeginTransition()) {
    TRACE_ERROR();
    return false;
  }
  GameTask* task = Take<SoftEdgeWork>("SoftEdgeWipe", drawOrder);
  if (!task) return false;
  auto* w = WorkOf<SoftEdgeWork>(task);
  static constexpr u32 kKinds[4] = {1, 2, 0, 3};
  w->kind = kKinds[direction & 3];
  w->extent = static_cast<u32>(w->kind < 2 ? w->oldFrame->GetHeight() : w->oldFrame->GetWidth());
  w->speed = (w->extent * 65536u) / ClampDuration(duration, 10);
  if (w->kind >= 2) w->columns.resize(ColumnScratchBytes(static_cast<i32>(kEdge), w->oldFrame->GetHeight()));
  w->coversLayer = true;
  return Launch(task, SoftEdgeStep, SoftEdgeDraw);
}
