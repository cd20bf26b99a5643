#include "Game/FramePresent.h"

#include <new>

#include "Game/MainFrame.h"
#include "Game/MainWindow.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/Trace.h"

namespace {

void ShowBackSurface(const Rect*, u32) { PresentFrame(nullptr); }
FrameShowProc g_show = ShowBackSurface;

CDDS* CurrentFrame() {
  FrameStack* stack = GetFrameStack();
  return stack ? stack->GetCurrentFrameSurface() : nullptr;
}

}  // namespace

void SetFrameShowHook(FrameShowProc fn) { g_show = fn ? fn : ShowBackSurface; }

void PresentFrameStack() {
  FrameStack* stack = GetFrameStack();
  CDDS& back = GetBackSurface();
  if (!stack || !back.GetSurface()) return;
  CDDS* picture = stack->GetCurrentFrameSurface();
  if (!picture || !picture->GetSurface()) return;
  // The once-a-second refresh copies everything, and so does a flip chain,
  // whose back buffer holds an older picture after each flip.
  const bool flipping = !SystemInf::IsWindowMode() && SystemInf::IsFlipDraw();
  const FrameUpdateList* list = stack->HasUpdates() && !flipping ? stack->GetPresentList() : nullptr;
  if (!list) {
    const Rect whole{0, 0, plat::kScreenWidth, plat::kScreenHeight};
    picture->Draw(back.GetSurface(), 0, 0, &whole);
    g_show(nullptr, 0);
    return;
  }
  for (u32 i = 0; i < list->count; ++i) {
    const Rect& r = list->rects[i];
    if (r.left < r.right && r.top < r.bottom) picture->Draw(back.GetSurface(), r.left, r.top, &r);
  }
  g_show(list->rects, list->count);
}

u32 CreateProgramFrameStack() {
  DestroyProgramFrameStack();
  FrameStack* stack = new (std::nothrow) FrameStack;
  if (!stack) {
    TRACE_ERROR();
    return 2;
  }
  if (u32 code = stack->Create(800, 600, 6, 40); code != 0) {
    delete stack;
    return code;
  }
  SetFrameStack(stack);
  SetFrameSurfaceSource(CurrentFrame);
  SetFramePresentHook(PresentFrameStack);
  return 0;
}

void DestroyProgramFrameStack() {
  FrameStack* stack = GetFrameStack();
  if (!stack) return;
  SetFrameStack(nullptr);
  SetFrameSurfaceSource(nullptr);
  SetFramePresentHook(nullptr);
  delete stack;
}
