// The widget toolkit and the GUI control registry of the engine context,
// with the feeds through which the task controller drives them each frame.
#pragma once
#include "Game/TaskControler.h"
#include "Game/UserInterface/GuiControl.h"
#include "Game/UserInterface/UIFControl.h"

// The registry fed from the program's input object and main window.
class GuiControlFeed : public TaskGuiControls {
 public:
  explicit GuiControlFeed(GuiControl& g) : gui(g) {}
  bool UpdateFrameInput() override;
  bool SetLayer(i32 layer, bool drop) override { return gui.SetLayer(layer, drop); }

 private:
  GuiControl& gui;
};

// The toolkit fed from the program's input object and wheel.
class UIFControlFeed : public TaskWidgetRoot {
 public:
  explicit UIFControlFeed(UIFControl& c) : control(c) {}
  bool UpdateFrameInput(u32 clampedElapsed) override;
  void SetLayer(i32 layer) override { control.SetLayer(layer); }

 private:
  UIFControl& control;
};

struct UserInterfaceState {
  UIFControl widgets;
  GuiControl gui;
  UIFControlFeed widgetFeed{widgets};
  GuiControlFeed guiFeed{gui};
};

UIFControl& GetUIFControl();
GuiControl& GetGuiControl();
TaskWidgetRoot* GetWidgetFeed();
TaskGuiControls* GetGuiControlFeed();
