/*
 * Keeps one focused button and a state number, and turns each Input call into events for the
 * callback. State 0 ignores the pointer, 1 has no focus, 2 has focus, 3 is pressed and 4 is
 * pressed with the pointer off the button. Input lets the arrow keys move the focus first, then
 * gives the button under the pointer to Handle, which changes the state. The map owns the records;
 * order and focused point into it.
 */
#include "Game/UserInterface/ButtonFramework.h"

#include "Game/DrawFrameRect.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/BlendParams.h"
#include "LibDx/DDS.h"
#include "Platform/SurfaceDraw.h"

namespace {
bool DefaultEvent(u32, const ButtonRecord*, void*) { return true; }
bool DefaultHit(const ButtonRecord* b, i32 x, i32 y, void*) {
  // Right and bottom lie outside: with left 120 and right 170, x 169 hits and 170 does not, so
  // buttons that touch do not share a pixel.
  return x >= b->left && x < b->right && y >= b->top && y < b->bottom;
}
bool Disabled(const ButtonRecord* b) { return b && (b->flags & 1); }

// Flags derived from the GUI key word.
constexpr u32 kHeld = 0x01, kDecidePressed = 0x02, kRepeatLeft = 0x04, kRepeatRight = 0x08, kRepeatUp = 0x10,
              kRepeatDown = 0x20, kPointer = 0x40, kPressed = 0x80, kDouble = 0x100;
}  // namespace

ButtonFramework::ButtonFramework() : callback(DefaultEvent), hitTest(DefaultHit) {}

ButtonFramework::~ButtonFramework() {
  buttons.clear();
  order.clear();
  focused = nullptr;
}

void ButtonFramework::Place(ButtonRecord& b) {
  b.left = originX + b.x;
  b.top = originY + b.y;
  b.right = originX + b.x + b.width;
  b.bottom = originY + b.y + b.height;
}

bool ButtonFramework::AddButton(const ButtonRecord* record) {
  if (!record || record->id >= 0x10000) {
    TRACE_ERROR();
    return false;
  }
  // The callback gets its blur and reset even when the id turns out to be taken; the stored record
  // then stays and the result is false.
  ResetFocus();
  // Zero keeps the set out of focus cycling (CanTakeFocus) and pointer handling until a call such
  // as SetState(1) or ResetFocus raises it.
  state = 0;
  ButtonRecord b = *record;
  Place(b);
  auto [it, inserted] = buttons.emplace(b.id, b);
  if (!inserted) return false;
  // Map nodes do not move when others are inserted, so these pointers stay valid. Input searches
  // this list backwards, so of overlapping buttons the one added last wins.
  order.push_back(&it->second);
  return true;
}

void ButtonFramework::RemoveAll() {
  // Must run before the map is cleared: the blur event hands the callback a pointer to the focused
  // record.
  ResetFocus();
  state = 0;
  buttons.clear();
  order.clear();
}

bool ButtonFramework::GetButton(ButtonRecord* record) const {
  if (!record) {
    TRACE_ERROR();
    return false;
  }
  auto it = buttons.find(record->id);
  if (it == buttons.end()) return false;
  *record = it->second;
  return true;
}

void ButtonFramework::SetOrigin(i32 x, i32 y) {
  originX = x;
  originY = y;
  for (auto& [id, b] : buttons) Place(b);
}

void ButtonFramework::SetEventCallback(ButtonEventCallback cb, void* context) {
  callback = cb ? cb : DefaultEvent;
  callbackContext = context;
}

void ButtonFramework::SetHitTest(ButtonHitTest hit, void* context) {
  hitTest = hit ? hit : DefaultHit;
  hitTestContext = context;
}

void ButtonFramework::ResetFocus() {
  if (focused) Event(kButtonEventBlur, focused);
  focused = nullptr;
  // The next Input hit tests even if the pointer has not moved, so a button already under it can
  // take the focus again.
  mode |= kHitOnce;
  state = 1;
  Event(kButtonEventReset, nullptr);
}

void ButtonFramework::Reset() {
  // Direction -1 leads to no button and so drops the focus. Unlike ResetFocus this asks for no new
  // hit test.
  FocusMove(-1);
  Event(kButtonEventReset, nullptr);
}

