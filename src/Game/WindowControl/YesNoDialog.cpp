/*
 * Asks a modal question through a chain of task actions. YesNoDialogOpen pushes a root task that
 * takes a snapshot of the screen, darkens it, builds the dialog over it, polls until it is
 * answered and then fades it away. The dialog itself is one object shared by two tasks, one
 * drawing the frame and text, the other drawing the buttons and handling the cancel key. Clicks
 * arrive through PanelProc, which records the answer and marks what must be redrawn. The art has
 * to be checked by YesNoDialogLoad first and is decoded when a dialog first needs it.
 */
#include "Game/WindowControl/YesNoDialog.h"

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

constexpr u32 kLayoutWords[4] = {0x20001, 0x20000, 0x20001, 0x20000};
constexpr u32 kRightOrCancel = 0x102;

i32 EtaFailed() {
  SrcPos pos = SRCPOS;
  Trace(&pos, 0, "ETA_FAILED\n");
  return -1;
}

i32 Nothing(GameTask*) { return 0; }

// The frame task only borrows the dialog. Dropping the pointer at release leaves the object to the
// buttons' task, whose release callback is ReleaseTaskWork.
i32 ForgetWork(GameTask* task) {
  task->SetWork(nullptr);
  return 0;
}

YesNoDialogWork* OwnerOf(GameTask* task) { return static_cast<YesNoDialogWork*>(task->GetWork()); }
YesNoDialog* DialogOf(GameTask* task) { return task ? static_cast<YesNoDialog*>(task->GetWork()) : nullptr; }

// The flags are cleared directly and the alive callback is then run by hand. For the buttons' task
// that callback is EndFrameTask, so the frame goes with it.
void EndTask(GameTask* task) {
  task->SetFlags(0);
  task->CallAliveCallback(0);
}

i32 DrawFrameTask(GameTask* task) {
  if (YesNoDialog* d = DialogOf(task)) d->DrawFrame();
  return 0;
}

i32 DrawButtonsTask(GameTask* task) {
  if (YesNoDialog* d = DialogOf(task)) d->DrawButtons();
  return 0;
}

// Alive callback of the buttons' task: being switched on needs nothing, being switched off ends
// the frame task too, so that neither half stays on screen alone.
void EndFrameTask(GameTask* task, u32 on) {
  if (on) return;
  if (YesNoDialog* d = DialogOf(task); d && d->m_frameTask) SetTaskAlive(d->m_frameTask, false);
}

// Runs once per step while the question is open. The redraw bits are cleared by the draw methods,
// so a request is repeated until the drawing has really happened. After an answer the task goes
// idle but stays visible, and its owner removes it during the closing fade.
i32 Step(GameTask* task) {
  YesNoDialog* d = DialogOf(task);
  if (!d) return EtaFailed();
  // The cancel key counts only when the caller asked for it with kYesNoCancelAnswersNo. It then
  // acts like a click on the second button, including that button's pressed look and sound.
  if (d->IsOpen() && (d->m_flags & kYesNoCancelAnswersNo) && (g_InputPlus().GetPressed() & kRightOrCancel)) {
    d->Answer(0);
    d->m_state |= YesNoDialog::kButtonsRedraw;
    d->m_buttons[0].state = 0;
    d->m_buttons[1].state = 2;
    RequestSystemSe(2);
  }
  if (d->m_state & YesNoDialog::kButtonsRedraw) InvalidateTask(task, nullptr);
  if ((d->m_state & YesNoDialog::kFrameRedraw) && d->m_frameTask) InvalidateTask(d->m_frameTask, nullptr);
  // This comes after the invalidations, so the pressed button is still requested for drawing in
  // the step that closes the dialog.
  if (!d->IsOpen()) task->SetAction(Nothing, 0);
  return 0;
}

i32 End(GameTask* task) {
  EndTask(task);
  return 0;
}

// The fade was started by WaitClose while the dialog was still shown; it is removed here, and the
// root task ends after the transition.
i32 Close(GameTask* task) {
  YesNoDialogWork* work = OwnerOf(task);
  if (work->m_dialog) KillTask(work->m_dialog);
  task->SetAction(WaitForTransitionOrSkip, TaskArg(End));
  return 0;
}

