/*
 * Builds the bottom button row and the three layer tasks of the common frame, then plays the
 * opening: a transition to the background, the title's slide, and a cross-fade that brings in the
 * buttons. Initialize comes first, then Open, then Step once a frame until the state is back at 0.
 * Each Step runs one handler, and a handler chooses the next state. Button codes arrive separately
 * through OnButton and end up in m_clicked and m_cancel, which the owner polls. Drawing is left to
 * the task callbacks, which read the positions and opacities that the steps write.
 */
#include "Game/Game/SubModeCommon/SubModeInterface.h"

#include "Game/BgControl/BG.h"
#include "Game/EffectControl/Transition/Trans_Mask.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameClock.h"
#include "Game/FrameSurfaces.h"
#include "Game/Game/ScreenButtons.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/Game/SubModeCommon/SubModeWidgets.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/TaskUtility.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"

namespace {

constexpr u32 kLayerTaskPriority = 20;
// All three layers are created with this priority. The title moves to kShownDrawPriority when its
// slide ends, the back layer when the buttons appear; the front layer keeps this one.
constexpr u32 kHiddenDrawPriority = 0x14000000;
constexpr u32 kShownDrawPriority = 0x0A000000;
constexpr u32 kAnyOrder = 0xFFFFFFFFu;
constexpr u32 kBackgroundFrame = 11;
constexpr u32 kUnusedFrame = 10;
// The title starts at x 631 and ends 10 pixels to the left, at 621, after 200 ms.
constexpr i32 kTitleX = 631, kTitleY = 122, kTitleSlide = -10, kTitleMs = 200;

// The row's index is also the button's widget id and the index given to SubModeFromButton, so
// reordering rows changes where the buttons lead. The fourth row is the way to the title.
const SubModeButtonRow kRows[SubModeInterface::kButtonCount] = {
    {6, 40, 530, 84, 30, 1, kUIFPrevSibling, kUIFNextSibling, 0},
    {9, 130, 530, 56, 30, 1, kUIFPrevSibling, kUIFNextSibling, 1},
    {8, 194, 530, 42, 30, 1, kUIFPrevSibling, kUIFNextSibling, 2},
    {7, 244, 530, 56, 30, 1, kUIFPrevSibling, kUIFNextSibling, 2},
};

// A button may lead only to a sub-mode that the switch can start; one that
// would end the frame in error is shown disabled instead.
bool ButtonLeadsSomewhere(i32 mode, u32 index) { return IsKnownSubMode(SubModeFromButton(mode, static_cast<i32>(index))); }

}  // namespace

const SubModeButtonRow& SubModeInterface::GetButtonRow(u32 index) {
  // An index of 4 or more yields row 0, so the returned reference is valid for any argument.
  return kRows[index < kButtonCount ? index : 0];
}

SubModeInterface::~SubModeInterface() { Release(); }

bool SubModeInterface::Initialize(SubModeCommon* shared, i32 mode, bool /*existed*/, bool plainFade) {
  m_shared = shared;
  if (!shared) {
    TRACE_ERROR();
    return false;
  }
  // The surfaces stay empty until loaded, so this comes before GetFrame hands them to the buttons
  // and the background.
  for (u32 k : {kUnusedFrame, kBackgroundFrame, 6u, 9u, 8u, 7u}) {
    if (!shared->LoadFrame(k)) {
      TRACE_ERROR();
      return false;
    }
  }
  // Initialize may run again on the same object; the old widget tree goes first so that two roots
  // never coexist.
  if (m_root) GetUIFControl().DestroyItem(m_root);
  m_root = nullptr;
  m_buttonRoot = nullptr;
  const UIFItemDesc rootDesc = SubModeItemDesc(kRootId, 0, 0, 0, 800, 600);
  m_root = GetUIFControl().CreateItem(nullptr, "Item", &rootDesc, nullptr);
  if (!m_root) {
    TRACE_ERROR();
    return false;
  }
  m_buttonRoot = CreateSubModeRoot(this, m_root, kButtonRootId, &m_buttonRootBehaviour);
  if (!m_buttonRoot) {
    TRACE_ERROR();
    return false;
  }
  for (u32 i = 0; i < kButtonCount; ++i) {
    const SubModeButtonRow& row = kRows[i];
    ChocoItemA& item = m_buttons[i];
    item.pictureState = 0;
    item.SetSize(row.width, row.height);
    item.opacity = 256;
    u32 flags = kUIFCanFocus;
    // State 3 is the disabled look. ResetButtons leaves it alone, so a dead button does not come
    // back to life visually.
    if (!ButtonLeadsSomewhere(mode, i)) {
      flags |= kUIFDisabled;
      item.pictureState = 3;
    }
    UIFItemDesc desc = SubModeItemDesc(i, flags, row.x, row.y, row.width, row.height);
    // Slots 0 and 2 are up and left, 1 and 3 down and right, so either pair of arrow keys walks
    // along the row.
    desc.neighbour[0] = desc.neighbour[2] = row.focusPrevious;
    desc.neighbour[1] = desc.neighbour[3] = row.focusNext;
    item.widget = CreateSubModeButton(m_buttonRoot, desc);
    if (!item.widget) {
      TRACE_ERROR();
      return false;
    }
  }
  // The buttons reach from y 530 to 560, inside this band.
  const Rect band{0, 500, 800, 600};
  GameTask* tasks[3] = {
      CreateSubModeLayerTask(&m_frontTask, kLayerTaskPriority, kHiddenDrawPriority, this, "CommonButtonFront", false),
      CreateSubModeLayerTask(&m_backTask, kLayerTaskPriority, kHiddenDrawPriority, this, "CommonButtonBack", false),
      CreateSubModeLayerTask(&m_titleTask, kLayerTaskPriority, kHiddenDrawPriority, this, "CommonModeTitle", false)};
  // A failure here leaves the root and the tasks already made in their members, where Release
  // finds them.
  for (GameTask* t : tasks) {
    if (!t) {
      TRACE_ERROR();
      return false;
    }
    t->SetRect(&band);
  }
  m_frontTask->SetAction(FrontAction, 0);
  m_frontTask->SetDrawAction(FrontDraw, 0);
  m_titleTask->SetDrawAction(TitleDraw, 0);
  for (u32 i = 0; i < kButtonCount; ++i) m_buttons[i].SetPicture(shared->GetFrame(kRows[i].frame), 0, 0);
  m_titlePicture = nullptr;
  m_plainFade = plainFade ? 1 : 0;
  m_background = shared->GetFrame(kBackgroundFrame);
  m_cancel = 0;
  m_drawTarget = ::GetDrawTarget();
  return true;
}

