/*
 * Runs the save and load screen as a root task over a dimmed snapshot of the game. Opening decodes
 * the art, builds the widgets and picks a page; after that Step runs one state handler per frame,
 * while clicks move the highlight, turn the page or pick the next state. Saving, loading and
 * deleting each pass through a confirming state, which may open a dialog, and then a state that
 * reads m_answer. The handlers share m_selected: a row for saving and loading, a slot index across
 * all pages for deleting, and the row counter while a page is built.
 */
#include "Game/SaveControl/SaveMode.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Game/AppGlobals.h"
#include "Game/BackLogControl/TextHistory.h"
#include "Game/BgControl/BG.h"
#include "Game/FrameStack.h"
#include "Game/ProgramStrings.h"
#include "Game/SaveControl/CreateTumb.h"
#include "Game/SaveControl/GlobalSave.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/SaveControl/LocalSaveFile.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SurfaceUtility.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "Game/WindowControl/MessageDialog.h"
#include "Game/WindowControl/YesNoDialog.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibGame/InputPlus.h"
#include "LibGame/WheelAccumulator.h"
#include "Platform/File.h"

namespace {

constexpr u32 kRootId = 120;
constexpr u32 kRightButton = 0x2, kCancelKey = 0x100, kSaveKey = 0x40000, kLoadKey = 0x80000;
constexpr i32 kRowY = 82, kRowStep = 92, kRowW = 380, kRowH = 90;
constexpr Rect kDeleteRect{582, 550, 654, 576};
constexpr Rect kDecideRect{666, 550, 716, 576};
constexpr Rect kPreviewRect{388, 136, 788, 436};

constexpr char kYes[] = "はい";
constexpr char kNo[] = "いいえ";

struct ItemPlace {
  i32 x, y, w, h;
  u32 frame;
  i32 sourceX;
  u32 neighbours[4];
  bool disabled;
};

// Ids 0 to 4 are the slot rows and 5 to 14 the page buttons, followed by the command buttons. Row
// 2 sits at y = 82 + 92 * 2 = 266, and page button 7 at x = 396 + 40 * 2 = 476, with its picture
// cut from x = 80 of its frame. The neighbours are the ids above, below, left and right. Decide
// and delete stay disabled until SetHighlight finds a slot they apply to.
ItemPlace PlaceOf(u32 id) {
  if (id < 5) {
    const u32 up = id == 0 ? 15 : id - 1, down = id == 4 ? 5 : id + 1;
    return {0, kRowY + kRowStep * static_cast<i32>(id), kRowW, kRowH, 8, 0, {up, down, 14, 5}, false};
  }
  if (id < 15) {
    const u32 i = id - 5;
    const u32 previous = i == 0 ? 4 : id - 1, next = i == 9 ? 4 : id + 1;
    return {396 + 40 * static_cast<i32>(i), 480, 40, 30, 6, 40 * static_cast<i32>(i), {4, 15, previous, next}, false};
  }
  if (id == SaveMode::kClose) return {732, 550, 54, 26, 4, 0, {14, 0, 16, 17}, false};
  if (id == SaveMode::kDecide) return {666, 550, 50, 26, 7, 0, {14, 0, 17, 15}, true};
  return {582, 550, 72, 26, 5, 0, {14, 0, 15, 16}, true};
}

class SaveModeRoot : public UIFBehaviour {
 public:
  explicit SaveModeRoot(SaveMode* screen) : screen(screen) {}
  SaveMode* screen;
};

i32 RootProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour) {
  auto* root = static_cast<SaveModeRoot*>(behaviour);
  if (root && root->screen) return root->screen->OnItemNotify(item, message, data);
  return UIFItemDefaultProc(item, message, data, nullptr);
}

SaveMode* WorkOf(GameTask* task) { return task ? static_cast<SaveMode*>(task->GetWork()) : nullptr; }

i32 Nothing(GameTask*) { return 0; }

i32 EtaFailed() {
  SrcPos pos = SRCPOS;
  Trace(&pos, 0, "ETA_FAILED\n");
  return -1;
}

