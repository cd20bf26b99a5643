/*
 * Passes window events into the input object and the wheel as they arrive, then lets the frame
 * take them in at its start and close them at its end. The feed works on the two objects it was
 * built with, while the frame functions and the start-up and shut-down code reach them through the
 * program's global accessors. Game pads are opened into numbered slots that the input object
 * shares.
 */
#include "Game/InputFeed.h"

#include "Game/EngineContext.h"
#include "Game/MainFrame.h"
#include "LibApp/Trace.h"
#include "LibGame/InputPlus.h"
#include "LibGame/JoystickDevice.h"
#include "LibGame/JoystickManager.h"
#include "LibGame/WheelAccumulator.h"
#include "Platform/VirtualKey.h"

namespace {

u8 ButtonVk(plat::MouseButton button) {
  switch (button) {
    case plat::MouseButton::Left: return plat::VK_LBUTTON;
    case plat::MouseButton::Right: return plat::VK_RBUTTON;
    case plat::MouseButton::Middle: return plat::VK_MBUTTON;
  }
  // A value outside the three cases counts as the left button.
  return plat::VK_LBUTTON;
}

}  // namespace

u32 ProgramFrameInput::HeldWord() { return g_InputPlus().GetHeld(); }
u32 ProgramFrameInput::PressedWord() { return g_InputPlus().GetPressed(); }
bool ProgramFrameInput::Update(bool active, u8 justActivated) { return InputFrameBegin(active, justActivated); }
void ProgramFrameInput::EndFrame(u32 clampedElapsed) { InputFrameEnd(clampedElapsed); }

bool InputFrameBegin(bool active, u8 justActivated) {
  InputPlus& in = g_InputPlus();
  // The old position must be read before SetMousePos replaces it, since the return value compares
  // the two.
  const i32 oldX = in.GetMouseX();
  const i32 oldY = in.GetMouseY();
  in.SetMousePos(PackMousePos(in.GetCursorX(), in.GetCursorY()));
  const bool moved = in.GetMouseX() != oldX || in.GetMouseY() != oldY;
  in.Update(active, justActivated != 0);
  return moved;
}

void InputFrameEnd(u32 clampedElapsed) {
  g_WheelAccumulator().EndFrame(clampedElapsed);
  g_InputPlus().EndFrame();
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
  // Only gaining activation sets the mark; the frame clears it at its end.
  if (active) SetJustActivated();
}

InputEventFeed& GetInputEventFeed() { return Engine().inputFeed->feed; }

void InstallFrameInputHooks() { FrameDriver().input.Set(&Engine().inputFeed->frameInput); }

bool StartGamePads(plat::WindowHandle window) {
  if (!g_JoystickManager().Init()) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 1, "DirectInput初期化失敗\n");
    return false;
  }
  for (u32 i = 0; i < g_JoystickManager().GetCount(); ++i) {
    // A pad that fails to open leaves its slot unset and the others keep their numbers: if pad 0
    // fails, pad 1 still goes to slot 1.
    if (!g_JoystickDevices()[i].Create(g_JoystickManager().GetRawIndex(i), window)) {
      TRACE_ERROR();
      continue;
    }
    g_InputPlus().SetDevice(i, &g_JoystickDevices()[i]);
  }
  return true;
}

void ReleaseGamePads() {
  // Goes through every slot, not just the enumerated pads. Each device is taken from the input
  // object before it is released, so the input object is not left pointing at a released device.
  for (u32 i = 0; i < kMaxPads; ++i) {
    g_InputPlus().ClearDevice(i);
    g_JoystickDevices()[i].Release();
  }
  g_JoystickManager().Release();
}

void StartInput() {
  g_InputPlus().SetScreenSize(800, 600);
  g_WheelAccumulator().SetUnitsPerNotch(120);
  g_WheelAccumulator().SetResetTime(1000);
  g_InputPlus().SetRepeat(400, 200);
}

void StopInput() {
  g_InputPlus().ClearKeyAssigns();
  ReleaseGamePads();
}
