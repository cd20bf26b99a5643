// The rule-image wipe: the old frame drawn through a grey mask and a moving
// level ramp, and the mask pictures it reads.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <memory>
#include <vector>

#include "Game/AppGlobals.h"
#include "Game/EffectControl/Transition/Trans_Mask.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/EffectControl/Transition/Trans_BlendFrame.h"
#include "Game/FrameClock.h"
#include "Game/PictureById.h"
#include "Game/TaskUtility.h"
#include "LibApp/BoundedFile.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DD.h"
#include "LibDx/DDS.h"
#include "LibDx/LevelTable.h"
#include "LibGame/AlphaSurface.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/VarcArchive.h"

using namespace transition_detail;

namespace {

// Draws the old frame over the covered scene through a grey mask, so that the mask levels change
// one after another. The public functions borrow or load a mask plane and pass it to
// StartMaskBlend, which sets edge, gain and duration; without a mask, one is made from the
// captured frame. MaskUpdate moves an offset with time, and MaskDraw turns offset and gain into a
// level table, blends the part the mask covers and then the strips beyond it.
constexpr std::array<u8, 256> kIdentity = [] {
  std::array<u8, 256> t{};
  for (u32 i = 0; i < 256; ++i) t[i] = static_cast<u8>(i);
  return t;
}();

// Widens a colour field to 0..255 with rounding: a 5-bit value of 16 with max 31 gives (4080 + 15)
// / 31 = 132. A max of 0 marks an absent channel and yields 0 instead of a division by zero.
struct Channel {
  u32 mask, shift, max;
  u32 Widen(u32 pixel) const { return max ? (((pixel & mask) >> shift) * 255u + max / 2) / max : 0; }
};
Channel ChannelOf(u32 mask) {
  // countr_zero of 0 is 32, and shifting a 32-bit value by 32 is undefined, so an empty mask
  // leaves early. 0xF800 gives shift 11 and max 31.
  if (!mask) return {0, 0, 0};
  const u32 shift = static_cast<u32>(std::countr_zero(mask));
  return {mask, shift, mask >> shift};
}

template <u32 N>
void GreyRows(AlphaSurface* plane, const u8* bits, i32 pitch, i32 width, i32 height, const Channel (&c)[3], u8 flip) {
  for (i32 y = 0; y < height; ++y) {
    const u8* s = bits + static_cast<i64>(y) * pitch;
    u8* d = plane->GetRow(static_cast<u32>(y));
    for (i32 x = 0; x < width; ++x, s += N) {
      u32 px = 0;
      for (u32 b = 0; b < N; ++b) px |= static_cast<u32>(s[b]) << (8 * b);
      // The weights add up to 65536, so white stays exactly 255 after the shift. A flip of 0xFF
      // turns grey into 255 - grey.
      const u32 grey = (19595u * c[0].Widen(px) + 38469u * c[1].Widen(px) + 7472u * c[2].Widen(px)) >> 16;
      d[x] = static_cast<u8>(grey ^ flip);
    }
  }
}

// The mask pointer leads either into the plane held by owned or into the caller's memory, which
// then has to outlive the transition.
class MaskBlendWork : public TransitionWork {
 public:
  const u8* mask = nullptr;
  i32 pitch = 0;
  u32 duration = 1, elapsed = 0, edge = 2;
  i32 gain = 0, offset = 0;
  i32 maskWidth = 0, maskHeight = 0;
  u8 running = 1, hold = 0;
  std::unique_ptr<AlphaSurface> owned;
  u8 table[256];
};

void MaskUpdate(GameTask* task, MaskBlendWork* w, u32 time) {
  u32 e1 = w->elapsed + time;
  if (e1 >= w->duration) {
    e1 = w->duration;
    SetTaskAlive(task, false);
    w->running = 0;
  }
  i64 f = (static_cast<i64>(e1) * 65536) / w->duration;
  // The offset runs from -edge to 256, or backwards for a negative gain: edge 64 starts at -64, is
  // 96 halfway and ends at 256.
  if (w->gain < 0) f = 65536 - f;
  const i32 offset = static_cast<i32>(((static_cast<i64>(w->edge) + 256) * f) >> 16) - static_cast<i32>(w->edge);
  if (offset != w->offset) Invalidate(task, true);
  w->offset = offset;
  w->elapsed = e1;
}

i32 MaskStep(GameTask* task) {
  auto* w = WorkOf<MaskBlendWork>(task);
  MaskUpdate(task, w, w->running ? GetFrameElapsed() : 0);
  return 0;
}

i32 MaskDraw(GameTask* task) {
  auto* w = WorkOf<MaskBlendWork>(task);
  CDDS* scene = CoveredScene(w);
  if (!w->mask) {
    if (scene != w->drawTarget) CopyPixels(w->drawTarget, scene);
    return 0;
  }
  MakeLevelTable(w->table, w->offset, w->gain, kIdentity.data());
  const i32 width = w->oldFrame->GetWidth(), height = w->oldFrame->GetHeight();
  const i32 mw = std::min(width, w->maskWidth), mh = std::min(height, w->maskHeight);
  const Rect masked{0, 0, mw, mh};
  // Over the frame below the level rows read it and write the layer's frame.
  if (scene == w->drawTarget ||
      !BlendArea(w->drawTarget, scene, w->oldFrame, masked, 256, kBlendNormal, w->mask, w->pitch, w->table)) {
    if (scene != w->drawTarget) CopyPixels(w->drawTarget, scene);
    // The scene now lies in the target, which tells the loop below not to copy it there again.
    scene = w->drawTarget;
    BlendBlt(w->drawTarget, nullptr, 0, nullptr, 0, 0, w->oldFrame, 0, 0, w->mask, w->pitch, &masked, 256,
             kBlendNormal, w->table);
  }
  // A mask smaller than the screen: the rest changes as the brightest mask level.
  const i32 opacity = w->table[255] + (w->table[255] >> 7);
  // With an 800x600 frame and a 640x480 mask these are the strip right of x 640 at full height and
  // the strip below y 480 up to x 640, so the corner is not blended twice. The opacity above maps
  // table level 255 to 256.
  const Rect rest[2] = {{mw, 0, width, height}, {0, mh, mw, height}};
  for (const Rect& r : rest) {
    if (r.left >= r.right || r.top >= r.bottom) continue;
    if (scene != w->drawTarget) {
      if (BlendArea(w->drawTarget, scene, w->oldFrame, r, static_cast<u32>(opacity), kBlendNormal)) continue;
      CopyPixels(w->drawTarget, scene, &r);
    }
    BlendBlt(w->drawTarget, nullptr, 0, nullptr, r.left, r.top, w->oldFrame, 0, 0, nullptr, 0, &r, opacity,
             kBlendNormal, nullptr);
  }
  return 0;
}

// Without a mask the snapshot's brightness becomes one.
i32 MaskCaptureFromFrame(GameTask* task) {
  auto* w = WorkOf<MaskBlendWork>(task);
  // The capture has to come first, since the mask is made from its brightness.
  CaptureTransitionFrame(task);
  auto plane = std::make_unique<AlphaSurface>();
  if (!MakeMaskFromSurface(plane.get(), w->capture, 0)) {
    // The transition ends without its effect instead of ending the program.
    TRACE_ERROR();
    SetTaskAlive(task, false);
    return 0;
  }
  // The pointer stays good after the move below: only the ownership changes, the plane stays where
  // it is.
  w->mask = plane->GetTopRow();
  w->pitch = plane->GetPitch();
  w->owned = std::move(plane);
  return 0;
}

// Sets up the work for the public mask wipes. A mask size of 0 means the size of the old frame,
// and a null mask has one made at capture time. The plane in owned is moved only once the task
// exists, so an earlier failure leaves it with the caller.
bool StartMaskBlend(u32 duration, const u8* mask, i32 pitch, i32 maskWidth, i32 maskHeight, i32 width,
                    u32 drawOrder, std::unique_ptr<AlphaSurface>* owned) {
  if (!BeginTransition()) {
    TRACE_ERROR();
    return false;
  }
  // An edge of -1..1 has no ramp (and 0 would divide by zero).
  if (width >= -1 && width <= 1) {
    TRACE_ERROR();
    return false;
  }
  GameTask* task = Take<MaskBlendWork>("MaskBlend2", drawOrder);
  if (!task) return false;
  auto* w = WorkOf<MaskBlendWork>(task);
  width = width < -1024 ? -1024 : width > 1024 ? 1024 : width;
  w->edge = static_cast<u32>(width < 0 ? -width : width);
  // This is 256 / width in 16.16: a width of 256 gives 65536 and 64 gives 262144. The sign of the
  // width sets the direction of the wipe.
  w->gain = 0x1000000 / width;
  w->duration = ClampDuration(duration, 1);
  w->mask = mask;
  w->pitch = pitch;
  // MaskUpdate cannot reach this offset, so the call below sees a change and invalidates the task.
  w->offset = 0x7FFFFFFF;
  w->maskWidth = maskWidth > 0 ? maskWidth : w->oldFrame->GetWidth();
  w->maskHeight = maskHeight > 0 ? maskHeight : w->oldFrame->GetHeight();
  MaskUpdate(task, w, 0);
  if (owned) w->owned = std::move(*owned);
  w->coversLayer = true;
  return Launch(task, MaskStep, MaskDraw, mask ? CaptureTransitionFrame : MaskCaptureFromFrame);
}

}  // namespace

