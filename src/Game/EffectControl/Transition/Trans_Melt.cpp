// The melt-down (columns of the old picture sag and slide away) and the TV
// switch-off (the old picture collapses to a bright line and a point).
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Game/EffectControl/Transition/MeltFrame.h"
#include "Game/EffectControl/Transition/SceneBelowCopy.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameClock.h"
#include "Game/TaskUtility.h"
#include "LibApp/Random.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"
#include "LibFilter/Brightness.h"
#include "Platform/LargeBlock.h"

using namespace transition_detail;

namespace {

// Cubic Hermite value between p1 and p2 at t, with tangents from the
// neighbours scaled to the interval lengths.
float HermiteValue(float dt0, float dt1, float dt2, float p0, float p1, float p2, float p3, float t) {
  // The slope across both neighbouring intervals is scaled to the middle one: with equal
  // intervals, p0 = 0 and p2 = 100 give a tangent of 50. Intervals of zero length give a flat
  // tangent instead of a division by zero.
  const float m1 = (dt0 + dt1) > 0 ? (p2 - p0) / (dt0 + dt1) * dt1 : 0;
  const float m2 = (dt1 + dt2) > 0 ? (p3 - p1) / (dt1 + dt2) * dt1 : 0;
  const float t2 = t * t, t3 = t2 * t;
  // At t = 0 this is p1 and at t = 1 it is p2, so neighbouring segments meet at the keys.
  return (2 * t3 - 3 * t2 + 1) * p1 + (t3 - 2 * t2 + t) * m1 + (-2 * t3 + 3 * t2) * p2 + (t3 - t2) * m2;
}

// The three vectors hold one entry per column of the old frame. The offsets are fixed at the start
// and delay the columns, while rate and drop are scratch space that MeltDraw fills anew. The speed
// is an acceleration in 16.16.
class MeltWork : public TransitionWork {
 public:
  u32 duration = 10;
  i32 elapsed = 0;
  std::vector<i32> offsets;  // per column, -H..0
  std::vector<i32> rate, drop;
  u32 speed = 3;
  // The old frame by columns, made at the first 32-bit draw that can use it
  // (the old frame stays as it is while the transition runs).
  std::vector<u32, plat::LargeBlockAllocator<u32>> columns;
  const u8* columnsSource = nullptr;
  i32 columnsWidth = 0, columnsHeight = 0;
};

// A smooth random curve through 11 keys across the width.
void BuildOffsets(MeltWork* w, i32 width, i32 height) {
  i32 times[11];
  float values[11];
  for (i32 k = 0; k <= 10; ++k) {
    times[k] = (k * width) / 10;
    // The AND keeps the key within 0..height.
    values[k] = static_cast<float>(EngineRandom() & static_cast<u32>(height));
  }
  std::vector<float> v(static_cast<size_t>(width));
  for (i32 x = 0; x < width; ++x) {
    // The search below stops at segment 9, so key k + 1 is at most the last one, 10.
    i32 k = 0;
    while (k < 9 && x >= times[k + 1]) ++k;
    const float dt1 = static_cast<float>(times[k + 1] - times[k]);
    // The first and last segments lack an outer neighbour: they reuse their own length and the
    // nearest key value.
    const float dt0 = k > 0 ? static_cast<float>(times[k] - times[k - 1]) : dt1;
    const float dt2 = k + 2 <= 10 ? static_cast<float>(times[k + 2] - times[k + 1]) : dt1;
    const float p0 = values[k > 0 ? k - 1 : 0], p3 = values[k + 2 <= 10 ? k + 2 : 10];
    const float t = dt1 > 0 ? static_cast<float>(x - times[k]) / dt1 : 0;
    v[static_cast<size_t>(x)] = HermiteValue(dt0, dt1, dt2, p0, values[k], values[k + 1], p3, t);
  }
  // Starting both at 0 means the range takes in 0 even when the curve stays above it.
  float lo = 0, hi = 0;
  for (float f : v) {
    lo = std::min(lo, f);
    hi = std::max(hi, f);
  }
  // A range below 1 would make the scaling divide by almost nothing, so the columns get offset 0
  // and start together. Otherwise the curve is stretched to -height..0: with height 480 and a
  // range of 0..400, a value of 200 becomes 240 - 480 = -240.
  const bool flat = static_cast<i32>(hi - lo) == 0;
  for (i32 x = 0; x < width; ++x)
    w->offsets[static_cast<size_t>(x)] =
        flat ? 0 : static_cast<i32>((v[static_cast<size_t>(x)] - lo) * (static_cast<float>(height) / (hi - lo))) - height;
}

i32 MeltStep(GameTask* task) {
  auto* w = WorkOf<MeltWork>(task);
  w->elapsed += static_cast<i32>(GetFrameElapsed());
  if (w->elapsed >= static_cast<i32>(w->duration)) {
    w->elapsed = static_cast<i32>(w->duration);
    SetTaskAlive(task, false);
  }
  Invalidate(task, true);
  return 0;
}

i32 MeltDraw(GameTask* task) {
  auto* w = WorkOf<MeltWork>(task);
  const i32 width = std::min(w->drawTarget->GetWidth(), w->oldFrame->GetWidth());
  const i32 height = std::min(w->drawTarget->GetHeight(), w->oldFrame->GetHeight());
  // The per-column vectors are indexed up to width below, so a wider picture than they were made
  // for is not drawn.
  if (static_cast<i32>(w->offsets.size()) < width) return 0;
  const i64 t16 = (static_cast<i64>(w->elapsed) * 65536) / w->duration;
  const double s = w->speed / 65536.0;
  // Falling a full height at acceleration s takes sqrt(2 * height / s), and the added height makes
  // up for the one subtracted in d below. With height 480 and speed 3 this is 4579 + 480 = 5059,
  // where a column with offset 0 has dropped by about 480.
  const i64 tEnd = static_cast<i64>(std::sqrt(2.0 * height / s)) + height;
  const i32 t = static_cast<i32>((tEnd * t16) >> 16);
  for (i32 x = 0; x < width; ++x) {
    // A column rests until d is positive. Then s * d is its speed and s * d * d / 2 its distance,
    // both stored in 16.16.
    const i32 d = t - height + w->offsets[static_cast<size_t>(x)];
    w->rate[static_cast<size_t>(x)] = d > 0 ? static_cast<i32>(s * d * 65536) : 0;
    w->drop[static_cast<size_t>(x)] = d > 0 ? static_cast<i32>(s * d * d * 0.5 * 65536) : 0;
  }
  // Every pixel from the old frame or, where a column has fallen past it,
  // from the scene: read in the frame below where it can be, else brought up.
  CDDS* below = SeparateScene(w);
  if (!below) BringSceneUp(w);
  u8 *dst, *src, *back = nullptr;
  i32 dp, sp, bp = 0;
  u32 bits = 0, backBits = 0;
  if (!w->drawTarget->LockAndGetBitCount(&dst, &dp, &bits, nullptr)) return 0;
  if (!w->oldFrame->Lock(&src, &sp, nullptr)) {
    w->drawTarget->Unlock(nullptr);
    return 0;
  }
  const bool backLocked = below && below->LockAndGetBitCount(&back, &bp, &backBits, nullptr);
  // The frame below can serve as the source only if it locks and has the target's depth. Otherwise
  // the locks are released before BringSceneUp writes the target, and pointers and pitches are
  // fetched again afterwards.
  if (below && (!backLocked || backBits != bits)) {
    if (backLocked) below->Unlock(nullptr);
    w->oldFrame->Unlock(nullptr);
    w->drawTarget->Unlock(nullptr);
    BringSceneUp(w);
    below = nullptr;
    back = nullptr;
    if (!w->drawTarget->LockAndGetBitCount(&dst, &dp, &bits, nullptr)) return 0;
    if (!w->oldFrame->Lock(&src, &sp, nullptr)) {
      w->drawTarget->Unlock(nullptr);
      return 0;
    }
  }
  // Here the scene has already been brought into the target, so the rows read it in place.
  if (!back) {
    back = dst;
    bp = dp;
  }
  const i32 speed = static_cast<i32>(w->speed);
  i32* rate = w->rate.data();
  i32* drop = w->drop.data();
  const i32* offsets = w->offsets.data();
  // The vector frames address the old frame in 32-bit offsets and read ahead
  // of their writes.
  auto apart = [&](const u8* a, i32 ap, const u8* b, i32 bpitch) {
    return a + static_cast<i64>(ap) * height <= b || b + static_cast<i64>(bpitch) * height <= a;
  };
  // The vector paths need separate buffers, except that scene and target may be the same, positive
  // pitches and an old frame under 2 GiB. When this fails, the plain Rows templates do the same
  // job.
  const bool vectorOk = apart(src, sp, dst, dp) && (back == dst || apart(back, bp, dst, dp)) && sp > 0 && dp > 0 &&
                        bp > 0 && static_cast<i64>(sp) * height < (i64{1} << 31);
  switch (bits / 8) {
    case 2: {
      const melt_frame::Frame16Fn frame = melt_frame::GetFrame16();
      if (frame && vectorOk)
        frame(dst, dp, back, bp, src, sp, width, height, t, offsets, rate, drop, speed);
      else
        melt_frame::Rows<2>(dst, dp, back, bp, src, sp, width, height, t, offsets, rate, drop, speed);
      break;
    }
    case 3: melt_frame::Rows<3>(dst, dp, back, bp, src, sp, width, height, t, offsets, rate, drop, speed); break;
    case 4: {
      const melt_frame::ColumnFrame32Fn byColumns = melt_frame::GetColumnFrame32();
      const melt_frame::Frame32Fn frame = melt_frame::GetFrame32();
      // The transposed copy is keyed by source pointer, width and height, so it is rebuilt only
      // when one of them changes. The null columnsSource at the start forces the first build.
      if (byColumns && vectorOk &&
          (w->columnsSource != src || w->columnsWidth != width || w->columnsHeight != height)) {
        w->columns.resize(melt_frame::ColumnsSize(width, height));
        melt_frame::TransposeColumns32(w->columns.data(), src, sp, width, height);
        w->columnsSource = src;
        w->columnsWidth = width;
        w->columnsHeight = height;
      }
      if (byColumns && vectorOk)
        byColumns(dst, dp, back, bp, src, sp, w->columns.data(), width, height, t, offsets, rate, drop, speed);
      else if (frame && vectorOk)
        frame(dst, dp, back, bp, src, sp, width, height, t, offsets, rate, drop, speed);
      else
        melt_frame::Rows<4>(dst, dp, back, bp, src, sp, width, height, t, offsets, rate, drop, speed);
      break;
    }
    default: break;
  }
  // The below pointer is null again if the fallback ran, so a surface is not unlocked twice.
  if (below) below->Unlock(nullptr);
  w->oldFrame->Unlock(nullptr);
  w->drawTarget->Unlock(nullptr);
  return 0;
}

// {time, height, width, glow x, glow y, glow opacity}
constexpr u32 kTvKeys[9][6] = {{0, 65536, 65536, 0, 0, 0},          {260, 655, 65536, 0, 0, 0},
                               {280, 327, 65536, 0, 0, 0},          {300, 327, 65536, 0, 0, 0},
                               {380, 327, 32768, 0, 0, 256},        {400, 327, 0, 131072, 26214, 256},
                               {460, 327, 0, 6553, 6553, 256},      {461, 327, 0, 65536, 98304, 256},
                               {700, 327, 0, 0, 0, 256}};

// The fields of out follow the order of a key row, and its initial values show the picture at full
// size.
class TvWork : public TransitionWork {
 public:
  u32 elapsed = 0;
  u32 out[6] = {0, 65536, 65536, 0, 0, 0};
};

// Finds the key segment around elapsed and blends its two rows linearly. At 130, halfway through
// the first segment, the height is 33095, midway between 65536 and 655.
void TvInterpolate(TvWork* w) {
  u32 k = 0;
  while (k < 7 && w->elapsed >= kTvKeys[k + 1][0]) ++k;
  const u32 span = kTvKeys[k + 1][0] - kTvKeys[k][0];
  // Capping at the span holds the last key's values once the time has passed it.
  const u32 into = std::min(w->elapsed - kTvKeys[k][0], span);
  const i64 fraction = span ? (static_cast<i64>(into) * 65536) / span : 65536;
  w->out[0] = w->elapsed;
  for (u32 i = 1; i < 6; ++i) {
    // The keys are unsigned, but values that shrink give a negative difference, hence the signed
    // 64-bit copies.
    const i64 a = kTvKeys[k][i], b = kTvKeys[k + 1][i];
    w->out[i] = static_cast<u32>(a + (((b - a) * fraction) >> 16));
  }
}

i32 TvStep(GameTask* task) {
  auto* w = WorkOf<TvWork>(task);
  // Elapsed is capped at the last key's time, 700, which is also where the task ends.
  w->elapsed = std::min(w->elapsed + GetFrameElapsed(), kTvKeys[8][0]);
  TvInterpolate(w);
  Invalidate(task, false);
  if (w->elapsed >= kTvKeys[8][0]) KillTask(task);
  return 0;
}

i32 TvDraw(GameTask* task) {
  auto* w = WorkOf<TvWork>(task);
  // The picture covers a part of the screen at most: the scene is brought up
  // under it in one copy, as the compositor would copy it.
  BringSceneUp(w);
  CDDS* target = w->drawTarget;
  // Half the size in 16.16: a width of 640 gives 320 * 65536, the middle of the screen.
  const i32 cx = target->GetWidth() * 32768, cy = target->GetHeight() * 32768;
  const i32 sx = static_cast<i32>(w->out[2]), sy = static_cast<i32>(w->out[1]);
  const Rect screen{0, 0, target->GetWidth(), target->GetHeight()};
  const Rect source{0, 0, w->capture->GetWidth(), w->capture->GetHeight()};
  Rect bounds{0, 0, 0, 0};
  const bool any = GetTransformBltBounds(&bounds, &screen, &source, cx, cy, sx, sy, 0);
  BlendBltTransform(target, nullptr, w->capture, nullptr, 0, nullptr, 256, kBlendCopy, cx, cy, sx, sy, 0);
  // Only the area of the picture is brightened, so the scene around it keeps its look. The amount
  // is 0 at full height and 127 once the height is down to 655.
  if (any && bounds.left < bounds.right && bounds.top < bounds.bottom)
    FilterBrightness(target, nullptr, target, &bounds, nullptr, static_cast<i32>((256 - (w->out[1] >> 8)) >> 1));
  // The glow layer has no picture of its own.
  return 0;
}

}  // namespace