i32 WaitClose(GameTask* task) {
  YesNoDialogWork* work = OwnerOf(task);
  // A dialog task that is gone or no longer alive counts as closed, so the wait cannot hang on it.
  if (work->m_dialog && work->m_dialog->IsAlive())
    if (YesNoDialog* d = DialogOf(work->m_dialog); d && d->IsOpen()) return 0;
  if (!CrossFade(200, 0xFFFFFFFFu)) return EtaFailed();
  task->SetAction(Close, 0);
  return 0;
}

// Runs one action after Start, when the snapshot task exists. A snapshot without a surface is
// simply not darkened, and the question still appears.
i32 Build(GameTask* task) {
  YesNoDialogWork* work = OwnerOf(task);
  if (work->m_snapshot)
    if (auto* snap = static_cast<ScreenSnapshotWork*>(work->m_snapshot->GetWork()); snap && snap->surface.GetWidth() > 0)
      DimSurface(&snap->surface);
  YesNoDialogDesc desc;
  YesNoDialogGetSkin(&desc);
  // With m_dialog as the slot, WaitClose and Close can find the dialog's task later.
  desc.slot = &work->m_dialog;
  desc.anchorX = static_cast<i32>(GetScreenWidth() / 2);
  desc.anchorY = static_cast<i32>(GetScreenHeight() / 2);
  // These pointers lead into the work's own strings. The text is rendered before
  // YesNoDialogCreateTask returns, so the dialog does not need them afterwards.
  desc.text = work->m_text.c_str();
  desc.first = work->m_first.c_str();
  desc.second = work->m_second.c_str();
  desc.answer = work->m_answer;
  desc.flags = work->m_flags;
  desc.check = work->m_check;
  if (!YesNoDialogCreateTask(&desc)) return EtaFailed();
  task->SetAction(WaitForTransitionOrSkip, TaskArg(WaitClose));
  return 0;
}

i32 Start(GameTask* task) {
  YesNoDialogWork* work = OwnerOf(task);
  BgCreateSnapshotTask(&work->m_snapshot);
  if (!CrossFade(200, 0xFFFFFFFFu)) return EtaFailed();
  task->SetAction(Build, 0);
  return 0;
}

}  // namespace

// Either task may outlive this object, so both are detached from its members before those vanish.
YesNoDialogWork::~YesNoDialogWork() {
  for (GameTask* t : {m_snapshot, m_dialog})
    if (t) t->SetOwnerSlot(nullptr, -1);
}

YesNoDialog::~YesNoDialog() {
  if (m_panel) GetUIFControl().DestroyItem(m_panel);
  m_panel = nullptr;
  // The frame task may still be drawn after this. With its work cleared, DialogOf returns null and
  // DrawFrameTask does nothing instead of using a destroyed dialog.
  if (m_frameTask) {
    m_frameTask->SetOwnerSlot(nullptr, -1);
    m_frameTask->SetWork(nullptr);
    SetTaskAlive(m_frameTask, false);
  }
}

// The state bit is set only once the skin has been applied. Show refuses to run until both this
// bit and the button skin's are present.
bool YesNoDialog::SetFrameSkin(const DialogSkin& skin) {
  if (!ApplyDialogSkin(&m_frameWindow, skin, 0)) return false;
  m_state |= kFrameSkinSet;
  return true;
}

bool YesNoDialog::SetButtonSkin(const DialogSkin& skin) {
  if (!ApplyDialogSkin(&m_buttonWindow, skin, kWindowCellsStacked)) return false;
  m_state |= kButtonSkinSet;
  return true;
}

bool YesNoDialog::SetCheckBox(CDDS* picture, i32 cellWidth, i32 cellHeight) {
  return TakeCheckBoxArt(picture, cellWidth, cellHeight, &m_checkPicture, &m_cellWidth, &m_cellHeight);
}

// The state indexes four label colours, 0 to 3; DrawButtons clamps a button's state to the same
// range.
bool YesNoDialog::SetTextColor(u32 state, u32 colour, i32 opacity) {
  if (state >= 4) {
    TRACE_ERROR();
    return false;
  }
  m_labelColours[state] = LabelColour{colour, opacity};
  return true;
}

// Answering no also clears the check box word, so a ticked box takes effect only together with a
// yes. Clearing kOpen is what ends the waiting in WaitClose.
void YesNoDialog::Answer(u32 value) {
  if (m_answer) *m_answer = value;
  if (value == 0 && m_check) *m_check = 0;
  m_state &= ~kOpen;
}

