/*
 * Runs the button bar as two tasks that share one SystemTray object: the input task owns it, the
 * drawing task only borrows it. Toolkit notifications reach ItemProc, which records each button's
 * look and the clicked index; Poll turns that click, or a hot key, into a command for the handler,
 * and RunState moves the slide offset. Changes are left as bits in m_redraw, 1 for the bar's place
 * and 2 for the buttons, which the task actions turn into repaints and Draw clears. The free
 * functions at the end find the object through the task slots, so SystemTrayOpen has to come
 * first.
 */
#include "Game/WindowControl/SystemTray.h"

#include <new>

#include "Game/AppMode.h"
#include "Game/FrameClock.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScriptHandlers.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "Game/WindowControl/ScreenArt.h"
#include "LibApp/Trace.h"
#include "LibDx/DDS.h"
#include "LibGame/InputPlus.h"
#include "LibGame/WheelAccumulator.h"

// A button's index here is also its item id and its place in m_buttons, and Draw tests indices 0,
// 1, 3 and 4 for auto, skip, save and load, so rows cannot be reordered alone. Positions are
// relative to the bar.
const SystemTray::ButtonInfo SystemTray::kButtons[kButtonCount] = {
    {30, 0, 40, 24, 4, kTrayEnableAuto, kTrayAuto},          {78, 0, 40, 24, 5, kTrayEnableSkip, kTraySkip},
    {126, 0, 40, 24, 6, kTrayEnableBackLog, kTrayBackLog},   {174, 0, 40, 24, 2, kTrayEnableSave, kTraySave},
    {222, 0, 40, 24, 3, kTrayEnableLoad, kTrayLoad},         {270, 0, 40, 24, 7, kTrayEnableSettings, kTraySettings},
    {330, 10, 20, 20, 8, kTrayEnableHide, kTrayHide},
};

namespace {

// Frames 0 and 1 are the bar and 2 to 8 the button strips, so SetUp refuses art with fewer than
// nine.
constexpr u32 kTrayArtFrames = 9;
constexpr u32 kLayoutWords[4] = {0x20001, 0x20000, 0x20001, 0x20000};

// Game buttons of the poll.
constexpr u32 kLeftButton = 0x01, kRightButton = 0x02, kMiddleButton = 0x04;
constexpr u32 kCancelKey = 0x100, kSkipKey = 0x400, kAutoKey = 0x800, kHistoryKey = 0x1000, kMenuKey = 0x2000,
              kHideKey = 0x4000, kSettingsKey = 0x20000, kSaveKey = 0x40000, kLoadKey = 0x80000,
              kQuickSaveKey = 0x100000, kQuickLoadKey = 0x200000, kOptionKey = 0x80000000u;

GameTask*& TraySlot() { return GetScreenArtState().traySlots[kTrayTaskSlot]; }
GameTask*& DrawSlot() { return GetScreenArtState().traySlots[kTrayDrawTaskSlot]; }

// The right and bottom edges are outside: a bar at 430 with width 360 takes x 430 to 789.
bool Inside(const Rect& r, i32 x, i32 y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

i32 NoDraw(GameTask*) { return 0; }

// The drawing task shares the tray's work: its release leaves it alone.
i32 ForgetWork(GameTask* task) {
  // Only the input task, whose release callback is ReleaseTaskWork, owns the SystemTray.
  task->SetWork(nullptr);
  return 0;
}

// Null for an empty slot as well as for a task without work. The cast is unchecked, so only the
// two tray tasks may be passed.
SystemTray* TrayOf(GameTask* task) { return task ? static_cast<SystemTray*>(task->GetWork()) : nullptr; }

// The alive and visible callbacks: the buttons take input only while the
// tray task is both alive and visible.
void ShowWidgets(GameTask* task, u32 on) {
  SystemTray* tray = TrayOf(task);
  if (!tray || !tray->m_root) return;
  UIFItem* root = tray->m_root;
  // The callback serves both flags, so both are read again here: a task made visible while it is
  // not alive leaves the buttons off.
  if (!(on && task->IsAlive() && task->IsVisible())) {
    root->SetHidden(true);  // the closed mark
    root->SetShown(false);
    root->Enable(false);
  } else {
    // With auto-close on, the closed mark belongs to RunState; clearing it here would mark a bar
    // that is slid away as open.
    if (!GetSystemInf().IsTrayAutoClose()) root->SetHidden(false);
    root->SetShown(true);
    root->Enable(true);
  }
  // The drawing task shows and hides with the bar, so a hidden bar is not drawn.
  GameTask* draw = DrawSlot();
  const bool visible = on && task->IsAlive() && task->IsVisible();
  if (draw && draw != task && draw->IsVisible() != visible) SetTaskVisible(draw, visible);
}

// Polls, moves the slide, then asks for a repaint. The slide stands still while the task is
// hidden, but the poll still runs, so the auto wait goes on counting.
i32 TrayAction(GameTask* task) {
  SystemTray* tray = TrayOf(task);
  if (!tray) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "ETA_FAILED\n");
    return -1;
  }
  const u32 ms = GetFrameElapsed();
  bool ok = true;
  // SystemTrayPollCommand sets this bit when it has polled since the last run; a second poll would
  // take the same frame's time off the auto wait twice. The code of a poll made here is dropped,
  // though its handler has run.
  if (!(tray->m_pollFlags & SystemTray::kPolledBit)) {
    u32 dropped = 0;
    ok = tray->Poll(ms, task->IsVisible(), &dropped);
  }
  if (ok && task->IsVisible()) ok = tray->RunState(ms);
  if (!ok) {
    TRACE_ERROR();
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "ETA_FAILED\n");
    return -1;
  }
  // The bit stays set until Draw clears it, so the request is repeated each frame until the bar
  // has been painted.
  if (task->IsVisible() && (tray->m_redraw & 1)) InvalidateTask(task, nullptr);
  tray->m_pollFlags &= ~SystemTray::kPolledBit;
  return 0;
}

