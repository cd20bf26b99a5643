/*
 * Turns keys, pointer moves and focus changes of buttons, edit fields and radio groups into
 * notices to the parent item. Each class procedure passes its messages to UIFWidgetProc, which
 * creates the behaviour object and calls its handlers; kNotHandled sends the message on to the
 * default procedure. The handlers share one state number per widget: focus sets the starting
 * state, a press takes the control's capture, and later key or pointer messages decide how the
 * press ends. UIFNotify carries what happened to the parent.
 */
#include "Game/UserInterface/UIFWidgets.h"

#include <new>

#include "Game/AppGlobals.h"
#include "Game/UserInterface/UIFWidgetProc.h"
#include "LibApp/Trace.h"
#include "Platform/Caret.h"

namespace {
constexpr i32 kNotHandled = kUIFNotHandled;
bool Usable(const UIFItem* item) { return !item->IsBlocked() && !item->IsDisabled(); }
}  // namespace

// The record lives on this stack frame, so the parent must copy what it wants to keep. The
// parent's answer is returned; of the callers here, only the button's cancel uses it.
i32 UIFNotify(UIFItem* item, u32 code, u32 value) {
  UIFNotifyData n{code, item, value, nullptr};
  return item->NotifyParent(kUIFNotify, &n);
}

// ---------------------------------------------------------------- Button

i32 UIFButton::OnKeys(const UIFKeyData& k) {
  UIFControl* c = item->GetControl();
  switch (state) {
    case 1:
      if ((k.pressed & kUIFDecide) && Usable(item)) {
        UIFNotify(item, kUIFButtonDecide);
        return 0;
      }
      // Cancel does not ask Usable, so a blocked or disabled button can still be left. The parent
      // decides: a nonzero answer drops the focus, zero keeps it.
      if (k.pressed & kUIFCancel) {
        if (UIFNotify(item, kUIFButtonCancel) != 0) item->KillFocus();
        return 0;
      }
      if ((k.pressed & kUIFLeft) && Usable(item)) {
        UIFNotify(item, kUIFButtonPressed);
        state = 2;
        c->SetCapture(item);
        return 0;
      }
      return kNotHandled;
    case 2:
      // The click comes on release, not on press: while the button is held the key message is
      // swallowed and nothing changes.
      if (k.held & kUIFLeft) return 0;
      UIFNotify(item, kUIFButtonClicked);
      state = 1;
      c->ReleaseCapture(item);
      c->ForceHitTest();
      return 0;
    case 3:
      // Releasing off the button drops the focus and sends no click.
      if (k.held & kUIFLeft) return 0;
      item->KillFocus();
      c->ForceHitTest();
      return 0;
    default:
      return kNotHandled;
  }
}

// Only a press in progress reacts here. Leaving and re-entering swap states 2 and 3, so the
// pointer may wander off and come back before the release and still click.
i32 UIFButton::OnPointer(const UIFPointerData& p) {
  if (state == 2 && !p.inside) {
    state = 3;
    UIFNotify(item, kUIFButtonLeft);
    return 0;
  }
  if (state == 3 && p.inside) {
    state = 2;
    UIFNotify(item, kUIFButtonPressed);
    return 0;
  }
  return kNotHandled;
}

void UIFButton::OnFocusGot() {
  state = 1;
  UIFNotify(item, kUIFCodeFocusGot);
}

void UIFButton::OnFocusLost() {
  state = 0;
  UIFNotify(item, kUIFCodeFocusLost);
}

i32 UIFButtonProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour) {
  return UIFWidgetProc<UIFButton>(item, message, data, behaviour,
                               [](UIFItem* i, void*) { return new (std::nothrow) UIFButton(i); });
}

// ---------------------------------------------------------------- Edit

// The caret is the process's one caret on the main window; the screen that
// owns the item draws the field itself.
void UIFEdit::ShowCaret() {
  const plat::WindowHandle window = MainWindow();
  imeOn = plat::SetInputMethodOpen(window, true);
  // The chain stops at the first failure, so caretShown is true only when the caret was made,
  // placed and shown.
  caretShown = plat::CreateCaret(window, 2, item->GetDesc().height) &&
               plat::SetCaretPosition(item->GetAbsX(), item->GetAbsY()) && plat::ShowCaret(true);
}