// Renders the texts, sizes the window from them, then builds a panel with three child items. Text,
// an answer word and both skins are required. A false return leaves the dialog unopened, and the
// caller must end the task.
bool YesNoDialog::Show(const char* text, const char* first, const char* second, u32* answer, u32* check, u16 id,
                       u32 flags) {
  if (!text || !answer || !(m_state & kFrameSkinSet) || !(m_state & kButtonSkinSet)) {
    TRACE_ERROR();
    return false;
  }
  if (!first || !*first) first = "YES";
  if (!second || !*second) second = "NO";
  // The font is needed only while the text images are rendered and is freed on return.
  std::unique_ptr<plat::Font> font =
      plat::GetFontRasterizer().CreateFont(plat::FontRequest{"ＭＳ Ｐゴシック", 16, 600, 128, 2});
  if (!font) {
    TRACE_ERROR();
    return false;
  }
  const u32 quality = GetSystemInf().GetAntialias();
  const char* starts[2];
  i32 lengths[2];
  const u32 lines = SplitDialogLines(text, starts, lengths, 2);
  m_twoLines = lines == 2;
  bool ok = m_lines[0].Create(600, 16) && m_lines[1].Create(600, 16) && m_labels[0].Create(300, 16) &&
            m_labels[1].Create(300, 16);
  ok = ok && m_lines[0].SetTextAndRender(starts[0], lengths[0], font.get(), quality, 0, 0);
  if (ok && m_twoLines) {
    // A further line feed ends the second line.
    const char* more[2];
    i32 moreLengths[2];
    SplitDialogLines(starts[1], more, moreLengths, 2);
    ok = m_lines[1].SetTextAndRender(more[0], moreLengths[0], font.get(), quality, 0, 0);
  }
  ok = ok && m_labels[0].SetTextAndRender(first, -1, font.get(), quality, 0, 0) &&
       m_labels[1].SetTextAndRender(second, -1, font.get(), quality, 0, 0);
  if (!ok) {
    TRACE_ERROR();
    return false;
  }
  // Without a check box picture the caller's word is ignored and left as it was. Otherwise it
  // starts at 0, whatever it held before.
  m_check = m_checkPicture ? check : nullptr;
  if (m_check) *m_check = 0;
  const i32 l1 = m_lines[0].GetExtent().right, l2 = m_twoLines ? m_lines[1].GetExtent().right : 0;
  const i32 f = m_labels[0].GetExtent().right, s = m_labels[1].GetExtent().right;
  // Both buttons take the width of the wider label plus 30. For labels of equal width, the 80
  // below covers that padding twice and the gap of 20 between the buttons.
  const i32 buttonWidth = std::max(f, s) + 30;
  m_width = std::max({l1, l2, f + s + 80});
  if (m_checkPicture) m_width = std::max(m_width, m_cellWidth);
  m_width = std::max(m_width + 40, 260);
  // The height comes from the skin and does not grow with the text.
  m_height = m_frameWindow.GetCellHeight();
  m_buttons[0].width = m_buttons[1].width = buttonWidth;
  m_buttons[2].width = m_cellWidth;
  // Alignment 0 puts the left edge on the anchor, 1 the middle and anything else the right edge. A
  // width of 260 centred on 400 starts at 270.
  m_offsetX = m_alignment == 0 ? 0 : m_alignment == 1 ? -(m_width >> 1) : -m_width;
  m_offsetY = -(m_height >> 1);
  UIFControl& control = GetUIFControl();
  // Show may run again on the same dialog: the former panel goes first, and the slots are emptied
  // so that nothing draws through its old items.
  if (m_panel) control.DestroyItem(m_panel);
  m_panel = nullptr;
  for (ButtonSlot& b : m_buttons) b.item = nullptr;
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
  // PanelProc is static and gets the dialog back through this pointer.
  m_panel->SetBehaviour(this);
  m_panel->SetLayer(static_cast<i32>(GetRootDepth()));
  control.SetFocus(m_panel);
  m_panel->SetPosition(m_anchorX + m_offsetX, m_anchorY + m_offsetY);
  // Positions are relative to the panel. With a width of 260 and buttons of 60, the middle is 130,
  // the first button covers 60 to 120 and the second starts at 140.
  const i32 cx = (m_width + 1) >> 1, by = m_height - kButtonHeight - 13;
  struct Place {
    i32 x, y, w, h;
    u32 flags;
  };
  const Place places[3] = {
      {cx - buttonWidth - 10, by, buttonWidth, kButtonHeight, kUIFCanFocus},
      {cx + 10, by, buttonWidth, kButtonHeight, kUIFCanFocus},
      {cx - (m_cellWidth >> 1), by - m_cellHeight, m_cellWidth, m_cellHeight,
       m_check ? kUIFCanFocus : kUIFCanFocus | kUIFDisabled},
  };
  for (u32 i = 0; i < 3; ++i) {
    UIFItemDesc c;
    // The id is the index into m_buttons, and PanelProc relies on that to find the slot. The check
    // box item is created even when it is not in use, but disabled.
    c.id = i;
    c.flags = places[i].flags;
    c.x = places[i].x;
    c.y = places[i].y;
    c.width = places[i].w;
    c.height = places[i].h;
    for (u32 k = 0; k < 4; ++k) c.neighbour[k] = kLayoutWords[k];
    m_buttons[i].item = control.CreateItem(m_panel, "Button", &c, nullptr);
    m_buttons[i].state = 0;
    if (!m_buttons[i].item) {
      TRACE_ERROR();
      return false;
    }
  }
  if (flags & kYesNoFocusFirst)
    control.SetFocus(m_buttons[0].item);
  else if (flags & kYesNoFocusSecond)
    control.SetFocus(m_buttons[1].item);
  // Set last, so a failure above never leaves a half-built dialog open. The answer word keeps its
  // old value until Answer writes it.
  m_answer = answer;
  m_flags = flags;
  m_state |= kOpen | kButtonsRedraw | kFrameRedraw;
  return true;
}

