/*
 * Keeps a position in a range and a thumb on a track in step, and turns wheel, keys and pointer
 * into changes and callback events. Layout derives the thumb length and free track,
 * ThumbFromPosition and PositionFromThumb convert both ways, and UpdateScreen places the five
 * parts that Input hit tests. State 0 ignores the pointer, 1 is idle, 2 hovering, 3 pressed, 4
 * pressed with the pointer off the part, 5 dragging the thumb. The mode in status tells pointer
 * (1) from keyboard (3) control.
 */
#include "Game/UserInterface/ScrollBarFramework.h"

#include <algorithm>

#include "LibApp/Trace.h"

namespace {
bool DefaultEvent(u32, u32, void*) { return true; }
// Lies above the four mode bits of status, so SetMode leaves it alone.
constexpr u32 kHitOnce = 0x10;
constexpr u32 kActive = 0x80000000u;
}  // namespace

ScrollBarFramework::ScrollBarFramework() : callback(DefaultEvent) { Layout(); }

void ScrollBarFramework::Layout() {
  const i64 len = track.h;
  // 16.16 fixed point: page 10 of range 40 on a track of 100 gives 16384 * 100 / 65536 = 25,
  // leaving 75 free. range is at least 1, so it can divide.
  if (!(flags & kFixedThumb)) thumb = static_cast<i32>(std::max<i64>(minThumb, ((i64{page} * 65536) / range) * len / 65536));
  freeTrack = static_cast<i32>(len - thumb);
  thumbOffset = static_cast<i32>(((i64{position} * 65536) / range) * freeTrack / 65536);
  UpdateScreen();
}

void ScrollBarFramework::ThumbFromPosition() {
  // Range 40 and page 10 leave 30 steps; with 75 free, position 15 puts the thumb at 37. Positions
  // above 30 stay at the track's end.
  const i64 d = range - page;
  if (d <= 0)
    thumbOffset = 0;
  else
    thumbOffset = static_cast<i32>(((std::min<i64>(d, position) * 65536) / d) * freeTrack / 65536);
  UpdateScreen();
}

void ScrollBarFramework::PositionFromThumb() {
  const i64 d = range - page;
  if (freeTrack == 0) {
    position = 0;
    return;
  }
  // Range equal to the page leaves nothing to scroll: the drag moves nothing.
  if (d <= 0) {
    ThumbFromPosition();
    return;
  }
  const i64 fr = freeTrack;
  // Half a step is added so that truncation does not lose a position: with 75 free and 30 steps,
  // offset 37 plus 1 gives 15, while 37 alone would give 14.
  position = static_cast<i32>(((((fr / d) / 2 + thumbOffset) * 65536 / fr) * d) / 65536);
}

void ScrollBarFramework::UpdateScreen() {
  auto place = [&](const Box& b) { return ScrollRect{originX + b.x, originY + b.y, originX + b.x + b.w, originY + b.y + b.h}; };
  screen[0] = place(forward);
  screen[1] = place(back);
  // track.h is the length along the bar in both directions and track.w its thickness: a horizontal
  // bar with w 10 and h 100 is placed 100 wide and 10 high.
  const i32 x0 = originX + track.x, y0 = originY + track.y, w = track.w, h = track.h;
  const i32 a = thumbOffset, b = thumbOffset + thumb;
  if (flags & kVertical) {
    screen[4] = {x0, y0, x0 + w, y0 + a};
    screen[2] = {x0, y0 + a, x0 + w, y0 + b};
    screen[3] = {x0, y0 + b, x0 + w, y0 + h};
  } else {
    screen[4] = {x0, y0, x0 + a, y0 + w};
    screen[2] = {x0 + a, y0, x0 + b, y0 + w};
    screen[3] = {x0 + b, y0, x0 + h, y0 + w};
  }
}

void ScrollBarFramework::SetOrigin(i32 x, i32 y) {
  originX = x;
  originY = y;
  UpdateScreen();
}

void ScrollBarFramework::SetVertical(bool on) {
  flags = on ? flags | kVertical : flags & ~kVertical;
  UpdateScreen();
}

void ScrollBarFramework::SetPageLimited(bool on) {
  flags = on ? flags | kPageLimited : flags & ~kPageLimited;
  UpdateScreen();
}

void ScrollBarFramework::SetFixedThumb(bool on) {
  flags = on ? flags | kFixedThumb : flags & ~kFixedThumb;
  Layout();
}

