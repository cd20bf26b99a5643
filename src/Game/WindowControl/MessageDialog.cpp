/*
 * Runs a modal notice as a chain of task actions. MessageDialogOpen pushes the root task, which
 * goes through Start, Build, Wait, Close and End, with cross fades on the way in and out. Build
 * creates a second task whose frame lays out the text, draws itself and handles the check box in
 * PanelProc. The two tasks share m_result, which tells Wait that the box has focus, and m_turnOff,
 * which the frame toggles and Close hands to the settings. MessageDialogLoad must come first; the
 * art is decoded at the first dialog.
 */
#include "Game/WindowControl/MessageDialog.h"

#include <algorithm>
#include <memory>
#include <new>

#include "Game/BgControl/BG.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameSurfaces.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SurfaceUtility.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "Game/WindowControl/ScreenArt.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendParams.h"
#include "LibDx/DDS.h"
#include "LibGame/InputPlus.h"
#include "Platform/Fonts/Fonts.h"
#include "Platform/Text.h"

namespace {

constexpr u32 kLeftButton = 0x01, kRightButton = 0x02, kDecideKey = 0x80, kCancelKey = 0x100;
constexpr u32 kLayoutWords[4] = {0x20001, 0x20000, 0x20001, 0x20000};

DialogSkin& Skin() { return GetScreenArtState().messageDialogSkin; }

i32 EtaFailed() {
  SrcPos pos = SRCPOS;
  Trace(&pos, 0, "ETA_FAILED\n");
  return -1;
}

i32 Nothing(GameTask*) { return 0; }

MessageDialogWork* WorkOf(GameTask* task) { return static_cast<MessageDialogWork*>(task->GetWork()); }
MessageDialogFrame* FrameOf(GameTask* task) {
  return task ? static_cast<MessageDialogFrame*>(task->GetWork()) : nullptr;
}

// Asks for a repaint only while kNeedsRedraw is set. Show and PanelProc set the bit and Draw
// clears it on success, so a failed Draw is asked for again.
i32 Refresh(GameTask* task) {
  if (MessageDialogFrame* f = FrameOf(task); f && (f->m_flags & MessageDialogFrame::kNeedsRedraw))
    InvalidateTask(task, nullptr);
  return 0;
}

i32 Paint(GameTask* task) {
  if (MessageDialogFrame* f = FrameOf(task)) f->Draw();
  return 0;
}

void KillFrameTask(GameTask* task) {
  task->SetFlags(0);
  task->CallAliveCallback(0);
}

i32 End(GameTask* task) {
  task->SetFlags(0);
  task->CallAliveCallback(0);
  return 0;
}

i32 Close(GameTask* task) {
  MessageDialogWork* work = WorkOf(task);
  // The frame holds a pointer to m_turnOff in this work, so it is killed while the work still
  // exists.
  if (work->m_frame) KillTask(work->m_frame);
  SystemInf::ClearConfirm(work->m_confirmId, work->m_turnOff != 0);
  task->SetAction(WaitForTransitionOrSkip, TaskArg(End));
  return 0;
}

// A mouse click closes on release: the press sets m_started, and a later pass closes once neither
// button is held. Decide and cancel close on their press.
i32 Wait(GameTask* task) {
  MessageDialogWork* work = WorkOf(task);
  const InputPlus& in = g_InputPlus();
  const u32 pressed = in.GetPressed();
  bool close = false;
  if (pressed & kCancelKey) {
    close = true;
  } else {
    MessageDialogFrame* frame = work->m_frame && work->m_frame->IsAlive() ? FrameOf(work->m_frame) : nullptr;
    // m_result is the id of the focused check box (0), or -1 without focus. While the box has
    // focus, clicks and decide are left to it and only cancel closes the dialog.
    if (frame && frame->m_result != -1) return 0;
    if (!work->m_started) {
      work->m_started = (pressed & (kLeftButton | kRightButton)) != 0;
      close = (pressed & kDecideKey) != 0;
    } else {
      close = !(in.GetHeld() & (kLeftButton | kRightButton)) || (pressed & kDecideKey);
    }
  }
  if (!close) return 0;
  if (!CrossFade(200, 0xFFFFFFFFu)) return EtaFailed();
  task->SetAction(Close, 0);
  return 0;
}

i32 Build(GameTask* task) {
  MessageDialogWork* work = WorkOf(task);
  if (work->m_snapshot)
    if (auto* snap = static_cast<ScreenSnapshotWork*>(work->m_snapshot->GetWork()); snap && snap->surface.GetWidth() > 0)
      DimSurface(&snap->surface);
  MessageDialogDesc desc;
  // On failure desc.skin stays null and CreateMessageDialogFrame refuses it. The call also fills
  // checkPicture, so it must come before the line that may clear that field.
  MessageDialogGetSkin(&desc);
  desc.slot = &work->m_frame;
  desc.anchorX = static_cast<i32>(GetScreenWidth() / 2);
  desc.anchorY = static_cast<i32>(GetScreenHeight() / 2);
  desc.alignment = 1;
  desc.text = work->m_text.c_str();
  desc.taskPriority = 10;
  desc.drawPriority = 10;
  desc.itemId = 110;
  // Ids 0 to 14 get a check box. Higher ones, such as the default 0xFFFFFFFF, get no flag and no
  // picture, so the layout leaves out the box.
  desc.flag = work->m_confirmId < 15 ? &work->m_turnOff : nullptr;
  if (!desc.flag) desc.checkPicture = nullptr;
  if (!CreateMessageDialogFrame(&desc)) return EtaFailed();
  work->m_started = false;
  task->SetAction(WaitForTransitionOrSkip, TaskArg(Wait));
  return 0;
}

i32 Start(GameTask* task) {
  MessageDialogWork* work = WorkOf(task);
  BgCreateSnapshotTask(&work->m_snapshot);
  if (!CrossFade(200, 0xFFFFFFFFu)) return EtaFailed();
  task->SetAction(Build, 0);
  return 0;
}

}  // namespace