// The work is null once the destructor has detached the task, and nothing is drawn then.
i32 DrawScreenTask(GameTask* task) {
  SaveMode* work = WorkOf(task);
  return work ? work->DrawScreen() : 0;
}
i32 DrawPanelTask(GameTask* task) {
  SaveMode* work = WorkOf(task);
  return work ? work->DrawPanel() : 0;
}

i32 RunningAction(GameTask* task) {
  SaveMode* work = WorkOf(task);
  if (!work) return EtaFailed();
  return work->Step(task);
}

i32 OpeningAction(GameTask* task) {
  SaveMode* work = WorkOf(task);
  if (!work || !BgCreateSnapshotTask(&work->m_snapshot)) return EtaFailed();
  if (auto* snap = static_cast<ScreenSnapshotWork*>(work->m_snapshot->GetWork())) DimSurface(&snap->surface);
  InvalidateTask(work->m_snapshot, nullptr);
  if (!work->Open(work->m_mode)) {
    task->SetFlags(0);
    task->CallAliveCallback(0);
    return EtaFailed();
  }
  task->SetAction(RunningAction, 0);
  return 0;
}

bool RootChangePending() {
  CTaskControler* controler = GetTaskControler();
  return controler && controler->HasPendingPush();
}

// Refuses while another root push is waiting. The result is set to 0 here and to 1 by Load, so
// resultOut has to stay valid as long as the screen runs. The task is set up in full before it is
// pushed.
GameTask* OpenScreen(GameTask** parentSlot, u8 mode, u32* resultOut) {
  if (RootChangePending()) {
    TRACE_ERROR();
    return nullptr;
  }
  GameTask* task = CreateTask(parentSlot, "");
  auto* work = task ? new (std::nothrow) SaveMode : nullptr;
  if (!work) {
    delete task;
    TRACE_ERROR();
    return nullptr;
  }
  work->m_mode = mode;
  work->m_task = task;
  work->m_loadResult = resultOut;
  if (resultOut) *resultOut = 0;
  task->SetWork(work);
  task->SetReleaseCallback(ReleaseTaskWork);
  task->SetPriority(0);
  task->SetDrawPriority(GameTask::MakeDrawPriority(254, 0));
  task->SetAction(OpeningAction, 0);
  task->SetDrawAction(Nothing, 0);
  PushRootTask(task);
  return task;
}

GameTask* MakeDrawTask(GameTask** slot, SaveMode* work, u32 layer, TaskProc draw) {
  GameTask* t = CreateScreenDrawTask(slot, work, GameTask::MakeDrawPriority(layer, 0), draw);
  const Rect screen{0, 0, 800, 600};
  if (t) t->SetRect(&screen);
  return t;
}

void SlotMessage(char* out, size_t size, const char* format, u32 n) { std::snprintf(out, size, format, n); }

}  // namespace

SaveMode::SaveMode() = default;

// The root item goes first, while m_rootBehaviour, which it uses, still exists. The tasks' owner
// slots are members of this object and are cleared before it goes.
SaveMode::~SaveMode() {
  if (m_root) GetUIFControl().DestroyItem(m_root);
  // The drawing tasks may outlive the work within the releasing frame.
  for (GameTask* t : {m_screenTask, m_panelTask}) {
    if (!t) continue;
    t->SetOwnerSlot(nullptr, -1);
    t->SetWork(nullptr);
    KillTask(t);
  }
  if (m_snapshot) m_snapshot->SetOwnerSlot(nullptr, -1);
}

GameTask* SaveMode::OpenSave(GameTask** parentSlot) { return OpenScreen(parentSlot, 1, nullptr); }

GameTask* SaveMode::OpenLoad(GameTask** parentSlot, u32* resultOut) { return OpenScreen(parentSlot, 0, resultOut); }

bool SaveMode::CaptureThumbnails() {
  FrameStack* stack = GetFrameStack();
  // The global qualifier reaches the free function of the same name instead of calling this method
  // again.
  return ::CaptureThumbnails(stack ? stack->GetCurrentFrameSurface() : nullptr, GetLargeThumbnail(),
                             GetSmallThumbnail());
}

u32 SaveMode::GetLoadedSlot() { return GetSaveState().loadedSlot; }
bool SaveMode::IsLoadedSave() { return GetSaveState().loadedSave != 0; }

