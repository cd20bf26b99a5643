#include "Game/Game/Logo/Logo.h"

#include <cstring>

#include "Game/Game/Logo/LogoStage.h"
#include "Game/FrameStack.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"

namespace {

// Until the logo screen exists, one task paints a plain placeholder picture:
// a dark field with a light panel in the middle, so the window shows a frame.
constexpr Rect kScreen{0, 0, 800, 600};
constexpr Rect kPanel{250, 250, 550, 350};
constexpr u32 kFieldColour = 0x00402020;  // 0x00BBGGRR
constexpr u32 kPanelColour = 0x00E0D0C0;

bool Intersect(const Rect& a, const Rect& b, Rect* out) {
  out->left = a.left > b.left ? a.left : b.left;
  out->top = a.top > b.top ? a.top : b.top;
  out->right = a.right < b.right ? a.right : b.right;
  out->bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
  return out->left < out->right && out->top < out->bottom;
}

void PaintInside(CDDS* target, const Rect& clip) {
  Rect r;
  if (Intersect(kScreen, clip, &r)) target->ClsColor(kFieldColour, &r);
  if (Intersect(kPanel, clip, &r)) target->ClsColor(kPanelColour, &r);
}

i32 DrawPlaceholder(GameTask*) {
  FrameStack* stack = GetFrameStack();
  CDDS* target = stack ? stack->GetDrawTarget() : nullptr;
  if (!target) return 0;
  const FrameUpdateList* list = GetFrameUpdateList();
  if (!list) {
    PaintInside(target, kScreen);
    return 0;
  }
  for (u32 i = 0; i < list->count; ++i) PaintInside(target, list->rects[i]);
  return 0;
}

i32 Idle(GameTask*) { return 0; }

constexpr const char* kPainterName = "LogoPlaceholder";

// The logo has been started: the root idles until it is sent back to Logo.
i32 LogoShown(GameTask*) { return 0; }

// A placeholder left by an earlier start of the logo ends with the new one.
void KillEarlierPainter(GameTask* root) {
  for (GameTask* t = root->NextGameTask(); t != root; t = t->NextGameTask())
    if (t->IsAlive() && t->GetName() && std::strcmp(t->GetName(), kPainterName) == 0) KillTask(t);
}

}  // namespace

i32 Logo(GameTask* task) {
  // Whether the logo runs is the root task's own state: its action moves on
  // to LogoShown, and a root sent back to Logo starts the logo again.
  task->SetAction(LogoShown, 0);
  KillEarlierPainter(task);
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "Logo : the logo screen is not available; a placeholder picture is shown");
  if (ShowLogoStage()) {
    SetDrawEnabled(true);
    return 0;
  }
  GameTask* painter = CreateTask(nullptr, kPainterName);
  if (!painter) return 0;
  painter->SetAction(Idle, 0);
  painter->SetDrawAction(DrawPlaceholder, 0);
  painter->SetDrawPriority(GameTask::MakeDrawPriority(0, 0));
  painter->SetRect(&kScreen);
  if (!AddTask(0, painter, true)) return 0;
  SetDrawEnabled(true);
  ShowTask(painter);
  return 0;
}