bool DialogRootPushPending() {
  CTaskControler* controler = GetTaskControler();
  return controler && controler->HasPendingPush();
}

// The parts point into text without terminators, so the lengths are needed. An empty text gives
// one part of length 0; with lines = 2, three lines "a", "b" and "c" give "a" and "b", and the
// rest is dropped.
u32 SplitDialogLines(const char* text, const char** starts, i32* lengths, u32 lines) {
  if (!text || lines == 0) return 0;
  u32 n = 0;
  const char* begin = text;
  const char* p = text;
  for (;;) {
    if (*p == 0 || *p == '\n') {
      starts[n] = begin;
      lengths[n] = static_cast<i32>(p - begin);
      ++n;
      if (*p == 0 || n == lines) break;
      begin = ++p;
      continue;
    }
    p = plat::CharNext(p);
  }
  return n;
}

MessageDialogWork::~MessageDialogWork() {
  // Both tasks were created with the address of a field of this object as their slot; detaching
  // them keeps them from using it after it is gone.
  for (GameTask* t : {m_frame, m_snapshot})
    if (t) t->SetOwnerSlot(nullptr, -1);
}

MessageDialogFrame::~MessageDialogFrame() {
  if (m_panel) GetUIFControl().DestroyItem(m_panel);
  m_panel = nullptr;
  FreeLines();
}

void MessageDialogFrame::FreeLines() {
  delete[] m_lines;
  m_lines = nullptr;
  m_lineCount = m_lineCapacity = 0;
}

// All or nothing: if one image cannot be created, the whole array is freed and the capacity
// returns to 0, which Show rejects.
bool MessageDialogFrame::AllocLines(u32 capacity) {
  FreeLines();
  m_lines = new (std::nothrow) TextImage[capacity];
  if (!m_lines) {
    TRACE_ERROR();
    return false;
  }
  m_lineCapacity = capacity;
  for (u32 i = 0; i < capacity; ++i)
    if (!m_lines[i].Create(600, 16)) {
      FreeLines();
      TRACE_ERROR();
      return false;
    }
  return true;
}

bool MessageDialogFrame::SetSkin(const DialogSkin& skin) {
  if (!ApplyDialogSkin(&m_window, skin, 0)) return false;
  m_flags |= kSkinSet;
  return true;
}

