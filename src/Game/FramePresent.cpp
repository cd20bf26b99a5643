#include "Game/FramePresent.h"

#include <new>

#include "Game/MainFrame.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/Trace.h"

namespace {

CDDS* g_back = nullptr;
CDDS* g_primary = nullptr;

void ShowOnPrimary(CDDS* back, CDDS* primary, const Rect*, u32) {
  if (!back || !primary || !primary->GetSurface()) return;
  const Rect whole{0, 0, plat::kScreenWidth, plat::kScreenHeight};
  back->Draw(primary->GetSurface(), 0, 0, &whole);
}

FrameShowProc g_show = ShowOnPrimary;

}  // namespace

void SetPresentSurfaces(CDDS* back, CDDS* primary) {
  g_back = back;
  g_primary = primary;
}
CDDS* GetPresentBackSurface() { return g_back; }
void SetFrameShowHook(FrameShowProc fn) { g_show = fn ? fn : ShowOnPrimary; }

void PresentFrameStack() {
  FrameStack* stack = GetFrameStack();
  if (!stack || !g_back || !g_back->GetSurface()) return;
  CDDS* picture = stack->GetCurrentFrameSurface();
  if (!picture || !picture->GetSurface()) return;
  // The once-a-second refresh copies everything, and so does a flip chain,
  // whose back buffer holds an older picture after each flip.
  const bool flipping = !GetSystemInf().IsWindowMode() && GetSystemInf().IsFlipDraw();
  const FrameUpdateList* list = stack->HasUpdates() && !flipping ? stack->GetPresentList() : nullptr;
  if (!list) {
    const Rect whole{0, 0, plat::kScreenWidth, plat::kScreenHeight};
    picture->Draw(g_back->GetSurface(), 0, 0, &whole);
    g_show(g_back, g_primary, nullptr, 0);
    return;
  }
  for (u32 i = 0; i < list->count; ++i) {
    const Rect& r = list->rects[i];
    if (r.left < r.right && r.top < r.bottom) picture->Draw(g_back->GetSurface(), r.left, r.top, &r);
  }
  g_show(g_back, g_primary, list->rects, list->count);
}

void InstallFrameStackPresent() { SetFramePresentHook(PresentFrameStack); }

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
  InstallFrameStackPresent();
  return 0;
}

void DestroyProgramFrameStack() {
  FrameStack* stack = GetFrameStack();
  if (!stack) return;
  SetFrameStack(nullptr);
  delete stack;
}