Picture004* SaveMode::Picture() const {
  SaveState& s = GetSaveState();
  return m_mode ? &s.savePicture : &s.loadPicture;
}

CDDS* SaveMode::Frame(u32 index) const { return Picture()->GetFrame(index); }

bool SaveMode::Open(u32 mode) {
  SaveState& s = GetSaveState();
  m_mode = mode ? 1 : 0;
  if (!DecodeWindowArt(m_mode ? &s.savePicturePending : &s.loadPicturePending, Picture()) ||
      Picture()->GetCount() < 12) {
    TRACE_ERROR();
    return false;
  }
  m_screenTask = MakeDrawTask(&m_screenTask, this, 4, DrawScreenTask);
  m_panelTask = MakeDrawTask(&m_panelTask, this, 2, DrawPanelTask);
  if (!m_screenTask || !m_panelTask || !BuildItems()) {
    TRACE_ERROR();
    return false;
  }
  // The pages share one set of text places: slot 13 is row 3, so its text starts at y = 92 * 3 +
  // 86 = 362. All slots begin out of date, and BuildPage fills them when their page is shown.
  for (u32 i = 0; i < kSlots; ++i) {
    SlotEntry& e = m_slots[i];
    e.outOfDate = true;
    e.broken = false;
    const u32 row = i % kRows;
    e.field.SetSize(242, 68);
    e.field.SetPosition(124, kRowStep * static_cast<i32>(row) + 86);
    e.field.SetLineSpace(2);
  }
  // Keeps the focus sound quiet until BuildPage has set the first focus.
  m_opening = 1;
  const u32 last = GetSystemInf().GetLastSlot();
  // Forced, as the page asked for may equal the initial m_page. A last slot of 12 opens page 2.
  SelectPage(last < kSlots ? last / kRows : 0, true);
  RequestSystemSe(3);
  return true;
}

bool SaveMode::BuildItems() {
  UIFControl& control = GetUIFControl();
  UIFItemDesc root;
  root.id = kRootId;
  // Created disabled; BuildPage enables it once the page's texts are ready.
  root.flags = kUIFDisabled;
  root.width = 800;
  root.height = 600;
  m_root = control.CreateItem(control.GetRoot(), "Item", &root, nullptr);
  if (!m_root) return false;
  m_rootBehaviour = std::make_unique<SaveModeRoot>(this);
  m_root->SetBehaviour(m_rootBehaviour.get());
  m_root->SetProc(RootProc);
  m_root->SetLayer(static_cast<i32>(GetRootDepth()));
  for (u32 id = 0; id < kItems; ++id) {
    const ItemPlace p = PlaceOf(id);
    UIFItemDesc d;
    d.id = id;
    d.flags = kUIFCanFocus | kUIFTabStop | (p.disabled ? kUIFDisabled : 0);
    d.x = p.x;
    d.y = p.y;
    d.width = p.w;
    d.height = p.h;
    for (u32 k = 0; k < 4; ++k) d.neighbour[k] = p.neighbours[k];
    UIFItem* widget = control.CreateItem(m_root, "Button", &d, nullptr);
    if (!widget) return false;
    widget->SetLayer(static_cast<i32>(GetRootDepth()));
    m_items[id] = ItemRecord{0, Rect{p.sourceX, 0, p.sourceX + p.w, p.h}, p.frame, id < 5 ? 1u : 0u, widget};
  }
  return true;
}

void SaveMode::InvalidateScreen(const Rect* rect) {
  if (m_screenTask) InvalidateTask(m_screenTask, rect);
}
void SaveMode::InvalidatePanel() {
  if (m_panelTask) InvalidateTask(m_panelTask, nullptr);
}
void SaveMode::InvalidateRow(u32 row) {
  const Rect r{0, kRowY + kRowStep * static_cast<i32>(row), kRowW, kRowY + kRowStep * static_cast<i32>(row) + kRowH};
  InvalidateScreen(&r);
}