bool MessageDialogFrame::SetCheckPicture(CDDS* picture, i32 cellWidth, i32 cellHeight) {
  return TakeCheckBoxArt(picture, cellWidth, cellHeight, &m_checkPicture, &m_cellWidth, &m_cellHeight);
}

bool MessageDialogFrame::LayoutText(const char* text) {
  std::unique_ptr<plat::Font> font =
      plat::GetFontRasterizer().CreateFont(plat::FontRequest{"ＭＳ Ｐゴシック", 16, 600, 128, 2});
  if (!font) {
    TRACE_ERROR();
    return false;
  }
  const u32 quality = GetSystemInf().GetAntialias();
  const char* starts[8];
  i32 lengths[8];
  m_lineCount = SplitDialogLines(text, starts, lengths, std::min<u32>(m_lineCapacity, 8));
  m_textWidth = m_textHeight = 0;
  for (u32 i = 0; i < m_lineCount; ++i) {
    if (!m_lines[i].SetTextAndRender(starts[i], lengths[i], font.get(), quality, 0, 0)) {
      TRACE_ERROR();
      return false;
    }
    m_textWidth = std::max(m_textWidth, m_lines[i].GetExtent().right);
    // Each line counts its height plus a gap of 10, and two or more lines drop the last gap: two
    // lines of 16 give 26 + 26 - 10 = 42. Draw steps by the same amount.
    m_textHeight += static_cast<i32>(m_lines[i].GetHeight()) + 10;
  }
  if (m_lineCount >= 2) m_textHeight -= 10;
  return true;
}

bool MessageDialogFrame::Show(const char* text, u32* flag, u16 id) {
  if (!text || !(m_flags & kSkinSet) || m_lineCapacity == 0 || !LayoutText(text)) {
    TRACE_ERROR();
    return false;
  }
  // Without a picture there is nothing to tick, so the flag is ignored. Otherwise it is reset and
  // the box starts unticked.
  m_flag = m_checkPicture ? flag : nullptr;
  if (m_flag) *m_flag = 0;
  // Leaves 20 pixels on each side and at least 260 in all: a text 300 wide gives 340, while a text
  // 100 wide with a 194 cell gives 234, raised to 260.
  m_width = std::max((m_checkPicture ? std::max(m_textWidth, m_cellWidth) : m_textWidth) + 40, 260);
  m_height = m_window.GetCellHeight();
  m_checkWidth = m_cellWidth;
  // The anchor is the left edge for alignment 0, the middle for 1 and the right edge for other
  // values: a width of 340 gives 0, -170 or -340.
  m_offsetX = m_alignment == 0 ? 0 : m_alignment == 1 ? -(m_width >> 1) : -m_width;
  m_offsetY = -(m_height >> 1);
  m_result = -1;
  UIFControl& control = GetUIFControl();
  if (m_panel) control.DestroyItem(m_panel);
  m_panel = m_checkItem = nullptr;
  UIFItemDesc d;
  d.id = id;
  d.width = 800;
  d.height = 600;
  for (u32 i = 0; i < 4; ++i) d.neighbour[i] = kLayoutWords[i];
  m_panel = control.CreateItem(control.GetRoot(), "Item", &d, nullptr);
  if (!m_panel) {
    TRACE_ERROR();
    return false;
  }
  m_panel->SetProc(PanelProc);
  m_panel->SetBehaviour(this);
  m_panel->SetLayer(static_cast<i32>(GetRootDepth()));
  m_panel->SetPosition(m_anchorX + m_offsetX, m_anchorY + m_offsetY);
  UIFItemDesc c;
  c.id = 0;
  c.flags = m_flag ? kUIFCanFocus : kUIFCanFocus | kUIFDisabled;
  // Relative to the panel: centred, with 12 pixels left below. A 340 by 144 window and a 194 by 16
  // cell give x = 170 - 97 = 73 and y = 144 - 16 - 12 = 116.
  c.x = ((m_width + 1) >> 1) - (m_cellWidth >> 1);
  c.y = m_height - m_cellHeight - 12;
  c.width = m_cellWidth;
  c.height = m_cellHeight;
  for (u32 i = 0; i < 4; ++i) c.neighbour[i] = kLayoutWords[i];
  m_checkItem = control.CreateItem(m_panel, "Button", &c, nullptr);
  if (!m_checkItem) {
    TRACE_ERROR();
    return false;
  }
  m_checkItem->SetLayer(static_cast<i32>(GetRootDepth()));
  m_checkState = 0;
  m_flags |= kNeedsRedraw;
  return true;
}