i32 DrawTaskAction(GameTask* task) {
  SystemTray* tray = TrayOf(TraySlot());
  if (tray && task->IsVisible() && (tray->m_redraw & 2)) InvalidateTask(task, nullptr);
  return 0;
}

// Finds the tray through the input task's slot and not through its own work, so an empty slot
// draws nothing.
i32 DrawTaskDraw(GameTask*) {
  if (SystemTray* tray = TrayOf(TraySlot())) tray->Draw();
  return 0;
}

}  // namespace

SystemTray::SystemTray() : m_handler(DefaultCommand) {}

SystemTray::~SystemTray() { DestroyItems(); }

// The buttons are children of the root, so only the root is handed back. Resetting the entries
// also drops their strip pointers into m_art, which has to happen before SetUp loads the art
// again.
void SystemTray::DestroyItems() {
  if (m_root && m_control) m_control->DestroyItem(m_root);
  m_root = nullptr;
  for (Button& b : m_buttons) b = Button{};
  m_hovered = -1;
  m_clicked = -1;
}

// Sets the resting place; the slide offset is kept apart and added when drawing. At (430, 550) the
// bar covers 430 to 790 by 550 to 582, and the keep-open area 420 to 800 by 540 to 592. Called
// before SetUp it only stores the values, and SetUp places the root by them.
void SystemTray::SetPosition(i32 x, i32 y) {
  m_x = x;
  m_y = y;
  m_bar = Rect{x, y, x + kWidth, y + kHeight};
  m_keepOpen = Rect{x - 10, y - 10, x + kWidth + 10, y + kHeight + 10};
  if (m_root) m_root->SetPosition(x, y);
}

// A null handler brings back DefaultCommand, because Poll and RunCommand call m_handler without
// testing it.
void SystemTray::SetCommandHandler(TrayCommandHandler handler, u32 argument) {
  m_handler = handler ? handler : DefaultCommand;
  m_handlerArgument = argument;
}