namespace {
bool ToBox(i32 l, i32 t, i32 r, i32 b, i32* out) {
  if (l >= r || t >= b) {
    TRACE_ERROR();
    return false;
  }
  out[0] = l;
  out[1] = t;
  out[2] = r - l;
  out[3] = b - t;
  return true;
}
}  // namespace

bool ScrollBarFramework::SetBackArrowRect(i32 l, i32 t, i32 r, i32 b) {
  i32 v[4];
  if (!ToBox(l, t, r, b, v)) return false;
  back = {v[0], v[1], v[2], v[3]};
  UpdateScreen();
  return true;
}

bool ScrollBarFramework::SetForwardArrowRect(i32 l, i32 t, i32 r, i32 b) {
  i32 v[4];
  if (!ToBox(l, t, r, b, v)) return false;
  forward = {v[0], v[1], v[2], v[3]};
  UpdateScreen();
  return true;
}

bool ScrollBarFramework::SetTrackRect(i32 l, i32 t, i32 r, i32 b) {
  i32 v[4];
  if (!ToBox(l, t, r, b, v)) return false;
  track = {v[0], v[1], v[2], v[3]};
  // A fixed thumb longer than the track would make freeTrack negative.
  thumb = std::min(thumb, track.h);
  minThumb = std::min(minThumb, std::max(1, track.h));
  Layout();
  return true;
}

void ScrollBarFramework::SetThumbLength(i32 n) {
  n = std::clamp(n, 1, std::max(1, track.h));
  if (flags & kFixedThumb)
    thumb = n;
  else
    minThumb = n;
  Layout();
}

void ScrollBarFramework::SetRange(i32 n) {
  range = std::clamp(n, 1, 30000);
  // Page and position follow the new range, so range - page does not go negative.
  page = std::min(page, range);
  position = std::min(position, range);
  Layout();
}

void ScrollBarFramework::SetPage(i32 n) {
  page = std::clamp(n, 1, range);
  Layout();
}

void ScrollBarFramework::SetPosition(i32 n) {
  position = std::clamp(n, 0, range);
  ThumbFromPosition();
}

bool ScrollBarFramework::ScrollBy(i32 delta, bool pageLimited) {
  // With range 40 and page 10 the last position is 30 when page limited, otherwise 39.
  const i32 hi = std::max(0, pageLimited ? range - page : range - 1);
  position = std::clamp(position + delta, 0, hi);
  ThumbFromPosition();
  return true;
}

void ScrollBarFramework::SetThumbOffset(i32 offset, bool snap) {
  thumbOffset = std::clamp(offset, 0, std::max(0, freeTrack));
  PositionFromThumb();
  // Snapping moves the thumb to the exact place of the rounded position; a drag leaves it under
  // the pointer instead.
  if (snap) ThumbFromPosition();
  UpdateScreen();
}

void ScrollBarFramework::SetEventCallback(ScrollEventCallback cb, void* context) {
  callback = cb ? cb : DefaultEvent;
  callbackContext = context;
}

bool ScrollBarFramework::SetState(u32 s) {
  if (s > 5) {
    TRACE_ERROR();
    return false;
  }
  state = s;
  return true;
}

void ScrollBarFramework::Reset() {
  hovered = kNoPart;
  state = 1;
}

bool ScrollBarFramework::GetPartRect(u32 part, ScrollRect* out) const {
  if (part > 4 || !out) {
    TRACE_ERROR();
    return false;
  }
  *out = screen[part];
  return true;
}

void ScrollBarFramework::HoverPart(u32 part) {
  if (part == hovered) return;
  if (hovered != kNoPart) Event(kScrollEventEnd, hovered);
  hovered = part;
  if (part != kNoPart) Event(kScrollEventEnter, part);
}

bool ScrollBarFramework::Step(u32 part) {
  const i32 old = position;
  const bool limited = (flags & kPageLimited) != 0;
  if (part == 0) ScrollBy(1, limited);
  if (part == 1) ScrollBy(-1, limited);
  if (part == 3) ScrollBy(page, true);
  if (part == 4) ScrollBy(-page, true);
  return position != old;
}

void ScrollBarFramework::EndPress() {
  Event(kScrollEventEnd, hovered);
  state = 1;
  hovered = kNoPart;
  SetMode(0);
  // Makes the next Input look at the pointer again, so a part still under it is entered anew.
  status |= kHitOnce;
}

