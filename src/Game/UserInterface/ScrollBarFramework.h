// A scroll bar with two arrows, a track and a draggable thumb, fed once per
// frame with the pointer, the wheel and the GUI key word; the screen draws
// it from the part rectangles and hears what happens through its callback.
#pragma once
#include "LibApp/Types.h"

// Parts: 0 forward arrow, 1 back arrow, 2 thumb, 3 track after the thumb,
// 4 track before it, 5 none.
enum : u32 {
  kScrollEventEnter = 0,
  kScrollEventPress = 1,
  kScrollEventLeft = 2,
  kScrollEventEnd = 3,
  kScrollEventPosition = 4,
};

using ScrollEventCallback = bool (*)(u32 event, u32 part, void* context);

struct ScrollRect {
  i32 left, top, right, bottom;
};

class ScrollBarFramework {
 public:
  static constexpr u32 kFixedThumb = 0x01, kVertical = 0x02, kPageLimited = 0x04;
  static constexpr u32 kNoPart = 5;
  // The wheel's page-scrolling value of the scroll lines.
  static constexpr u32 kWheelPage = 0xFFFFFFFFu;

  ScrollBarFramework();
  virtual ~ScrollBarFramework() = default;

  void SetOrigin(i32 x, i32 y);
  void SetVertical(bool on);
  void SetPageLimited(bool on);
  void SetFixedThumb(bool on);
  bool SetBackArrowRect(i32 left, i32 top, i32 right, i32 bottom);
  bool SetForwardArrowRect(i32 left, i32 top, i32 right, i32 bottom);
  bool SetTrackRect(i32 left, i32 top, i32 right, i32 bottom);
  void SetThumbLength(i32 n);
  void SetRange(i32 n);
  void SetPage(i32 n);
  void SetPosition(i32 n);
  bool ScrollBy(i32 delta, bool pageLimited);
  void SetThumbOffset(i32 offset, bool snap);
  void ScrollThumbBy(i32 delta) { SetThumbOffset(thumbOffset + delta, false); }
  void SetEventCallback(ScrollEventCallback cb, void* context);
  bool SetState(u32 s);
  void Reset();
  bool GetPartRect(u32 part, ScrollRect* out) const;
  bool Input(i32 x, i32 y, i32 wheel, u32 keys, u32 lines);

  i32 GetRange() const { return range; }
  i32 GetPage() const { return page; }
  i32 GetPosition() const { return position; }
  i32 GetThumbOffset() const { return thumbOffset; }
  i32 GetThumbLength() const { return thumb; }
  i32 GetFreeTrack() const { return freeTrack; }
  u32 GetState() const { return state; }
  u32 GetHovered() const { return hovered; }
  u32 GetMode() const { return status & 0x0F; }

 private:
  struct Box {
    i32 x, y, w, h;
  };
  void Layout();
  void ThumbFromPosition();
  void PositionFromThumb();
  void UpdateScreen();
  void Event(u32 e, u32 part) { callback(e, part, callbackContext); }
  void SetMode(u32 m) { status = (status & ~0x0Fu) | m; }
  void HoverPart(u32 part);
  bool Step(u32 part);
  void EndPress();
  void HandleState(u32 part, u32 left);

  u32 flags = 0;
  u32 status = 0;
  u32 hovered = kNoPart;
  i32 originX = 0, originY = 0;
  i32 range = 1, page = 1, position = 0;
  i32 freeTrack = 0, thumb = 0, thumbOffset = 0, minThumb = 1;
  Box back{0, 0, 10, 10}, forward{0, 0, 10, 10}, track{0, 0, 10, 10};
  ScrollEventCallback callback;
  void* callbackContext = nullptr;
  u32 state = 0;
  ScrollRect screen[5]{};
  i32 lastX = 0, lastY = 0;
  i32 dragX = 0, dragY = 0, dragOffset = 0;
};