bool SystemTray::SetUp(UIFControl* control, u32 rootId) {
  if (!control) {
    TRACE_ERROR();
    return false;
  }
  DestroyItems();
  if (!LoadWindowArt(&m_art, nullptr, "Wnd.arc", "SysTray.4ag") || m_art.GetCount() < kTrayArtFrames) {
    m_art.Release();
    TRACE_ERROR();
    return false;
  }
  m_control = control;
  m_rootId = rootId;
  m_enable = kTrayEnableAll;
  UIFItemDesc d;
  d.id = rootId;
  d.x = m_x;
  d.y = m_y;
  d.width = kWidth;
  d.height = kHeight;
  for (u32 i = 0; i < 4; ++i) d.neighbour[i] = kLayoutWords[i];
  m_root = control->CreateItem(control->GetRoot(), "Item", &d, nullptr);
  if (!m_root) {
    TRACE_ERROR();
    return false;
  }
  m_root->SetProc(ItemProc);
  // ItemProc is static and gets the tray back through this pointer.
  m_root->SetBehaviour(this);
  m_root->SetLayer(0);
  for (u32 i = 0; i < kButtonCount; ++i) {
    const ButtonInfo& info = kButtons[i];
    m_buttons[i].look = 0;
    m_buttons[i].strip = m_art.GetFrame(info.frame);
    UIFItemDesc b;
    b.id = i;
    b.flags = kUIFCanFocus;
    b.x = info.x;
    b.y = info.y;
    b.width = info.width;
    b.height = info.height;
    for (u32 k = 0; k < 4; ++k) b.neighbour[k] = kLayoutWords[k];
    m_buttons[i].item = control->CreateItem(m_root, "Button", &b, nullptr);
    if (!m_buttons[i].item) {
      TRACE_ERROR();
      return false;
    }
  }
  m_redraw = 3;
  m_elapsed = 0;
  m_remaining = 0;
  m_offsetX = m_offsetY = 0;
  m_hiddenX = 0;
  // Closed means 25 pixels lower: a bar at y 550 rests at 575.
  m_hiddenY = 25;
  if (GetSystemInf().IsTrayAutoClose()) {
    m_offsetX = m_hiddenX;
    m_offsetY = m_hiddenY;
    m_state = 7;
  } else {
    m_state = 3;
  }
  return true;
}

bool SystemTray::HasClosedMark() const { return m_root && (m_root->GetFlags() & kClosedMark); }

// The closed mark alone is not enough: a bar slid away on a visible task keeps its shown mark and
// still takes hot keys.
bool SystemTray::IsClosedAndHidden() const {
  return m_root && (m_root->GetFlags() & kClosedMark) && !(m_root->GetFlags() & kShownMark);
}

void SystemTray::SetMark(u32 bit, bool on) {
  if (!m_root) return;
  if (bit == kClosedMark) m_root->SetHidden(on);
  if (bit == kShownMark) m_root->SetShown(on);
}

// The control is shared with other windows, so focus counts only when it is on one of the tray's
// own items.
bool SystemTray::ButtonHasFocus() const {
  if (!m_control) return false;
  const UIFItem* focus = m_control->GetFocus();
  if (!focus) return false;
  for (const Button& b : m_buttons)
    if (b.item && b.item == focus) return true;
  return false;
}

// Tests the resting place and not the slid one, so pointing at where the bar would be opens it
// again.
bool SystemTray::CursorKeepsOpen() const {
  const InputPlus& in = g_InputPlus();
  return Inside(m_keepOpen, in.GetMouseX(), in.GetMouseY());
}

// Handles what the buttons report to the root item. It only records, looks for Draw and the
// clicked index for Poll; no command runs from here, so a command cannot change the widgets in the
// middle of a notification.
i32 SystemTray::ItemProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour) {
  auto* tray = static_cast<SystemTray*>(behaviour);
  switch (message) {
    case kUIFFocusLost:
    case kUIFFocusGot:
      return 0;
    case kUIFDestroy:
      // The behaviour is the tray itself, which owns the item.
      return 0;
    case kUIFNotify:
      break;
    default:
      return UIFItemDefaultProc(item, message, data, nullptr);
  }
  const auto* n = static_cast<const UIFNotifyData*>(data);
  if (!tray || !n) return 0;
  // A notification without a child gets index 7, one past the last button, which leaves b null.
  const u32 index = n->child ? n->child->GetId() : kButtonCount;
  Button* b = index < kButtonCount ? &tray->m_buttons[index] : nullptr;
  switch (n->code) {
    case 1:
      tray->m_hovered = -1;
      break;
    case kUIFCodeFocusGot:
      if (b) b->look = (b->look & ~2u) | 1u;
      tray->m_hovered = static_cast<i32>(index);
      RequestSystemSe(0);
      break;
    case kUIFButtonPressed:
      if (b) b->look = (b->look & ~1u) | 2u;
      break;
    case kUIFButtonLeft:
      if (b) b->look &= ~3u;
      break;
    case kUIFCodeFocusLost:
      if (b) b->look &= ~3u;
      tray->m_hovered = -1;
      break;
    case kUIFButtonClicked:
    case kUIFButtonDecide:
      if (b) {
        b->look = (b->look & ~3u) | 4u;
        tray->m_clicked = static_cast<i32>(index);
      }
      break;
    case kUIFButtonCancel:
      RequestSystemSe(2);
      return 1;
    default:
      return 0;
  }
  tray->m_redraw |= 2;
  return 0;
}

