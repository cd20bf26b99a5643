/*
 * Builds the widgets shared by sub-mode components and turns their button codes into state for the
 * owner. A component makes a root, hangs buttons under it, finds the item behind a notifying
 * widget, then passes that item and the code on to update its picture, click and cancel values.
 */
#include "Game/Game/SubModeCommon/SubModeWidgets.h"

#include "Game/Game/ScreenButtons.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "LibApp/Trace.h"

UIFItemDesc SubModeItemDesc(u32 id, u32 flags, i32 x, i32 y, i32 width, i32 height) {
  UIFItemDesc desc;
  desc.id = id;
  desc.flags = flags;
  desc.x = x;
  desc.y = y;
  desc.width = width;
  desc.height = height;
  desc.neighbour[0] = kUIFPrevSibling;
  desc.neighbour[1] = kUIFNextSibling;
  desc.neighbour[2] = kUIFPrevSibling;
  desc.neighbour[3] = kUIFNextSibling;
  return desc;
}

UIFItem* CreateSubModeRootItem(UIFItem* parent, u32 id, UIFProc proc, UIFBehaviour* behaviour) {
  const UIFItemDesc desc = SubModeItemDesc(id, 0, 0, 0, 800, 600);
  UIFItem* root = GetUIFControl().CreateItem(parent, "Item", &desc, nullptr);
  if (!root) {
    TRACE_ERROR();
    return nullptr;
  }
  // The procedure finds its owner through the behaviour, so that is attached first; a message
  // arriving without one gets only the default handling.
  root->SetBehaviour(behaviour);
  root->SetProc(proc);
  root->SetLayer(0);
  return root;
}

UIFItem* CreateSubModeButton(UIFItem* parent, const UIFItemDesc& desc) {
  UIFItem* button = GetUIFControl().CreateItem(parent, "Button", &desc, nullptr);
  if (!button) TRACE_ERROR();
  return button;
}

ChocoItemA* FindItemOfWidget(ChocoItemA* items, u32 count, const UIFItem* widget) {
  // An item without a widget may hold null, which would otherwise match a null argument.
  if (!widget) return nullptr;
  for (u32 i = 0; i < count; ++i)
    if (items[i].widget == widget) return &items[i];
  return nullptr;
}

bool ApplyChocoButtonCode(ChocoItemA* item, u32 code, i32* clicked, u8* cancel) {
  switch (code) {
    case kUIFButtonCancel:
      *cancel = 1;
      *clicked = -1;
      // A cancel drops a pending click and leaves the item's picture alone.
      return false;
    case kUIFCodeFocusGot:
    case kUIFButtonPressed:
    case kUIFButtonLeft:
    case kUIFCodeFocusLost:
    case kUIFButtonClicked:
    case kUIFButtonDecide:
      // The picture state may change on a code that completes no click, hence true is returned
      // either way.
      if (ApplyButtonCode(&item->pictureState, code)) {
        *clicked = static_cast<i32>(item->widget->GetId());
        RequestSystemSe(1);
      }
      return true;
    default:
      return false;
  }
}