// Turns the check box's notifications into m_checkState: 0 idle, 1 focused, 2 pressed or clicked.
// Destroy is answered before the behaviour pointer is touched, and messages other than notify go
// to the default handler.
i32 MessageDialogFrame::PanelProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour) {
  if (message == kUIFDestroy) return 0;
  if (message != kUIFNotify) return UIFItemDefaultProc(item, message, data, nullptr);
  auto* self = static_cast<MessageDialogFrame*>(behaviour);
  const auto* n = static_cast<const UIFNotifyData*>(data);
  if (!self || !n) return 0;
  const i32 childId = n->child ? static_cast<i32>(n->child->GetId()) : -1;
  switch (n->code) {
    case 1:
      self->m_result = -1;
      return 0;
    case kUIFCodeFocusGot:
      self->m_checkState = 1;
      self->m_result = childId;
      RequestSystemSe(0);
      break;
    case kUIFButtonPressed:
      self->m_checkState = 2;
      break;
    case kUIFButtonLeft:
      self->m_checkState = 0;
      break;
    case kUIFCodeFocusLost:
      self->m_checkState = 0;
      self->m_result = -1;
      break;
    case kUIFButtonClicked:
    case kUIFButtonDecide:
      self->m_checkState = 2;
      if (childId == 0 && self->m_flag) {
        *self->m_flag = *self->m_flag ? 0 : 1;
        RequestSystemSe(1);
      }
      break;
    default:
      return 0;
  }
  self->m_flags |= kNeedsRedraw;
  return 0;
}

bool MessageDialogFrame::Draw() {
  if (!(m_flags & kSkinSet) || m_lineCount == 0 || !m_target) {
    TRACE_ERROR();
    return false;
  }
  const i32 x = m_anchorX + m_offsetX, y = m_anchorY + m_offsetY;
  m_window.SetSize(m_width, m_height);
  m_window.DrawPieces(m_target, x, y, 256, GetSystemInf().GetWindowOpacity(), GetFrameUpdateList());
  // With a box, its height and a margin of 12 come off before centring and 14 is added: height
  // 144, box 16 and text 42 give (144 - 16 - 42 - 12) / 2 + 14 = 51.
  i32 row = m_checkPicture ? y + ((m_height - m_cellHeight - m_textHeight - 12) >> 1) + 14
                           : y + ((m_height - m_textHeight) >> 1);
  const bool decoration = GetSystemInf().IsTextDecoration();
  for (u32 i = 0; i < m_lineCount; ++i) {
    if (decoration) m_lines[i].Draw(m_target, x + 21, row + 1, m_shadowColour, m_shadowOpacity, nullptr);
    m_lines[i].Draw(m_target, x + 20, row, m_textColour, m_textOpacity, nullptr);
    row += static_cast<i32>(m_lines[i].GetHeight()) + 10;
  }
  if (m_checkPicture && m_checkItem) {
    // Unticked cells are in the left column and ticked ones in the next, with a row for each
    // state: ticked and focused, a 194 by 16 cell spans (194, 16) to (388, 32).
    const i32 sx = (m_flag && *m_flag) ? m_cellWidth : 0;
    const i32 sy = static_cast<i32>(m_checkState) * m_cellHeight;
    const Rect src{sx, sy, sx + m_cellWidth, sy + m_cellHeight};
    BlitArt(m_checkPicture, src, m_checkItem->GetAbsX(), m_checkItem->GetAbsY(), 256);
  }
  m_flags &= ~kNeedsRedraw;
  return true;
}