// Counts down the auto wait, takes the recorded click and picks at most one command. The result is
// kTrayNone, kTrayUsed when the bar itself took the mouse, or what RunCommand makes of the
// command.
bool SystemTray::Poll(u32 ms, bool visible, u32* out) {
  const InputPlus& in = g_InputPlus();
  const u32 pressed = in.GetPressed();
  const i32 mx = in.GetMouseX(), my = in.GetMouseY();
  u32 code = kTrayNone;
  if (visible && Inside(m_bar, mx, my) && (pressed & kLeftButton)) code = kTrayUsed;
  if (m_autoWait != 0) {
    // With 500 left and 16 ms passed, 484 remain and the handler gets a tick; when 16 or less
    // remain the wait ends at 0 without one. The comparison also keeps the unsigned value from
    // wrapping.
    if (m_autoWait > ms) {
      m_autoWait -= ms;
      m_handler(kTrayAutoTick, m_handlerArgument);
    } else {
      m_autoWait = 0;
    }
  }
  const i32 clicked = m_clicked;
  // Cleared before the focus test, so a click is used once at most, and one whose button has lost
  // the focus since is dropped.
  m_clicked = -1;
  u32 clickCode = kTrayNone;
  if (ButtonHasFocus()) {
    if (m_control->HasCapture()) code = kTrayUsed;
    if (clicked >= 0 && clicked < static_cast<i32>(kButtonCount)) {
      code = clickCode = kButtons[clicked].code;
      // A button that kept the focus would hold the bar open through ButtonHasFocus.
      m_control->SetFocus(nullptr);
      m_hovered = -1;
      m_redraw |= 2;
    }
  }
  // Hot keys are dead from here on when the bar is both closed and hidden; the auto wait above has
  // still been counted.
  if (IsClosedAndHidden()) {
    if (out) *out = kTrayNone;
    return true;
  }
  const SystemInf& settings = GetSystemInf();
  const bool wheelUpLog = settings.IsWheelUpLog() && g_WheelAccumulator().GetWheelNotches() > 0;
  const u32 rightAction = settings.GetRightClickAction();
  auto enabled = [this](u32 bit) { return AreButtonsEnabled(bit); };
  // The first match wins, so the order is the priority when several keys arrive in one frame. A
  // button click takes the same path as its hot key and needs the same enable bit. The right-click
  // setting also steers the middle button: with 1 right gives the menu and middle hides, with 2 it
  // is the other way round.
  u32 command = kTrayNone;
  if (enabled(kTrayEnableHide) && ((pressed & kHideKey) || clickCode == kTrayHide))
    command = kTrayHide;
  else if (enabled(kTrayEnableHide) && (pressed & kCancelKey))
    command = kTrayHide;
  else if (enabled(kTrayEnableSettings) && (pressed & kOptionKey))
    command = kTrayConfig;
  else if (enabled(kTrayEnableSettings) && ((pressed & kSettingsKey) || clickCode == kTraySettings))
    command = rightAction == 2 ? kTrayConfig : kTraySettings;
  else if (enabled(kTrayEnableSave) && ((pressed & kSaveKey) || clickCode == kTraySave))
    command = kTraySave;
  else if (enabled(kTrayEnableLoad) && ((pressed & kLoadKey) || clickCode == kTrayLoad))
    command = kTrayLoad;
  else if (enabled(kTrayEnableQuickSave) && (pressed & kQuickSaveKey))
    command = kTrayQuickSave;
  else if (enabled(kTrayEnableQuickLoad) && (pressed & kQuickLoadKey))
    command = kTrayQuickLoad;
  else if (enabled(kTrayEnableAuto) && ((pressed & kAutoKey) || clickCode == kTrayAuto))
    command = kTrayAuto;
  else if (enabled(kTrayEnableSkip) && ((pressed & kSkipKey) || clickCode == kTraySkip))
    command = kTraySkip;
  else if (enabled(kTrayEnableBackLog) && ((pressed & kHistoryKey) || clickCode == kTrayBackLog || wheelUpLog))
    command = kTrayBackLog;
  else if (pressed & kMenuKey)
    command = kTrayMenu;
  else if (pressed & kRightButton)
    command = rightAction == 1 ? kTrayMenu : rightAction == 2 ? kTrayHide : kTrayConfig;
  else if (pressed & kMiddleButton)
    command = rightAction == 1 ? kTrayHide : kTrayMenu;
  if (command != kTrayNone) return RunCommand(command, out);
  if (out) *out = code;
  return true;
}

