/*
 * Keeps a scroll bar's logical position, its thumb offset in pixels and five screen rectangles in
 * step, and drives them with a small state machine. Pointer messages record which part is hit and
 * where; key messages, which the control sends later in the same update, carry the button bits
 * that start and end a press. Both handlers share the state, the hovered part and the drag anchor,
 * and changes are reported through notifications. Capture keeps the focus here during a press, a
 * drag or key scrolling.
 */
#include <algorithm>
#include <new>

#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UIFWidgetProc.h"
#include "LibApp/Trace.h"

namespace {
constexpr i32 kNotHandled = kUIFNotHandled;
}

// With kFixedThumb the value is the thumb's length itself, limited to the track. Otherwise it is
// only a lower bound of at least 1 for the length that Layout computes.
void UIFScrollBar::SetThumbLength(i32 n) {
  const i32 len = TrackLength();
  if (flags & kFixedThumb)
    thumb = std::clamp(n, 0, std::max(0, len));
  else
    minThumb = std::max(1, std::min(n, len));
  Layout();
}

// The thumb takes the same share of the track as the page does of the range: range 100, page 10
// and a track of 200 give a thumb of 20 and 180 free. The products need 64 bits, and range must
// not be zero.
void UIFScrollBar::Layout() {
  const i64 len = TrackLength();
  if (!(flags & kFixedThumb)) thumb = static_cast<i32>(std::max<i64>(minThumb, (i64{page} * 65536 * len / range) / 65536));
  freeTrack = static_cast<i32>(len - thumb);
  const i64 fr = freeTrack;
  const i32 r = range > freeTrack ? static_cast<i32>((fr * 131072) / range) : 0;
  thumbOffset = static_cast<i32>(((i64{position} * 65536 + r) * fr / range) / 65536);
  UpdateScreen();
}

namespace {
// The page-limited span ends where the last page begins: range 100 with page 10 gives 90.
i32 Span(const UIFScrollBar& s) { return (s.flags & UIFScrollBar::kPageLimited) ? s.range - s.page : s.range; }
}  // namespace

// Scales the position to the free track: position 45 of span 90 with 180 free gives offset 90. A
// position beyond the span is treated as its end, and without a span the thumb rests at the start.
void UIFScrollBar::ThumbFromPosition() {
  const i64 d = Span(*this);
  if (d <= 0) {
    thumbOffset = 0;
  } else {
    const i64 m = std::min<i64>(d, position);
    const i64 fr = freeTrack;
    const i64 r = d > fr ? (fr * 131072) / d : 0;
    thumbOffset = static_cast<i32>(((m * 65536 + r) * fr / d) / 65536);
  }
  UpdateScreen();
}

void UIFScrollBar::PositionFromThumb() {
  const i64 d = Span(*this);
  if (freeTrack == 0) {
    position = 0;
    return;
  }
  // No span to move over (range equals page): a dragged thumb moves nothing.
  if (d <= 0) {
    ThumbFromPosition();
    return;
  }
  const i64 fr = freeTrack;
  // When a position covers several pixels, half that width is added so that the nearest one wins.
  // With span 90 and 180 free a position is 2 pixels wide, so 1 is added: offset 90 gives 45 and
  // offset 91 gives 46.
  position = static_cast<i32>(((((fr / d) / 2 + thumbOffset) * d * 65536) / fr) / 65536);
}

// The result tells whether the position really moved, so that callers can stay silent at the ends.
// A delta of 0 still clamps the position and puts the thumb back on it.
bool UIFScrollBar::ScrollBy(i32 delta, bool pageLimited) {
  const i32 hi = std::max(0, pageLimited ? range - page : range);
  const i32 old = position;
  position = std::clamp(position + delta, 0, hi);
  ThumbFromPosition();
  return position != old;
}

// Snapping converts back from the whole position, so the thumb jumps between positions; without it
// the thumb stays at the exact pixel.
void UIFScrollBar::SetThumb(i32 offset, bool snap) {
  thumbOffset = std::clamp(offset, 0, std::max(0, freeTrack));
  PositionFromThumb();
  if (snap) ThumbFromPosition();
  UpdateScreen();
}

