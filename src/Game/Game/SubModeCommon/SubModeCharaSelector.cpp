/*
 * Drives a column of character buttons through opening, closing and replacing. Open, Close and
 * Reopen only choose a first state; each call of Step then runs one handler, which may pass on to
 * the next state, until state 0 is reached. The buttons' own fades are advanced by the draw task's
 * action, not by Step, so both have to run for an opening to finish. Widget codes arrive through
 * OnButton and leave the chosen button in m_clicked, which GetChosen turns into a character.
 */
#include "Game/Game/SubModeCommon/SubModeCharaSelector.h"

#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameClock.h"
#include "Game/FrameSurfaces.h"
#include "Game/Game/ScreenButtons.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/Game/SubModeCommon/SubModeInterface.h"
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
constexpr u32 kHiddenDrawPriority = 0x14000000;
constexpr u32 kAnyOrder = 0xFFFFFFFFu;
constexpr i32 kButtonWidth = 103, kButtonHeight = 34;
constexpr i32 kNoButton = 1;

}  // namespace

SubModeCharaSelector::~SubModeCharaSelector() { Release(); }

// The frames, the flags and the copied records must be in place before Build, which reads them
// all. When a later step fails, what was already made stays in the members, and Release clears it
// up from the destructor.
bool SubModeCharaSelector::Initialize(SubModeCommon* shared, SubModeInterface* frame, const CharaButtonRow* records,
                                      u32 character, bool withCurrent, u32 /*flag*/, bool noMark, u32 /*word*/) {
  if (!shared || !frame || !records) {
    TRACE_ERROR();
    return false;
  }
  m_buttonCount = withCurrent ? 5 : 4;
  m_drawTarget = ::GetDrawTarget();
  m_shared = shared;
  m_parent = frame->GetRootWidget();
  // The bound is inclusive: frames 0 to 4 are the characters' pictures and frame 5 is the focus
  // mark.
  for (u32 k = 0; k <= kCursorFrame; ++k) {
    if (!shared->LoadFrame(k)) {
      TRACE_ERROR();
      return false;
    }
  }
  m_noMark = noMark ? 1 : 0;
  m_withCurrent = withCurrent ? 1 : 0;
  m_cancel = 0;
  for (u32 i = 0; i < kMaxButtons; ++i) m_records[i] = records[i];
  if (!Build(character, true)) {
    TRACE_ERROR();
    return false;
  }
  const Rect screen{0, 0, 800, 600};
  if (!CreateSubModeLayerTask(&m_drawTask, kLayerTaskPriority, kHiddenDrawPriority, this, "CharaSelectorButtonDraw",
                              false) ||
      !CreateSubModeLayerTask(&m_backTask, kLayerTaskPriority, kHiddenDrawPriority, this, "CharaSelectorButtonBack",
                              false)) {
    TRACE_ERROR();
    return false;
  }
  m_drawTask->SetRect(&screen);
  m_backTask->SetRect(&screen);
  // Only the draw task gets real callbacks; the back task keeps the do-nothing ones from
  // CreateSubModeLayerTask.
  m_drawTask->SetAction(DrawTaskAction, 0);
  m_drawTask->SetDrawAction(DrawTaskDraw, 0);
  return true;
}

// Without the current character, the buttons from its number on move up by one. For character 2,
// buttons 0, 1, 2 and 3 stand for characters 0, 1, 3 and 4.
u32 SubModeCharaSelector::CharacterOf(u32 button) const {
  if (m_withCurrent || button < m_character) return button;
  return button + 1;
}

const CharaButtonRow& SubModeCharaSelector::RecordOf(u32 button) const {
  const u32 c = CharacterOf(button);
  // The index is clamped to the last record so that a large button number can't read past the
  // array.
  return m_records[c < kMaxButtons ? c : kMaxButtons - 1];
}