// A handler that returns true has dealt with the command, and the caller sees only kTrayUsed.
// DefaultCommand returns false, so with it the caller still gets the code, for example kTraySave,
// and acts on it.
bool SystemTray::RunCommand(u32 code, u32* out) {
  const bool handled = m_handler(code, m_handlerArgument);
  if (out) *out = handled ? kTrayUsed : code;
  return true;
}

// Switches the modes and plays the sounds; save, load, backlog and menu are left to whoever reads
// the code. Auto and skip exclude each other, so turning one on ends the other.
bool SystemTray::DefaultCommand(u32 code, u32) {
  switch (code) {
    case kTrayAuto:
      if (IsAutoMode()) {
        SetAutoMode(false);
        SystemTraySetAutoWait(0);
        GetScreenHostHooks().InvalidateWaitIcon();
      } else {
        SetAutoMode(true);
        SystemTraySetAutoWait(GetSystemInf().GetAutoWait());
      }
      SetSkipMode(false);
      // Draw shows the auto and skip buttons as pressed while their mode is on, so a mode change
      // needs a repaint.
      InvalidateTask(DrawSlot(), nullptr);
      RequestSystemSe(1);
      break;
    case kTraySkip:
      SetSkipMode(!IsSkipMode());
      SetAutoMode(false);
      InvalidateTask(DrawSlot(), nullptr);
      RequestSystemSe(1);
      break;
    case kTraySettings:
      RequestSystemSe(1);
      GetScreenHostHooks().EndAutoSkipByClick();
      GetScreenHostHooks().OpenSettingsTask();
      break;
    case kTrayQuickSave:
    case kTrayQuickLoad:
    case kTrayHide:
    case kTrayConfig:
      RequestSystemSe(1);
      break;
    case kTraySave:
    case kTrayLoad:
    case kTrayBackLog:
    case kTrayMenu:
    case kTrayAutoTick:
      break;
    default:
      if (code < 2 || code > 15) RequestSystemSe(1);
      break;
  }
  return false;
}

// Only bits in changeMask are touched, and mask gives their new value: (0, kTrayEnableSkip) turns
// skip off and leaves the rest. Save and load also need the host's permission, whatever mask says.
bool SystemTray::SetButtonStates(u32 mask, u32 changeMask) {
  const u32 permission = GetScreenHostHooks().GetSaveLoadPermission();
  bool changed = false;
  for (Button& b : m_buttons) {
    const u32 bit = kButtons[&b - m_buttons].enableBit;
    if (!(changeMask & bit)) continue;
    const bool allowed = bit == kTrayEnableSave ? (permission & 1) != 0
                         : bit == kTrayEnableLoad ? (permission & 2) != 0
                                                  : true;
    const bool on = (mask & bit) && allowed;
    if (((m_enable & bit) != 0) != on) changed = true;
    m_enable = on ? m_enable | bit : m_enable & ~bit;
    // The item follows m_enable, so the mouse and the hot key of a button are switched together.
    if (b.item) b.item->Enable(on);
  }
  if (changed) m_redraw |= 2;
  return true;
}

