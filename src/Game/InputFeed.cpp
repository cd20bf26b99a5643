#include "Game/InputFeed.h"

#include "Game/MainFrame.h"
#include "LibGame/InputPlus.h"
#include "LibGame/WheelAccumulator.h"
#include "Platform/VirtualKey.h"

namespace {

u8 ButtonVk(plat::MouseButton button) {
  switch (button) {
    case plat::MouseButton::Left: return plat::VK_LBUTTON;
    case plat::MouseButton::Right: return plat::VK_RBUTTON;
    case plat::MouseButton::Middle: return plat::VK_MBUTTON;
  }
  return plat::VK_LBUTTON;
}

u32 HeldWord() { return g_InputPlus.GetHeld(); }
u32 PressedWord() { return g_InputPlus.GetPressed(); }

}  // namespace

bool InputFrameBegin(bool active, u8 justActivated) {
  InputPlus& in = g_InputPlus;
  const i32 oldX = in.GetMouseX();
  const i32 oldY = in.GetMouseY();
  in.SetMousePos(PackMousePos(in.GetCursorX(), in.GetCursorY()));
  const bool moved = in.GetMouseX() != oldX || in.GetMouseY() != oldY;
  in.Update(active, justActivated != 0);
  return moved;
}

void InputFrameEnd(u32 clampedElapsed) {
  g_WheelAccumulator.EndFrame(clampedElapsed);
  g_InputPlus.EndFrame();
}

void InputEventFeed::OnKeyDown(u8 vk) { m_input.OnKeyDown(vk); }
void InputEventFeed::OnKeyUp(u8 vk) { m_input.OnKeyUp(vk); }
void InputEventFeed::OnMouseMove(i32 x, i32 y) { m_input.OnMouseMove(x, y); }
void InputEventFeed::OnButtonDown(plat::MouseButton button) { m_input.OnMouseDown(ButtonVk(button)); }
void InputEventFeed::OnButtonUp(plat::MouseButton button) { m_input.OnMouseUp(ButtonVk(button)); }
void InputEventFeed::OnDoubleClick(plat::MouseButton button) { m_input.OnMouseDoubleClick(ButtonVk(button)); }
void InputEventFeed::OnWheel(i32 delta) { m_wheel.OnWheel(delta); }

void InputEventFeed::OnActivate(bool active) {
  m_input.OnActivate(active);
  if (active) SetJustActivated();
}

InputEventFeed& GetInputEventFeed() {
  static InputEventFeed feed(g_InputPlus, g_WheelAccumulator);
  return feed;
}

void InstallFrameInputHooks() { SetFrameInputHooks(FrameInputHooks{InputFrameBegin, HeldWord, PressedWord, InputFrameEnd}); }
