// The one transition task and its slot: the shared start sequence, the
// snapshot of the old frame in the draw pass of the starting frame, the
// stepping rule, and the queries and waits other parts use.
#pragma once
#include <new>

#include "LibApp/Types.h"
#include "LibGame/GameTask.h"
#include "LibGame/RootObject.h"

class CDDS;

// The base of every transition's work object.
class TransitionWork : public TaskWork {
 public:
  ~TransitionWork() override = default;
  virtual void Reserved() {}

  const char* name = "";
  void* reserved = nullptr;
  CDDS* drawTarget = nullptr;
  CDDS* capture = nullptr;   // the snapshot is copied here
  CDDS* oldFrame = nullptr;  // and read from here
  // Set by a start whose draw writes every pixel from the scene below
  // (SceneBelow) and its own surfaces: from the frame after the snapshot on,
  // the compositor then leaves the copy of the frame below to that draw.
  bool coversLayer = false;
};

bool IsTransitionRunning();
void StopTransition();
bool BeginTransition();
// Task actions for other parts: wait until no transition runs; the second
// also kills it on a wait-skip input.
i32 WaitForTransition(GameTask* task);
i32 WaitForTransitionOrSkip(GameTask* task);
i32 CaptureTransitionFrame(GameTask* task);
GameTask* GetTransitionTask();
// Kills the running transition and empties the slot.
void KillTransitionAndSlot();

// Transition starts; each returns true when the transition runs.
bool CrossFade(u32 duration, u32 drawOrder);
bool Dissolve(u32 duration, u32 drawOrder);
bool SmoothCrossFade(u32 duration, u32 drawOrder);
bool Wave(u32 duration, u32 direction, u32 band, u32 drawOrder);
bool SoftEdgeWipe(u32 duration, u32 direction, u32 drawOrder);
bool SlideIn(u32 duration, u32 direction, u32 drawOrder);
bool SlideOut(u32 duration, u32 direction, u32 drawOrder);
bool Scroll(u32 duration, u32 direction, u32 distance, u32 drawOrder);
bool Dot4x4(u32 duration, u32 drawOrder);
bool Mosaic(u32 duration, u32 drawOrder);
bool BoxRolling(u32 duration, u32 direction, u32 drawOrder);
bool RollFlip(u32 duration, u32 direction, u32 drawOrder);
// mode: variant 0..3 in the low 12 bits, ease 0x1000 (power 5), 0x2000 (power 0.2) or linear.
bool Zoom(u32 duration, u32 mode, float factor, u32 drawOrder);
bool MeltDown(u32 duration, u32 speedLevel, u32 drawOrder);
// Always 700 ms; the duration and the variant are not used.
bool TvPowerSwitch(u32 duration, u32 variant, u32 drawOrder);

// Starts transition number n (0..48) the way the by-number command does;
// false when the number starts nothing or the start fails.
bool StartTransitionByNumber(u32 number, u32 duration, u32 drawOrder);

namespace transition_detail {

// Steps 2 to 5 of the start sequence: the slot's task with a work object of
// type W (made anew), named, alive
// and visible, with its priorities and surfaces. Null on failure (traced),
// the slot then empty.
GameTask* TakeTask(const char* name, u32 drawOrder, TaskWork* (*make)());
// Steps 7 to 9: the step from the next frame, the snapshot in this frame's
// draw pass, then the transition's own draw.
bool Launch(GameTask* task, TaskProc step, TaskProc draw, TaskProc capture = CaptureTransitionFrame);
// A start that failed after TakeTask: the task is killed and released so
// that the slot is free again; returns false.
bool Abandon(GameTask* task);
// Adds the frame time; true (and the task ended) when elapsed reaches duration.
bool Advance(GameTask* task, u32* elapsed, u32 duration);
void Invalidate(GameTask* task, bool force);
u32 ClampDuration(u32 duration, u32 low);
// The new scene as drawn below the transition's layer in this frame: the
// frame below when the layer was pushed without a copy of it, else the draw
// target itself.
CDDS* SceneBelow(const TransitionWork* work);
// The draw target = src blended over the scene below by opacity (in place
// when the draw target already holds the scene).
void BlendOverScene(TransitionWork* work, CDDS* src, i32 opacity, u32 mode);
// out = src blended over back by opacity in one pass, as copying back to out
// and blending src onto it would give (pixels, alpha plane and mosaic areas).
void BlendOnto(CDDS* out, CDDS* back, CDDS* src, i32 opacity, u32 mode);
// The mosaic of src written to dst (dst may be src), as FilterMosaic gives it.
void MosaicInto(CDDS* dst, CDDS* src, i32 blockWidth, i32 blockHeight);

template <class W>
GameTask* Take(const char* name, u32 drawOrder) {
  return TakeTask(name, drawOrder, []() -> TaskWork* { return new (std::nothrow) W; });
}
template <class W>
W* WorkOf(GameTask* task) {
  return static_cast<W*>(task->GetWork());
}

}  // namespace transition_detail
