/*
 * Runs a tree of widgets in which each item owns its children and answers messages through a
 * procedure taken from a table of named classes. The per-frame update searches down from the root
 * for the item under the pointer, gives it the focus, and then sends input to the focused item,
 * with the root standing in for wheel and keys when nothing has the focus. Default key handling
 * turns repeat bits into neighbour searches, which end in another focus change. Focus, capture and
 * the active layer live in the control and are read by the items. Init must succeed before items
 * can be created or an update does anything.
 */
#include "Game/UserInterface/UIFControl.h"

#include <cstring>
#include <new>

#include "Game/UserInterface/UIFWidgets.h"
#include "LibApp/Trace.h"
#include "LibGame/InputPlus.h"
#include "LibGame/WheelAccumulator.h"

namespace {

// The zeroed struct and the size minus one keep the name terminated: a name of 300 characters is
// cut to 255 and still ends in a zero.
UIFClass MakeClass(const char* name, UIFProc proc) {
  UIFClass c{};
  std::strncpy(c.name, name, sizeof(c.name) - 1);
  c.reserved = 0;
  c.proc = proc;
  return c;
}

const UIFClass* FindClass(const char* name) {
  for (const UIFClass& c : UIFClassTable())
    if (std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

constexpr u32 kMouseButtons = 0x01 | 0x02 | 0x04;

// The focus move the repeat word asks for (first match), or -1.
i32 DirectionFromRepeat(u32 repeat) {
  if (repeat & 0x08) return 0;
  if (repeat & 0x10) return 1;
  if (repeat & 0x20) return 2;
  if (repeat & 0x40) return 3;
  if (repeat & 0x8000) return 6;
  if (repeat & 0x10000) return 7;
  return -1;
}

}  // namespace

// Built once on first use and constant afterwards, so the entry pointers that FindClass returns
// can be kept by items for as long as they live.
const std::vector<UIFClass>& UIFClassTable() {
  static const std::vector<UIFClass> table = {
      MakeClass("root", UIFRootProc),           MakeClass("Item", UIFItemDefaultProc),
      MakeClass("Button", UIFButtonProc),       MakeClass("ScrollBar", UIFScrollBarProc),
      MakeClass("Radio", UIFRadioProc),         MakeClass("Edit", UIFEditProc),
  };
  return table;
}

// ---------------------------------------------------------------- UIFItem

UIFItem::UIFItem(UIFControl* c, const UIFClass* k, const UIFItemDesc& d)
    : control(c), cls(k), desc(d), proc(k->proc) {}

// Deleting an item takes its whole subtree with it. The loop ends because each child's destructor
// erases its own entry from this map. The destroy message goes out while the item is still linked
// to its parent and control, so a handler can still use both. The focus is cleared here directly,
// without any focus message; DestroyItem does the polite version first.
UIFItem::~UIFItem() {
  // Children first; each unlinks itself from this item.
  while (!children.empty()) delete children.begin()->second;
  // The class lets its behaviour go.
  if (behaviour) Send(kUIFDestroy, nullptr);
  if (control) {
    if (control->focus == this) {
      control->focus = nullptr;
      control->capture = false;
    }
    if (control->root == this) control->root = nullptr;
  }
  if (parent) parent->children.erase(desc.id);
  parent = nullptr;
}

// Null restores the default procedure, so Send can call proc without a check.
void UIFItem::SetProc(UIFProc p) { proc = p ? p : UIFItemDefaultProc; }

bool UIFItem::SetPosition(i32 x, i32 y) {
  desc.x = x;
  desc.y = y;
  UpdatePositions();
  return true;
}

bool UIFItem::SetSize(i32 width, i32 height) {
  if (width < 0 || height < 0) {
    TRACE_ERROR();
    return false;
  }
  desc.width = width;
  desc.height = height;
  return true;
}

// A parent's absolute position must be final before its children add their own offsets to it,
// hence the top-down order. Sizes play no part, which is why SetSize does not come here.
void UIFItem::UpdatePositions() {
  absX = (parent ? parent->absX : 0) + desc.x;
  absY = (parent ? parent->absY : 0) + desc.y;
  for (auto& [id, child] : children) child->UpdatePositions();
}

// The blocked flag speaks about ancestors only: it is set when some item above is disabled. An
// item's own disabled bit is separate, so callers test both.
void UIFItem::UpdateBlocked() {
  for (auto& [id, child] : children) {
    child->blocked = blocked || IsDisabled();
    child->UpdateBlocked();
  }
}

// Walks up from the focused item; meeting this item on the way means the focus is on it or inside
// its subtree. A handler may still refuse the change, and then the focus stays.
void UIFItem::DropFocusBelow() {
  if (!control || !control->focus) return;
  for (const UIFItem* f = control->focus; f; f = f->parent) {
    if (f == this) {
      control->SetFocus(nullptr);
      return;
    }
  }
}

void UIFItem::Enable(bool on) {
  if (on)
    desc.flags &= ~kUIFDisabled;
  else
    desc.flags |= kUIFDisabled;
  UpdateBlocked();
  if (!on) DropFocusBelow();
}

void UIFItem::SetHidden(bool on) { desc.flags = on ? desc.flags | kUIFHidden : desc.flags & ~kUIFHidden; }
void UIFItem::SetShown(bool on) { desc.flags = on ? desc.flags | kUIFShown : desc.flags & ~kUIFShown; }

UIFItem* UIFItem::FindChild(u32 id) const {
  auto it = children.find(id);
  return it == children.end() ? nullptr : it->second;
}

bool UIFItem::SetFocus() { return control && control->SetFocus(this); }

bool UIFItem::KillFocus() {
  if (!HasFocus()) return false;
  return control->SetFocus(nullptr);
}

bool UIFItem::HasFocus() const { return control && control->focus == this; }

// The hook only watches: it runs before the procedure and its outcome is not used. The procedure's
// result is what the sender gets.
i32 UIFItem::Send(u32 message, void* data) {
  if (control && control->hook) control->hook(this, message, data, control->hookContext);
  return proc(this, message, data, behaviour);
}

// A parentless item gets 0, which SetFocus reads as consent.
i32 UIFItem::NotifyParent(u32 message, void* data) { return parent ? parent->Send(message, data) : 0; }

bool UIFItem::IsInActiveLayer() const { return layer == -1 || (control && layer == control->layer); }

UIFItem* UIFItem::NextSibling() const {
  if (!parent) return nullptr;
  auto it = parent->children.upper_bound(desc.id);
  return it == parent->children.end() ? nullptr : it->second;
}

UIFItem* UIFItem::PrevSibling() const {
  if (!parent) return nullptr;
  auto it = parent->children.lower_bound(desc.id);
  return it == parent->children.begin() ? nullptr : std::prev(it)->second;
}

// Asking for a focusable item already implies enabled, unblocked and in the active layer. Asking
// for an enabled one alone does not look at the layer.
bool UIFItem::Meets(const UIFItem* t, u32 conditions) const {
  if (!t) return false;
  if ((conditions & kUIFNeedFocusable) &&
      (!t->CanTakeFocus() || !t->control || t->blocked || t->IsDisabled() || !t->IsInActiveLayer()))
    return false;
  if ((conditions & kUIFNeedEnabled) && (t->blocked || t->IsDisabled())) return false;
  return true;
}

// Circles the siblings in id order and must have a parent. With ids 1, 2 and 5, a forward step
// from 5 wraps to 1. Coming back to the start ends the loop, giving the item itself or, with
// kUIFNoWrap, null.
UIFItem* UIFItem::SiblingStep(u32 conditions, bool forward) {
  const auto& sib = parent->children;
  auto it = sib.find(desc.id);
  for (;;) {
    if (forward) {
      ++it;
      if (it == sib.end()) it = sib.begin();
    } else {
      if (it == sib.begin()) it = sib.end();
      --it;
    }
    if (it->second == this) return (conditions & kUIFNoWrap) ? nullptr : this;
    if (Meets(it->second, conditions)) return it->second;
  }
}

// Walks the tree depth first but stops only once per group. A group begins at a first child or at
// an item with kUIFTabStop; later siblings count only when the walk passed that head and found it
// unsuitable. From item 1 of siblings 1, 2, 3 without tab stops, 2 and 3 are skipped; entering
// from outside with 1 disabled, 2 is returned.
UIFItem* UIFItem::TreeNext(u32 conditions) {
  UIFItem* cur = this;
  bool inRun = false;
  for (;;) {
    bool lateral = false;
    if (!cur->children.empty()) {
      cur = cur->children.begin()->second;
    } else if (UIFItem* n = cur->NextSibling()) {
      cur = n;
      lateral = true;
    } else {
      UIFItem* up = cur->parent;
      while (up && !up->NextSibling()) up = up->parent;
      if (!up) return nullptr;
      cur = up->NextSibling();
    }
    // A run covers direct sibling steps only, so going down or up a level ends it.
    if (!lateral) inRun = false;
    const bool head = (cur->parent && cur->parent->children.begin()->second == cur) || (cur->desc.flags & kUIFTabStop);
    if (head) {
      if (Meets(cur, conditions)) return cur;
      inRun = true;
    } else if (inRun && Meets(cur, conditions)) {
      return cur;
    }
  }
}

// The reverse walk meets a group's members before its head, so it remembers a suitable member
// until the head is reached. Overwriting keeps the one nearest the head: with siblings 1
// (disabled), 2 and 3, it remembers 3, then 2, and returns 2 when 1 fails.
UIFItem* UIFItem::TreePrev(u32 conditions) {
  UIFItem* cur = this;
  UIFItem* remembered = nullptr;
  for (;;) {
    if (UIFItem* p = cur->PrevSibling()) {
      cur = p;
      while (!cur->children.empty()) cur = std::prev(cur->children.end())->second;
    } else {
      cur = cur->parent;
      // The root ends the walk; it is no candidate.
      if (!cur || !cur->parent) return nullptr;
    }
    const bool head = cur->parent->children.begin()->second == cur || (cur->desc.flags & kUIFTabStop);
    if (head) {
      if (Meets(cur, conditions)) return cur;
      if (remembered) return remembered;
    } else if (Meets(cur, conditions)) {
      remembered = cur;
    }
  }
}

// The code packs a direction in bits 8 to 11 and conditions below: 0x603 is direction 6 with
// conditions 3. Directions 0 to 3 follow the item's own neighbour words, while 4 to 7 are computed
// walks.
UIFItem* UIFItem::FindNeighbour(u32 code) {
  if (!parent) return nullptr;
  const u32 direction = (code >> 8) & 0xF;
  const u32 conditions = code & 0xFF;
  const u32 keep = conditions & kUIFNoWrap;
  switch (direction) {
    case 4:
      return SiblingStep(conditions, true);
    case 5:
      return SiblingStep(conditions, false);
    case 6:
      return TreeNext(conditions);
    case 7:
      return TreePrev(conditions);
    default:
      break;
  }
  if (direction > 3) {
    TRACE_ERROR();
    return nullptr;
  }
  UIFItem* cur = this;
  // Neighbour words may link unsuitable items in a circle, so the number of hops is bounded.
  for (u32 steps = 0; steps < 0x10000; ++steps) {
    const u32 word = cur->desc.neighbour[direction];
    if ((word >> 16) == 0) {
      UIFItem* sib = cur->parent ? cur->parent->FindChild(word & 0xFFFF) : nullptr;
      // An id with no matching sibling leaves the search where it began. That includes the default
      // word 0, which names sibling 0.
      if (!sib) return keep ? nullptr : this;
      if (Meets(sib, conditions)) return sib;
      cur = sib;
      continue;
    }
    if (word == kUIFSelf) return this;
    if ((word >> 16) == 2) {
      // Translates the low half of the word into a walk direction: 0x20004 has 4 there and becomes
      // direction 6. The walk starts from the item reached so far, and since the result is at
      // least 4 the call cannot recurse again.
      const u32 k = word & 0xFFFF;
      static const u32 map[6] = {4, 5, 0, 0, 6, 7};
      if (k <= 5 && (k <= 1 || k >= 4)) return cur->FindNeighbour(UIFNeighbourCode(map[k], conditions));
    }
    // 0x10000 and unknown words are not allowed.
    TRACE_ERROR();
    return keep ? nullptr : this;
  }
  TRACE_ERROR();
  return nullptr;
}

// ---------------------------------------------------------------- procedures

i32 UIFItemDefaultProc(UIFItem* item, u32 message, void* data, UIFBehaviour*) {
  switch (message) {
    case kUIFCreate:
      return 1;
    case kUIFKeys: {
      const auto* keys = static_cast<const UIFKeyData*>(data);
      const i32 d = keys ? DirectionFromRepeat(keys->repeat) : -1;
      if (d < 0) return 0;
      // A tree walk that runs off either end gives null, which clears the focus. The next keys
      // then go to the root, whose procedure picks an entry point.
      UIFItem* target = item->FindNeighbour(UIFNeighbourCode(static_cast<u32>(d), kUIFNeedFocusable | kUIFNeedEnabled));
      item->GetControl()->SetFocus(target);
      return 0;
    }
    case kUIFHitTest: {
      const auto* p = static_cast<const UIFPoint*>(data);
      return p && item->Contains(p->x, p->y) ? 1 : 0;
    }
    case kUIFQuery:
      if (data) *static_cast<u8*>(data) = 0;
      return 1;
    default:
      return 0;
  }
}

namespace {
// The same test as Meets with kUIFNeedFocusable, which is private to the item.
bool MeetsFocusable(const UIFItem* t) {
  return t && t->CanTakeFocus() && t->GetControl() && !t->IsBlocked() && !t->IsDisabled() && t->IsInActiveLayer();
}
}  // namespace

// Keys arrive here while nothing has the focus, and the repeat bits decide where it enters the
// tree. The hit test accepts any point, so the root's own rectangle never cuts off the search
// among its children.
i32 UIFRootProc(UIFItem* item, u32 message, void* data, UIFBehaviour*) {
  switch (message) {
    case kUIFCreate:
    case kUIFHitTest:
      return 1;
    case kUIFQuery:
      if (data) *static_cast<u8*>(data) = 0;
      return 1;
    case kUIFKeys:
      break;
    default:
      return 0;
  }
  const auto* keys = static_cast<const UIFKeyData*>(data);
  if (!keys || item->GetChildren().empty()) return 0;
  UIFControl* control = item->GetControl();
  const u32 r = keys->repeat;
  const u32 both = kUIFNeedFocusable | kUIFNeedEnabled;
  UIFItem* first = item->GetChildren().begin()->second;
  auto startItem = [&]() -> UIFItem* {
    return MeetsFocusable(first) ? first : first->FindNeighbour(UIFNeighbourCode(6, both));
  };
  if (r & (0x8000 | 0x40 | 0x10)) {
    control->SetFocus(startItem());
  } else if (r & (0x20 | 0x08)) {
    UIFItem* start = startItem();
    // Stepping back from the start wraps round its siblings: if 1, 2 and 3 are all usable and the
    // start is 1, the focus goes to 3.
    control->SetFocus(start ? start->FindNeighbour(UIFNeighbourCode(5, both)) : nullptr);
  } else if (r & 0x10000) {
    UIFItem* last = item;
    while (!last->GetChildren().empty()) last = std::prev(last->GetChildren().end())->second;
    // The very last item may be the tail of a group. If the backward walk ends on one of its
    // siblings, that item is preferred, unless the last item is a tab stop itself; a result under
    // another parent is passed over in favour of the last item.
    UIFItem* back = last->FindNeighbour(UIFNeighbourCode(7, kUIFNeedFocusable));
    if (MeetsFocusable(last)) {
      if (last->GetFlags() & kUIFTabStop)
        control->SetFocus(last);
      else
        control->SetFocus(back && back->GetParent() == last->GetParent() ? back : last);
    } else {
      control->SetFocus(back);
    }
  }
  return 0;
}

// ---------------------------------------------------------------- UIFControl

UIFControl::~UIFControl() { Release(); }

// Releasing first lets Init be called again without leaking the old tree. The root is built
// directly and gets no create message.
bool UIFControl::Init() {
  Release();
  const UIFClass* cls = FindClass("root");
  UIFItemDesc d;
  d.width = 800;
  d.height = 600;
  root = new (std::nothrow) UIFItem(this, cls, d);
  if (!root) {
    TRACE_ERROR();
    return false;
  }
  // The root covers every layer, so that a pushed level's items can be reached.
  root->layer = -1;
  root->UpdatePositions();
  return true;
}

// Focus and root are cleared before the delete, so destroy handlers see a control without a tree,
// and creating an item under the default parent fails during teardown.
void UIFControl::Release() {
  focus = nullptr;
  capture = false;
  force = false;
  if (UIFItem* r = root) {
    root = nullptr;
    delete r;
  }
}

UIFItem* UIFControl::CreateItem(UIFItem* parent, const char* className, const UIFItemDesc* desc, void* param) {
  if (!className || !desc) {
    TRACE_ERROR();
    return nullptr;
  }
  if (!parent) parent = root;
  if (!parent || parent->control != this) {
    TRACE_ERROR();
    return nullptr;
  }
  const UIFClass* cls = FindClass(className);
  if (!cls || !cls->proc) {
    TRACE_ERROR();
    return nullptr;
  }
  // Ids are limited to 16 bits because neighbour words keep them in their low half. A duplicate
  // would overwrite the map entry that owns the earlier sibling.
  if (desc->id > 0xFFFF || desc->width < 0 || desc->height < 0 || parent->FindChild(desc->id)) {
    TRACE_ERROR();
    return nullptr;
  }
  UIFItem* item = new (std::nothrow) UIFItem(this, cls, *desc);
  if (!item) {
    TRACE_ERROR();
    return nullptr;
  }
  item->layer = parent->layer;
  item->parent = parent;
  parent->children[desc->id] = item;
  item->blocked = parent->blocked || parent->IsDisabled();
  item->UpdateBlocked();
  item->UpdatePositions();
  // By now the item is linked, with layer, blocked state and absolute position set, so a create
  // handler may rely on them. A result of 0 rejects the item, and its destructor unlinks it.
  if (item->Send(kUIFCreate, param) == 0) {
    delete item;
    TRACE_ERROR();
    return nullptr;
  }
  return item;
}

void UIFControl::DestroyItem(UIFItem* item) {
  if (!item) return;
  if (focus) {
    for (const UIFItem* f = focus; f; f = f->parent)
      if (f == item) {
        SetFocus(nullptr);
        break;
      }
  }
  // A refused focus change still must not leave the focus on a dead item:
  // the destructor clears it.
  delete item;
}

// The old item's parent, the old item, the new parent and the new item are asked in that order,
// and a non-zero answer stops the change. A refusal on the old side keeps the focus; one on the
// new side leaves none, as the old item has already let go. An item that cannot take the focus
// counts as null.
bool UIFControl::SetFocus(UIFItem* item) {
  if (item && item->control != this) {
    TRACE_ERROR();
    return false;
  }
  if (item && !item->CanTakeFocus()) item = nullptr;
  if (item == focus) return true;
  // Capture belongs to the focused item, so it ends here even if the change is then refused.
  capture = false;
  UIFItem* old = focus;
  if (old) {
    UIFNotifyData n{7, old, 0, item};
    if (old->NotifyParent(kUIFNotify, &n) != 0) return false;
    if (old->Send(kUIFFocusLost, item) != 0) return false;
  }
  focus = nullptr;
  if (item) {
    UIFNotifyData n{6, item, 0, old};
    if (item->NotifyParent(kUIFNotify, &n) != 0) return false;
    if (item->Send(kUIFFocusGot, old) != 0) return false;
  }
  focus = item;
  return true;
}

void UIFControl::SetCapture(UIFItem* item) {
  if (item && item == focus) capture = true;
}

void UIFControl::ReleaseCapture(UIFItem* item) {
  if (item && item == focus) capture = false;
}

bool UIFControl::Usable(const UIFItem* item) const {
  return !item->blocked && !item->IsDisabled() && item->IsInActiveLayer();
}

// A child is searched only if it passes its own hit test, so parts lying outside their parent are
// not found. Where siblings overlap, the lowest id that yields a result wins.
UIFItem* UIFControl::FindItemAt(UIFItem* item, i32 x, i32 y) {
  if (!item || !Usable(item)) return nullptr;
  UIFPoint p{x, y};
  if (item->Send(kUIFHitTest, &p) == 0) return nullptr;
  for (auto& [id, child] : item->children) {
    if (!Usable(child)) continue;
    if (child->Send(kUIFHitTest, &p) == 0) continue;
    // A focusable child takes the hit for everything inside it; the deeper result is used only
    // when the child itself cannot have the focus.
    if (UIFItem* found = FindItemAt(child, x, y)) return child->CanTakeFocus() ? child : found;
  }
  return item->CanTakeFocus() ? item : nullptr;
}

bool UIFControl::Update(const InputPlus& input, const WheelAccumulator& wheel, u32) {
  if (!root) return false;
  const i32 x = input.GetMouseX();
  const i32 y = input.GetMouseY();
  // A resting mouse with no button down skips this work, so the pointer does not pull back a focus
  // that keys have moved. ForceHitTest overrides that for one update.
  if (input.GetMouseIdle() == 0 || (input.GetHeld() & kMouseButtons) || force) {
    force = false;
    u32 inside = 1;
    // While captured, the focus stays put and its own hit test only tells it whether the pointer
    // is inside.
    if (capture && focus) {
      UIFPoint p{x, y};
      inside = focus->Send(kUIFHitTest, &p) != 0 ? 1 : 0;
    } else {
      UIFItem* hit = FindItemAt(root, x, y);
      if (hit != focus) SetFocus(hit);
    }
    if (focus) {
      UIFPointerData pd{x, y, inside};
      focus->Send(kUIFPointer, &pd);
    }
  }
  if (const i32 notches = wheel.GetWheelNotches()) {
    UIFWheelData wd{notches, wheel.GetScrollLines()};
    (focus ? focus : root)->Send(kUIFWheel, &wd);
  }
  UIFKeyData keys{input.GetHeld(), input.GetPressed(), input.GetRepeat(), input.GetReleased()};
  if (keys.held | keys.pressed | keys.repeat | keys.released) {
    // The focus is read again because the pointer and wheel handlers above may have changed it. A
    // focused item that is blocked, disabled or outside the active layer gets no keys.
    UIFItem* target = focus ? focus : root;
    if (Usable(target)) target->Send(kUIFKeys, &keys);
  }
  return true;
}