// Handles notifications from the three child items and leaves other messages to the default
// procedure. Destruction returns at once, because the dialog's destructor is one of the places
// that destroy the panel.
i32 YesNoDialog::PanelProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour) {
  if (message == kUIFDestroy) return 0;
  if (message != kUIFNotify) return UIFItemDefaultProc(item, message, data, nullptr);
  auto* self = static_cast<YesNoDialog*>(behaviour);
  const auto* n = static_cast<const UIFNotifyData*>(data);
  if (!self || !n || !n->child) return 0;
  const u32 id = n->child->GetId();
  if (id > 2) return 0;
  ButtonSlot& b = self->m_buttons[id];
  switch (n->code) {
    case kUIFCodeFocusGot:
      b.state = 1;
      RequestSystemSe(0);
      break;
    case kUIFButtonPressed:
      b.state = 2;
      break;
    case kUIFButtonLeft:
    case kUIFCodeFocusLost:
      b.state = 0;
      break;
    // A click and the decide key act alike. Items 0 and 1 answer and close; the check box only
    // flips its word between 0 and 1 and keeps the question open.
    case kUIFButtonClicked:
    case kUIFButtonDecide:
      b.state = 2;
      if (id == 0) {
        self->Answer(1);
        RequestSystemSe(1);
      } else if (id == 1) {
        self->Answer(0);
        RequestSystemSe(2);
      } else if (self->m_check) {
        *self->m_check = *self->m_check ? 0 : 1;
        RequestSystemSe(1);
      }
      break;
    default:
      // Other codes change nothing, so they skip the redraw request below.
      return 0;
  }
  self->m_state |= kButtonsRedraw;
  return 0;
}

// Draws the frame and the text. When the panel or target is missing it returns with kFrameRedraw
// still set, so Step asks again.
void YesNoDialog::DrawFrame() {
  if (!m_panel || !m_target) return;
  const i32 x = m_panel->GetAbsX(), y = m_panel->GetAbsY();
  const i32 opacity = GetSystemInf().GetWindowOpacity();
  m_frameWindow.SetSize(m_width, m_height);
  m_frameWindow.DrawPieces(m_target, x, y, 256, opacity, GetFrameUpdateList());
  const bool decoration = GetSystemInf().IsTextDecoration();
  const i32 h1 = static_cast<i32>(m_lines[0].GetHeight());
  // A single line is lowered by half its height to sit nearer the middle of the text area. With a
  // height of 16 it lands at y + 25, while two lines land at y + 17 and y + 41.
  const i32 d = m_twoLines ? 0 : h1 / 2;
  auto line = [&](TextImage& image, i32 lx, i32 ly) {
    // The black shadow, one pixel right and down, has to be drawn before the white text that
    // covers it.
    if (decoration) image.Draw(m_target, lx + 1, ly + 1, 0, 256, nullptr);
    image.Draw(m_target, lx, ly, 0xFFFFFF, 256, nullptr);
  };
  line(m_lines[0], x + 20, y + 17 + d);
  if (m_twoLines) line(m_lines[1], x + 20, y + 17 + h1 + 8);
  m_state &= ~kFrameRedraw;
}

