/*
 * Runs a screen of music buttons as a state machine: Step calls the current handler, which either
 * stays or picks the next state through SetState. States 1 to 7 open the frame, cross-fade and
 * fade the items in; 8 waits for a choice, 9 waits for the old music to end and returns to 8, and
 * 10 tears the screen down and rests in 0. OnButton leaves its findings in m_selected, m_hovered
 * and m_cancelRequest; StepInteractive acts on the selection and the cancel request, and DrawItems
 * marks the hovered item.
 */
#include "Game/Game/BgmMode/BgmMode.h"

#include <new>

#include "Game/AppGlobals.h"
#include "Game/AppMode.h"
#include "Game/BgControl/BG.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameClock.h"
#include "Game/FrameSurfaces.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/Game/SubModeCommon/SubModeWidgets.h"
#include "Game/Game/BgmMode/SubModeChain.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SystemOption/GameSettingProc.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/UserInterface/UIFControl.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "Game/WindowControl/ScreenArt.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibGame/InputPlus.h"

namespace {

constexpr i32 kW = 283;
constexpr i32 kH = 36;

// The neighbour indices close each column into a ring: rows 0 to 5 on the left, and on the right
// row 13, which sits on top at y 128, followed by 6 to 12. Adding or moving a row means correcting
// the indices of the rows around it.
constexpr MusicRoomItem kRows[BgmMode::kItemCount] = {
    {136, 232, kW, kH, 34, 3, 131, 31, 1, 1, 5, 1, 7, 7},      {136, 276, kW, kH, 30, 4, 173, 30, 2, 2, 0, 2, 8, 8},
    {136, 320, kW, kH, 30, 3, 253, 31, 3, 3, 1, 3, 9, 9},      {136, 364, kW, kH, 30, 3, 185, 28, 4, 4, 2, 4, 10, 10},
    {136, 408, kW, kH, 31, 3, 134, 31, 5, 5, 3, 5, 11, 11},    {136, 452, kW, kH, 31, 4, 146, 28, 6, 6, 4, 0, 12, 12},
    {420, 188, kW, kH, 29, 3, 229, 29, 7, 7, 13, 7, 0, 0},     {420, 232, kW, kH, 29, 3, 226, 29, 8, 8, 6, 8, 0, 0},
    {420, 276, kW, kH, 30, 1, 197, 33, 9, 9, 7, 9, 1, 1},      {420, 320, kW, kH, 29, 4, 210, 28, 10, 10, 8, 10, 2, 2},
    {420, 364, kW, kH, 30, 2, 232, 31, 11, 11, 9, 11, 3, 3},   {420, 408, kW, kH, 30, 3, 223, 29, 12, 12, 10, 12, 4, 4},
    {420, 452, kW, kH, 29, 3, 185, 31, 13, 13, 11, 13, 5, 5},  {420, 128, kW, kH, 32, 3, 218, 33, 14, 16, 12, 6, 0, 0}};

constexpr u32 kLayoutFrames = 16;
constexpr u32 kDrawLayer = 20;
constexpr u32 kEmptyLayer = 10;

i32 DrawNothing(GameTask*) { return 0; }

// A drawing task of the room on its layer, hidden until the room shows it.
GameTask* CreateRoomTask(GameTask** slot, BgmMode* room, u32 layer, TaskProc draw) {
  GameTask* t = CreateScreenDrawTask(slot, room, GameTask::MakeDrawPriority(layer, 20), draw);
  if (!t) return nullptr;
  const Rect screen{0, 0, 800, 600};
  t->SetRect(&screen);
  t->SetPriority(20);
  HideTask(t);
  return t;
}

}  // namespace

// An index out of range yields row 0, so the reference is valid for any argument.
const MusicRoomItem& BgmMode::GetRow(u32 index) { return kRows[index < kItemCount ? index : 0]; }

BgmMode::~BgmMode() {
  DestroyRoot();
  m_frame.Release();
  // The tasks carry a pointer to this room as their work, so they must not outlive it.
  KillTaskAndSlot(m_itemTask);
  KillTaskAndSlot(m_emptyTask);
}

void BgmMode::DestroyRoot() {
  if (!m_root) return;
  GetUIFControl().DestroyItem(m_root);
  m_root = nullptr;
  // The buttons are children of the root and go with it; DrawItems skips items without a widget.
  for (ChocoItemA& item : m_items) item.widget = nullptr;
}