bool SubModeCharaSelector::Build(u32 character, bool reset) {
  // The count itself is let through because a column of four still chooses among characters 0 to
  // 4, and 4 may be the one left out.
  if (character > m_buttonCount) character = 0;
  if (m_root) GetUIFControl().DestroyItem(m_root);
  m_root = nullptr;
  // The button widgets belong to the old root, so their pointers are dropped along with it.
  for (ChocoItemA& item : m_items) item.widget = nullptr;
  m_root = CreateSubModeRoot(this, m_parent, kRootId, &m_rootBehaviour);
  if (!m_root) {
    TRACE_ERROR();
    return false;
  }
  // Must be set before the loop, since RecordOf and CharacterOf work from m_character.
  m_character = character;
  for (u32 i = 0; i < m_buttonCount; ++i) {
    const CharaButtonRow& record = RecordOf(i);
    const u32 shown = CharacterOf(i);
    // A button is disabled when its record has none, or when it is the current character's own in
    // the full column, unless noMark was given. Picture state 2 goes with it.
    const bool disabled = record.kind == kNoButton || (m_withCurrent && i == character && !m_noMark);
    const u32 flags = kUIFCanFocus | (disabled ? kUIFDisabled : 0);
    const UIFItemDesc desc = SubModeItemDesc(i, flags, record.x, record.y, kButtonWidth, kButtonHeight);
    ChocoItemA& item = m_items[i];
    // Each button shows the character it stands for.
    item.SetPicture(record.kind == kNoButton ? nullptr : m_shared->GetFrame(shown), 0, 0);
    item.blendMode = 0;
    item.pictureState = disabled ? 2 : 0;
    item.flags = 0;
    // A rebuild without reset keeps each item's present size and opacity, so a visible column
    // doesn't jump back to full opacity.
    if (reset) {
      item.SetSize(kButtonWidth, kButtonHeight);
      item.opacity = 256;
    }
    item.x = desc.x;
    item.y = desc.y;
    item.widget = CreateSubModeButton(m_root, desc);
    if (!item.widget) {
      TRACE_ERROR();
      return false;
    }
  }
  m_cancel = 0;
  InvalidateTask(m_drawTask, nullptr);
  InvalidateTask(m_backTask, nullptr);
  return true;
}

// Dropping the pointers here keeps Build and Release from destroying a root that is already gone.
// Another item is ignored, so news of an old root can't clear the widgets of a new one.
void SubModeCharaSelector::OnRootDestroyed(UIFItem* item) {
  if (item != m_root) return;
  m_root = nullptr;
  for (ChocoItemA& i : m_items) i.widget = nullptr;
}

// Open, Close and Reopen clear m_skip, so SetSkip takes effect only when called after them.
void SubModeCharaSelector::Open() {
  SetState(1);
  m_opened = 0;
  m_skip = 0;
}

void SubModeCharaSelector::Close() {
  SetState(5);
  m_opened = 0;
  m_skip = 0;
}

// The tasks are shown at once here, whereas Open leaves that to StepShow.
void SubModeCharaSelector::Reopen() {
  SetState(8);
  SetTaskVisible(m_drawTask, true);
  SetTaskVisible(m_backTask, true);
  m_opened = 0;
  m_skip = 0;
}

bool SubModeCharaSelector::Step(u32 elapsedMs) { return (this->*m_handler)(elapsedMs); }

// The result 0 means either character 0 or no click at all; GetClicked tells them apart, being
// negative when nothing was clicked.
u32 SubModeCharaSelector::GetChosen() const {
  if (m_clicked < 0) return 0;
  return CharacterOf(static_cast<u32>(m_clicked));
}

bool SubModeCharaSelector::SetFocus(i32 index) {
  if (!m_root) {
    TRACE_ERROR();
    return false;
  }
  // The index -1 asks for the first button able to take the focus. It counts as success even when
  // no button qualifies, as does a valid index whose child isn't found.
  if (index == -1) {
    for (const ChocoItemA& item : m_items) {
      UIFItem* w = item.widget;
      if (w && w->GetControl() && w->CanTakeFocus() && !(w->GetFlags() & kUIFHidden) && !w->IsDisabled() &&
          w->IsInActiveLayer()) {
        w->SetFocus();
        break;
      }
    }
    return true;
  }
  if (index >= 0 && index < static_cast<i32>(kMaxButtons)) {
    if (UIFItem* w = m_root->FindChild(static_cast<u32>(index))) w->SetFocus();
    return true;
  }
  TRACE_ERROR();
  return false;
}