// Draws the second button, then the first, then the check box, each at its item's absolute
// position.
void YesNoDialog::DrawButtons() {
  if (!m_target) return;
  const i32 opacity = GetSystemInf().GetWindowOpacity();
  const bool decoration = GetSystemInf().IsTextDecoration();
  for (i32 i = 1; i >= 0; --i) {
    ButtonSlot& b = m_buttons[i];
    if (!b.item) continue;
    const i32 x = b.item->GetAbsX(), y = b.item->GetAbsY();
    m_buttonWindow.SetMode(std::min<u32>(b.state, 3));
    m_buttonWindow.SetSize(b.width, kButtonHeight);
    m_buttonWindow.DrawPieces(m_target, x, y, 256, opacity, GetFrameUpdateList());
    TextImage& label = m_labels[i];
    const LabelColour& c = m_labelColours[std::min<u32>(b.state, 3)];
    // Centres the label: a button 60 wide with a label of 30 puts the text at x + 15.
    const i32 lx = x + (b.width >> 1) - (label.GetExtent().right >> 1);
    if (decoration) label.Draw(m_target, lx + 1, y + 11, 0, c.opacity, nullptr);
    label.Draw(m_target, lx, y + 10, c.colour, c.opacity, nullptr);
  }
  if (m_check && m_checkPicture && m_buttons[2].item) {
    // The picture is a grid with unticked and ticked columns and one row per button state. With
    // cells of 194 by 16, a ticked box in state 1 is cut from (194, 16) to (388, 32).
    const i32 sx = *m_check ? m_cellWidth : 0, sy = static_cast<i32>(std::min<u32>(m_buttons[2].state, 2)) * m_cellHeight;
    BlitArt(m_checkPicture, Rect{sx, sy, sx + m_cellWidth, sy + m_cellHeight}, m_buttons[2].item->GetAbsX(),
            m_buttons[2].item->GetAbsY(), 256);
  }
  m_state &= ~kButtonsRedraw;
}

namespace {

// The art checked by YesNoDialogLoad, decoded at the first dialog.
bool DecodePendingArt() {
  ScreenArtState& art = GetScreenArtState();
  // Read before decoding, so that the first decoding can be told from later calls; the skins are
  // filled only that once.
  const bool pending = art.yesNoDialogPending.pending;
  Picture004& p = art.yesNoDialogArt;
  if (!DecodeWindowArt(&art.yesNoDialogPending, &p)) {
    TRACE_ERROR();
    return false;
  }
  if (!pending) return true;  // decoded before
  const i32 frameMargins[4] = {80, 14, 80, 10};
  const i32 buttonMargins[4] = {15, 10, 15, 15};
  // Frames 0 and 1 make the window frame and frames 2 and 3 the buttons; YesNoDialogGetSkin hands
  // out frame 4 for the check box.
  FillDialogSkin(&art.yesNoFrameSkin, p.GetFrame(0), kBlendNormal, p.GetFrame(1), frameMargins, 800, 144);
  FillDialogSkin(&art.yesNoButtonSkin, p.GetFrame(2), kBlendMultiply, p.GetFrame(3), buttonMargins, 100, 44);
  return true;
}

}  // namespace