// The index is the part number used everywhere else: 0 forward, 1 back, 2 thumb, 3 the track after
// the thumb and 4 the track before it. The rectangles are stored in absolute coordinates, so they
// must be rebuilt after any change to the thumb, the track or the item's position.
void UIFScrollBar::UpdateScreen() {
  const i32 ax = item->GetAbsX(), ay = item->GetAbsY();
  auto place = [&](const Box& b) { return Screen{ax + b.x, ay + b.y, ax + b.x + b.w, ay + b.y + b.h}; };
  screen[0] = place(forward);
  screen[1] = place(back);
  const i32 x0 = ax + track.x, y0 = ay + track.y, t = Thickness(), len = TrackLength();
  const i32 a = thumbOffset, b = thumbOffset + thumb;
  if (flags & kVertical) {
    screen[4] = {x0, y0, x0 + t, y0 + a};
    screen[2] = {x0, y0 + a, x0 + t, y0 + b};
    screen[3] = {x0, y0 + b, x0 + t, y0 + len};
  } else {
    screen[4] = {x0, y0, x0 + a, y0 + t};
    screen[2] = {x0 + a, y0, x0 + b, y0 + t};
    screen[3] = {x0 + b, y0, x0 + len, y0 + t};
  }
}

u32 UIFScrollBar::HitPart(i32 x, i32 y) const {
  for (u32 p = 0; p < 5; ++p) {
    const Screen& s = screen[p];
    if (x >= s.left && x < s.right && y >= s.top && y < s.bottom)
      return ((flags & kTrackGrabs) && (p == 3 || p == 4)) ? 2 : p;
  }
  return kNoPart;
}

// Allows 32 pixels of slack around the track: for a track from 100 to 300, x from 68 to 331 still
// counts.
bool UIFScrollBar::NearTrack(i32 x, i32 y) const {
  const i32 x0 = item->GetAbsX() + track.x, y0 = item->GetAbsY() + track.y;
  return x >= x0 - 32 && x < x0 + track.w + 32 && y >= y0 - 32 && y < y0 + track.h + 32;
}

// The old part is always left before the new one is reported. Quiet calls keep the state, which
// lets KeyScroll set its own; report repeats the hover message for an unchanged part.
void UIFScrollBar::Hover(u32 part, bool report, bool quiet) {
  if (part == hovered) {
    if (part != kNoPart && report && !quiet) {
      UIFNotify(item, kUIFScrollHover, part);
      state = 2;
    }
    return;
  }
  if (hovered != kNoPart) UIFNotify(item, kUIFScrollUnhover, hovered);
  if (part < kNoPart) {
    UIFNotify(item, kUIFScrollHover, part);
    hovered = part;
  } else {
    hovered = kNoPart;
  }
  if (!quiet) state = hovered == kNoPart ? 1 : 2;
}

void UIFScrollBar::Reset() {
  hovered = hit = kNoPart;
  state = 1;
}

void UIFScrollBar::DragTo(i32 x, i32 y) {
  const i32 old = thumbOffset;
  // Measured from the start of the drag, not from the last message, so overshooting an end adds no
  // drift: start offset 40 with the pointer 30 further on gives 70.
  SetThumb(dragOffset + ((flags & kVertical) ? y - dragY : x - dragX), (flags & kSnap) != 0);
  if (thumbOffset != old) UIFNotify(item, kUIFScrollPosition, static_cast<u32>(position));
}

// A matching key counts as handled even when the bar is already at its end. If both directions are
// down, the backward one wins.
i32 UIFScrollBar::KeyScroll(const UIFKeyData& k, bool withRepeat) {
  const u32 keys = k.pressed | (withRepeat ? k.repeat : 0);
  const u32 backKey = (flags & kVertical) ? 0x08 : 0x20;
  const u32 fwdKey = (flags & kVertical) ? 0x10 : 0x40;
  u32 key, part;
  i32 step;
  if (keys & backKey) {
    key = backKey, part = 1, step = -1;
  } else if (keys & fwdKey) {
    key = fwdKey, part = 0, step = 1;
  } else {
    return kNotHandled;
  }
  if (k.held & kUIFDecide) step *= page;
  const bool changed = ScrollBy(step, (flags & kPageLimited) != 0);
  if (k.pressed & key) UIFNotify(item, kUIFScrollPressed, part);
  if (changed) UIFNotify(item, kUIFScrollPosition, static_cast<u32>(position));
  Hover(part, false, true);
  state = 7;
  item->GetControl()->SetCapture(item);
  return 0;
}