void SubModeCharaSelector::Release() {
  if (m_root) GetUIFControl().DestroyItem(m_root);
  m_root = nullptr;
  for (ChocoItemA& item : m_items) item.widget = nullptr;
  // Killing the tasks doesn't delete this object: their release callback, ForgetLayerWork, just
  // clears the work pointer.
  KillTaskAndSlot(m_drawTask);
  KillTaskAndSlot(m_backTask);
  m_drawTask = m_backTask = nullptr;
}

void SubModeCharaSelector::InvalidateButton(ChocoItemA* item) {
  if (!item) return;
  const Rect r = item->GetRect();
  // The focus mark lies outside the button's rectangle, to its left, and needs its own area. The
  // offsets must agree with where DrawTaskDraw paints it: x - 32, y + 2.
  const Rect mark{item->x - 32, item->y + 2, item->x - 3, item->y + 32};
  InvalidateTask(m_drawTask, &r);
  InvalidateTask(m_drawTask, &mark);
}

bool SubModeCharaSelector::SetState(u32 state) {
  // The state number is the index into this table, so the order of the entries matters: 0 idle, 1
  // to 4 opening, 5 to 7 closing, 8 to 10 replacing.
  static constexpr Handler kHandlers[] = {
      &SubModeCharaSelector::StepIdle,         &SubModeCharaSelector::StepPlaceForOpen,
      &SubModeCharaSelector::StepShow,         &SubModeCharaSelector::StepStartFades,
      &SubModeCharaSelector::StepFinishFades,  &SubModeCharaSelector::StepStartClose,
      &SubModeCharaSelector::StepHide,         &SubModeCharaSelector::StepWaitClose,
      &SubModeCharaSelector::StepStartReplace, &SubModeCharaSelector::StepReplace,
      &SubModeCharaSelector::StepWaitReplace};
  if (state > 10) {
    TRACE_ERROR();
    return false;
  }
  m_state = state;
  m_handler = kHandlers[state];
  return true;
}

void SubModeCharaSelector::OnButton(UIFItem* widget, u32 code) {
  ChocoItemA* item = FindItemOfWidget(m_items, kMaxButtons, widget);
  if (item && ApplyChocoButtonCode(item, code, &m_clicked, &m_cancel)) InvalidateButton(item);
}

i32 SubModeCharaSelector::ItemProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour) {
  return SubModeRootBehaviour<SubModeCharaSelector>::Proc(item, message, data, behaviour);
}

bool SubModeCharaSelector::StepIdle(u32) { return true; }

// The buttons are placed at opacity 0, so the cross-fade brings in the layer without them; they
// fade in by themselves once it is over.
bool SubModeCharaSelector::StepPlaceForOpen(u32) {
  for (u32 i = 0; i < m_buttonCount; ++i) {
    const CharaButtonRow& record = RecordOf(i);
    m_items[i].x = record.x;
    m_items[i].y = record.y;
    m_items[i].opacity = 0;
  }
  if (!m_skip) CrossFade(400, kAnyOrder);
  m_clicked = -1;
  return SetState(2);
}

bool SubModeCharaSelector::StepShow(u32) {
  ShowSubModeLayerTask(m_drawTask);
  ShowSubModeLayerTask(m_backTask);
  return SetState(3);
}

bool SubModeCharaSelector::StepStartFades(u32) {
  if (m_skip) StopTransition();
  // Returning without a new state repeats this step on the next call until the transition has
  // ended.
  if (IsTransitionRunning()) return true;
  for (u32 i = 0; i < m_buttonCount; ++i) {
    const CharaButtonRow& record = RecordOf(i);
    // Start and target positions are the same, so only the opacity changes. Each button starts 10
    // ms after the one before: the fifth waits 40 ms and is done at 140 ms.
    m_items[i].StartMoveFade(Point{record.x, record.y}, 256, 10 * i, 100);
  }
  m_opened = 1;
  return SetState(4);
}