// Entering directly at 2 or 6 needs a nonzero m_duration, which states 1 and 5 set, because the
// slide divides by it.
bool SystemTray::SetState(u32 state) {
  if (state > 8) {
    TRACE_ERROR();
    return false;
  }
  m_state = state;
  return true;
}

// States 1, 3, 5 and 7 prepare and go on at once, by continue, into 2, 4, 6 and 8: sliding open,
// waiting open, sliding closed, waiting closed. State 0 does nothing. The offset runs from 0 when
// open to m_hiddenX and m_hiddenY when closed.
bool SystemTray::RunState(u32 ms) {
  const bool autoClose = GetSystemInf().IsTrayAutoClose();
  for (;;) {
    switch (m_state) {
      case 0:
        return true;
      case 1:
        m_duration = 100;
        // Starts the opening where a broken-off closing stood. Closing stopped at 100 of 200 ms
        // leaves m_remaining at 128, which gives 50 of 100 ms here; both mean an offset of 12, so
        // the bar does not jump.
        m_elapsed = m_remaining * 100 / 256;
        SetMark(kClosedMark, false);
        m_state = 2;
        continue;
      case 2: {
        m_elapsed += ms;
        if (m_elapsed >= m_duration) {
          // The clamp makes t exactly 256, so the last step lands on offset 0.
          m_elapsed = m_duration;
          m_state = 3;
        }
        // The share of the way done, in 256ths: 25 of 100 ms gives 64, and the offset is 25 * 192
        // / 256 = 18.
        const i32 t = static_cast<i32>(m_elapsed * 256 / m_duration);
        const i32 ox = m_hiddenX * (256 - t) / 256, oy = m_hiddenY * (256 - t) / 256;
        if (ox != m_offsetX || oy != m_offsetY) m_redraw |= 1;
        m_offsetX = ox;
        m_offsetY = oy;
        m_remaining = static_cast<u32>(256 - t);
        return true;
      }
      case 3:
        m_elapsed = 0;
        m_offsetX = m_offsetY = 0;
        m_redraw |= 1;
        SetMark(kClosedMark, false);
        m_state = 4;
        continue;
      case 4:
        if (autoClose && !CursorKeepsOpen() && !ButtonHasFocus()) m_state = 5;
        return true;
      case 5:
        m_duration = 200;
        m_elapsed = 0;
        // The mark is set when the closing starts, so a task hidden in the middle of the slide
        // already counts as closed.
        SetMark(kClosedMark, true);
        m_state = 6;
        continue;
      case 6: {
        m_elapsed += ms;
        if (m_elapsed >= m_duration) {
          m_elapsed = m_duration;
          m_state = 7;
        }
        const i32 t = static_cast<i32>(m_elapsed * 256 / m_duration);
        const i32 ox = m_hiddenX * t / 256, oy = m_hiddenY * t / 256;
        if (ox != m_offsetX || oy != m_offsetY) m_redraw |= 1;
        m_offsetX = ox;
        m_offsetY = oy;
        m_remaining = static_cast<u32>(256 - t);
        // Overrides the step to state 7 as well, so a cursor that returns on the last frame still
        // reopens the bar.
        if (!IsClosedAndHidden() && (CursorKeepsOpen() || ButtonHasFocus())) m_state = 1;
        return true;
      }
      case 7:
        m_offsetX = m_hiddenX;
        m_offsetY = m_hiddenY;
        m_elapsed = 0;
        m_redraw |= 1;
        SetMark(kClosedMark, true);
        m_state = 8;
        continue;
      case 8:
        if (!IsClosedAndHidden() && (CursorKeepsOpen() || ButtonHasFocus())) m_state = 1;
        return true;
      default:
        TRACE_ERROR();
        return false;
    }
  }
}

