// The shape wipe: a mask picture grown (or shrunk) and turned about a pivot,
// the new scene showing inside it.
#include <memory>

#include "Game/EffectControl/Transition/Trans_Mask.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/EffectControl/Transition/Trans_BlendFrame.h"
#include "Game/FrameClock.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"
#include "LibDx/TransformBlt.h"
#include "LibGame/AlphaSurface.h"

using namespace transition_detail;

namespace {

// Wipes between the old frame and the covered scene through a mask that changes size and turns
// with time. The step derives scale and angle from elapsed time and, when either has changed,
// renders the source mask into a clip plane as large as the old frame. The draw blends the old
// frame through that plane and a level table. Going forward the table is inverted, so the old
// frame stays outside a growing shape; in reverse it stays inside a shrinking one.
class ClipWork : public TransitionWork {
 public:
  AlphaSurface clip;
  std::unique_ptr<AlphaSurface> owned;
  const u8* mask = nullptr;
  i32 pitch = 0, maskWidth = 0, maskHeight = 0;
  u32 duration = 1, elapsed = 0;
  u8 reverse = 0;
  u8 table[256];
  i32 scale = 65536, angle = 0;
  float baseScale = 0;
  i32 span = 0, start = 0;
  i32 screenX = 0, screenY = 0, pivotX = 0, pivotY = 0;
};

void RenderClip(ClipWork* w) {
  w->clip.Clear();
  // This is the way from the pivot to the mask's centre in 16.16: a mask 640 wide with pivot x 100
  // gives 220 pixels. Scaled, turned and added to the screen point, it places the mask so that its
  // pivot stays on screenX, screenY.
  const Point centre{(w->maskWidth / 2 - w->pivotX) * 65536, (w->maskHeight / 2 - w->pivotY) * 65536};
  const Point scale{w->scale, w->scale};
  Point at{0, 0};
  RotateScalePoint(&at, &centre, &scale, w->angle);
  // At scale 0 there is nothing to transform, and the plane stays as Clear left it.
  if (w->scale <= 0) return;
  TransformBltParams p{};
  p.clipWidth = static_cast<i32>(w->clip.GetWidth());
  p.clipHeight = static_cast<i32>(w->clip.GetHeight());
  p.bytesPerPixel = 1;
  p.scaleX = p.scaleY = w->scale;
  p.angle = w->angle;
  p.srcWidth = w->maskWidth;
  p.srcHeight = w->maskHeight;
  p.posX = at.x + w->screenX * 65536;
  p.posY = at.y + w->screenY * 65536;
  p.srcBits = w->mask;
  p.srcPitch = w->pitch;
  p.backBits = p.outBits = w->clip.GetTopRow();
  p.backPitch = p.outPitch = w->clip.GetPitch();
  p.opacity = 256;
  TransformBlit(&p, kBlendCopy, nullptr, false);
}

void ClipUpdate(GameTask* task, ClipWork* w, u32 time) {
  u32 e1 = w->elapsed + time;
  if (e1 >= w->duration) {
    e1 = w->duration;
    SetTaskAlive(task, false);
  }
  float t = static_cast<float>(e1) / static_cast<float>(w->duration);
  if (w->reverse) t = 1 - t;
  // The fifth power makes the shape grow slowly at first: with base scale 20 and t 0.5 the factor
  // is 20 / 32 = 0.625, or 40960 in 16.16.
  const i32 scale = static_cast<i32>(t * t * t * t * t * w->baseScale * 65536.0f);
  const i32 angle =
      static_cast<i32>((static_cast<i64>(w->span) * static_cast<i32>(t * 65536.0f)) >> 16) + w->start;
  // The mask is transformed again only when its scale or angle has moved; otherwise the draw
  // reuses the plane.
  if (scale != w->scale || angle != w->angle) {
    w->scale = scale;
    w->angle = angle;
    Invalidate(task, true);
    RenderClip(w);
  }
  w->elapsed = e1;
}

i32 ClipStep(GameTask* task) {
  ClipUpdate(task, WorkOf<ClipWork>(task), GetFrameElapsed());
  return 0;
}

i32 ClipDraw(GameTask* task) {
  auto* w = WorkOf<ClipWork>(task);
  const Rect whole{0, 0, static_cast<i32>(w->clip.GetWidth()), static_cast<i32>(w->clip.GetHeight())};
  CDDS* scene = CoveredScene(w);
  if (scene != w->drawTarget) {
    if (BlendArea(w->drawTarget, scene, w->oldFrame, whole, 256, kBlendNormal, w->clip.GetTopRow(), w->clip.GetPitch(),
                  w->table))
      return 0;
    // The blend below works on the target itself, so the scene has to be there first.
    CopyPixels(w->drawTarget, scene);
  }
  BlendBlt(w->drawTarget, nullptr, 0, nullptr, 0, 0, w->oldFrame, 0, 0, w->clip.GetTopRow(), w->clip.GetPitch(), &whole,
           256, kBlendNormal, w->table);
  return 0;
}

bool StartClipping(u32 duration, const u8* mask, i32 pitch, i32 maskWidth, i32 maskHeight, bool reverse,
                   const ClipRecord& record, u32 drawOrder, std::unique_ptr<AlphaSurface>* owned) {
  if (!BeginTransition()) {
    TRACE_ERROR();
    return false;
  }
  GameTask* task = Take<ClipWork>("MaskClipping", drawOrder);
  if (!task) return false;
  auto* w = WorkOf<ClipWork>(task);
  w->mask = mask;
  w->pitch = pitch;
  w->maskWidth = maskWidth;
  w->maskHeight = maskHeight;
  w->duration = ClampDuration(duration, 1);
  w->reverse = reverse;
  w->baseScale = static_cast<float>(record.scale) * 0.01f;
  // A full turn is 65536. An angle of 900 tenths of a degree gives a span of 16384 and a start of
  // -8192, so the mask turns from -45 to +45 degrees.
  w->span = static_cast<i32>((static_cast<i64>(record.angle) * 65536) / 3600);
  w->start = -(w->span / 2);
  w->screenX = record.screenX;
  w->screenY = record.screenY;
  w->pivotX = record.maskX;
  w->pivotY = record.maskY;
  for (u32 i = 0; i < 256; ++i) w->table[i] = static_cast<u8>(reverse ? i : 255 - i);
  // ClipUpdate below renders into this plane, so it has to exist by then.
  if (!w->clip.Create(static_cast<u32>(w->oldFrame->GetWidth()), static_cast<u32>(w->oldFrame->GetHeight()), 1,
                      false)) {
    TRACE_ERROR();
    return Abandon(task);
  }
  if (owned) w->owned = std::move(*owned);
  // This differs from the starting scale, so ClipUpdate renders the plane before the first draw.
  w->scale = -1;
  ClipUpdate(task, w, 0);
  w->coversLayer = true;
  return Launch(task, ClipStep, ClipDraw);
}

}  // namespace

