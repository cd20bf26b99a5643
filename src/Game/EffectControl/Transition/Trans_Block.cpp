// Block transitions: the ordered 4x4 dither, the mosaic, the rolling box and
// the flip through the centre line.
#include <cmath>
#include <cstring>
#include <vector>

#include "Game/EffectControl/Transition/CellRows.h"
#include "Game/EffectControl/Transition/SceneBelowCopy.h"
#include "Game/EffectControl/Transition/SceneRows.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameClock.h"
#include "Game/SurfaceUtility.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"
#include "LibFilter/Mosaic.h"

using namespace transition_detail;

namespace {

constexpr u8 kCellOrder[16][2] = {{0, 0}, {2, 2}, {0, 2}, {2, 0}, {1, 1}, {3, 3}, {1, 3}, {3, 1},
                                  {0, 1}, {2, 3}, {0, 3}, {2, 1}, {1, 0}, {3, 2}, {1, 2}, {3, 0}};

class DotWork : public TransitionWork {
 public:
  u32 scale = 1, duration = 1, elapsed = 0;
  u8 mask[4][4];
};

i32 DotStep(GameTask* task) {
  auto* w = WorkOf<DotWork>(task);
  const u32 e1 = w->elapsed + GetFrameElapsed();
  auto position = [&](u32 e) {
    const u64 v = (static_cast<u64>(e) * 256u + w->scale / 2) / w->scale;
    return static_cast<u32>(v > 16 ? 16 : v);
  };
  for (u32 i = position(w->elapsed), end = position(e1); i < end; ++i) {
    u8& cell = w->mask[kCellOrder[i][1]][kCellOrder[i][0]];
    if (cell) {
      cell = 0;
      Invalidate(task, false);
    }
  }
  w->elapsed = e1;
  if (e1 >= w->duration) {
    w->elapsed = w->duration;
    SetTaskAlive(task, false);
  }
  return 0;
}

// Pixels of cells still set take the old frame.
template <u32 N>
void CopyCells(u8* dst, i32 dstPitch, const u8* src, i32 srcPitch, i32 width, i32 height, const u8 (&mask)[4][4]) {
  for (i32 y = 0; y < height; ++y) {
    u8* d = dst + static_cast<i64>(y) * dstPitch;
    const u8* s = src + static_cast<i64>(y) * srcPitch;
    const u8* row = mask[y & 3];
    const u32 set = (row[0] != 0) + (row[1] != 0) + (row[2] != 0) + (row[3] != 0);
    // Whole rows are copied or left at once; only mixed rows go cell by cell.
    if (set == 0) continue;
    if (set == 4) {
      std::memcpy(d, s, static_cast<size_t>(width) * N);
      continue;
    }
    i32 x = 0;
    if constexpr (N == 2) {
      // Four pixels repeat the row's pattern: 16 bytes at a time, each byte
      // taken from the old frame or kept under a byte mask. (At 32 bits the
      // strided pixel copies measured no slower.)
      typedef u8 V16 __attribute__((vector_size(16)));
      V16 m{};
      for (u32 i = 0; i < 16; ++i) m[i] = row[(i / N) & 3] ? 0xFF : 0;
      constexpr i32 step = 16 / N;
      for (; x + step <= width; x += step) {
        V16 a, b;
        std::memcpy(&a, s + x * N, 16);
        std::memcpy(&b, d + x * N, 16);
        const V16 o = (a & m) | (b & ~m);
        std::memcpy(d + x * N, &o, 16);
      }
    }
    for (u32 c = 0; c < 4; ++c) {
      if (!row[c]) continue;
      i32 first = x + static_cast<i32>((c - static_cast<u32>(x)) & 3);
      for (i32 p = first; p < width; p += 4) std::memcpy(d + p * N, s + p * N, N);
    }
  }
}

// The covering draw: each pixel from the old frame where its cell is still
// set, else from the scene below; every pixel written once.
template <u32 N>
void SelectCells(u8* dst, i32 dstPitch, const u8* old, i32 oldPitch, const u8* scene, i32 scenePitch, i32 width,
                 i32 height, const u8 (&mask)[4][4]) {
  const size_t rowBytes = static_cast<size_t>(width) * N;
  const cell_rows::SelectRowFn selectRow = N != 3 ? cell_rows::GetSelectRow() : nullptr;
  // Four pixels repeat a row's pattern, so a byte mask of 16 bytes (four or
  // eight pixels) selects a whole vector at a time. The four rows' masks are
  // made once a frame: built byte by byte per row, the vector read back
  // stalled on the bytes just stored.
  typedef u8 V16 __attribute__((vector_size(16)));
  alignas(16) u8 patterns[4][16];
  u32 set[4];
  for (u32 r = 0; r < 4; ++r) {
    set[r] = (mask[r][0] != 0) + (mask[r][1] != 0) + (mask[r][2] != 0) + (mask[r][3] != 0);
    for (u32 i = 0; i < 16; ++i) patterns[r][i] = mask[r][(i / N) & 3] ? 0xFF : 0;
  }
  for (i32 y = 0; y < height; ++y) {
    u8* d = dst + static_cast<i64>(y) * dstPitch;
    const u8* o = old + static_cast<i64>(y) * oldPitch;
    const u8* s = scene + static_cast<i64>(y) * scenePitch;
    const u8* row = mask[y & 3];
    const u32 rowSet = set[y & 3];
    if (rowSet == 0 || rowSet == 4) {
      std::memcpy(d, rowSet ? o : s, rowBytes);
      continue;
    }
    if (selectRow) {
      selectRow(d, o, s, rowBytes, patterns[y & 3]);
      continue;
    }
    size_t x = 0;
    if constexpr (N != 3) {
      V16 m;
      std::memcpy(&m, patterns[y & 3], 16);
      for (; x + 16 <= rowBytes; x += 16) {
        V16 a, b;
        std::memcpy(&a, o + x, 16);
        std::memcpy(&b, s + x, 16);
        const V16 v = (a & m) | (b & ~m);
        std::memcpy(d + x, &v, 16);
      }
    }
    for (size_t p = x / N; p < static_cast<size_t>(width); ++p)
      std::memcpy(d + p * N, (row[p & 3] ? o : s) + p * N, N);
  }
}

// The cells drawn over the draw target's scene, or with scene (the frame
// below) every pixel from one of the two. False, nothing drawn, when a
// surface cannot be read or the scene's pixel size differs.
bool DrawDots(DotWork* w, CDDS* scene) {
  CDDS* dst = w->drawTarget;
  CDDS* src = w->oldFrame;
  const i32 width = std::min(dst->GetWidth(), src->GetWidth()), height = std::min(dst->GetHeight(), src->GetHeight());
  u8 *d, *s, *b = nullptr;
  i32 dp, sp, bp = 0;
  u32 bits = 0, sceneBits = 0;
  if (!dst->LockAndGetBitCount(&d, &dp, &bits, nullptr)) return false;
  if (!src->Lock(&s, &sp, nullptr)) {
    dst->Unlock(nullptr);
    return false;
  }
  bool ok = true;
  if (scene) {
    ok = scene->LockAndGetBitCount(&b, &bp, &sceneBits, nullptr);
    if (ok && sceneBits != bits) {
      scene->Unlock(nullptr);
      ok = false;
    }
  }
  if (ok) {
    switch (bits / 8) {
      case 2:
        if (scene) SelectCells<2>(d, dp, s, sp, b, bp, width, height, w->mask);
        else CopyCells<2>(d, dp, s, sp, width, height, w->mask);
        break;
      case 3:
        if (scene) SelectCells<3>(d, dp, s, sp, b, bp, width, height, w->mask);
        else CopyCells<3>(d, dp, s, sp, width, height, w->mask);
        break;
      case 4:
        if (scene) SelectCells<4>(d, dp, s, sp, b, bp, width, height, w->mask);
        else CopyCells<4>(d, dp, s, sp, width, height, w->mask);
        break;
      default: break;
    }
  }
  if (scene && ok) scene->Unlock(nullptr);
  src->Unlock(nullptr);
  dst->Unlock(nullptr);
  return ok;
}

i32 DotDraw(GameTask* task) {
  auto* w = WorkOf<DotWork>(task);
  CDDS* scene = SeparateScene(w);
  if (scene && DrawDots(w, scene)) return 0;
  BringSceneUp(w);
  DrawDots(w, nullptr);
  return 0;
}

class MosaicWork : public TransitionWork {
 public:
  u32 duration = 10, elapsed = 0;
  i32 half = 5;
  i32 largest = 100;
  i32 block = 1;
};

i32 MosaicStep(GameTask* task) {
  auto* w = WorkOf<MosaicWork>(task);
  u32 e1 = w->elapsed + GetFrameElapsed();
  if (e1 >= w->duration) {
    e1 = w->duration;
    SetTaskAlive(task, false);
  }
  const double t = static_cast<double>(e1) / w->duration;
  const double f = static_cast<i32>(e1) < w->half ? 2 * t : 2 * (1 - t);
  const i32 block = std::max(1, static_cast<i32>(f * f * f * w->largest));
  if (block != w->block) Invalidate(task, true);
  w->block = block;
  w->elapsed = e1;
  return 0;
}

i32 MosaicDraw(GameTask* task) {
  auto* w = WorkOf<MosaicWork>(task);
  // The mosaic goes straight from the picture it reads to the screen: no
  // copy of the old frame first and no temporary image for the in-place case.
  CDDS* scene = SeparateScene(w);
  if (!scene) BringSceneUp(w);
  if (static_cast<i32>(w->elapsed) < w->half) {
    if (w->drawTarget->GetAlpha() || w->oldFrame->GetAlpha()) {
      CopySurface(w->drawTarget, w->oldFrame);
      FilterMosaic(w->drawTarget, nullptr, w->drawTarget, nullptr, w->block, w->block);
      return 0;
    }
    w->drawTarget->GetMosaicAreas().Copy(&w->oldFrame->GetMosaicAreas(), nullptr);
    MosaicInto(w->drawTarget, w->oldFrame, w->block, w->block);
    return 0;
  }
  MosaicInto(w->drawTarget, scene ? scene : w->drawTarget, w->block, w->block);
  return 0;
}

// The new scene as drawn this frame, kept for a transformed draw.
class PrivateSceneWork : public TransitionWork {
 public:
  CDDS scene;
  u32 duration = 10, elapsed = 0;
  u8 horizontal = 0;
  scene_rows::Scratch scratch;  // the in-place draw's
  bool Create() {
    return scene.CreateSurface(static_cast<i32>(GetScreenWidth()), static_cast<i32>(GetScreenHeight()),
                               DDSCAPS_SYSTEMMEMORY, kNoColorKey);
  }
  // Adds time; true when the end was reached (the task ended).
  bool Update(GameTask* task, u32 time) {
    u32 e1 = elapsed + time;
    bool done = false;
    if (e1 >= duration) {
      e1 = duration;
      SetTaskAlive(task, false);
      done = true;
    }
    elapsed = e1;
    return done;
  }
};

void DrawCentred(CDDS* dst, CDDS* src, i32 cx, i32 cy, i32 sx, i32 sy, i32 opacity, u32 mode) {
  BlendBltTransform(dst, nullptr, src, nullptr, 0, nullptr, opacity, mode, cx, cy, sx, sy, 0);
}

class BoxWork : public PrivateSceneWork {
 public:
  u8 reversed = 0;
  i32 centreX[2] = {0, 0}, centreY[2] = {0, 0}, scale[2] = {0, 0};
  i32 seam = 0;
  scene_rows::ScaledRows face0;  // the old face's plan in the in-place draw
};

void BoxUpdate(GameTask* task, BoxWork* w, u32 time) {
  w->Update(task, time);
  const float t = static_cast<float>(w->elapsed) / static_cast<float>(w->duration);
  float a = static_cast<float>(M_PI / 2) * t;
  if (w->reversed) a = -a;
  const float s = std::sin(a), c = std::cos(a);
  const float p = -0.5f * c - 0.5f * s, q = 0.5f * c - 0.5f * s;
  const i32 length = w->horizontal ? w->scene.GetWidth() : w->scene.GetHeight();
  const float faces[2][2] = {{p, q}, {w->reversed ? -q : q, w->reversed ? p : -p}};
  for (u32 k = 0; k < 2; ++k) {
    const float u = faces[k][0], v = faces[k][1];
    const i32 centre = static_cast<i32>(static_cast<float>(length) * (u + (v - u) * 0.5f + 0.5f) * 65536.0f);
    (w->horizontal ? w->centreX[k] : w->centreY[k]) = centre;
    w->scale[k] = static_cast<i32>((v - u) * 65536.0f);
  }
  w->seam = static_cast<i32>(((w->reversed ? p : q) + 0.5f) * static_cast<float>(length));
  Invalidate(task, true);
}

i32 BoxStep(GameTask* task) {
  BoxUpdate(task, WorkOf<BoxWork>(task), GetFrameElapsed());
  return 0;
}

i32 BoxDraw(GameTask* task) {
  auto* w = WorkOf<BoxWork>(task);
  auto scales = [&](u32 k, i32* sx, i32* sy) {
    *sx = w->horizontal ? w->scale[k] : 65536;
    *sy = w->horizontal ? 65536 : w->scale[k];
  };
  // The line that fills the gap the rounding leaves between the faces.
  const i32 from = w->reversed ? w->seam + 1 : w->seam - 2;
  const i32 dir = w->reversed ? -1 : 1;
  const i32 width = w->drawTarget->GetWidth(), height = w->drawTarget->GetHeight();
  i32 sx, sy;
  scene_rows::Face faces[2];
  for (u32 k = 0; k < 2; ++k) {
    scales(k, &sx, &sy);
    faces[k] = {w->centreX[k], w->centreY[k], sx, sy};
  }
  const bool rows = width == w->scene.GetWidth() && height == w->scene.GetHeight();
  // Over the frame below where it can be read there, else over the scene
  // brought up into the draw target.
  CDDS* below = SeparateScene(w);
  if (rows && below &&
      scene_rows::BoxFacesOver(&w->scratch, &w->face0, w->drawTarget, below, w->oldFrame, faces[0], faces[1],
                               w->horizontal != 0, from, dir))
    return 0;
  BringSceneUp(w);
  if (rows && scene_rows::BoxFaces(&w->scratch, &w->face0, w->drawTarget, w->oldFrame, faces[0], faces[1],
                                   w->horizontal != 0, from, dir))
    return 0;
  CopySurface(&w->scene, w->drawTarget);
  scales(0, &sx, &sy);
  DrawCentred(w->drawTarget, w->oldFrame, w->centreX[0], w->centreY[0], sx, sy, 256, kBlendCopy);
  const Rect line = w->horizontal ? Rect{from, 0, from + 1, height} : Rect{0, from, width, from + 1};
  for (i32 k = 1; k <= 3; ++k)
    ScrollSurfaceRect(w->drawTarget, nullptr, &line, w->horizontal ? dir * k : 0, w->horizontal ? 0 : dir * k);
  scales(1, &sx, &sy);
  DrawCentred(w->drawTarget, &w->scene, w->centreX[1], w->centreY[1], sx, sy, 256, kBlendCopy);
  return 0;
}

class FlipWork : public PrivateSceneWork {
 public:
  u8 growing = 0;
  i32 scale = 0;
  // Per row of the old frame, the byte 3 all its pixels share (-1 none): the
  // growing flip keeps it under the scaled scene without reading it again.
  std::vector<i16> oldTops;
};

i32 FlipCapture(GameTask* task) {
  auto* w = WorkOf<FlipWork>(task);
  const i32 result = CaptureTransitionFrame(task);
  if (w->growing) scene_rows::RowTopBytes(&w->oldTops, w->oldFrame);
  return result;
}

void FlipUpdate(GameTask* task, FlipWork* w, u32 time) {
  w->Update(task, time);
  const float a = static_cast<float>(w->elapsed) / static_cast<float>(w->duration) * static_cast<float>(M_PI / 2);
  w->scale = static_cast<i32>((w->growing ? std::sin(a) : std::cos(a)) * 65536.0f);
  Invalidate(task, true);
}

i32 FlipStep(GameTask* task) {
  FlipUpdate(task, WorkOf<FlipWork>(task), GetFrameElapsed());
  return 0;
}

// Whether the growing flip's two copies of the old frame (either side of the
// centre line c) cover the whole length, so that its rows can take the old
// frame whole.
bool PartsCover(const FlipWork* w, i32 c) {
  const i32 length = w->horizontal ? w->drawTarget->GetWidth() : w->drawTarget->GetHeight();
  return c + 1 >= 0 && c - 2 <= length;
}

i32 FlipDraw(GameTask* task) {
  auto* w = WorkOf<FlipWork>(task);
  CDDS* target = w->drawTarget;
  const i32 width = target->GetWidth(), height = target->GetHeight();
  const i32 sx = w->horizontal ? w->scale : 65536, sy = w->horizontal ? 65536 : w->scale;
  const i32 cx = width * 32768, cy = height * 32768;
  const i32 length = w->horizontal ? width : height;
  const i32 c = length / 2 - static_cast<i32>((static_cast<i64>(length) * w->scale) / 131072);
  // From the frame below where it can be read there: the old frame scaled
  // over the scene, or the scene scaled over the old frame.
  if (CDDS* below = SeparateScene(w)) {
    if (!w->growing && scene_rows::ScaledOver(&w->scratch, target, below, w->oldFrame, cx, cy, sx, sy, nullptr, 0))
      return 0;
    if (w->growing && PartsCover(w, c) &&
        scene_rows::ScaledOver(&w->scratch, target, w->oldFrame, below, cx, cy, sx, sy, nullptr, 0, &w->oldTops))
      return 0;
  }
  BringSceneUp(w);
  if (!w->growing) {
    DrawCentred(target, w->oldFrame, cx, cy, sx, sy, 256, kBlendCopy);
    return 0;
  }
  // In place: the two parts' copies of the old frame cover the length between them.
  if (PartsCover(w, c) && width == w->scene.GetWidth() && height == w->scene.GetHeight() &&
      scene_rows::OldUnderScaledScene(&w->scratch, target, w->oldFrame, cx, cy, sx, sy))
    return 0;
  CopySurface(&w->scene, target);
  const Rect parts[2] = {w->horizontal ? Rect{0, 0, c + 1, height} : Rect{0, 0, width, c + 1},
                         w->horizontal ? Rect{c - 2, 0, width, height} : Rect{0, c - 2, width, height}};
  for (const Rect& r : parts)
    BlendBlt(target, nullptr, 0, nullptr, r.left, r.top, w->oldFrame, 0, 0, nullptr, 0, &r, 256, kBlendCopy, nullptr);
  DrawCentred(target, &w->scene, cx, cy, sx, sy, 256, kBlendCopy);
  return 0;
}

}  // namespace

