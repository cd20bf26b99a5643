/*
 * Turns widget codes into picture states and builds the root widget under which a screen puts its
 * buttons.
 */
#include "Game/Game/ScreenButtons.h"

#include "Game/SoundControl/Utility_Sound.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "LibApp/Trace.h"

// Only a click or a decide returns true; a press alone just changes the picture, so pressing and
// then leaving the button chooses nothing.
bool ApplyButtonCode(u32* pictureState, u32 code) {
  switch (code) {
    case kUIFCodeFocusGot:
      *pictureState = 1;
      RequestSystemSe(0);
      return false;
    case kUIFButtonPressed:
      *pictureState = 2;
      return false;
    case kUIFButtonLeft:
    case kUIFCodeFocusLost:
      *pictureState = 0;
      return false;
    case kUIFButtonClicked:
    case kUIFButtonDecide:
      *pictureState = 2;
      return true;
    default:
      return false;
  }
}

UIFItem* CreateScreenRootItem(u32 id, std::unique_ptr<UIFBehaviour> behaviour, UIFProc proc,
                              std::unique_ptr<UIFBehaviour>* keep) {
  UIFItemDesc desc;
  desc.id = id;
  desc.flags = kUIFDisabled;
  desc.width = 800;
  desc.height = 600;
  UIFItem* root = GetUIFControl().CreateItem(nullptr, "Item", &desc, nullptr);
  if (!root) {
    TRACE_ERROR();
    return nullptr;
  }
  *keep = std::move(behaviour);
  // The widget gets a plain pointer, so *keep must outlive the root's use of it; a failure above
  // leaves *keep untouched.
  root->SetBehaviour(keep->get());
  root->SetProc(proc);
  root->SetLayer(0);
  return root;
}