bool MaskClipping(u32 duration, const u8* mask, i32 pitch, i32 maskWidth, i32 maskHeight, bool reverse,
                  const ClipRecord& record, u32 drawOrder) {
  return StartClipping(duration, mask, pitch, maskWidth, maskHeight, reverse, record, drawOrder, nullptr);
}

bool MaskClippingFromFile(u32 duration, u32 number, bool reverse, const ClipRecord* override, u32 drawOrder) {
  ClipRecord record{0, 0, 0, 0, 0, 0};
  // These markers stand for an unreadable definition: ResolveClipRecord turns them into centred
  // positions, no turn and 2000 percent unless the override says otherwise.
  if (!LoadClipDefinition(number, &record)) record = {0, 0xFFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  auto plane = std::make_unique<AlphaSurface>();
  if (!LoadMaskPlane(plane.get(), number)) {
    TRACE_ERROR();
    return false;
  }
  const i32 mw = static_cast<i32>(plane->GetWidth()), mh = static_cast<i32>(plane->GetHeight());
  ResolveClipRecord(&record, override, static_cast<i32>(GetScreenWidth()), static_cast<i32>(GetScreenHeight()), mw, mh);
  const u8* row = plane->GetTopRow();
  const i32 pitch = plane->GetPitch();
  if (!StartClipping(duration, row, pitch, mw, mh, reverse, record, drawOrder, &plane)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}
