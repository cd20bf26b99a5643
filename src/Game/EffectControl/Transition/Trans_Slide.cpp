// Transitions that move whole pictures: slide in, slide out and scroll.
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/EffectControl/Transition/Trans_BlendFrame.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"

using namespace transition_detail;

namespace {

constexpr i32 kDx[8] = {0, -1, -1, -1, 0, 1, 1, 1};
constexpr i32 kDy[8] = {1, 1, 0, -1, -1, -1, 0, 1};

// The old frame shifted by (dx, dy), clipped to the screen; with a
// rectangle only that part of the screen.
void PutOldShifted(TransitionWork* w, i32 dx, i32 dy, const Rect* part = nullptr) {
  Rect src{0, 0, w->oldFrame->GetWidth(), w->oldFrame->GetHeight()};
  if (part) {
    src = Rect{part->left - dx, part->top - dy, part->right - dx, part->bottom - dy};
    if (src.left >= src.right || src.top >= src.bottom) return;
  }
  BlendBlt(w->drawTarget, nullptr, 0, nullptr, src.left + dx, src.top + dy, w->oldFrame, 0, 0, nullptr, 0, &src, 256,
           kBlendCopy, nullptr);
}

// The scene below shifted by (dx, dy), clipped to the screen: moved inside the
// draw target when that holds it, else copied from the frame below.
void PutSceneShifted(TransitionWork* w, CDDS* scene, i32 dx, i32 dy) {
  if (scene == w->drawTarget)
    ScrollSurfaceRect(w->drawTarget, nullptr, nullptr, dx, dy);
  else
    BlendBlt(w->drawTarget, nullptr, 0, nullptr, dx, dy, scene, 0, 0, nullptr, 0, nullptr, 256, kBlendCopy, nullptr);
}

// The four parts of the screen outside the rectangle a whole picture shifted
// by (dx, dy) covers.
void PartsOutside(i32 dx, i32 dy, i32 width, i32 height, Rect (&parts)[4]) {
  const i32 l = dx < 0 ? 0 : dx > width ? width : dx, r = dx + width < 0 ? 0 : dx + width > width ? width : dx + width;
  const i32 t = dy < 0 ? 0 : dy > height ? height : dy, b = dy + height < 0 ? 0 : dy + height > height ? height : dy + height;
  parts[0] = {0, 0, width, t};
  parts[1] = {0, b, width, height};
  parts[2] = {0, t, l, b};
  parts[3] = {r, t, width, b};
}

class SlideWork : public TransitionWork {
 public:
  u32 duration = 1, elapsed = 0;
  i32 fullX = 0, fullY = 0, x = 0, y = 0;
};

i32 SlideStep(GameTask* task) {
  auto* w = WorkOf<SlideWork>(task);
  if (Advance(task, &w->elapsed, w->duration)) {
    w->x = w->fullX;
    w->y = w->fullY;
    return 0;
  }
  const i64 f = static_cast<i64>((static_cast<u64>(w->elapsed) * 65536u) / w->duration);
  w->x = static_cast<i32>((w->fullX * f) >> 16);
  w->y = static_cast<i32>((w->fullY * f) >> 16);
  Invalidate(task, true);
  return 0;
}

i32 SlideInDraw(GameTask* task) {
  auto* w = WorkOf<SlideWork>(task);
  const i32 width = w->oldFrame->GetWidth(), height = w->oldFrame->GetHeight();
  const i32 rx = w->fullX - w->x, ry = w->fullY - w->y;
  PutSceneShifted(w, CoveredScene(w), rx, ry);
  // The screen outside the new scene's rectangle keeps the old picture.
  Rect parts[4];
  PartsOutside(rx, ry, width, height, parts);
  for (const Rect& part : parts) PutOldShifted(w, 0, 0, &part);
  return 0;
}

i32 SlideOutDraw(GameTask* task) {
  auto* w = WorkOf<SlideWork>(task);
  CDDS* scene = CoveredScene(w);
  if (scene != w->drawTarget) {
    // The scene shows where the old picture has moved away from.
    Rect parts[4];
    PartsOutside(w->x, w->y, w->oldFrame->GetWidth(), w->oldFrame->GetHeight(), parts);
    for (const Rect& r : parts) CopyPixels(w->drawTarget, scene, &r);
  }
  PutOldShifted(w, w->x, w->y);
  return 0;
}

bool StartSlide(u32 duration, u32 direction, u32 drawOrder, const char* name, TaskProc draw) {
  GameTask* task = Take<SlideWork>(name, drawOrder);
  if (!task) return false;
  auto* w = WorkOf<SlideWork>(task);
  const u32 d = direction & 7;
  w->fullX = kDx[d] * w->oldFrame->GetWidth();
  w->fullY = kDy[d] * w->oldFrame->GetHeight();
  w->duration = ClampDuration(duration, 1);
  w->coversLayer = true;
  return Launch(task, SlideStep, draw);
}

class ScrollWork : public TransitionWork {
 public:
  u32 distance = 0, duration = 1, elapsed = 0, direction = 0;
};

i32 ScrollStep(GameTask* task) {
  auto* w = WorkOf<ScrollWork>(task);
  if (Advance(task, &w->elapsed, w->duration)) return 0;
  Invalidate(task, true);
  return 0;
}

i32 ScrollDraw(GameTask* task) {
  auto* w = WorkOf<ScrollWork>(task);
  const i32 width = w->oldFrame->GetWidth(), height = w->oldFrame->GetHeight();
  const i64 f = static_cast<i64>((static_cast<u64>(w->elapsed) * 65536u) / w->duration);
  const i32 p = static_cast<i32>((f * static_cast<i64>(w->distance)) >> 16);
  i32 nx = 0, ny = 0, ox = 0, oy = 0;
  switch (w->direction) {
    case 0: ny = height - p; oy = -p; break;
    case 1: nx = p - width; ox = p; break;
    case 2: ny = p - height; oy = p; break;
    default: nx = width - p; ox = -p; break;
  }
  // Between them the two pictures cover the screen.
  PutSceneShifted(w, CoveredScene(w), nx, ny);
  PutOldShifted(w, ox, oy);
  return 0;
}

}  // namespace

bool SlideIn(u32 duration, u32 direction, u32 drawOrder) {
  if (!BeginTransition()) {
    TRACE_ERROR();
    return false;
  }
  return StartSlide(duration, direction, drawOrder, "SlideIn", SlideInDraw);
}

bool SlideOut(u32 duration, u32 direction, u32 drawOrder) {
  if (!BeginTransition()) return false;
  return StartSlide(duration, direction, drawOrder, "SlideOut", SlideOutDraw);
}

bool Scroll(u32 duration, u32 direction, u32 distance, u32 drawOrder) {
  if (!BeginTransition()) {
    TRACE_ERROR();
    return false;
  }
  GameTask* task = Take<ScrollWork>("Scroll", drawOrder);
  if (!task) return false;
  auto* w = WorkOf<ScrollWork>(task);
  w->direction = direction & 3;
  const u32 cap = static_cast<u32>(w->direction & 1 ? w->oldFrame->GetWidth() : w->oldFrame->GetHeight());
  w->distance = distance > cap ? cap : distance;
  w->duration = ClampDuration(duration, 1);
  w->coversLayer = true;
  return Launch(task, ScrollStep, ScrollDraw);
}