bool ScrollBarFramework::Input(i32 x, i32 y, i32 wheel, u32 keys, u32 lines) {
  if (status & kHitOnce) {
    status &= ~kHitOnce;
    keys |= kActive;
  } else if (GetMode() == 3) {
    keys &= ~kActive;
    wheel = 0;
  }
  // A pointer press or drag in progress shuts out the wheel and the keys.
  if (!(GetMode() == 1 && state >= 3)) {
    const bool limited = (flags & kPageLimited) != 0;
    if (wheel != 0) {
      // A positive wheel scrolls back: wheel 1 with 3 lines moves by -3.
      ScrollBy(lines == kWheelPage ? -wheel * page : -wheel * static_cast<i32>(lines), limited);
      Event(kScrollEventPosition, kNoPart);
    }
    const bool vertical = (flags & kVertical) != 0;
    // Vertical bars read groups 4 and 3 of the key word, horizontal ones 2 and 1.
    const u32 fwd = (keys >> (vertical ? 16 : 8)) & 0xF;
    const u32 bck = (keys >> (vertical ? 12 : 4)) & 0xF;
    auto key = [&](u32 group, u32 part, i32 step) {
      const bool already = hovered == part;
      HoverPart(part);
      state = 2;
      if (!already) Event(kScrollEventPress, part);
      SetMode(3);
      // The press is reported once, while the position moves only in frames with the repeat bit.
      if (group & 2) {
        const i32 old = position;
        ScrollBy(step, limited);
        if (position != old) Event(kScrollEventPosition, part);
      }
    };
    if (fwd & 1) {
      key(fwd, 0, 1);
    } else if (bck & 1) {
      key(bck, 1, -1);
    } else if (GetMode() == 3) {
      Event(kScrollEventEnd, hovered);
      hovered = kNoPart;
      SetMode(0);
      status |= kHitOnce;
    }
    if (GetMode() == 3) keys &= ~kActive;
  }
  // Under pointer control the states still run without the active bit, so that leaving and
  // releasing are noticed.
  if (!(keys & kActive) && GetMode() != 1) {
    lastX = x;
    lastY = y;
    return true;
  }
  u32 part = kNoPart;
  for (u32 p = 0; p < 5; ++p) {
    const ScrollRect& r = screen[p];
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
      part = p;
      break;
    }
  }
  const u32 left = keys & 0x7;
  switch (state) {
    case 1:
      // A mouse button already held on arrival does not enter the part; a fresh press does, and
      // acts from state 2 in the next call.
      if (part != kNoPart && !((left & 1) && !(left & 4))) {
        hovered = part;
        Event(kScrollEventEnter, part);
        state = 2;
        SetMode(1);
      }
      break;
    case 2:
      HoverPart(part);
      SetMode(1);
      if (part == kNoPart) {
        state = 1;
        SetMode(0);
        status |= kHitOnce;
      } else if ((left & 1) && part == 2) {
        dragX = x;
        dragY = y;
        dragOffset = thumbOffset;
        Event(kScrollEventPress, 2);
        ScrollThumbBy(0);
        Event(kScrollEventPosition, 2);
        state = 5;
      } else if (left & 1) {
        Event(kScrollEventPress, part);
        if (Step(part)) Event(kScrollEventPosition, part);
        state = 3;
      }
      break;
    case 3:
      // Paging on the track also ends here once the thumb has moved under the pointer: part
      // becomes 2 and the repeat stops.
      if (part != hovered) {
        Event(kScrollEventLeft, hovered);
        state = 4;
      } else if (!(left & 1)) {
        EndPress();
      } else if ((left & 2) && Step(hovered)) {
        Event(kScrollEventPosition, hovered);
      }
      break;
    case 4:
      if (part == hovered) {
        Event(kScrollEventPress, hovered);
        state = 3;
      } else if (!(left & 1)) {
        EndPress();
      }
      break;
    case 5:
      if (!(left & 1)) {
        // A move by 0 keeps the position and snaps the thumb to it, since the drag may have left
        // it in between.
        ScrollBy(0, false);
        Event(kScrollEventPosition, hovered);
        Event(kScrollEventEnd, hovered);
        hovered = kNoPart;
        state = 1;
      } else {
        const i32 old = thumbOffset;
        // Measured from the press point, not the last frame, so overshoot past the track's end
        // does not add up. dragOffset 20 and 15 pixels of travel give 35.
        SetThumbOffset(dragOffset + ((flags & kVertical) ? y - dragY : x - dragX), false);
        if (thumbOffset != old) Event(kScrollEventPosition, 2);
      }
      break;
    default:
      break;
  }
  lastX = x;
  lastY = y;
  return true;
}
