// The widget roots of the sub-mode components: each hands its buttons'
// notifications to its owner and tells the owner when the toolkit destroys
// it (a component's root is a child of the frame's, so it can go first).
#pragma once
#include <memory>

#include "Game/Game/SubModeCommon/ChocoItemA.h"
#include "Game/UserInterface/UIFControl.h"
#include "LibApp/Types.h"

template <class Owner>
class SubModeRootBehaviour : public UIFBehaviour {
 public:
  explicit SubModeRootBehaviour(Owner* owner) : m_owner(owner) {}
  // Message 9 goes to owner->OnButton(button, code) and no further.
  static i32 Proc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour) {
    auto* self = static_cast<SubModeRootBehaviour*>(behaviour);
    if (self && message == kUIFNotify) {
      if (const auto* notify = static_cast<const UIFNotifyData*>(data)) self->m_owner->OnButton(notify->child, notify->code);
      return 0;
    }
    if (self && message == kUIFDestroy) {
      self->m_owner->OnRootDestroyed(item);
      return 0;
    }
    return UIFItemDefaultProc(item, message, data, behaviour);
  }

 private:
  Owner* m_owner;
};

// A description whose focus moves go to the previous sibling up and left
// and to the next one down and right.
UIFItemDesc SubModeItemDesc(u32 id, u32 flags, i32 x, i32 y, i32 width, i32 height);
// A class "Item" over the whole screen under parent (null: the control's
// root), with the owner's procedure at input layer 0; null (traced) on failure.
UIFItem* CreateSubModeRootItem(UIFItem* parent, u32 id, UIFProc proc, UIFBehaviour* behaviour);
template <class Owner>
UIFItem* CreateSubModeRoot(Owner* owner, UIFItem* parent, u32 id, std::unique_ptr<UIFBehaviour>* keep) {
  if (!*keep) *keep = std::make_unique<SubModeRootBehaviour<Owner>>(owner);
  return CreateSubModeRootItem(parent, id, SubModeRootBehaviour<Owner>::Proc, keep->get());
}
// A "Button" under parent; null (traced) on failure.
UIFItem* CreateSubModeButton(UIFItem* parent, const UIFItemDesc& desc);

// The item among count whose widget is the one given, null for none.
ChocoItemA* FindItemOfWidget(ChocoItemA* items, u32 count, const UIFItem* widget);
// What a mode or character button's code does: its picture state, a click
// (the button's id, system sound 1) or a cancel; true when the item's look
// may have changed and it wants invalidating.
bool ApplyChocoButtonCode(ChocoItemA* item, u32 code, i32* clicked, u8* cancel);