bool MakeMaskFromSurface(AlphaSurface* plane, CDDS* surface, i32 invert) {
  if (!plane || !surface || !plane->Create(static_cast<u32>(surface->GetWidth()), static_cast<u32>(surface->GetHeight()), 1, false)) {
    TRACE_ERROR();
    return false;
  }
  DDPixelFormat format{};
  if (!surface->GetPixelFormat(&format)) {
    TRACE_ERROR();
    return false;
  }
  const Channel c[3] = {ChannelOf(format.redMask), ChannelOf(format.greenMask), ChannelOf(format.blueMask)};
  u8* bits;
  i32 pitch;
  u32 bpp = 0;
  if (!surface->LockAndGetBitCount(&bits, &pitch, &bpp, nullptr)) {
    TRACE_ERROR();
    return false;
  }
  const u8 flip = invert > 0 ? 0xFF : 0;
  const i32 width = surface->GetWidth(), height = surface->GetHeight();
  switch (bpp / 8) {
    case 2: GreyRows<2>(plane, bits, pitch, width, height, c, flip); break;
    case 3: GreyRows<3>(plane, bits, pitch, width, height, c, flip); break;
    case 4: GreyRows<4>(plane, bits, pitch, width, height, c, flip); break;
    default: break;
  }
  surface->Unlock(nullptr);
  return true;
}