bool MeltDown(u32 duration, u32 speedLevel, u32 drawOrder) {
  if (!BeginTransition()) {
    TRACE_ERROR();
    return false;
  }
  GameTask* task = Take<MeltWork>("MeltDown", drawOrder);
  if (!task) return false;
  auto* w = WorkOf<MeltWork>(task);
  w->duration = ClampDuration(duration, 10);
  const i32 width = w->oldFrame->GetWidth(), height = w->oldFrame->GetHeight();
  const double x = (speedLevel & 0xFF) / 255.0;
  const double low = static_cast<double>(0.03f), span = static_cast<double>(0.48f) - static_cast<double>(0.03f);
  // The level acts by its square, which gives finer steps at the slow end, and the height scales
  // the result. At height 480, level 0 gives 4 and level 255 gives 65. The minimum of 3 keeps
  // MeltDraw from dividing by zero.
  const i64 speed = static_cast<i64>(65536.0 * (low + span * x * x) / height);
  w->speed = static_cast<u32>(speed < 3 ? 3 : speed);
  // A negative width would turn into a huge size in the casts below.
  if (width <= 0) {
    TRACE_ERROR();
    return Abandon(task);
  }
  // Zeroed first: a uniform melt when the curve cannot be built.
  w->offsets.assign(static_cast<size_t>(width), 0);
  w->rate.assign(static_cast<size_t>(width), 0);
  w->drop.assign(static_cast<size_t>(width), 0);
  // BuildOffsets writes by index, so offsets must have its full size before this call.
  BuildOffsets(w, width, height);
  w->coversLayer = true;
  return Launch(task, MeltStep, MeltDraw);
}

// Duration and level are ignored: the key table alone sets the timing.
bool TvPowerSwitch(u32, u32, u32 drawOrder) {
  if (!BeginTransition()) {
    TRACE_ERROR();
    return false;
  }
  GameTask* task = Take<TvWork>("TvPowerSwitch", drawOrder);
  if (!task) return false;
  auto* w = WorkOf<TvWork>(task);
  w->oldFrame = nullptr;  // draws from the capture surface
  task->RemoveFlags(GameTask::kNoAutoInvalidate);
  // Fills out from the first key, so it holds the full-size picture before the first step runs.
  TvInterpolate(w);
  w->coversLayer = true;
  return Launch(task, TvStep, TvDraw);
}
