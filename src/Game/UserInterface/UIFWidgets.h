// The widget classes of the toolkit: each class procedure keeps a behaviour
// object on its item and reports to the parent with message 9.
#pragma once
#include <vector>

#include "Game/UserInterface/UIFControl.h"

// Game buttons the widgets test.
constexpr u32 kUIFLeft = 0x01;
constexpr u32 kUIFDecide = 0x80;
constexpr u32 kUIFCancel = 0x100;

// Notification codes (message 9).
enum : u32 {
  kUIFCodeFocusGot = 2,
  kUIFCodeFocusLost = 5,
  kUIFButtonPressed = 3,
  kUIFButtonLeft = 4,
  kUIFButtonClicked = 8,
  kUIFButtonDecide = 9,
  kUIFButtonCancel = 13,
  kUIFRadioHover = 20,
  kUIFRadioPressed = 21,
  kUIFRadioLeft = 22,
  kUIFRadioUnhover = 23,
  kUIFRadioClicked = 24,
  kUIFRadioKeyed = 25,
  kUIFScrollHover = 14,
  kUIFScrollPressed = 15,
  kUIFScrollLeft = 16,
  kUIFScrollUnhover = 17,
  kUIFScrollPosition = 18,
};

i32 UIFButtonProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour);
i32 UIFEditProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour);
i32 UIFRadioProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour);
i32 UIFScrollBarProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour);

// Sends message 9 {code, item, value} to the item's parent.
i32 UIFNotify(UIFItem* item, u32 code, u32 value = 0);

class UIFButton : public UIFBehaviour {
 public:
  explicit UIFButton(UIFItem* i) : item(i) {}
  i32 OnKeys(const UIFKeyData& k);
  i32 OnPointer(const UIFPointerData& p);
  void OnFocusGot();
  void OnFocusLost();
  UIFItem* item;
  u32 state = 0;  // 0 idle, 1 focused, 2 pressed on it, 3 pressed off it
};

class UIFEdit : public UIFBehaviour {
 public:
  explicit UIFEdit(UIFItem* i) : item(i) {}
  i32 OnKeys(const UIFKeyData& k);
  i32 OnPointer(const UIFPointerData& p);
  void OnFocusGot();
  void OnFocusLost();
  void ShowCaret();
  void HideCaret();
  UIFItem* item;
  u32 state = 0;
  bool caretShown = false;
  bool imeOn = false;
  i32 lastX = 0, lastY = 0;
};

struct UIFRadioOptionRecord {
  u32 flags;  // bit 0 disabled
  i16 x, y, width, height;
};
struct UIFRadioParam {
  u32 flags;  // bit 0 up/down keys, bit 1 left/right keys, bit 2 wheel
  u32 count;
  const UIFRadioOptionRecord* options;
};

class UIFRadio : public UIFBehaviour {
 public:
  static constexpr i32 kNone = -1;
  struct Option {
    u32 flags;
    i32 left, top, right, bottom;
  };
  UIFRadio(UIFItem* i, u32 f) : item(i), flags(f) {}
  i32 HitOption(i32 x, i32 y) const;
  void Hover(i32 index, bool report, bool quiet);
  bool KeyMove(bool next);
  i32 OnKeys(const UIFKeyData& k);
  i32 OnPointer(const UIFPointerData& p);
  i32 OnWheel(const UIFWheelData& w);
  void OnFocusGot();
  void OnFocusLost();
  UIFItem* item;
  u32 flags;
  i32 hit = kNone, hovered = kNone, selected = kNone;
  u32 state = 0;
  std::vector<Option> options;
  i32 lastX = 0, lastY = 0;
};

struct UIFScrollBarParam {
  u32 flags;  // bit 0 fixed thumb, 1 vertical, 2 page-limited, 3 track grabs the thumb, 4 snap while dragging
  i32 arrowLength;
  i32 thumbLength;
};

class UIFScrollBar : public UIFBehaviour {
 public:
  static constexpr u32 kFixedThumb = 0x01, kVertical = 0x02, kPageLimited = 0x04, kTrackGrabs = 0x08, kSnap = 0x10;
  static constexpr u32 kNoPart = 5;
  struct Box {
    i32 x, y, w, h;
  };
  struct Screen {
    i32 left, top, right, bottom;
  };
  UIFScrollBar(UIFItem* i, u32 f) : item(i), flags(f) {}
  i32 TrackLength() const { return (flags & kVertical) ? track.h : track.w; }
  i32 Thickness() const { return (flags & kVertical) ? track.w : track.h; }
  void SetThumbLength(i32 n);
  void Layout();
  void ThumbFromPosition();
  void PositionFromThumb();
  bool ScrollBy(i32 delta, bool pageLimited);
  void SetThumb(i32 offset, bool snap);
  void UpdateScreen();
  u32 HitPart(i32 x, i32 y) const;
  bool NearTrack(i32 x, i32 y) const;
  void Hover(u32 part, bool report, bool quiet);
  void Reset();
  void DragTo(i32 x, i32 y);
  // -1 not handled, else the handled result.
  i32 KeyScroll(const UIFKeyData& k, bool withRepeat);
  bool StepPart(u32 part, bool decideHeld);
  void EndPress(bool report);
  i32 OnKeys(const UIFKeyData& k);
  i32 OnPointer(const UIFPointerData& p);
  i32 OnWheel(const UIFWheelData& w);
  void OnFocusGot();
  void OnFocusLost();

  UIFItem* item;
  u32 flags;
  u32 hit = kNoPart, hovered = kNoPart;
  i32 range = 1, page = 1, position = 0;
  i32 freeTrack = 0, thumb = 0, thumbOffset = 0, minThumb = 1;
  Box back{}, forward{}, track{};
  u32 state = 0;
  Screen screen[5]{};  // 0 forward arrow, 1 back arrow, 2 thumb, 3 track after, 4 track before
  i32 lastX = 0, lastY = 0;
  i32 dragX = 0, dragY = 0, dragOffset = 0;
};
