// What the game screens share about their picture buttons: the look the
// widget's codes give a button, and the root widget's behaviour that hands
// each button's code to the screen first.
#pragma once
#include <cstddef>
#include <memory>

#include "Game/UserInterface/UIFControl.h"
#include "LibApp/Types.h"

// The picture state (0 normal, 1 under the cursor, 2 pressed, 3 disabled)
// after the code a button's widget reports, with system sound 0 as the
// cursor comes onto it; true when the code chose the button.
bool ApplyButtonCode(u32* pictureState, u32 code);

// The button record whose widget is the one given, null for none.
template <class Button, size_t N>
Button* FindButtonRecord(Button (&buttons)[N], const UIFItem* widget) {
  for (Button& b : buttons)
    if (b.widget && b.widget == widget) return &b;
  return nullptr;
}

// Message 9 from a button goes to screen->OnButton(button, code) first; a
// false answer (a disabled button) ends it there.
template <class Screen>
class ScreenRootBehaviour : public UIFBehaviour {
 public:
  explicit ScreenRootBehaviour(Screen* screen) : m_screen(screen) {}
  static i32 Proc(UIFItem* item, u32 message, void* data, UIFBehaviour* behaviour) {
    auto* root = static_cast<ScreenRootBehaviour*>(behaviour);
    if (message == kUIFNotify && root && data) {
      auto* notify = static_cast<UIFNotifyData*>(data);
      if (!root->m_screen->OnButton(notify->child, notify->code)) return 0;
    }
    return UIFItemDefaultProc(item, message, data, nullptr);
  }

 private:
  Screen* m_screen;
};

// The screen's root widget: class "Item" over the whole 800 x 600 screen,
// input layer 0, created disabled, its buttons reporting to the screen
// (the behaviour is kept in *behaviour); null (traced) on failure.
UIFItem* CreateScreenRootItem(u32 id, std::unique_ptr<UIFBehaviour> behaviour, UIFProc proc,
                              std::unique_ptr<UIFBehaviour>* keep);
template <class Screen>
UIFItem* CreateScreenRoot(Screen* screen, u32 id, std::unique_ptr<UIFBehaviour>* keep) {
  return CreateScreenRootItem(id, std::make_unique<ScreenRootBehaviour<Screen>>(screen), ScreenRootBehaviour<Screen>::Proc,
                              keep);
}