// Arrows move by 1, or by a page with kUIFDecide held. Track parts move by a page and stop at
// range minus page whatever the flags say; other parts do nothing.
bool UIFScrollBar::StepPart(u32 part, bool decideHeld) {
  bool changed = false;
  const bool limited = (flags & kPageLimited) != 0;
  const i32 arrow = decideHeld ? page : 1;
  if (part == 0) changed = ScrollBy(arrow, limited);
  if (part == 1) changed = ScrollBy(-arrow, limited);
  if (part == 3) changed = ScrollBy(page, true);
  if (part == 4) changed = ScrollBy(-page, true);
  if (changed) UIFNotify(item, kUIFScrollPosition, static_cast<u32>(position));
  return changed;
}

void UIFScrollBar::EndPress(bool report) {
  UIFControl* c = item->GetControl();
  if (hovered != kNoPart && (!report || hovered != hit)) {
    UIFNotify(item, kUIFScrollUnhover, hovered);
    hovered = kNoPart;
  }
  c->ReleaseCapture(item);
  // The pointer may not have moved since the press, so the hit test is forced to let the next
  // update find the item now under it.
  c->ForceHitTest();
  Hover(hit, report, false);
}

// States 1 and 2 are idle without and with a hovered part, 3 is a pressed arrow or track, 4 the
// same with the pointer off that part, 5 a thumb drag, 6 a drag that strayed too far, and 7
// scrolling by keys. State 0 ignores input.
i32 UIFScrollBar::OnKeys(const UIFKeyData& k) {
  UIFControl* c = item->GetControl();
  const bool left = (k.held & kUIFLeft) != 0;
  switch (state) {
    case 0:
      return 0;
    case 1:
      return KeyScroll(k, false);
    case 2: {
      if (KeyScroll(k, false) == 0) return 0;
      if (hovered == kNoPart) {
        state = 1;
        return kNotHandled;
      }
      // Tests the held bits, so a button already down when the pointer arrives also starts a
      // press.
      if (!left) return kNotHandled;
      if (hovered != 2) {
        UIFNotify(item, kUIFScrollPressed, hovered);
        StepPart(hovered, (k.held & kUIFDecide) != 0);
        c->SetCapture(item);
        state = 3;
        return 0;
      }
      UIFNotify(item, kUIFScrollPressed, 2);
      dragOffset = thumbOffset;
      if (flags & kTrackGrabs) {
        // Anchoring at the thumb's middle makes it jump under the pointer at once: a thumb from
        // 100 to 120 pressed at 150 moves by 40.
        dragX = (screen[2].left + screen[2].right) / 2;
        dragY = (screen[2].top + screen[2].bottom) / 2;
        DragTo(lastX, lastY);
      } else {
        dragX = lastX;
        dragY = lastY;
        PositionFromThumb();
        UIFNotify(item, kUIFScrollPosition, static_cast<u32>(position));
      }
      c->SetCapture(item);
      state = 5;
      return 0;
    }
    case 3:
      if (!left) {
        EndPress(true);
        return 0;
      }
      if (k.repeat & kUIFLeft) StepPart(hovered, (k.held & kUIFDecide) != 0);
      return 0;
    case 4:
      if (left) return 0;
      EndPress(false);
      return 0;
    case 5:
      if (left) return 0;
      // The thumb may rest between positions after a drag without snapping; this settles it on the
      // final one.
      ScrollBy(0, false);
      UIFNotify(item, kUIFScrollPosition, static_cast<u32>(position));
      EndPress(true);
      return 0;
    case 6:
      if (left) return 0;
      EndPress(true);
      return 0;
    case 7: {
      if (KeyScroll(k, true) == 0) return 0;
      const u32 keys = (flags & kVertical) ? (0x08 | 0x10) : (0x20 | 0x40);
      if (k.held & keys) return 0;
      const u32 now = HitPart(lastX, lastY);
      if (hovered != now && hovered != kNoPart) UIFNotify(item, kUIFScrollUnhover, hovered);
      c->ReleaseCapture(item);
      hit = HitPart(lastX, lastY);
      if (hovered != hit) hovered = kNoPart;
      Hover(hit, true, false);
      return 0;
    }
    default:
      return kNotHandled;
  }
}