// Undoes ShowCaret in reverse order. OnFocusLost calls it even when no caret was made.
void UIFEdit::HideCaret() {
  plat::DestroyCaret();
  plat::SetInputMethodOpen(MainWindow(), false);
  caretShown = false;
  imeOn = false;
}

i32 UIFEdit::OnKeys(const UIFKeyData& k) {
  UIFControl* c = item->GetControl();
  switch (state) {
    case 0:
      // State 0 lasts only until the first focus, because losing the focus leads to state 1. Until
      // then keys are swallowed instead of going to the default procedure.
      return 0;
    case 2:
      if (k.pressed & (kUIFDecide | kUIFLeft)) {
        state = 3;
        ShowCaret();
        c->SetCapture(item);
        return 0;
      }
      return kNotHandled;
    case 3:
      if (k.pressed & (kUIFDecide | kUIFLeft | kUIFCancel)) {
        HideCaret();
        c->ReleaseCapture(item);
      }
      return 0;
    default:
      return kNotHandled;
  }
}

i32 UIFEdit::OnPointer(const UIFPointerData& p) {
  lastX = p.x;
  lastY = p.y;
  return state == 0 ? 0 : kNotHandled;
}

void UIFEdit::OnFocusGot() {
  state = 2;
  UIFNotify(item, kUIFCodeFocusGot);
}

void UIFEdit::OnFocusLost() {
  HideCaret();
  state = 1;
  UIFNotify(item, kUIFCodeFocusLost);
}

i32 UIFEditProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour) {
  return UIFWidgetProc<UIFEdit>(item, message, data, behaviour,
                             [](UIFItem* i, void*) { return new (std::nothrow) UIFEdit(i); });
}

// ---------------------------------------------------------------- Radio

i32 UIFRadio::HitOption(i32 x, i32 y) const {
  // The first enabled option wins where rectangles overlap, and a disabled one lets the search go
  // on. Right and bottom edges are outside: left 110 and right 160 cover x 110 to 159.
  for (size_t i = 0; i < options.size(); ++i) {
    const Option& o = options[i];
    if (!(o.flags & 1) && x >= o.left && x < o.right && y >= o.top && y < o.bottom) return static_cast<i32>(i);
  }
  return kNone;
}

// Moves the hover mark, telling the parent about the old option before the new one. With report
// set, an unchanged option is announced again, which a click uses to return to state 2. With quiet
// set the state stays as it is, so keys can move the mark without looking like the pointer.
void UIFRadio::Hover(i32 index, bool report, bool quiet) {
  const bool valid = index >= 0 && index < static_cast<i32>(options.size());
  if (index == hovered) {
    if (valid && report && !quiet) {
      UIFNotify(item, kUIFRadioHover, static_cast<u32>(index));
      state = 2;
    }
    return;
  }
  if (hovered != kNone) UIFNotify(item, kUIFRadioUnhover, static_cast<u32>(hovered));
  if (valid) {
    UIFNotify(item, kUIFRadioHover, static_cast<u32>(index));
    hovered = index;
  } else {
    hovered = kNone;
  }
  if (!quiet) state = hovered == kNone ? 1 : 2;
}

bool UIFRadio::KeyMove(bool next) {
  const i32 n = static_cast<i32>(options.size());
  // With nothing selected the start is chosen so that the first step lands on an end: of 4
  // options, next starts at 3 and tries 0, back starts at 0 and tries 3. UIFRadioProc refuses
  // fewer than two options, so n is not zero.
  const i32 start = selected == kNone ? (next ? n - 1 : 0) : selected;
  i32 i = start;
  for (;;) {
    i = next ? (i + 1) % n : (i + n - 1) % n;
    if (!(options[i].flags & 1)) break;
    // Back at a disabled start, every option has been tried and none can be chosen.
    if (i == start) return false;
  }
  if (i == selected) return false;
  Hover(i, false, true);
  selected = i;
  UIFNotify(item, kUIFRadioKeyed, static_cast<u32>(i));
  return true;
}