// Can run again on the same room: the old root and tasks are dropped before new ones are made.
// Input stays off until StepFadeItems has finished, and success leaves the room in state 1.
bool BgmMode::Initialize(const char* dataFolder, bool existed) {
  m_shared = GetSubModeCommon();
  if (!m_shared || !m_frame.Initialize(m_shared, SubModeCommon::kModeMusicRoom, existed, false)) return false;
  m_frame.EnableInput(false);
  if (!LoadWindowArt(&m_layout, dataFolder, "gd.arc", "BgmMode.4ag") || m_layout.GetCount() < kLayoutFrames) {
    m_layout.Release();
    SrcPos pos = SRCPOS;
    ExitErrorReprot(&pos, 1, 0, 0);
    return false;
  }
  DestroyRoot();
  m_root = CreateSubModeRoot(this, m_frame.GetRootWidget(), 0, &m_rootBehaviour);
  if (!m_root) return false;
  for (u32 i = 0; i < kItemCount; ++i) {
    const MusicRoomItem& row = kRows[i];
    UIFItemDesc desc;
    // The id must equal the row index, because OnButton uses it as an index into m_items and the
    // neighbour entries refer to it.
    desc.id = i;
    desc.flags = kUIFCanFocus;
    desc.x = row.x;
    desc.y = row.y;
    desc.width = row.width;
    desc.height = row.height;
    desc.neighbour[0] = row.up;
    desc.neighbour[1] = row.down;
    desc.neighbour[2] = row.left;
    desc.neighbour[3] = row.right;
    UIFItem* widget = CreateSubModeButton(m_root, desc);
    if (!widget) return false;
    ChocoItemA& item = m_items[i];
    item = ChocoItemA{};
    item.widget = widget;
    item.pictureState = 0;
    item.opacity = 256;
    item.SetPicture(m_layout.GetFrame(row.frame), 0, 0);
    item.SetSize(row.labelWidth, row.labelHeight);
    item.offsetX = row.labelX;
    item.offsetY = row.labelY;
  }
  KillTaskAndSlot(m_itemTask);
  KillTaskAndSlot(m_emptyTask);
  if (!CreateRoomTask(&m_itemTask, this, kDrawLayer, &BgmMode::DrawItemsAction) ||
      !CreateRoomTask(&m_emptyTask, this, kEmptyLayer, DrawNothing)) {
    TRACE_ERROR();
    return false;
  }
  m_selected = -1;
  m_hovered = -1;
  m_clickKind = kClickFrame;
  // 0 means no track is waiting, in which case LitItem goes by the music now current.
  m_pendingTrack = 0;
  m_cancelRequest = 0;
  return SetState(1);
}

// The position in the table is the state number, so the order must match the numbers passed to
// SetState across the handlers. A number out of range returns false and keeps the current state.
// The new handler first runs at the next Step.
bool BgmMode::SetState(u32 state) {
  static constexpr Handler kHandlers[kStateCount] = {
      &BgmMode::StepNothing,     &BgmMode::StepOpenFrame,  &BgmMode::StepWaitFrame, &BgmMode::StepCrossFade,
      &BgmMode::StepPass,        &BgmMode::StepPass,       &BgmMode::StepStartItems, &BgmMode::StepFadeItems,
      &BgmMode::StepInteractive, &BgmMode::StepWaitMusic,  &BgmMode::StepLeave,     &BgmMode::StepPass,
      &BgmMode::StepPass,        &BgmMode::StepPass,       &BgmMode::StepResume,    &BgmMode::StepBlackOut,
      &BgmMode::StepWaitBlackOut};
  if (state >= kStateCount) return false;
  m_state = state;
  m_handler = kHandlers[state];
  return true;
}

bool BgmMode::Step(u32 elapsedMs) {
  // Polled before the handler, so that IsSkipping already answers for this step.
  if (m_shared) m_shared->CheckSkipInput();
  return (this->*m_handler)(elapsedMs);
}

bool BgmMode::IsSkipping() const { return m_shared && m_shared->GetSkipRequest() != 0; }

bool BgmMode::StepNothing(u32) { return true; }

bool BgmMode::StepOpenFrame(u32) {
  m_frame.Open();
  m_frame.SetBackground(m_layout.GetFrame(0));
  return SetState(2);
}

bool BgmMode::StepWaitFrame(u32 ms) {
  if (IsSkipping()) m_frame.SetSkip();
  if (!m_frame.Step(ms)) return false;
  return m_frame.IsIdle() ? SetState(3) : true;
}

// Does not wait for the fade: states 4 and 5 merely pass on, so the items start three steps later
// whether or not a transition runs.
bool BgmMode::StepCrossFade(u32) {
  if (!IsSkipping()) CrossFade(200, 0xFFFFFFFFu);
  return SetState(4);
}

