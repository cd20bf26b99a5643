/*
 * Runs the one transition task held in the stage's slot and supplies the helpers that the effects
 * share. An effect calls BeginTransition, takes a task with its work object, fills that in and
 * passes it to Launch. The first draw goes to a capture action that snapshots the old picture, and
 * the effect's own draw then composes it with the scene. A start that fails after the task is
 * created goes through Abandon, which empties the slot again.
 */
#include "Game/EffectControl/Transition/Transition.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AppMode.h"
#include "Game/EffectControl/Transition/Trans_BlendFrame.h"
#include "Game/EngineContext.h"
#include "Game/FrameClock.h"
#include "Game/FrameSurfaces.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/BlitLoops.h"
#include "LibDx/DDS.h"
#include "Game/SurfaceUtility.h"

namespace {

GameTask*& Slot() { return Engine().stage->transitionTask; }

}  // namespace

GameTask* GetTransitionTask() { return Slot(); }

// A finished task can still sit in the slot, so a filled slot alone does not mean running.
bool IsTransitionRunning() { return Slot() && Slot()->IsAlive(); }

void StopTransition() { KillTask(Slot()); }

void KillTransitionAndSlot() { KillTaskAndSlot(Slot()); }

// Refuses while a transition is alive. A finished one left in the slot has its release callback
// run first, so its work is gone before the slot is used again.
bool BeginTransition() {
  GameTask* task = Slot();
  if (!task) return true;
  if (task->IsAlive()) {
    TRACE_ERROR();
    return false;
  }
  task->CallReleaseCallback();
  return true;
}

// Runs as the action of the waiting task, which is the argument here, not the transition. It
// clears that action once the transition has ended.
i32 WaitForTransition(GameTask* task) {
  if (IsTransitionRunning()) return 0;
  task->SetAction(nullptr, 0);
  return 0;
}

i32 WaitForTransitionOrSkip(GameTask* task) {
  if (GetScenarioState().waitHooks->IsWaitSkipInput()) KillTask(Slot());
  return WaitForTransition(task);
}

// Clears its own draw action at the end, so the snapshot is taken once and later draws cannot
// overwrite the old picture.
i32 CaptureTransitionFrame(GameTask* task) {
  auto* work = static_cast<TransitionWork*>(task->GetWork());
  if (work && work->capture && work->drawTarget)
    BlendBlt(work->capture, nullptr, 0, nullptr, 0, 0, work->drawTarget, 0, 0, nullptr, 0, nullptr, 256, kBlendCopy,
             nullptr);
  // Set only after the copy, because the layer must still be drawn for the snapshot.
  if (work && work->coversLayer) task->AddFlags(GameTask::kCoversLayer);
  task->SetDrawAction(nullptr, 0);
  return 0;
}