bool ButtonFramework::CanTakeFocus() {
  return state != 0 && (!IsBlocked() || UnblocksOnFocus()) && !buttons.empty();
}

bool ButtonFramework::SetState(u32 s) {
  if (s > 4) {
    TRACE_ERROR();
    return false;
  }
  state = s;
  // No blur is sent here; the other states leave the focused button as it is.
  if (s == 1) focused = nullptr;
  return true;
}

ButtonRecord* ButtonFramework::Neighbour(ButtonRecord* from, i32 d) {
  if (buttons.empty()) return nullptr;
  auto first = &buttons.begin()->second;
  auto last = &std::prev(buttons.end())->second;
  switch (d) {
    case 0:
    case 1:
    case 2:
    case 3: {
      // An id without a button gives null, which FocusMove turns into losing the focus; a button
      // that should keep it at an edge names its own id.
      auto it = buttons.find(from->neighbour[d]);
      return it == buttons.end() ? nullptr : &it->second;
    }
    // Next and previous wrap around in id order: with ids 1, 3 and 7, next of 7 is 1 and previous
    // of 1 is 7.
    case 4: {
      auto it = buttons.upper_bound(from->id);
      return it == buttons.end() ? first : &it->second;
    }
    case 5: {
      auto it = buttons.lower_bound(from->id);
      return it == buttons.begin() ? last : &std::prev(it)->second;
    }
    case 6:
      return first;
    case 7:
      return last;
    default:
      return nullptr;
  }
}

bool ButtonFramework::FocusTo(ButtonRecord* target) {
  if (target == focused) return true;
  if (UnblocksOnFocus()) SetBlocked(false);
  // A disabled target is replaced by the next enabled one in id order; when the search comes back
  // to its start, all are disabled and the focus is dropped.
  if (Disabled(target)) {
    ButtonRecord* start = target;
    target = Neighbour(start, 4);
    while (target && target != start && Disabled(target)) target = Neighbour(target, 4);
    if (target == start) target = nullptr;
  }
  if (target == focused) return true;
  // Blur comes before focus, and focused still names the old button during both callbacks.
  if (focused) Event(kButtonEventBlur, focused);
  if (target) Event(kButtonEventFocus, target);
  focused = target;
  state = focused ? 2 : 1;
  return true;
}

bool ButtonFramework::FocusMove(i32 d) {
  ButtonRecord* target = nullptr;
  // Disabled buttons are passed in the same direction; 6 and 7 go on forward and back.
  const i32 onward = d == 6 ? 4 : d == 7 ? 5 : d;
  // Neighbour words can lead through disabled buttons in a circle that misses the focused one; the
  // count ends such a walk.
  const size_t limit = buttons.size() + 1;
  if (focused) {
    target = Neighbour(focused, d);
    for (size_t n = 0; target && target != focused && Disabled(target); ++n) {
      if (n > limit) {
        target = nullptr;
        break;
      }
      target = Neighbour(target, onward);
    }
  } else if (!buttons.empty() && d >= 0 && d <= 7) {
    const bool fromFirst = d == 1 || d == 3 || d == 4 || d == 6;
    ButtonRecord* start = fromFirst ? &buttons.begin()->second : &std::prev(buttons.end())->second;
    target = start;
    for (size_t n = 0; target && Disabled(target); ++n) {
      target = Neighbour(target, onward);
      if (target == start || n > limit) target = nullptr;
    }
  }
  FocusTo(target);
  return true;
}