namespace {

// The art checked by MessageDialogLoad, decoded at the first dialog.
bool DecodePendingArt() {
  ScreenArtState& art = GetScreenArtState();
  // Read before the decode, which clears it. It tells the first call, which must fill the skin,
  // from later ones that find it filled.
  const bool pending = art.messageDialogPending.pending;
  if (!DecodeWindowArt(&art.messageDialogPending, &art.messageDialogArt)) {
    TRACE_ERROR();
    return false;
  }
  if (!pending) return true;  // decoded before
  const i32 margins[4] = {80, 144, 80, 0};
  return FillDialogSkin(&Skin(), art.messageDialogArt.GetFrame(0), kBlendNormal, art.messageDialogArt.GetFrame(1),
                        margins, 800, 144);
}

}  // namespace

bool MessageDialogLoad(const char* dataFolder) {
  MessageDialogRelease();
  if (!CheckWindowArt(&GetScreenArtState().messageDialogPending, dataFolder, "wnd.arc", "MessageDialog.4ag", 5)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// The skin's pieces point at frames of the art, so both are cleared together. An open dialog
// borrows the check picture too, so none may be on screen here.
void MessageDialogRelease() {
  GetScreenArtState().messageDialogPending = DeferredArt{};
  GetScreenArtState().messageDialogArt.Release();
  Skin() = DialogSkin{};
}

bool MessageDialogGetSkin(MessageDialogDesc* desc) {
  if (!desc || !DecodePendingArt()) {
    TRACE_ERROR();
    return false;
  }
  desc->skin = &Skin();
  desc->checkPicture = GetScreenArtState().messageDialogArt.GetCount() > 4 ? GetScreenArtState().messageDialogArt.GetFrame(4) : nullptr;
  desc->checkWidth = 194;
  desc->checkHeight = 16;
  return true;
}

GameTask* CreateMessageDialogFrame(MessageDialogDesc* desc) {
  if (!desc || !desc->skin) {
    TRACE_ERROR();
    return nullptr;
  }
  GameTask* task = CreateTask(desc->slot, "");
  auto* frame = task ? new (std::nothrow) MessageDialogFrame : nullptr;
  if (!frame) {
    delete task;
    TRACE_ERROR();
    return nullptr;
  }
  task->SetWork(frame);
  task->SetReleaseCallback(ReleaseTaskWork);
  task->SetPriority(desc->taskPriority);
  task->SetDrawPriority(desc->drawPriority);
  task->SetAction(Refresh, 0);
  task->SetDrawAction(Paint, 0);
  ShowTask(task);
  AddTask(0, task, true);
  frame->m_target = GetDrawTarget();
  const DialogSkin& skin = *desc->skin;
  // Two line images are made, so a third line of text is not shown. Show refuses to run without
  // the lines and the skin, so they come first.
  if (!frame->AllocLines(2) || !frame->SetSkin(skin) ||
      !frame->SetCheckPicture(desc->checkPicture, desc->checkWidth, desc->checkHeight)) {
    KillFrameTask(task);
    TRACE_ERROR();
    return nullptr;
  }
  frame->SetAnchor(desc->anchorX, desc->anchorY);
  frame->SetAlignment(desc->alignment);
  frame->SetTextColour(0xFFFFFF, 256);
  frame->SetShadowColour(0, 256);
  if (!frame->Show(desc->text ? desc->text : "", desc->flag, desc->itemId)) {
    KillFrameTask(task);
    TRACE_ERROR();
    return nullptr;
  }
  RequestSystemSe(3);
  return task;
}

// True does not prove that a dialog opened: a notice whose confirm setting is off also returns
// true. A root push still waiting makes the call fail, even for such a notice.
bool MessageDialogOpen(const char* text, u32 confirmId) {
  if (DialogRootPushPending()) {
    TRACE_ERROR();
    return false;
  }
  if (!GetSystemInf().IsConfirm(confirmId)) return true;
  GameTask* task = CreateTask(nullptr, "");
  auto* work = task ? new (std::nothrow) MessageDialogWork : nullptr;
  if (!work) {
    delete task;
    TRACE_ERROR();
    return false;
  }
  // Copied because Build reads the text in a later action, when the caller's buffer may be gone.
  work->m_text = text ? text : "";
  work->m_confirmId = confirmId;
  task->SetWork(work);
  task->SetReleaseCallback(ReleaseTaskWork);
  task->SetPriority(0);
  task->SetDrawPriority(0);
  task->SetAction(Start, 0);
  task->SetDrawAction(Nothing, 0);
  PushRootTask(task);
  return true;
}
