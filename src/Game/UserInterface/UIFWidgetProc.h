// The shared procedure of the widget classes (private to the toolkit).
#pragma once
#include "Game/UserInterface/UIFWidgets.h"
#include "LibApp/Trace.h"

constexpr i32 kUIFNotHandled = -1;


// Routes the common messages of a widget class to its behaviour; whatever it
// does not handle goes to the default procedure.
template <typename B, typename Make>
inline i32 UIFWidgetProc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour, Make make) {
  B* b = static_cast<B*>(behaviour);
  switch (message) {
    case kUIFCreate: {
      B* created = make(item, data);
      if (!created) {
        TRACE_ERROR();
        return 0;
      }
      item->SetBehaviour(created);
      return 1;
    }
    case kUIFDestroy:
      item->SetBehaviour(nullptr);
      delete b;
      return 0;
    default:
      break;
  }
  if (!b) return UIFItemDefaultProc(item, message, data, behaviour);
  i32 r = kUIFNotHandled;
  switch (message) {
    case kUIFKeys:
      if (data) r = b->OnKeys(*static_cast<const UIFKeyData*>(data));
      break;
    case kUIFPointer:
      if (data) r = b->OnPointer(*static_cast<const UIFPointerData*>(data));
      break;
    case kUIFWheel:
      if constexpr (requires { b->OnWheel(UIFWheelData{}); })
        if (data) r = b->OnWheel(*static_cast<const UIFWheelData*>(data));
      break;
    case kUIFFocusGot:
      b->OnFocusGot();
      break;
    case kUIFFocusLost:
      b->OnFocusLost();
      break;
    default:
      break;
  }
  return r == kUIFNotHandled ? UIFItemDefaultProc(item, message, data, behaviour) : r;
}

