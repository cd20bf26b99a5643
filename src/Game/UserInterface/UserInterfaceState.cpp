/*
 * Feeds the frame's mouse, wheel and button input to the two control systems and gives access to
 * both through the engine context.
 */
#include "Game/UserInterface/UserInterfaceState.h"

#include "Game/EngineContext.h"
#include "LibGame/InputPlus.h"
#include "LibGame/WheelAccumulator.h"

bool GuiControlFeed::UpdateFrameInput() {
  const InputPlus& in = g_InputPlus();
  const WheelAccumulator& wheel = g_WheelAccumulator();
  return gui.Update(in.GetMouseX(), in.GetMouseY(), wheel.GetWheelNotches(), GetGuiInputBits(),
                    wheel.GetScrollLines());
}

bool UIFControlFeed::UpdateFrameInput(u32 clampedElapsed) {
  return control.Update(g_InputPlus(), g_WheelAccumulator(), clampedElapsed);
}

// Engine().ui must be set before this or the three accessors below are called, as they go straight
// through it.
UIFControl& GetUIFControl() { return Engine().ui->widgets; }
GuiControl& GetGuiControl() { return Engine().ui->gui; }
TaskWidgetRoot* GetWidgetFeed() { return &Engine().ui->widgetFeed; }
TaskGuiControls* GetGuiControlFeed() { return &Engine().ui->guiFeed; }