// Only picks the handler, which Step calls later. The table order gives the numbers in the
// SetState calls their meaning, so 1 is BuildPage and 8 BackToIdle. An unknown state leaves the
// present one in place.
bool SaveMode::SetState(u32 state) {
  static constexpr Handler kHandlers[kStates] = {
      &SaveMode::Idle,        &SaveMode::BuildPage, &SaveMode::ConfirmSave,   &SaveMode::SaveAnswer,
      &SaveMode::Save,        &SaveMode::ConfirmLoad, &SaveMode::LoadAnswer,  &SaveMode::Load,
      &SaveMode::BackToIdle,  &SaveMode::ConfirmDelete, &SaveMode::Delete};
  if (state >= kStates) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "error.");
    return false;
  }
  m_state = state;
  m_handler = kHandlers[state];
  return true;
}

// Closing is looked at before the handler, so a handler that sets m_close is not called again. A
// handler returning false ends in the task's failure value, which is why a refused action still
// returns true.
i32 SaveMode::Step(GameTask* task) {
  if (m_close) {
    // One frame more, so the last press is drawn; then the picture stays
    // frozen for the opener until it has cleaned up.
    if (!m_closeWaited) {
      m_closeWaited = 1;
      return 0;
    }
    BgFreezeScreen();
    task->SetFlags(0);
    task->CallAliveCallback(0);
    return 0;
  }
  if (!m_handler || !(this->*m_handler)()) {
    TRACE_ERROR();
    return EtaFailed();
  }
  return 0;
}

// Restarts BuildPage, which counts rows in m_selected and so needs it at 0. Without force, the
// page already shown is left alone; Save and Load force it to rebuild a changed slot. The marker
// is redrawn at its old and new place: page 3 puts it at x = 388 + 40 * 3 = 508.
void SaveMode::SelectPage(u32 page, bool force) {
  if (page >= kPages) page = 0;
  if (page == m_page && !force) return;
  CDDS* marker = Frame(1);
  const i32 w = marker ? marker->GetWidth() : 40, h = marker ? marker->GetHeight() : 46;
  auto markerAt = [&](u32 p) { return Rect{388 + 40 * static_cast<i32>(p), 472, 388 + 40 * static_cast<i32>(p) + w, 472 + h}; };
  const Rect old = markerAt(m_page);
  InvalidateScreen(&old);
  m_page = page;
  m_markerRect = markerAt(page);
  InvalidateScreen(&m_markerRect);
  m_selected = 0;
  SetState(1);
  SetHighlight(kNone);
  InvalidatePanel();
}

// slot is a row of the shown page, and a value outside the rows clears the highlight. Redrawing is
// needed only on a change, but the buttons are set on every call, since the slot's data may have
// changed under the same row.
void SaveMode::SetHighlight(i32 slot) {
  if (slot >= static_cast<i32>(kRows) || slot < 0) slot = kNone;
  if (slot != m_highlight) {
    if (m_highlight != kNone) InvalidateRow(static_cast<u32>(m_highlight));
    if (slot != kNone) InvalidateRow(static_cast<u32>(slot));
    InvalidateScreen(&kDeleteRect);
    InvalidateScreen(&kDecideRect);
    InvalidateScreen(&kPreviewRect);
  }
  m_highlight = slot;
  const SlotEntry* e = slot != kNone ? &m_slots[m_page * kRows + static_cast<u32>(slot)] : nullptr;
  // Delete needs data without protection. Decide does not ask for data, and in load mode not about
  // protection either.
  if (UIFItem* w = m_items[kDelete].widget) w->Enable(e && e->hasData && !e->protect);
  if (UIFItem* w = m_items[kDecide].widget) w->Enable(e && (m_mode == 0 || !e->protect));
}