i32 UIFScrollBar::OnPointer(const UIFPointerData& p) {
  hit = HitPart(p.x, p.y);
  lastX = p.x;
  lastY = p.y;
  switch (state) {
    case 0:
    case 7:
      return 0;
    case 1:
    case 2:
      Hover(hit, false, false);
      return 0;
    case 3:
      if (hit != hovered) {
        UIFNotify(item, kUIFScrollLeft, hovered);
        state = 4;
      }
      return 0;
    case 4:
      if (hit == hovered) {
        UIFNotify(item, kUIFScrollPressed, hovered);
        state = 3;
      }
      return 0;
    case 5:
      // Straying too far puts the thumb back where the drag began and recomputes the position from
      // it. The anchor is kept, so returning in state 6 resumes the same drag.
      if (!NearTrack(p.x, p.y)) {
        SetThumb(dragOffset, false);
        UIFNotify(item, kUIFScrollLeft, hovered);
        UIFNotify(item, kUIFScrollPosition, static_cast<u32>(position));
        state = 6;
      } else {
        DragTo(p.x, p.y);
      }
      return 0;
    case 6:
      if (NearTrack(p.x, p.y)) {
        UIFNotify(item, kUIFScrollPressed, hovered);
        DragTo(p.x, p.y);
        state = 5;
      }
      return 0;
    default:
      return kNotHandled;
  }
}

i32 UIFScrollBar::OnWheel(const UIFWheelData& w) {
  if (state != 1 && state != 2) return kNotHandled;
  // Positive notches move towards zero: 2 notches of 3 lines give -6.
  if (ScrollBy(-(w.notches * static_cast<i32>(w.lines)), (flags & kPageLimited) != 0))
    UIFNotify(item, kUIFScrollPosition, static_cast<u32>(position));
  return 0;
}

void UIFScrollBar::OnFocusGot() {
  Reset();
  UIFNotify(item, kUIFCodeFocusGot);
}

void UIFScrollBar::OnFocusLost() {
  // Must come before Reset, which forgets the hovered part without telling the parent.
  if (hovered != kNoPart) UIFNotify(item, kUIFScrollUnhover, hovered);
  Reset();
  UIFNotify(item, kUIFCodeFocusLost);
}

i32 UIFScrollBarProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour) {
  return UIFWidgetProc<UIFScrollBar>(item, message, data, behaviour, [](UIFItem* i, void* param) -> UIFScrollBar* {
    const auto* p = static_cast<const UIFScrollBarParam*>(param);
    if (!p || p->arrowLength < 0 || p->thumbLength < 0) return nullptr;
    auto* s = new (std::nothrow) UIFScrollBar(i, p->flags);
    if (!s) return nullptr;
    const i32 w = i->GetDesc().width, h = i->GetDesc().height, a = p->arrowLength;
    auto box = [](i32 x, i32 y, i32 bw, i32 bh) { return UIFScrollBar::Box{x, y, std::max(0, bw), std::max(0, bh)}; };
    if (p->flags & UIFScrollBar::kVertical) {
      s->back = box(0, 0, w, a);
      s->forward = box(0, h - a, w, a);
      // For height 200 and arrows of 20, the track starts at 20 and is 160 long. Arrows that use
      // up the whole height leave a track of 0.
      s->track = box(0, a, w, std::max(0, h - 2 * a));
    } else {
      s->back = box(0, 0, a, h);
      s->forward = box(w - a, 0, a, h);
      s->track = box(a, 0, std::max(0, w - 2 * a), h);
    }
    if (p->flags & UIFScrollBar::kFixedThumb)
      s->SetThumbLength(p->thumbLength);
    else
      s->Layout();
    return s;
  });
}