// Also runs from the destructor of an object that was never initialized, in which case the tasks
// passed on are null.
void SubModeInterface::Release() {
  if (m_root) GetUIFControl().DestroyItem(m_root);
  m_root = nullptr;
  m_buttonRoot = nullptr;
  for (ChocoItemA& b : m_buttons) b.widget = nullptr;
  for (GameTask* t : {m_frontTask, m_backTask, m_titleTask}) KillTaskAndSlot(t);
  m_frontTask = m_backTask = m_titleTask = nullptr;
}

void SubModeInterface::OnRootDestroyed(UIFItem* item) {
  // The button root can die together with a parent destroyed elsewhere. Its pointers are dropped
  // then, but notice of any other item must not clear the present ones.
  if (item != m_buttonRoot) return;
  m_buttonRoot = nullptr;
  for (ChocoItemA& b : m_buttons) b.widget = nullptr;
}

void SubModeInterface::Open() {
  SetState(1);
  // A skip has to be requested after Open, since this clears an earlier one.
  m_skip = 0;
}

bool SubModeInterface::Step(u32 elapsedMs) { return (this->*m_handler)(elapsedMs); }

void SubModeInterface::SetBackground(CDDS* surface) {
  // Only the pointer is kept, and it is used when the opening reaches state 2; later changes wait
  // for the next opening.
  m_background = surface ? surface : (m_shared ? m_shared->GetFrame(kBackgroundFrame) : nullptr);
}

bool SubModeInterface::EnableInput(bool enable) {
  if (!m_root) return false;
  // Acts on the root, under which the sub-mode's own panels also hang their widgets.
  m_root->Enable(enable);
  return true;
}

bool SubModeInterface::FocusFirstButton(i32 index) {
  // Only a negative index is accepted, and it means the first button; success is reported even
  // when that button has no widget.
  if (index >= 0) {
    TRACE_ERROR();
    return false;
  }
  if (m_buttons[0].widget) m_buttons[0].widget->SetFocus();
  return true;
}

void SubModeInterface::ResetButtons() {
  for (ChocoItemA& b : m_buttons)
    if (b.pictureState != 3) b.pictureState = 0;
  m_clicked = -1;
  m_cancel = 0;
}

bool SubModeInterface::SetState(u32 state) {
  static constexpr Handler kHandlers[] = {
      &SubModeInterface::StepIdle,       &SubModeInterface::StepStartWipe,    &SubModeInterface::StepSetBackground,
      &SubModeInterface::StepWaitWipe,   &SubModeInterface::StepStartTitle,   &SubModeInterface::StepSlideTitle,
      &SubModeInterface::StepStartButtons, &SubModeInterface::StepShowButtons, &SubModeInterface::StepWaitButtons};
  // The table has nine entries, 0 to 8; a larger number changes nothing.
  if (state > 8) return false;
  m_state = state;
  m_handler = kHandlers[state];
  return true;
}

void SubModeInterface::InvalidateButton(ChocoItemA* item) {
  if (!item) return;
  const Rect r = item->GetRect();
  InvalidateTask(m_frontTask, &r);
}

void SubModeInterface::OnButton(UIFItem* widget, u32 code) {
  ChocoItemA* item = FindItemOfWidget(m_buttons, kButtonCount, widget);
  // A widget that is not one of the four finds no item and is ignored. The redraw goes to the
  // front task, which draws the buttons.
  if (item && ApplyChocoButtonCode(item, code, &m_clicked, &m_cancel)) InvalidateButton(item);
}