// Takes only notices from direct children of the root; the rest go to the default procedure. look
// is 0 at rest, 1 with the focus and 2 while pressed.
i32 SaveMode::OnItemNotify(UIFItem* item, u32 message, void* data) {
  if (message != kUIFNotify || !data) return UIFItemDefaultProc(item, message, data, nullptr);
  auto* notify = static_cast<UIFNotifyData*>(data);
  UIFItem* child = notify->child;
  if (!child || child->GetParent() != m_root) return UIFItemDefaultProc(item, message, data, nullptr);
  const u32 id = child->GetId();
  if (id >= kItems) return UIFItemDefaultProc(item, message, data, nullptr);
  ItemRecord& record = m_items[id];
  const Rect rect{child->GetAbsX(), child->GetAbsY(), child->GetAbsX() + child->GetDesc().width,
                  child->GetAbsY() + child->GetDesc().height};
  switch (notify->code) {
    case kUIFCodeFocusGot:
      record.look = 1;
      m_lastPointed = child;
      m_lastPointedRect = rect;
      if (id < kRows) {
        m_hover = static_cast<i32>(id);
        InvalidateScreen(&kPreviewRect);
      }
      if (!m_opening) RequestSystemSe(0);
      break;
    case kUIFButtonPressed:
      record.look = 2;
      break;
    case kUIFButtonLeft:
    case kUIFCodeFocusLost:
      record.look = 0;
      if (id < kRows && m_hover == static_cast<i32>(id)) {
        m_hover = kNone;
        InvalidateScreen(&kPreviewRect);
      }
      break;
    case kUIFButtonClicked:
    case kUIFButtonDecide:
      record.look = 1;
      InvalidateScreen(&rect);
      OnItemClicked(id);
      return 0;
    default:
      return UIFItemDefaultProc(item, message, data, nullptr);
  }
  InvalidateScreen(&rect);
  return 0;
}

void SaveMode::TakeFocus() {
  // The click that led here may have remembered the focus already.
  UIFItem* focus = GetUIFControl().GetFocus();
  if (focus && focus->GetParent() == m_root) m_focusBack = focus;
  GetUIFControl().SetFocus(nullptr);
}

// With nothing remembered, a widget gets the focus only if the auto-select option is on: the row
// in m_hover, otherwise the top one.
void SaveMode::RestoreFocus() {
  if (m_focusBack) {
    GetUIFControl().SetFocus(m_focusBack);
    const Rect r{m_focusBack->GetAbsX(), m_focusBack->GetAbsY(), m_focusBack->GetAbsX() + m_focusBack->GetDesc().width,
                 m_focusBack->GetAbsY() + m_focusBack->GetDesc().height};
    InvalidateScreen(&r);
    return;
  }
  if (GetSystemInf().IsAutoSelectDefault()) {
    const u32 row = m_hover != kNone ? static_cast<u32>(m_hover) : 0;
    GetUIFControl().SetFocus(m_items[row].widget);
  }
}

// The root is disabled at once, so no second click comes in while this one is handled. Paths that
// stay on the page enable it again here; those going to a confirming state leave that to
// BackToIdle or BuildPage. The focus is read first, as disabling may take it away.
void SaveMode::OnItemClicked(u32 id) {
  UIFItem* focus = GetUIFControl().GetFocus();
  m_focusBack = focus && focus->GetParent() == m_root ? focus : nullptr;
  m_root->Enable(false);
  if (id < kRows) {
    m_selected = static_cast<i32>(id);
    // A first click on a row only highlights it, a second on the same row goes on to saving or
    // loading.
    if (m_highlight != static_cast<i32>(id)) {
      RequestSystemSe(1);
      m_root->Enable(true);
      RestoreFocus();
      SetHighlight(static_cast<i32>(id));
    } else {
      SetState(m_mode ? 2 : 5);
    }
    return;
  }
  switch (id) {
    case kClose:
      m_close = 1;
      RequestSystemSe(2);
      return;
    case kDecide:
      if (m_highlight != kNone) {
        m_selected = m_highlight;
        SetState(m_mode ? 2 : 5);
      } else {
        m_root->Enable(true);
      }
      return;
    case kDelete: {
      m_root->Enable(true);
      RestoreFocus();
      if (m_highlight == kNone) return;
      const u32 slot = m_page * kRows + static_cast<u32>(m_highlight);
      if (!m_slots[slot].hasData) return;
      if (m_items[kDelete].widget && m_items[kDelete].widget->HasFocus()) GetUIFControl().SetFocus(nullptr);
      // The delete states take the slot across all pages, not the row: page 2, row 3 is 13.
      m_selected = static_cast<i32>(slot);
      m_root->Enable(false);
      SetState(9);
      return;
    }
    default:
      break;
  }
  // A page button.
  m_focusBack = m_lastPointed;
  // Page button ids start at 5, so id 7 is page 2. For the page already shown SelectPage returns
  // early, and just the highlight is cleared below.
  SelectPage(id - 5, false);
  m_root->Enable(true);
  RestoreFocus();
  RequestSystemSe(1);
  SetHighlight(kNone);
}