// Only checks the archive entry and notes it as pending, so a damaged or absent picture is
// reported here while the decoding waits. Art from an earlier load is dropped first.
bool YesNoDialogLoad(const char* dataFolder) {
  YesNoDialogRelease();
  if (!CheckWindowArt(&GetScreenArtState().yesNoDialogPending, dataFolder, "wnd.arc", "MessageDialog.4ag", 5)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// The skins were filled from the picture's frames and are reset together with it. No dialog should
// still be using them at this point.
void YesNoDialogRelease() {
  ScreenArtState& art = GetScreenArtState();
  art.yesNoDialogPending = DeferredArt{};
  art.yesNoDialogArt.Release();
  art.yesNoFrameSkin = DialogSkin{};
  art.yesNoButtonSkin = DialogSkin{};
}

// The description receives pointers into the shared art state, good until YesNoDialogRelease or
// another load. The check box picture is null when the art has fewer than five frames.
bool YesNoDialogGetSkin(YesNoDialogDesc* desc) {
  if (!desc || !DecodePendingArt()) {
    TRACE_ERROR();
    return false;
  }
  ScreenArtState& art = GetScreenArtState();
  desc->frameSkin = &art.yesNoFrameSkin;
  desc->buttonSkin = &art.yesNoButtonSkin;
  desc->checkPicture = art.yesNoDialogArt.GetCount() > 4 ? art.yesNoDialogArt.GetFrame(4) : nullptr;
  desc->checkWidth = 194;
  desc->checkHeight = 16;
  return true;
}

// Creates the two tasks around one dialog object; separate tasks let the frame and the buttons
// have different draw priorities. Returns the buttons' task, or null with everything ended.
GameTask* YesNoDialogCreateTask(YesNoDialogDesc* desc) {
  if (!desc || !desc->frameSkin || !desc->buttonSkin) {
    TRACE_ERROR();
    return nullptr;
  }
  GameTask* task = CreateTask(desc->slot, "");
  auto* dialog = task ? new (std::nothrow) YesNoDialog : nullptr;
  GameTask* frame = dialog ? CreateTask(&dialog->m_frameTask, "") : nullptr;
  // Each creation is tried only if the one before succeeded, so this one test covers all three.
  // Nothing owns the dialog yet, so it is deleted by hand.
  if (!frame) {
    delete dialog;
    delete task;
    TRACE_ERROR();
    return nullptr;
  }
  // From here the task owns the dialog, and later failures go through EndTask instead of delete.
  task->SetWork(dialog);
  task->SetReleaseCallback(ReleaseTaskWork);
  frame->SetWork(dialog);
  frame->SetReleaseCallback(ForgetWork);
  task->SetPriority(desc->taskPriority);
  task->SetDrawPriority(desc->dialogDrawPriority);
  task->SetAction(Step, 0);
  task->SetDrawAction(DrawButtonsTask, 0);
  task->SetAliveCallback(EndFrameTask);
  task->AddFlags(GameTask::kAlive | GameTask::kVisible);
  AddTask(0, task, true);
  frame->SetPriority(desc->taskPriority);
  frame->SetDrawPriority(desc->frameDrawPriority);
  frame->SetAction(Nothing, 0);
  frame->SetDrawAction(DrawFrameTask, 0);
  frame->AddFlags(GameTask::kAlive | GameTask::kVisible);
  AddTask(0, frame, true);
  dialog->m_target = GetDrawTarget();
  if (!dialog->SetFrameSkin(*desc->frameSkin) || !dialog->SetButtonSkin(*desc->buttonSkin) ||
      !dialog->SetCheckBox(desc->checkPicture, desc->checkWidth, desc->checkHeight)) {
    EndTask(task);
    TRACE_ERROR();
    return nullptr;
  }
  dialog->SetAnchor(static_cast<i32>(GetScreenWidth() / 2), static_cast<i32>(GetScreenHeight() / 2));
  dialog->SetAlignment(desc->alignment);
  // States 0 to 2 get full opacity, 256; state 3 gets half of it.
  for (u32 s = 0; s < 3; ++s) dialog->SetTextColor(s, 0xFFFFFF, 256);
  dialog->SetTextColor(3, 0xFFFFFF, 128);
  if (!dialog->Show(desc->text, desc->first, desc->second, desc->answer, desc->check, desc->itemId, desc->flags)) {
    EndTask(task);
    TRACE_ERROR();
    return nullptr;
  }
  InvalidateTask(task, nullptr);
  InvalidateTask(frame, nullptr);
  RequestSystemSe(3);
  return task;
}

// True means the question was queued, not answered. The answer and check words are written later
// and must stay valid until the dialog has closed. The texts are copied, so the caller's buffers
// may go at once. A second dialog is refused while another root push is pending.
bool YesNoDialogOpen(u32* answer, const char* text, const char* first, const char* second, u32 flags, u32* check) {
  if (DialogRootPushPending()) {
    TRACE_ERROR();
    return false;
  }
  GameTask* task = CreateTask(nullptr, "");
  auto* work = task ? new (std::nothrow) YesNoDialogWork : nullptr;
  if (!work) {
    delete task;
    TRACE_ERROR();
    return false;
  }
  work->m_answer = answer;
  work->m_check = check;
  work->m_flags = flags;
  work->m_text = text ? text : "";
  work->m_first = first ? first : "";
  work->m_second = second ? second : "";
  task->SetWork(work);
  task->SetReleaseCallback(ReleaseTaskWork);
  task->SetPriority(0);
  task->SetDrawPriority(0);
  task->SetAction(Start, 0);
  task->SetDrawAction(Nothing, 0);
  PushRootTask(task);
  return true;
}