// Paints the bar and then the buttons, all moved by the slide offset. The widgets themselves never
// move, which is why the offset is added to their positions here.
void SystemTray::Draw() {
  const i32 x = m_x + m_offsetX, y = m_y + m_offsetY;
  BlitArtFrame(m_art.GetFrame(0), x, y, GetSystemInf().GetWindowOpacity());
  BlitArtFrame(m_art.GetFrame(1), x, y, 256);
  m_redraw &= ~1u;
  const u32 permission = GetScreenHostHooks().GetSaveLoadPermission();
  for (u32 i = 0; i < kButtonCount; ++i) {
    Button& b = m_buttons[i];
    b.look &= ~4u;
    // Later tests override earlier ones: pressed beats focus, an active mode shows as pressed, and
    // a disabled button shows cell 3 even then.
    u32 look = (b.look & 2) ? 2 : (b.look & 1) ? 1 : 0;
    if (i == 0 && IsAutoMode()) look = 2;
    if (i == 1 && IsSkipMode()) look = 2;
    // Without permission the save and load buttons are not drawn at all, unlike disabled ones.
    if (i == 3 && !(permission & 1)) continue;
    if (i == 4 && !(permission & 2)) continue;
    if (!b.item || b.item->IsDisabled() || (b.item->GetFlags() & kUIFHidden)) look = 3;
    const ButtonInfo& info = kButtons[i];
    const i32 w = info.width;
    // Four looks lie side by side in the strip: look 2 of a 40 wide button is x 80 to 120.
    const Rect src{w * static_cast<i32>(look), 0, w * static_cast<i32>(look + 1), info.height};
    const i32 bx = b.item ? b.item->GetAbsX() : m_x + info.x, by = b.item ? b.item->GetAbsY() : m_y + info.y;
    BlitArt(b.strip, src, bx + m_offsetX, by + m_offsetY, 256);
  }
  m_redraw &= ~2u;
}

bool SystemTrayOpen(bool withDraw) {
  GameTask** slots = GetScreenArtState().traySlots;
  GameTask* task = CreateTaskInTable(slots, kTrayTaskSlot, "");
  if (!task) {
    TRACE_ERROR();
    return false;
  }
  // A task without work is new and is set up in full; one already in the slot only gets its area
  // and flags again.
  const bool fresh = task->GetWork() == nullptr;
  auto* tray = TrayOf(task);
  if (fresh) {
    tray = new (std::nothrow) SystemTray;
    if (!tray) {
      task->ClearSlot();
      delete task;
      TRACE_ERROR();
      return false;
    }
    task->SetWork(tray);
    task->SetReleaseCallback(ReleaseTaskWork);
    tray->SetPosition(430, 550);
    if (!tray->SetUp(&GetUIFControl(), 1000)) {
      task->SetWork(nullptr);
      // The task has not been added to the controller yet, so it is deleted directly, after its
      // slot is cleared.
      delete tray;
      task->ClearSlot();
      delete task;
      TRACE_ERROR();
      return false;
    }
  }
  // The bar and where it rests when closed, so that sliding leaves no trace.
  const Rect area{tray->m_bar.left, tray->m_bar.top, tray->m_bar.right + tray->m_hiddenX,
                  tray->m_bar.bottom + tray->m_hiddenY};
  task->SetRect(&area);
  if (fresh) {
    task->SetAction(TrayAction, 0);
    task->SetDrawAction(NoDraw, 0);
    task->SetAliveCallback(ShowWidgets);
    task->SetVisibleCallback(ShowWidgets);
    task->SetPriority(10040);
    task->SetDrawPriority(GameTask::MakeDrawPriority(6, 10030));
    task->AddFlags(GameTask::kNoAutoInvalidate);
    AddTask(0, task, true);
  }
  GameTask* draw = CreateTaskInTable(slots, kTrayDrawTaskSlot, "");
  if (!draw) {
    TRACE_ERROR();
    return false;
  }
  if (!draw->GetWork()) {
    draw->SetWork(tray);
    draw->SetReleaseCallback(ForgetWork);
    draw->SetAction(DrawTaskAction, 0);
    draw->SetDrawAction(DrawTaskDraw, 0);
    draw->SetPriority(10050);
    draw->SetDrawPriority(GameTask::MakeDrawPriority(254, 10040));
    draw->AddFlags(GameTask::kNoAutoInvalidate);
    draw->SetRect(&area);
    AddTask(0, draw, withDraw);
  }
  // The flags come before the callbacks because ShowWidgets reads them from the task.
  task->AddFlags(GameTask::kAlive | GameTask::kVisible);
  draw->AddFlags(GameTask::kAlive | GameTask::kVisible);
  task->CallVisibleCallback(1);
  draw->CallVisibleCallback(1);
  InvalidateTask(task, nullptr);
  return true;
}