u32 SaveMode::PressedButtons() const { return g_InputPlus().GetPressed(); }

// Positive notches go back. The remainder lies between -9 and 9, so adding 10 keeps the sum from
// going negative: page 0 and one notch give (0 - 1 + 10) % 10 = 9.
void SaveMode::TurnPagesByWheel() {
  const i32 turn = g_WheelAccumulator().GetWheelNotches() % static_cast<i32>(kPages);
  if (turn != 0) SelectPage(static_cast<u32>((static_cast<i32>(m_page) - turn + 10) % 10), false);
}

bool SaveMode::Idle() {
  if (!(PressedButtons() & (kRightButton | kCancelKey | kSaveKey | kLoadKey))) {
    TurnPagesByWheel();
    return true;
  }
  // The first press takes back the highlight, the next one closes the screen.
  if (m_highlight == kNone) m_close = 1;
  else SetHighlight(kNone);
  RequestSystemSe(2);
  return true;
}

// Builds at most one slot text per call, so a page with five stale rows takes five frames and
// input is still looked at in between. Rows already up to date are passed over within the same
// call.
bool SaveMode::BuildPage() {
  if (PressedButtons() & (kRightButton | kCancelKey)) {
    m_close = 1;
    return true;
  }
  const u32 page = m_page;
  TurnPagesByWheel();
  // Turning the page has restarted the count through SelectPage, so this run ends here.
  if (page != m_page) return true;
  while (m_selected < static_cast<i32>(kRows)) {
    const u32 row = static_cast<u32>(m_selected++);
    if (m_slots[m_page * kRows + row].outOfDate) {
      BuildSlotText(row);
      break;
    }
  }
  if (m_selected < static_cast<i32>(kRows)) return true;
  SetState(0);
  m_root->Enable(true);
  RestoreFocus();
  m_opening = 0;
  // The buttons follow the slot shown under the highlight.
  SetHighlight(m_highlight);
  return true;
}

// Both results are cleared before the dialog gets their addresses, so leaving m_answer untouched
// counts as no. False means that no dialog opened, and the callers fail the task on it.
bool SaveMode::AskYesNo(const char* text) {
  m_answer = 0;
  m_dontAsk = 0;
  const u32 flags = kYesNoCancelAnswersNo | (GetSystemInf().IsAutoSelectDefault() ? kYesNoFocusSecond : 0);
  return YesNoDialogOpen(&m_answer, text, kYes, kNo, flags, &m_dontAsk);
}

void SaveMode::TellAlways(const char* text) {
  if (!MessageDialogOpen(text, kConfirmAlways)) TRACE_ERROR();
}

bool SaveMode::ConfirmSave() {
  TakeFocus();
  const u32 slot = m_page * kRows + static_cast<u32>(m_selected);
  const u32 n = slot + 1;
  char text[256];
  m_dontAsk = 0;
  m_answer = 0;
  std::string path;
  MakeSlotPath(&path, n);
  if (plat::IsFolder(path.c_str())) {
    // A folder of that name is let through unasked; Save meets it again and explains the failure.
    m_answer = 1;
    RequestSystemSe(1);
  } else {
    const i32 attributes = GetSlotAttributes(n);
    // A negative value means no file, and the lowest bit of a present file's attributes means it
    // is protected.
    if (attributes > 0 && (attributes & 1)) {
      SlotMessage(text, sizeof text, "No.%02u のデータは上書きが禁止されています。\nセーブすることはできません。", n);
      TellAlways(text);
    } else if (attributes >= 0 && GetSystemInf().IsConfirm(kConfirmSaveOver)) {
      SlotMessage(text, sizeof text, "No.%02u のデータに上書きします。よろしいですか？", n);
      if (!AskYesNo(text)) return false;
    } else {
      m_answer = 1;
      RequestSystemSe(1);
    }
  }
  SetState(3);
  return true;
}

// Answer 1 is yes and goes on to Save; anything else ends in BackToIdle.
bool SaveMode::SaveAnswer() {
  SystemInf::ClearConfirm(kConfirmSaveOver, m_dontAsk != 0);
  SetState(m_answer == 1 ? 4 : 8);
  return true;
}