bool LoadMaskPlane(AlphaSurface* plane, u32 number) {
  char archive[512], entry[32];
  std::snprintf(archive, sizeof archive, "%smask.arc", DataFolder());
  std::snprintf(entry, sizeof entry, "mask%04lu.png", static_cast<unsigned long>(number));
  BoundedFile file;
  if (VarcOpenEntry(&file, archive, entry, nullptr, nullptr, nullptr, nullptr, nullptr) != 0) {
    TRACE_ERROR();
    return false;
  }
  const bool ok = LoadAlphaSurfaceFromPng(plane, &file);
  file.Close();
  if (!ok) TRACE_ERROR();
  return ok;
}

bool LoadMaskFromBg(AlphaSurface* plane, u32 bgId, i32 invert) {
  CDDS picture;
  if (!LoadBgPicture(&picture, bgId)) {
    TRACE_ERROR();
    return false;
  }
  // The plane receives computed grey values, so the picture may go away on return.
  return MakeMaskFromSurface(plane, &picture, invert);
}

// The zero sizes make StartMaskBlend take the old frame's size, so the buffer has to cover that
// many rows and columns.
bool MaskBlend2(u32 duration, const u8* mask, i32 pitch, i32 width, u32 drawOrder) {
  return StartMaskBlend(duration, mask, pitch, 0, 0, width, drawOrder, nullptr);
}

bool MaskBlend2FromMaskFile(u32 duration, u32 number, i32 width, u32 drawOrder) {
  // Number 0 asks for no file: the captured frame's own brightness serves as the mask.
  if (number == 0) return MaskBlend2(duration, nullptr, 0, width, drawOrder);
  auto plane = std::make_unique<AlphaSurface>();
  if (!LoadMaskPlane(plane.get(), number)) {
    TRACE_ERROR();
    return false;
  }
  // Row, pitch and size are read before StartMaskBlend moves the plane out of the pointer.
  const u8* row = plane->GetTopRow();
  const i32 pitch = plane->GetPitch();
  const i32 mw = static_cast<i32>(plane->GetWidth()), mh = static_cast<i32>(plane->GetHeight());
  if (!StartMaskBlend(duration, row, pitch, mw, mh, width, drawOrder, &plane)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool MaskBlend2FromBg(u32 duration, u32 bgId, i32 width, u32 drawOrder) {
  auto plane = std::make_unique<AlphaSurface>();
  if (!LoadMaskFromBg(plane.get(), bgId, 0)) {
    TRACE_ERROR();
    return false;
  }
  const u8* row = plane->GetTopRow();
  const i32 pitch = plane->GetPitch();
  const i32 mw = static_cast<i32>(plane->GetWidth()), mh = static_cast<i32>(plane->GetHeight());
  if (!StartMaskBlend(duration, row, pitch, mw, mh, width, drawOrder, &plane)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}