// States that only hand on to the next one.
bool BgmMode::StepPass(u32) { return SetState(m_state + 1); }

bool BgmMode::StepStartItems(u32) {
  for (u32 i = 0; i < kItemCount; ++i) {
    // The target equals the position just set, so the items fade in without moving. Each starts 10
    // ms after the one before: row 13 begins at 130 ms and is done at 330.
    const Point at{kRows[i].x, kRows[i].y};
    m_items[i].SetPosition(&at);
    m_items[i].opacity = 0;
    m_items[i].StartMoveFade(at, 256, 10 * i, 200);
  }
  m_selected = -1;
  m_resumePoint = 0;
  ShowTask(m_itemTask);
  return SetState(7);
}

bool BgmMode::StepFadeItems(u32 ms) {
  bool idle = true;
  for (ChocoItemA& item : m_items) {
    if (IsSkipping()) item.Stop();
    item.Update(ms);
    if (!item.IsIdle()) idle = false;
  }
  // Runs on the last step too, so the final opacity is also drawn.
  InvalidateItems();
  if (!idle) return true;
  m_frame.EnableInput(true);
  if (GetSystemInf().IsAutoSelectDefault() && m_items[0].widget) m_items[0].widget->SetFocus();
  return SetState(8);
}

// Checked in order of precedence: a cancel request moves the focus to the frame's buttons and ends
// the step, a click on the frame replaces a chosen item, and the keys for leaving count only when
// nothing is selected.
bool BgmMode::StepInteractive(u32) {
  if (m_cancelRequest) {
    m_frame.FocusFirstButton(-1);
    m_cancelRequest = 0;
    return true;
  }
  if (m_frame.GetClicked() >= 0) {
    m_selected = m_frame.GetClicked();
    m_clickKind = kClickFrame;
  } else if (m_selected >= 0) {
    m_clickKind = kClickTrack;
  }
  if (m_selected < 0) {
    if (!SubModeKeysAskToLeave(g_dwButtonPressed())) return true;
    m_shared->SetRememberedPage(0);
    m_nextMode = SubModeCommon::kModeTitle;
    m_frame.EnableInput(false);
    RequestSystemSe(2);
    return SetState(10);
  }
  const i32 selected = m_selected;
  m_shared->SetRememberedPage(0);
  // The choice is taken into a local and cleared, so one click is acted on once.
  m_selected = -1;
  m_shared->SetSkipRequest(0);
  m_frame.EnableInput(false);
  if (m_clickKind == kClickFrame) {
    const i32 next = SubModeFromButton(SubModeCommon::kModeMusicRoom, selected);
    m_nextMode = static_cast<u32>(next);
    m_resumePoint = 0;
    return SetState(10);
  }
  if (selected >= static_cast<i32>(kItemCount)) {
    m_frame.EnableInput(true);
    return true;
  }
  const i32 music = kRows[selected].music;
  // Choosing the track already current changes nothing; input, switched off above, has to be
  // restored on this path.
  if (music == m_shared->GetCurrentMusic()) {
    m_frame.EnableInput(true);
    return true;
  }
  BgmCommand(0, 0, false, 400, 256);
  // The track is not started here but in StepWaitMusic, once the old music is no longer playing.
  // Until then LitItem already lights the new row, and input stays off.
  m_pendingTrack = music;
  m_items[selected].pictureState = 2;
  InvalidateItems();
  return SetState(9);
}

bool BgmMode::StepWaitMusic(u32) {
  if (IsBgmPlaying(0)) return true;
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "music room : play %d", m_pendingTrack);
  m_shared->PlayMusic(m_pendingTrack, 0);
  // Cleared only after PlayMusic has used it.
  m_pendingTrack = 0;
  m_frame.EnableInput(true);
  // Disabling the input took the focus away without a word to the items:
  // the pressed look ends with the wait.
  for (ChocoItemA& item : m_items)
    if (item.widget && !item.widget->HasFocus()) item.pictureState = 0;
  InvalidateItems();
  return SetState(8);
}

bool BgmMode::StepLeave(u32) {
  m_shared->SetNextMode(static_cast<i32>(m_nextMode));
  // Called while the frame, widgets and item task are still in place, before the teardown below.
  BgCaptureScreen();
  // The room's widgets live under the frame's root: gone with it, so first.
  DestroyRoot();
  m_frame.Release();
  HideTask(m_emptyTask);
  HideTask(m_itemTask);
  return SetState(0);
}

bool BgmMode::StepResume(u32) {
  static constexpr u32 kResume[3] = {1, 3, 6};
  // Resume points 0, 1 and 2 lead to opening the frame, the cross-fade and the item fade; any
  // other value starts from the opening.
  return SetState(kResume[m_resumePoint < 3 ? m_resumePoint : 0]);
}