void SaveMode::UnpressRow() {
  if (m_selected < 0 || m_selected >= static_cast<i32>(kRows)) return;
  ItemRecord& row = m_items[m_selected];
  if (row.look == 2) {
    row.look = 1;
    InvalidateScreen(nullptr);
  }
}

bool SaveMode::Save() {
  const u32 slot = m_page * kRows + static_cast<u32>(m_selected);
  const u32 n = slot + 1;
  std::string path;
  MakeSlotPath(&path, n);
  char text[512];
  SrcPos pos = SRCPOS;
  // Checked again here, because ConfirmSave passes folders on and the file may have changed while
  // the dialog was open.
  if (plat::IsFolder(path.c_str())) {
    SlotMessage(text, sizeof text,
                "No.%02u のデータと同名のフォルダが存在している為、セーブファイルを作成できませんでした。\n", n);
    ShowMessageBox(&pos, MainWindow(), plat::MB_ICONWARNING, ProgramStrings[PS_GameTitle], "%s", text);
    SetState(8);
    return true;
  }
  const i32 attributes = GetSlotAttributes(n);
  if (attributes > 0 && (attributes & 1)) {
    SlotMessage(text, sizeof text, "No.%02u のデータは上書きが禁止されています。", n);
    TellAlways(text);
    SetState(8);
    return true;
  }
  ScriptRecordPosition();
  CommentRequest request;
  request.slot = n;
  // The slot's former comment is the starting text, and is kept unchanged when no comment is asked
  // for.
  if (m_slots[slot].hasData) CopyTextField(request.comment, kSaveCommentSize - 1, m_slots[slot].header.comment, kSaveCommentSize);
  // RunCommentDialog sets the save title itself, so it is set here only when the dialog is
  // skipped.
  if (!GetSystemInf().IsAskSaveComment()) {
    char title[35] = {};
    GetSceneTitle(title);
    SetSaveTitle(title, static_cast<u32>(std::strlen(title)));
  } else if (!RunCommentDialog(&request)) {
    SetState(8);
    return true;
  }
  SetSaveComment(request.comment, static_cast<u32>(std::strlen(request.comment)));
  // The system settings count slots from 0, the files from 1.
  GetSystemInf().SetLastSlot(slot);
  GetSystemInf().SetNewestSlot(static_cast<i32>(slot));
  // Marked before writing, so the slot's text is rebuilt whether the write succeeds or fails.
  m_slots[slot].outOfDate = true;
  if (!SaveSaveSlot(n, GetSmallThumbnail(), GetLargeThumbnail())) {
    pos = SRCPOS;
    ShowMessageBox(&pos, MainWindow(), plat::MB_ICONERROR, ProgramStrings[PS_GameTitle],
                   "セーブファイルの書き込みに失敗しました。\nファイルが書き込み禁止になっているか、インストール先ディスクの容量が足りない可能性があります。\nfile=%u\n",
                   n);
  } else {
    if (!SystemInf::Save()) TRACE_ERROR();
    if (!GlobalSave::Write()) TRACE_ERROR();
  }
  // Has to come before SelectPage, which sets m_selected to 0.
  UnpressRow();
  SelectPage(m_page, true);
  return true;
}

bool SaveMode::ConfirmLoad() {
  TakeFocus();
  const u32 n = m_page * kRows + static_cast<u32>(m_selected) + 1;
  char text[256];
  m_dontAsk = 0;
  m_answer = 0;
  std::string path;
  MakeSlotPath(&path, n);
  // Affects only the wording of the question; Load decides by the slot's hasData.
  const bool exists = !plat::IsFolder(path.c_str()) && GetSlotAttributes(n) >= 0;
  if (GetSystemInf().IsConfirm(kConfirmLoad)) {
    SlotMessage(text, sizeof text,
                exists ? "No.%02u のデータをロードします。よろしいですか？"
                       : "No.%02u のデータは存在していません。\n初めから始めます。よろしいですか？",
                n);
    if (!AskYesNo(text)) return false;
  } else {
    m_answer = 1;
    RequestSystemSe(1);
  }
  SetState(6);
  return true;
}

