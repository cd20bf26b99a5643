#include "Game/FramePresent.h"

#include <new>

#include "Game/EngineContext.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskControler.h"
#include "LibApp/Trace.h"

void ShowOnPrimary::Show(CDDS* back, CDDS* primary, const Rect*, u32) {
  if (!back || !primary || !primary->GetSurface()) return;
  const Rect whole{0, 0, plat::kScreenWidth, plat::kScreenHeight};
  back->Draw(primary->GetSurface(), 0, 0, &whole);
}

void FrameStackPresenter::Present() { PresentFrameStack(); }

PresentState& GetPresentState() { return *Engine().present; }
CDDS* GetPresentBackSurface() { return GetPresentState().back; }

void PresentFrameStack() {
  PresentState& p = GetPresentState();
  FrameStack* stack = GetFrameStack();
  if (!stack || !p.back || !p.back->GetSurface()) return;
  CDDS* picture = stack->GetCurrentFrameSurface();
  if (!picture || !picture->GetSurface()) return;
  // The once-a-second refresh copies everything, and so does a flip chain,
  // whose back buffer holds an older picture after each flip, and a present
  // asked for in whole: after the display set-up the back surface is a new,
  // black one, and a frame that also changed a little would otherwise leave
  // it black but for that change.
  const bool flipping = !GetSystemInf().IsWindowMode() && GetSystemInf().IsFlipDraw();
  const bool copyAll = TakeWholePresentRequest() || flipping;
  const FrameUpdateList* list = stack->HasUpdates() && !copyAll ? stack->GetPresentList() : nullptr;
  if (!list) {
    const Rect whole{0, 0, plat::kScreenWidth, plat::kScreenHeight};
    picture->Draw(p.back->GetSurface(), 0, 0, &whole);
    p.show->Show(p.back, p.primary, nullptr, 0);
    return;
  }
  for (u32 i = 0; i < list->count; ++i) {
    const Rect& r = list->rects[i];
    if (r.left < r.right && r.top < r.bottom) picture->Draw(p.back->GetSurface(), r.left, r.top, &r);
  }
  p.show->Show(p.back, p.primary, list->rects, list->count);
}

void InstallFrameStackPresent() { FrameDriver().presenter.Set(&GetPresentState().presenter); }

u32 CreateProgramFrameStack() {
  DestroyProgramFrameStack();
  auto stack = std::unique_ptr<FrameStack>(new (std::nothrow) FrameStack);
  if (!stack) {
    TRACE_ERROR();
    return 2;
  }
  if (u32 code = stack->Create(800, 600, 6, 40); code != 0) return code;
  TaskSystemState& tasks = GetTaskSystemState();
  tasks.programFrameStack = std::move(stack);
  tasks.frameStack = tasks.programFrameStack.get();
  InstallFrameStackPresent();
  return 0;
}

void DestroyProgramFrameStack() {
  TaskSystemState& tasks = GetTaskSystemState();
  if (tasks.frameStack == tasks.programFrameStack.get()) tasks.frameStack = nullptr;
  tasks.programFrameStack.reset();
}