i32 SubModeInterface::ItemProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour) {
  return SubModeRootBehaviour<SubModeInterface>::Proc(item, message, data, behaviour);
}

bool SubModeInterface::StepIdle(u32) { return true; }

bool SubModeInterface::StepStartWipe(u32) {
  // Begun one Step before the background changes, so the blend starts from the old picture. When
  // skipping, nothing is started and the background simply switches. NextSubModeWipe is called
  // only for a real wipe, so fades and skipped openings do not disturb the alternation.
  if (!m_skip) {
    if (m_plainFade) {
      CrossFade(1000, kAnyOrder);
    } else {
      const SubModeWipe wipe = NextSubModeWipe();
      MaskBlend2FromMaskFile(500, wipe.mask, wipe.edgeWidth, kAnyOrder);
    }
  }
  return SetState(2);
}

bool SubModeInterface::StepSetBackground(u32) {
  BgSetSurface(m_background);
  return SetState(3);
}

bool SubModeInterface::StepWaitWipe(u32) {
  // Stopping comes before the test, so that a skip can end the wait in this same Step.
  if (m_skip) StopTransition();
  if (IsTransitionRunning()) return true;
  return SetState(4);
}

bool SubModeInterface::StepStartTitle(u32) {
  m_titleX = kTitleX;
  m_titleY = kTitleY;
  m_titleOpacity = 0;
  ShowSubModeLayerTask(m_titleTask);
  m_titleTimer = 0;
  return SetState(5);
}

bool SubModeInterface::StepSlideTitle(u32 elapsedMs) {
  // With the timer at its end, adding the elapsed time always passes the limit and the slide
  // finishes now.
  if (m_skip) m_titleTimer = kTitleMs;
  i32 t = m_titleTimer + static_cast<i32>(elapsedMs);
  if (t >= kTitleMs) {
    t = kTitleMs;
    SetSubModeLayerPriority(m_titleTask, kShownDrawPriority);
    InvalidateTask(m_backTask, nullptr);
    // No return here: the lines below still write the final place, exactly x 621 and opacity 256.
    SetState(6);
  }
  m_titleTimer = t;
  // Progress in 16.16 fixed point. At 100 ms f is 32768, giving x 631 - 5 = 626 and opacity 128.
  // The time is capped at 200 first, so the product stays small.
  const i32 f = t * 65536 / kTitleMs;
  m_titleX = kTitleX + ((f * kTitleSlide) >> 16);
  m_titleY = kTitleY;
  m_titleOpacity = (f * 256) >> 16;
  InvalidateTask(m_titleTask, nullptr);
  return true;
}

bool SubModeInterface::StepStartButtons(u32) {
  // Started before the buttons are shown in the next Step, so the fade runs from the screen
  // without them.
  if (!m_skip) CrossFade(200, kAnyOrder);
  return SetState(7);
}

bool SubModeInterface::StepShowButtons(u32) {
  for (u32 i = 0; i < kButtonCount; ++i) {
    ChocoItemA& b = m_buttons[i];
    b.x = kRows[i].x;
    b.y = kRows[i].y;
    b.opacity = 256;
    b.blendMode = 0;
    // The rectangle is derived from the position just set, and InvalidateButton relies on it.
    b.UpdateRect();
  }
  SetSubModeLayerPriority(m_backTask, kShownDrawPriority);
  ShowSubModeLayerTask(m_frontTask);
  ShowSubModeLayerTask(m_backTask);
  return SetState(8);
}

bool SubModeInterface::StepWaitButtons(u32) {
  if (m_skip) StopTransition();
  if (IsTransitionRunning()) return true;
  return SetState(0);
}

i32 SubModeInterface::FrontAction(GameTask* task) {
  auto* self = static_cast<SubModeInterface*>(task->GetWork());
  if (!self) return 0;
  bool changed = false;
  for (ChocoItemA& b : self->m_buttons) {
    b.Update(GetFrameElapsed());
    // The loop does not stop at the first change, because every button needs its Update each
    // frame.
    changed = changed || b.rectChanged;
  }
  if (changed) InvalidateTask(task, nullptr);
  return 0;
}

i32 SubModeInterface::FrontDraw(GameTask* task) {
  auto* self = static_cast<SubModeInterface*>(task->GetWork());
  if (!self) return 0;
  for (ChocoItemA& b : self->m_buttons)
    if (b.picture) b.Draw(self->m_drawTarget, nullptr);
  return 0;
}

i32 SubModeInterface::TitleDraw(GameTask* task) {
  auto* self = static_cast<SubModeInterface*>(task->GetWork());
  // Without a title picture nothing is drawn, though the slide still takes its time.
  if (!self || !self->m_titlePicture || !self->m_drawTarget) return 0;
  CDDS* title = self->m_titlePicture;
  BlendBlt(self->m_drawTarget, nullptr, 0, nullptr, self->m_titleX, self->m_titleY, title, 0, 0, title->GetAlpha(),
           static_cast<i32>(title->GetAlphaPitch()), nullptr, self->m_titleOpacity, kBlendNormal, nullptr);
  return 0;
}