namespace transition_detail {

GameTask* TakeTask(const char* name, u32 drawOrder, TaskWork* (*make)()) {
  GameTask* task = CreateTaskInTable(&Slot(), 0, "");
  if (!task) {
    TRACE_ERROR();
    return nullptr;
  }
  // A reused task may still carry the work of its last transition, which must go before SetWork
  // installs the new one.
  ReleaseTaskWork(task);
  TransitionWork* work = static_cast<TransitionWork*>(make());
  if (!work) {
    Abandon(task);
    TRACE_ERROR();
    return nullptr;
  }
  task->SetWork(work);
  // From here the task owns the work, so the later failure path frees it through Abandon.
  task->SetReleaseCallback(ReleaseTaskWork);
  work->name = name;
  // A reused task must not skip the copy under its snapshot.
  task->RemoveFlags(GameTask::kCoversLayer);
  task->AddFlags(GameTask::kAlive | GameTask::kVisible);
  task->CallVisibleCallback(1);
  task->SetPriority(0x1000009);
  task->SetDrawPriority(drawOrder);
  work->drawTarget = GetDrawTarget();
  work->oldFrame = GetWorkSurface();
  work->capture = GetWorkSurface();
  if (!work->drawTarget || !work->capture) {
    Abandon(task);
    TRACE_ERROR();
    return nullptr;
  }
  return task;
}

// On failure Abandon may have deleted the task, so the caller must not touch it or its work after
// a false result.
bool Launch(GameTask* task, TaskProc step, TaskProc draw, TaskProc capture) {
  task->SetAction(AdvanceTaskAction, TaskArg(step));
  task->SetDrawAction(capture, TaskArg(draw));
  if (!AddTask(0, task, true)) return Abandon(task);
  return true;
}

// Always returns false, so a failing start can return its result directly.
bool Abandon(GameTask* task) {
  if (!task) return false;
  // Never left alive in the slot: every later start would be refused.
  const bool linked = task->IsLinked();
  task->SetFlags(0);
  task->CallAliveCallback(0);
  ReleaseTaskWork(task);
  // The work has just been released by hand, so the callback is removed to keep it from running a
  // second time.
  task->SetReleaseCallback(nullptr);
  task->ClearSlot();
  // Only a task outside the task list is deleted here; a linked one is still referenced by the
  // list.
  if (!linked) delete task;
  return false;
}

bool Advance(GameTask* task, u32* elapsed, u32 duration) {
  *elapsed += GetFrameElapsed();
  // Storing the duration itself keeps elapsed / duration from passing 1: 990 + 16 with a duration
  // of 1000 is stored as 1000 and ends the task.
  if (*elapsed < duration) return false;
  *elapsed = duration;
  SetTaskAlive(task, false);
  return true;
}

void Invalidate(GameTask* task, bool force) { InvalidateTaskRect(task, force, nullptr); }

// Effects divide by the result, so low must be at least 1.
u32 ClampDuration(u32 duration, u32 low) { return duration < low ? low : duration > 30000 ? 30000 : duration; }

// Getting the draw target back means there is no separate layer below and the scene is already in
// the target; callers compare the two to choose their path.
CDDS* SceneBelow(const TransitionWork* work) {
  CDDS* below = GetLayerBelow();
  return below ? below : work->drawTarget;
}

void BlendOverScene(TransitionWork* work, CDDS* src, i32 opacity, u32 mode) {
  CDDS* scene = SceneBelow(work);
  if (scene != work->drawTarget) {
    BlendOnto(work->drawTarget, scene, src, opacity, mode);
    return;
  }
  // The level is unsigned, so a negative opacity has to become 0 before the cast; 300 becomes 256.
  const u32 level = static_cast<u32>(opacity < 0 ? 0 : opacity > 256 ? 256 : opacity);
  if (!BlendFrames(work->drawTarget, work->drawTarget, src, level, mode))
    BlendBlt(work->drawTarget, nullptr, 0, nullptr, 0, 0, src, 0, 0, nullptr, 0, nullptr, opacity, mode, nullptr);
}

void BlendOnto(CDDS* out, CDDS* back, CDDS* src, i32 opacity, u32 mode) {
  if (!out || !back || !src) return;
  const i32 width = out->GetWidth(), height = out->GetHeight();
  // Only whole frames of one size without alpha planes go in one pass.
  const bool onePass = out != back && out != src && back->GetWidth() == width && back->GetHeight() == height &&
                       src->GetWidth() == width && src->GetHeight() == height && !out->GetAlpha() &&
                       !back->GetAlpha() && !src->GetAlpha() && mode < kBlendModeCount && mode != kBlendCopy;
  // The general route takes two passes: the base is copied into out, then src is blended over it.
  if (!onePass) {
    CopySurface(out, back);
    BlendBlt(out, nullptr, 0, nullptr, 0, 0, src, 0, 0, nullptr, 0, nullptr, opacity, mode, nullptr);
    return;
  }
  const u32 level = static_cast<u32>(opacity < 0 ? 0 : opacity > 256 ? 256 : opacity);
  // The frame's mosaic areas follow the base even when nothing is blended.
  if (!BlendFrames(out, back, src, level, mode)) out->GetMosaicAreas().Copy(&back->GetMosaicAreas(), nullptr);
}

namespace {

// Builds one output line per band and copies it to each row of the band. Blocks take their middle
// pixel, and the last one is cut at the edge: with w = 10 and bw = 4 the samples are columns 2, 6
// and 9.
template <u32 Bpp>
void MosaicRows(u8* dst, i32 dstPitch, const u8* src, i32 srcPitch, i32 w, i32 h, i32 bw, i32 bh, u8* line) {
  for (i32 y0 = 0; y0 < h; y0 += bh) {
    const i32 y1 = y0 + bh < h ? y0 + bh : h;
    // The band's sample row is read before any row of the band is written,
    // so dst may be src.
    const u8* sampleRow = src + static_cast<i64>((y0 + y1) >> 1) * srcPitch;
    for (i32 x0 = 0; x0 < w; x0 += bw) {
      const i32 x1 = x0 + bw < w ? x0 + bw : w;
      u8 px[Bpp];
      std::memcpy(px, sampleRow + static_cast<size_t>((x0 + x1) >> 1) * Bpp, Bpp);
      u8* o = line + static_cast<size_t>(x0) * Bpp;
      for (i32 x = x0; x < x1; ++x, o += Bpp) std::memcpy(o, px, Bpp);
    }
    for (i32 y = y0; y < y1; ++y) std::memcpy(dst + static_cast<i64>(y) * dstPitch, line, static_cast<size_t>(w) * Bpp);
  }
}

}  // namespace

void MosaicInto(CDDS* dst, CDDS* src, i32 blockWidth, i32 blockHeight) {
  if (!dst || !src) return;
  // A block size of 1 samples each pixel itself, so the result is a plain copy.
  const i32 bw = blockWidth < 1 ? 1 : blockWidth, bh = blockHeight < 1 ? 1 : blockHeight;
  const i32 w = std::min(dst->GetWidth(), src->GetWidth()), h = std::min(dst->GetHeight(), src->GetHeight());
  if (w <= 0 || h <= 0) return;
  u8 *d, *s = nullptr;
  i32 dp, sp = 0;
  u32 bits = 0, srcBits = 0;
  if (!dst->LockAndGetBitCount(&d, &dp, &bits, nullptr)) return;
  if (src != dst && !src->LockAndGetBitCount(&s, &sp, &srcBits, nullptr)) {
    dst->Unlock(nullptr);
    return;
  }
  // One surface is locked only once, and both sides share its pointer and pitch.
  if (src == dst) {
    s = d;
    sp = dp;
    srcBits = bits;
  }
  // Four bytes a pixel is enough for the widest format handled below.
  std::vector<u8> line(static_cast<size_t>(w) * 4);
  // Pixels are copied raw without conversion, so surfaces of different depths leave dst unchanged.
  if (bits == srcBits) {
    switch (bits / 8) {
      case 2: MosaicRows<2>(d, dp, s, sp, w, h, bw, bh, line.data()); break;
      case 3: MosaicRows<3>(d, dp, s, sp, w, h, bw, bh, line.data()); break;
      case 4: MosaicRows<4>(d, dp, s, sp, w, h, bw, bh, line.data()); break;
      default: break;
    }
  }
  if (src != dst) src->Unlock(nullptr);
  dst->Unlock(nullptr);
}

}  // namespace transition_detail