bool ButtonFramework::Input(i32 x, i32 y, i32, u32 keys, u32) {
  if (IsBlocked()) {
    SetPointer(x, y);
    return true;
  }
  u32 f = 0;
  if (keys & 0x80000000u) f |= kPointer;
  if (keys & (1u << 0)) f |= kHeld;
  if (keys & (1u << 2)) f |= kPressed;
  if (keys & (1u << 3)) f |= kDouble;
  // Moves read the repeat bit of groups 1 to 4 (group * 4 + 1), decide the newly pressed bit of
  // group 5: 5 * 4 + 2 = 22.
  if (keys & (1u << 5)) f |= kRepeatLeft;
  if (keys & (1u << 9)) f |= kRepeatRight;
  if (keys & (1u << 13)) f |= kRepeatUp;
  if (keys & (1u << 17)) f |= kRepeatDown;
  if (keys & (1u << 22)) f |= kDecidePressed;
  if (mode & kHitOnce) {
    mode &= ~kHitOnce;
    if (mode & kTracking) f |= kPointer;
  } else if ((mode & kTracking) && (x != lastX || y != lastY)) {
    f |= kPointer;
  }
  SetPointer(x, y);
  if (f & kRepeatLeft)
    FocusMove(2);
  else if (f & kRepeatRight)
    FocusMove(3);
  else if (f & kRepeatUp)
    FocusMove(0);
  else if (f & kRepeatDown)
    FocusMove(1);
  else if ((f & kDecidePressed) && focused)
    Event(kButtonEventDecide, focused);
  // Pressed states 3 and 4 go on without pointer activity, otherwise a release with the mouse at
  // rest would be missed.
  if (!(f & kPointer) && state <= 2) return true;
  ButtonRecord* hit = nullptr;
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (hitTest(*it, x, y, hitTestContext)) {
      hit = *it;
      break;
    }
  Handle(hit, f);
  return true;
}

void ButtonFramework::Handle(ButtonRecord* hit, u32 f) {
  const bool pressed = (f & kPressed) != 0, held = (f & kHeld) != 0;
  switch (state) {
    case 1:
      if (hit && !Disabled(hit)) {
        // A mouse button pressed elsewhere and dragged in does not take the focus.
        if (held && !pressed) return;
        focused = hit;
        if ((f & kDouble) && !Event(kButtonEventDoubleClick, hit)) {
          state = 2;
          return;
        }
        // A press on an unfocused button only focuses it in this call; the press event follows
        // from state 2 if the mouse button is still held in the next.
        Event(kButtonEventFocus, hit);
        state = 2;
      } else if (hit) {
        if (pressed) Event(kButtonEventDisabled, hit);
      } else if (pressed && !buttons.empty()) {
        Event(kButtonEventMissed, nullptr);
      }
      return;
    case 2:
      if (Disabled(hit)) {
        if (pressed) Event(kButtonEventDisabled, hit);
        hit = nullptr;
      }
      FocusTo(hit);
      if (focused) {
        if ((f & kDouble) && !Event(kButtonEventDoubleClick, focused)) return;
        if (held) {
          Event(kButtonEventPress, focused);
          state = 3;
        }
      } else {
        state = 1;
      }
      return;
    case 3:
      if (Disabled(hit)) hit = nullptr;
      // The press stays bound to the focused button: sliding off sends left, sliding back sends
      // press again, and only a release over it is a click.
      if (hit != focused) {
        Event(kButtonEventLeft, focused);
        state = 4;
      } else if (!held) {
        Event(kButtonEventClick, focused);
        state = 2;
      }
      return;
    case 4:
      if (Disabled(hit)) hit = nullptr;
      if (hit && hit == focused) {
        Event(kButtonEventPress, focused);
        state = 3;
      } else if (!held) {
        Event(kButtonEventBlur, focused);
        focused = nullptr;
        state = 1;
      }
      return;
    default:
      return;
  }
}

bool ButtonFramework::DebugDraw(CDDS* surface, i32, i32) {
  if (!surface) {
    TRACE_ERROR();
    return false;
  }
  u32 colour = 0x0000FF;
  plat::SurfacePenStyle pen = plat::kPenSolid;
  if (IsBlocked()) {
    colour = UnblocksOnFocus() ? 0xFF8080 : 0x808080;
    pen = plat::kPenDotted;
  }
  for (const auto& [id, b] : buttons) {
    const u32 c = Disabled(&b) ? 0xB4B4B4 : colour;
    const Rect size{0, 0, b.right - b.left, b.bottom - b.top};
    BlendFillMask(surface, nullptr, 0, nullptr, b.left, b.top, c, nullptr, 0, &size, 30, kBlendNormal, nullptr);
    plat::SurfaceDC* dc = nullptr;
    if (surface->GetDC(&dc) < 0 || !dc) {
      TRACE_ERROR();
      return false;
    }
    plat::SelectSurfacePen(dc, c, pen);
    const Rect r{b.left, b.top, b.right, b.bottom};
    DrawFrameRect(&r, dc);
    surface->ReleaseDC(dc);
  }
  return true;
}