bool Dot4x4(u32 duration, u32 drawOrder) {
  if (!BeginTransition()) {
    TRACE_ERROR();
    return false;
  }
  GameTask* task = Take<DotWork>("Dot4x4", drawOrder);
  if (!task) return false;
  auto* w = WorkOf<DotWork>(task);
  w->duration = ClampDuration(duration, 1);
  // A zero time scale would divide by zero.
  w->scale = std::max(1u, (duration & 0xFFFFFFu) * 16u);
  std::memset(w->mask, 0xFF, sizeof w->mask);
  w->coversLayer = true;
  return Launch(task, DotStep, DotDraw);
}

bool Mosaic(u32 duration, u32 drawOrder) {
  if (!BeginTransition()) {
    TRACE_ERROR();
    return false;
  }
  GameTask* task = Take<MosaicWork>("Mosaic", drawOrder);
  if (!task) return false;
  auto* w = WorkOf<MosaicWork>(task);
  w->duration = ClampDuration(duration, 10);
  w->half = static_cast<i32>(w->duration / 2);
  w->coversLayer = true;
  return Launch(task, MosaicStep, MosaicDraw);
}

bool BoxRolling(u32 duration, u32 direction, u32 drawOrder) {
  if (!BeginTransition()) {
    TRACE_ERROR();
    return false;
  }
  GameTask* task = Take<BoxWork>("BoxRolling", drawOrder);
  if (!task) return false;
  auto* w = WorkOf<BoxWork>(task);
  const u32 d = direction > 3 ? 3 : direction;
  w->horizontal = (d & 1) != 0;
  w->reversed = d == 1 || d == 2;
  w->duration = ClampDuration(duration, 10);
  if (!w->Create()) {
    TRACE_ERROR();
    return Abandon(task);
  }
  const i32 width = w->scene.GetWidth(), height = w->scene.GetHeight();
  for (u32 k = 0; k < 2; ++k) {
    w->centreX[k] = (width / 2) * 65536;
    w->centreY[k] = (height / 2) * 65536;
  }
  BoxUpdate(task, w, 0);
  w->coversLayer = true;
  return Launch(task, BoxStep, BoxDraw);
}

bool RollFlip(u32 duration, u32 variant, u32 drawOrder) {
  if (!BeginTransition()) {
    TRACE_ERROR();
    return false;
  }
  GameTask* task = Take<FlipWork>("RollFlip", drawOrder);
  if (!task) return false;
  auto* w = WorkOf<FlipWork>(task);
  const u32 v = variant > 3 ? 3 : variant;
  w->horizontal = (v & 1) == 0;
  w->growing = v < 2;
  w->duration = ClampDuration(duration, 10);
  if (!w->Create()) {
    TRACE_ERROR();
    return Abandon(task);
  }
  FlipUpdate(task, w, 0);
  w->coversLayer = true;
  return Launch(task, FlipStep, FlipDraw, FlipCapture);
}