bool SaveMode::LoadAnswer() {
  SystemInf::ClearConfirm(kConfirmLoad, m_dontAsk != 0);
  SetState(m_answer == 1 ? 7 : 8);
  return true;
}

bool SaveMode::Load() {
  const u32 slot = m_page * kRows + static_cast<u32>(m_selected);
  SaveState& s = GetSaveState();
  GetSystemInf().SetLastSlot(slot);
  bool done = false;
  // Loading an empty slot starts from the beginning: the slot number and the loaded mark go to 0
  // and the loaded state is reset.
  if (!m_slots[slot].hasData) {
    s.loadedSlot = 0;
    s.loadedSave = 0;
    done = ResetLoadedSaveState();
    if (!done) TRACE_ERROR();
  } else if (LoadSaveSlot(slot + 1, GetSmallThumbnail(), GetLargeThumbnail())) {
    s.loadedSlot = slot + 1;
    s.loadedSave = 1;
    BackLogClearHistory();
    done = true;
  } else {
    SrcPos pos = SRCPOS;
    ShowMessageBox(&pos, MainWindow(), plat::MB_ICONERROR, ProgramStrings[PS_GameTitle],
                   "セーブファイルの読み込みに失敗しました。\nファイルが壊れている可能性があります。\nfile=%u\n", slot + 1);
    m_slots[slot].broken = true;
    m_slots[slot].outOfDate = true;
    SelectPage(m_page, true);
  }
  // The state stays as it is; m_close keeps Step from running the load a second time, and the
  // opener learns of the success through the result.
  if (done) {
    m_close = 1;
    if (m_loadResult) *m_loadResult = 1;
  }
  UnpressRow();
  return true;
}

bool SaveMode::BackToIdle() {
  SetState(0);
  m_root->Enable(true);
  RestoreFocus();
  return true;
}

bool SaveMode::ConfirmDelete() {
  TakeFocus();
  // m_selected already covers all pages here, so no page is added: 13 means file 14.
  const u32 n = static_cast<u32>(m_selected) + 1;
  char text[256];
  m_dontAsk = 0;
  m_answer = 0;
  std::string path;
  MakeSlotPath(&path, n);
  // A folder counts as no file. m_answer becomes 1 only by a yes or with asking turned off; the
  // other cases pass through Delete back to idle.
  const i32 attributes = plat::IsFolder(path.c_str()) ? -1 : GetSlotAttributes(n);
  if (attributes > 0 && (attributes & 1)) {
    SlotMessage(text, sizeof text, "No.%02u のデータは上書きが禁止されています。\n削除することはできません。", n);
    TellAlways(text);
  } else if (attributes >= 0) {
    if (GetSystemInf().IsConfirm(kConfirmDelete)) {
      SlotMessage(text, sizeof text, "No.%02u のデータを削除します。よろしいですか？", n);
      if (!AskYesNo(text)) return false;
    } else {
      m_answer = 1;
      RequestSystemSe(1);
    }
  } else {
    SrcPos pos = SRCPOS;
    ShowMessageBox(&pos, MainWindow(), plat::MB_ICONWARNING, ProgramStrings[PS_GameTitle],
                   "No.%02u のデータは存在していません。", n);
  }
  SetState(10);
  return true;
}

bool SaveMode::Delete() {
  SystemInf::ClearConfirm(kConfirmDelete, m_dontAsk != 0);
  if (m_answer != 1) {
    SetState(8);
    return true;
  }
  const u32 slot = static_cast<u32>(m_selected);
  if (!DeleteSaveSlot(slot + 1)) {
    std::string path;
    MakeSlotPath(&path, slot + 1);
    SrcPos pos = SRCPOS;
    ShowMessageBox(&pos, MainWindow(), plat::MB_ICONERROR, ProgramStrings[PS_GameTitle],
                   "ファイル \"%s\" の削除に失敗しました。", path.c_str());
  }
  // Also done after a failed delete, so the row is rebuilt either way. m_selected held a slot
  // index and must be 0 before BuildPage counts rows with it.
  m_slots[slot].outOfDate = true;
  m_selected = 0;
  SetState(1);
  SetHighlight(kNone);
  InvalidatePanel();
  return true;
}
