// A set of rectangular buttons with focus, keyboard focus moves, press,
// click and disabled states, fed once per frame; the screen draws the
// buttons from the records and hears what happens through its callback.
#pragma once
#include <map>
#include <vector>

#include "Game/UserInterface/GuiElement.h"

struct ButtonRecord {
  u32 id = 0;     // below 0x10000
  u32 flags = 0;  // bit 0 disabled
  i32 x = 0, y = 0, width = 0, height = 0;
  u32 neighbour[4] = {0, 0, 0, 0};  // up, down, left, right
  u32 value = 0;
  i32 left = 0, top = 0, right = 0, bottom = 0;  // on screen, kept by the framework
};

enum : u32 {
  kButtonEventFocus = 0,
  kButtonEventPress = 1,
  kButtonEventLeft = 2,
  kButtonEventClick = 3,
  kButtonEventDecide = 4,
  kButtonEventBlur = 5,
  kButtonEventReset = 6,
  kButtonEventMissed = 7,
  kButtonEventDoubleClick = 8,
  kButtonEventDisabled = 9,
};

using ButtonEventCallback = bool (*)(u32 event, const ButtonRecord* button, void* context);
using ButtonHitTest = bool (*)(const ButtonRecord* button, i32 x, i32 y, void* context);

class ButtonFramework : public GuiElement {
 public:
  ButtonFramework();
  ~ButtonFramework() override;

  bool AddButton(const ButtonRecord* record);
  void RemoveAll();
  bool GetButton(ButtonRecord* record) const;
  void SetOrigin(i32 x, i32 y);
  void SetEventCallback(ButtonEventCallback cb, void* context);
  void SetHitTest(ButtonHitTest hit, void* context);
  void ResetFocus();
  bool FocusTo(ButtonRecord* target);
  // Directions 0..3 by the neighbour words, 4/5 next/previous id, 6/7 first/last; others drop the focus.
  bool FocusMove(i32 direction);
  bool SetState(u32 state);
  u32 GetState() const { return state; }
  const ButtonRecord* GetFocused() const { return focused; }

  bool HasFocus() override { return focused != nullptr; }
  bool TakeFocus() override { return FocusMove(6); }
  void Reset() override;
  bool CanTakeFocus() override;
  const char* GetName() override { return "button framework"; }
  bool Draw(CDDS* surface, i32 a, i32 b) override { return DebugDraw(surface, a, b); }
  // Every button's rectangle lightly filled and outlined: red, grey dotted
  // while blocked (pinkish when a focus unblocks it), disabled buttons light grey.
  bool DebugDraw(CDDS* surface, i32, i32);
  bool IsBlocked() override { return (mode & kBlocked) != 0; }
  void SetBlocked(bool on) override { mode = on ? mode | kBlocked : mode & ~kBlocked; }
  bool UnblocksOnFocus() override { return (mode & kUnblockOnFocus) != 0; }
  void SetUnblockOnFocus(bool on) override { mode = on ? mode | kUnblockOnFocus : mode & ~kUnblockOnFocus; }
  void SetPointer(i32 x, i32 y) override {
    lastX = x;
    lastY = y;
  }
  u32 Count() override { return static_cast<u32>(buttons.size()); }
  bool Input(i32 x, i32 y, i32 wheel, u32 keys, u32 lines) override;

 private:
  static constexpr u32 kHitOnce = 0x01, kTracking = 0x02, kBlocked = 0x04, kUnblockOnFocus = 0x08;
  bool Event(u32 event, const ButtonRecord* b) { return callback(event, b, callbackContext); }
  ButtonRecord* Neighbour(ButtonRecord* from, i32 direction);
  void Place(ButtonRecord& b);
  void Handle(ButtonRecord* hit, u32 f);

  std::map<u32, ButtonRecord> buttons;
  std::vector<ButtonRecord*> order;
  i32 originX = 0, originY = 0;
  u32 mode = kTracking;
  i32 lastX = 0, lastY = 0;
  ButtonRecord* focused = nullptr;
  u32 state = 0;
  ButtonEventCallback callback;
  void* callbackContext = nullptr;
  ButtonHitTest hitTest;
  void* hitTestContext = nullptr;
};
