// The in-game widget toolkit: a tree of items under one control. Items talk
// through numbered messages; once per frame the control hit-tests the
// pointer, moves the focus and hands pointer, wheel and key messages to the
// focused item.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "LibApp/Types.h"

class InputPlus;
class WheelAccumulator;
class UIFControl;
class UIFItem;

// Message numbers.
enum : u32 {
  kUIFCreate = 1,
  kUIFDestroy = 2,
  kUIFKeys = 3,
  kUIFPointer = 4,
  kUIFWheel = 5,
  kUIFFocusLost = 6,
  kUIFFocusGot = 7,
  kUIFHitTest = 8,
  kUIFNotify = 9,
  kUIFQuery = 13,
};

// Description flag bits.
constexpr u32 kUIFCanFocus = 0x01;
constexpr u32 kUIFTabStop = 0x02;
constexpr u32 kUIFDisabled = 0x10;
constexpr u32 kUIFHidden = 0x100;
constexpr u32 kUIFShown = 0x200;

// Neighbour words.
constexpr u32 kUIFNextSibling = 0x20000;
constexpr u32 kUIFPrevSibling = 0x20001;
constexpr u32 kUIFNextInTree = 0x20004;
constexpr u32 kUIFPrevInTree = 0x20005;
constexpr u32 kUIFSelf = 0x30000;

// Neighbour search conditions (low bits of the code; the direction is in bits 8..11).
constexpr u32 kUIFNeedFocusable = 1;
constexpr u32 kUIFNeedEnabled = 2;
constexpr u32 kUIFNoWrap = 4;
inline u32 UIFNeighbourCode(u32 direction, u32 conditions) { return (direction << 8) | conditions; }

struct UIFItemDesc {
  u32 id = 0;
  u32 flags = 0;
  i32 x = 0;
  i32 y = 0;
  i32 width = 0;
  i32 height = 0;
  u32 neighbour[4] = {0, 0, 0, 0};  // up, down, left, right
  u32 user[2] = {0, 0};
};

struct UIFKeyData {
  u32 held, pressed, repeat, released;
};
struct UIFPointerData {
  i32 x, y;
  u32 inside;
};
struct UIFWheelData {
  i32 notches;
  u32 lines;
};
struct UIFPoint {
  i32 x, y;
};
// Message 9: a child reports to its parent. For codes 6 and 7 (focus
// changes) `other` is the item on the other side of the change.
struct UIFNotifyData {
  u32 code;
  UIFItem* child;
  u32 value;
  UIFItem* other;
};

// The state a widget class keeps for its item.
class UIFBehaviour {
 public:
  virtual ~UIFBehaviour() = default;
};

using UIFProc = i32 (*)(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour);

i32 UIFItemDefaultProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour);
i32 UIFRootProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour);

struct UIFClass {
  char name[256];
  u32 reserved;
  UIFProc proc;
};
// The class table in its fixed order.
const std::vector<UIFClass>& UIFClassTable();

class UIFItem {
 public:
  virtual ~UIFItem();
  UIFItem(const UIFItem&) = delete;
  UIFItem& operator=(const UIFItem&) = delete;

  void SetProc(UIFProc p);
  void SetBehaviour(UIFBehaviour* b) { behaviour = b; }
  bool SetPosition(i32 x, i32 y);
  bool SetSize(i32 width, i32 height);
  void SetLayer(i32 l) { layer = l; }
  void Enable(bool on);
  void SetHidden(bool on);
  void SetShown(bool on);
  UIFItem* FindChild(u32 id) const;
  UIFItem* FindNeighbour(u32 code);
  bool SetFocus();
  bool KillFocus();
  bool HasFocus() const;
  i32 Send(u32 message, void* data);
  i32 NotifyParent(u32 message, void* data);
  bool IsInActiveLayer() const;

  UIFControl* GetControl() const { return control; }
  UIFItem* GetParent() const { return parent; }
  const UIFClass* GetClass() const { return cls; }
  const UIFItemDesc& GetDesc() const { return desc; }
  u32 GetId() const { return desc.id; }
  u32 GetFlags() const { return desc.flags; }
  bool IsBlocked() const { return blocked; }
  bool IsDisabled() const { return (desc.flags & kUIFDisabled) != 0; }
  bool CanTakeFocus() const { return (desc.flags & kUIFCanFocus) != 0; }
  i32 GetAbsX() const { return absX; }
  i32 GetAbsY() const { return absY; }
  i32 GetLayer() const { return layer; }
  UIFBehaviour* GetBehaviour() const { return behaviour; }
  const std::map<u32, UIFItem*>& GetChildren() const { return children; }
  bool Contains(i32 x, i32 y) const {
    return x >= absX && x < absX + desc.width && y >= absY && y < absY + desc.height;
  }

 private:
  friend class UIFControl;
  UIFItem(UIFControl* control, const UIFClass* cls, const UIFItemDesc& desc);
  void UpdatePositions();
  void UpdateBlocked();
  void DropFocusBelow();
  UIFItem* NextSibling() const;
  UIFItem* PrevSibling() const;
  bool Meets(const UIFItem* target, u32 conditions) const;
  UIFItem* SiblingStep(u32 conditions, bool forward);
  UIFItem* TreeNext(u32 conditions);
  UIFItem* TreePrev(u32 conditions);

  UIFControl* control;
  UIFItem* parent = nullptr;
  const UIFClass* cls;
  UIFItemDesc desc;
  bool blocked = false;
  i32 absX = 0;
  i32 absY = 0;
  UIFProc proc;
  UIFBehaviour* behaviour = nullptr;
  std::map<u32, UIFItem*> children;
  i32 layer = 0;
};

// Called with every message before the item's procedure.
using UIFHook = void (*)(UIFItem* item, u32 message, void* data, void* context);

class UIFControl {
 public:
  UIFControl() = default;
  virtual ~UIFControl();
  UIFControl(const UIFControl&) = delete;
  UIFControl& operator=(const UIFControl&) = delete;

  bool Init();
  void Release();
  UIFItem* CreateItem(UIFItem* parent, const char* className, const UIFItemDesc* desc, void* param);
  void DestroyItem(UIFItem* item);
  bool SetFocus(UIFItem* item);
  UIFItem* GetFocus() const { return focus; }
  void SetCapture(UIFItem* item);
  void ReleaseCapture(UIFItem* item);
  bool HasCapture() const { return capture; }
  void ForceHitTest() { force = true; }
  void SetLayer(i32 l) { layer = l; }
  i32 GetLayer() const { return layer; }
  void SetHook(UIFHook fn, void* context) {
    hook = fn;
    hookContext = context;
  }
  bool Update(const InputPlus& input, const WheelAccumulator& wheel, u32 frameMs);
  UIFItem* FindItemAt(UIFItem* item, i32 x, i32 y);
  UIFItem* GetRoot() const { return root; }

 private:
  friend class UIFItem;
  bool Usable(const UIFItem* item) const;

  UIFHook hook = nullptr;
  void* hookContext = nullptr;
  UIFItem* root = nullptr;
  UIFItem* focus = nullptr;
  bool capture = false;
  bool force = false;
  i32 layer = 0;
};