i32 UIFRadio::OnKeys(const UIFKeyData& k) {
  UIFControl* c = item->GetControl();
  // Returns true for a direction key that applies even if the selection could not move, so the key
  // is still eaten. The first match wins: repeat 0x18 with flag bit 0 only steps back.
  auto keyMove = [&]() -> bool {
    const u32 r = k.repeat;
    if ((flags & 1) && (r & 0x08)) return KeyMove(false), true;
    if ((flags & 1) && (r & 0x10)) return KeyMove(true), true;
    if ((flags & 2) && (r & 0x20)) return KeyMove(false), true;
    if ((flags & 2) && (r & 0x40)) return KeyMove(true), true;
    return false;
  };
  switch (state) {
    case 0:
      return 0;
    case 1:
      return keyMove() ? 0 : kNotHandled;
    case 2:
      if (keyMove()) return 0;
      if (hovered != kNone && (k.pressed & kUIFLeft)) {
        UIFNotify(item, kUIFRadioPressed, static_cast<u32>(hovered));
        c->SetCapture(item);
        state = 3;
        return 0;
      }
      return kNotHandled;
    case 3:
      if (k.held & kUIFLeft) return 0;
      // During a press hovered keeps the pressed option, so it becomes the selection, set before
      // the parent hears of the click.
      selected = hovered;
      UIFNotify(item, kUIFRadioClicked, static_cast<u32>(selected));
      c->ReleaseCapture(item);
      c->ForceHitTest();
      Hover(HitOption(lastX, lastY), true, false);
      return 0;
    case 4:
      if (k.held & kUIFLeft) return 0;
      UIFNotify(item, kUIFRadioUnhover, static_cast<u32>(hovered));
      c->ReleaseCapture(item);
      c->ForceHitTest();
      Hover(HitOption(lastX, lastY), false, false);
      return 0;
    default:
      return kNotHandled;
  }
}

i32 UIFRadio::OnPointer(const UIFPointerData& p) {
  lastX = p.x;
  lastY = p.y;
  hit = HitOption(p.x, p.y);
  switch (state) {
    case 0:
      return 0;
    case 1:
    case 2:
      Hover(hit, false, false);
      return 0;
    case 3:
      if (hit != hovered) {
        UIFNotify(item, kUIFRadioLeft, static_cast<u32>(hovered));
        state = 4;
      }
      return 0;
    case 4:
      if (hit == hovered) {
        UIFNotify(item, kUIFRadioPressed, static_cast<u32>(hovered));
        state = 3;
      }
      return 0;
    default:
      return kNotHandled;
  }
}

i32 UIFRadio::OnWheel(const UIFWheelData& w) {
  if (!(flags & 4) || (state != 1 && state != 2) || w.notches == 0) return kNotHandled;
  bool moved = false;
  const i32 count = w.notches > 0 ? w.notches : -w.notches;
  // KeyMove stands first in the OR so that every notch is carried out even after one has moved.
  // With 4 options and 0 selected, -2 notches select 1 and then 2.
  for (i32 i = 0; i < count; ++i) moved = KeyMove(w.notches < 0) || moved;
  return moved ? 0 : kNotHandled;
}

void UIFRadio::OnFocusGot() {
  hit = hovered = kNone;
  state = 1;
  UIFNotify(item, kUIFCodeFocusGot);
}

// The parent gets the unhover notice before the mark is cleared. The selection survives the loss
// of focus.
void UIFRadio::OnFocusLost() {
  if (hovered != kNone) UIFNotify(item, kUIFRadioUnhover, static_cast<u32>(hovered));
  hit = hovered = kNone;
  state = 1;
  UIFNotify(item, kUIFCodeFocusLost);
}

i32 UIFRadioProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour) {
  return UIFWidgetProc<UIFRadio>(item, message, data, behaviour, [](UIFItem* i, void* param) -> UIFRadio* {
    const auto* p = static_cast<const UIFRadioParam*>(param);
    // A null result makes the create message answer 0, so a group without options or with a single
    // one is refused.
    if (!p || p->count < 2) return nullptr;
    if (!p->options) {
      SrcPos pos = SRCPOS;
      Trace(&pos, 0, "no imp.");
      return nullptr;
    }
    auto* r = new (std::nothrow) UIFRadio(i, p->flags);
    if (!r) return nullptr;
    r->options.reserve(p->count);
    for (u32 n = 0; n < p->count; ++n) {
      const UIFRadioOptionRecord& o = p->options[n];
      // Rectangles are stored in the pointer's coordinates, taken from the item's position at
      // creation. An item at x 100 with an option at x 10 and width 50 gives left 110 and right
      // 160.
      r->options.push_back({o.flags, i->GetAbsX() + o.x, i->GetAbsY() + o.y, i->GetAbsX() + o.x + o.width,
                            i->GetAbsY() + o.y + o.height});
    }
    return r;
  });
}