bool SubModeCharaSelector::StepFinishFades(u32) {
  bool idle = true;
  for (u32 i = 0; i < m_buttonCount; ++i) {
    // Stop comes before the idle test, so a skip finishes the opening within this same call.
    if (m_skip) m_items[i].Stop();
    idle = idle && m_items[i].IsIdle();
  }
  InvalidateTask(m_drawTask, nullptr);
  InvalidateTask(m_backTask, nullptr);
  if (idle) SetState(0);
  return true;
}

bool SubModeCharaSelector::StepStartClose(u32) {
  if (!m_skip) CrossFade(200, kAnyOrder);
  return SetState(6);
}

// Hiding waits for the call after CrossFade was started, and state 7 then waits for the transition
// to end.
bool SubModeCharaSelector::StepHide(u32) {
  HideTask(m_drawTask);
  HideTask(m_backTask);
  return SetState(7);
}

bool SubModeCharaSelector::StepWaitClose(u32) {
  if (m_skip) StopTransition();
  if (IsTransitionRunning()) return true;
  return SetState(0);
}

bool SubModeCharaSelector::StepStartReplace(u32) {
  m_clicked = -1;
  if (!m_skip) CrossFade(500, kAnyOrder);
  return SetState(9);
}

// Opacity is left alone, unlike in StepPlaceForOpen, because no button fades follow a replacement.
bool SubModeCharaSelector::StepReplace(u32) {
  for (u32 i = 0; i < m_buttonCount; ++i) {
    const CharaButtonRow& record = RecordOf(i);
    m_items[i].x = record.x;
    m_items[i].y = record.y;
  }
  return SetState(10);
}

bool SubModeCharaSelector::StepWaitReplace(u32) {
  if (m_skip) StopTransition();
  if (IsTransitionRunning()) return true;
  m_opened = 1;
  return SetState(0);
}

i32 SubModeCharaSelector::DrawTaskAction(GameTask* task) {
  auto* self = static_cast<SubModeCharaSelector*>(task->GetWork());
  if (!self) return 0;
  bool changed = false;
  for (u32 i = 0; i < self->m_buttonCount; ++i) {
    self->m_items[i].Update(GetFrameElapsed());
    // Draw clears rectChanged, so the request is repeated on each run until the buttons have been
    // drawn. One changed button redraws the whole task.
    changed = changed || self->m_items[i].rectChanged;
  }
  if (changed) InvalidateTask(task, nullptr);
  return 0;
}

i32 SubModeCharaSelector::DrawTaskDraw(GameTask* task) {
  auto* self = static_cast<SubModeCharaSelector*>(task->GetWork());
  if (!self || !self->m_drawTarget) return 0;
  const FrameUpdateList* updates = GetFrameUpdateList();
  CDDS* mark = self->m_shared ? self->m_shared->GetFrame(kCursorFrame) : nullptr;
  for (u32 i = 0; i < self->m_buttonCount; ++i) {
    ChocoItemA& item = self->m_items[i];
    item.Draw(self->m_drawTarget, updates);
    // The mark is painted at full opacity, even while its button is still fading in.
    if (mark && item.widget && item.widget->HasFocus())
      BlendBltList(self->m_drawTarget, nullptr, 0, nullptr, item.x - 32, item.y + 2, mark, mark->GetAlpha(),
                   static_cast<i32>(mark->GetAlphaPitch()), nullptr, 256, kBlendNormal, nullptr, updates);
  }
  return 0;
}

bool LayoutCharaButtons(CharaButtonRow* records, u32 count, i32 x, i32 y) {
  if (!records || count == 0) {
    TRACE_ERROR();
    return false;
  }
  u32 withButton = 0;
  for (u32 i = 0; i < count; ++i)
    if (records[i].kind != kNoButton) ++withButton;
  // The spacing depends on the total, hence the separate count first. With y = 0 and kinds 0, 1, 0
  // the step is 46 and the records get y 330, 376 and 376.
  const i32 step = withButton < 6 ? 46 : 40;
  i32 current = y + 330;
  for (u32 i = 0; i < count; ++i) {
    records[i].x = x + 68;
    records[i].y = current;
    if (records[i].kind != kNoButton) current += step;
  }
  return true;
}