bool BgmMode::StepBlackOut(u32) {
  HideTask(m_emptyTask);
  HideTask(m_itemTask);
  DestroyRoot();
  m_frame.Release();
  BgSetColor(0);
  if (!IsSkipping()) CrossFade(1000, 0xFFFFFFFFu);
  return SetState(16);
}

bool BgmMode::StepWaitBlackOut(u32) {
  // The stop comes before the test, so a skip can end the wait within the same step.
  if (IsSkipping()) StopTransition();
  return IsTransitionRunning() ? true : SetState(0);
}

// A track waiting to start wins over the current one. -1 means no row has that music, and then
// DrawItems lights none.
i32 BgmMode::LitItem() const {
  const i32 music = m_pendingTrack != 0 ? m_pendingTrack : (m_shared ? m_shared->GetCurrentMusic() : 0);
  for (u32 i = 0; i < kItemCount; ++i)
    if (kRows[i].music == music) return static_cast<i32>(i);
  return -1;
}

void BgmMode::DrawItems(CDDS* target) {
  const i32 lit = LitItem();
  const FrameUpdateList* updates = GetFrameUpdateList();
  for (u32 i = 0; i < kItemCount; ++i) {
    ChocoItemA& item = m_items[i];
    if (!item.widget || item.widget->IsDisabled()) continue;
    // The lit look is lent for this one drawing and put back afterwards, so the highlight follows
    // the music without altering the item's own state.
    const u8 wasLit = item.lit;
    if (static_cast<i32>(i) == lit) item.lit = 1;
    item.Draw(target, updates);
    item.lit = wasLit;
  }
  // Drawn after the loop, so the mark lies on top of the items.
  if (m_hovered >= 0 && m_hovered < static_cast<i32>(kItemCount)) {
    CDDS* mark = m_layout.GetFrame(kCursorFrame);
    if (mark) {
      const Rect src{0, 0, static_cast<i32>(mark->GetWidth()), static_cast<i32>(mark->GetHeight())};
      BlitArt(mark, src, m_items[m_hovered].x + 1, m_items[m_hovered].y + 2, 256);
    }
  }
}

i32 BgmMode::DrawItemsAction(GameTask* task) {
  auto* room = task ? static_cast<BgmMode*>(task->GetWork()) : nullptr;
  if (room) room->DrawItems(GetDrawTarget());
  return 0;
}

void BgmMode::InvalidateItems() {
  if (m_itemTask) InvalidateTask(m_itemTask, nullptr);
}

void BgmMode::InvalidateItem(const ChocoItemA* item) {
  if (!m_itemTask || !item) return;
  const Rect drawn = item->GetRect();
  InvalidateTask(m_itemTask, &drawn);
  // The mark needs its own rectangle, offset by the same 1 and 2 as in DrawItems: an item at 136,
  // 232 gives 137, 234 to 166, 264. Larger mark art would need a larger rectangle here.
  const Rect mark{item->x + 1, item->y + 2, item->x + 30, item->y + 32};
  InvalidateTask(m_itemTask, &mark);
}

// Forgets the root and its buttons when the root goes away, so that DestroyRoot does not destroy
// it a second time.
void BgmMode::OnRootDestroyed(UIFItem* item) {
  if (item != m_root) return;
  m_root = nullptr;
  for (ChocoItemA& i : m_items) i.widget = nullptr;
}

void BgmMode::OnButton(UIFItem* widget, u32 code) {
  // Handled before the item lookup, so it clears the mark whichever widget sent it.
  if (code == 1) {
    m_hovered = -1;
    InvalidateItems();
    return;
  }
  ChocoItemA* item = FindItemOfWidget(m_items, kItemCount, widget);
  if (!item) return;
  if (code == kUIFCodeFocusGot) m_hovered = static_cast<i32>(widget->GetId());
  if (code == kUIFCodeFocusLost) m_hovered = -1;
  if (ApplyChocoButtonCode(item, code, &m_selected, &m_cancelRequest)) InvalidateItem(item);
}

// The three actions form a chain: each of the first two passes on the action that is to follow it.
i32 StartMusicRoomAction(GameTask* task) { return StartSubModeChain<BgmMode>(task, MusicRoomStepAction); }

i32 MusicRoomStepAction(GameTask* task) { return StepSubModeChain<BgmMode>(task, LeaveMusicRoomAction); }

i32 LeaveMusicRoomAction(GameTask* task) { return LeaveSubModeChain(task); }