GameTask* SystemTrayGetTask() { return TraySlot(); }
GameTask* SystemTrayGetDrawTask() { return DrawSlot(); }

void SystemTrayClose() {
  if (GameTask* d = DrawSlot()) KillTask(d);
  if (GameTask* t = TraySlot()) KillTask(t);
}

bool SystemTrayIsOpen() {
  GameTask* task = TraySlot();
  if (!task) {
    TRACE_ERROR();
    return false;
  }
  // A bar that has slid away still counts as open; only the task's flags matter.
  return task->IsAlive() && task->IsVisible();
}

SystemTray* SystemTrayGetWork() {
  SystemTray* tray = TrayOf(TraySlot());
  if (!tray) TRACE_ERROR();
  return tray;
}

// Gives each command to one caller only. The first call after the input task's run polls; later
// ones get kTrayUsed in place of the code, so a save is not started twice.
bool SystemTrayPollCommand(u32* out, bool suppress) {
  GameTask* task = TraySlot();
  SystemTray* tray = TrayOf(task);
  if (!tray) {
    TRACE_ERROR();
    return false;
  }
  u32 code = kTrayNone;
  if (!(tray->m_pollFlags & SystemTray::kPolledBit)) {
    if (!tray->Poll(GetFrameElapsed(), task->IsVisible(), &code)) {
      TRACE_ERROR();
      return false;
    }
    tray->m_cachedCode = code;
    tray->m_pollFlags |= SystemTray::kPolledBit;
  } else {
    code = tray->m_cachedCode != kTrayNone ? kTrayUsed : kTrayNone;
  }
  // A click may end skip or auto mode only when the tray did not take the input; otherwise the
  // click that turns skip on would end it again. With suppress set the modes are left alone.
  if (!suppress && (code == kTrayNone || code == kTrayMenu)) {
    const bool skipInput = GetScenarioState().waitHooks->IsWaitSkipInput();
    if (IsSkipMode() && skipInput && GetSystemInf().IsClickStopsSkip()) {
      SetSkipMode(false);
      code = kTrayUsed;
      InvalidateTask(task, nullptr);
    }
    if (IsAutoMode() && skipInput && GetSystemInf().IsClickStopsAuto()) {
      SetAutoMode(false);
      code = kTrayUsed;
      InvalidateTask(task, nullptr);
    }
  }
  if (out) *out = code;
  return true;
}

// This counts as the poll: when it is the first call, the code is used up and a later
// SystemTrayPollCommand gets only kTrayUsed. The menu command is not reported.
bool SystemTrayHasCommand() {
  u32 code = kTrayNone;
  if (!SystemTrayPollCommand(&code, false)) return false;
  return code != kTrayNone && code != kTrayMenu;
}

bool SystemTraySetButtons(u32 mask) {
  SystemTray* tray = TrayOf(TraySlot());
  if (!tray) {
    TRACE_ERROR();
    return false;
  }
  return tray->SetButtonStates(mask, kTrayEnableAll);
}

void SystemTrayEnableButton2(bool on) {
  SystemTray* tray = TrayOf(TraySlot());
  if (!tray) {
    TRACE_ERROR();
    return;
  }
  tray->SetButtonStates(on ? static_cast<u32>(kTrayEnableSkip) : 0u, kTrayEnableSkip);
}

bool SystemTraySetAutoWait(u32 ms) {
  SystemTray* tray = TrayOf(TraySlot());
  if (!tray) {
    TRACE_ERROR();
    return false;
  }
  tray->m_autoWait = ms;
  return true;
}

bool SystemTrayHasAutoWait() {
  SystemTray* tray = TrayOf(TraySlot());
  if (!tray) {
    TRACE_ERROR();
    return false;
  }
  return tray->m_autoWait != 0;
}

// Unlike its neighbours this does not trace a missing tray; 0 then reads as no wait.
u32 SystemTrayGetAutoWait() {
  SystemTray* tray = TrayOf(TraySlot());
  return tray ? tray->m_autoWait : 0;
}
