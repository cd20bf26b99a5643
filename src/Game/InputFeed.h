// Glue between the window's input events, the frame and the input object:
// the event feed the window procedure (or the headless input script) drives,
// and the frame's input hooks over the program's InputPlus and wheel.
#pragma once
#include "Game/MainFrame.h"
#include "LibApp/Types.h"
#include "Platform/InputEvents.h"
#include "Platform/MessageBox.h"

class InputPlus;
class WheelAccumulator;

class InputEventFeed : public plat::InputEventSink {
 public:
  InputEventFeed(InputPlus& input, WheelAccumulator& wheel) : m_input(input), m_wheel(wheel) {}
  void OnKeyDown(u8 vk) override;
  void OnKeyUp(u8 vk) override;
  void OnMouseMove(i32 x, i32 y) override;
  void OnButtonDown(plat::MouseButton button) override;
  void OnButtonUp(plat::MouseButton button) override;
  void OnDoubleClick(plat::MouseButton button) override;
  void OnWheel(i32 delta) override;
  // Activation also marks the frame's just-activated byte.
  void OnActivate(bool active) override;

 private:
  InputPlus& m_input;
  WheelAccumulator& m_wheel;
};

// The frame's input over the program's input object and wheel.
class ProgramFrameInput : public FrameInput {
 public:
  bool Update(bool active, u8 justActivated) override;
  u32 HeldWord() override;
  u32 PressedWord() override;
  void EndFrame(u32 clampedElapsed) override;
};

// Start of a frame: the cursor to SetMousePos, then Update; true when the
// pointer moved. End of a frame: the wheel's reset and notches, then EndFrame.
bool InputFrameBegin(bool active, u8 justActivated);
void InputFrameEnd(u32 clampedElapsed);

// The input glue of the engine context, over its input object and wheel.
struct InputFeedState {
  InputFeedState(InputPlus& input, WheelAccumulator& wheel) : feed(input, wheel) {}
  InputEventFeed feed;
  ProgramFrameInput frameInput;
};

// The feed into the program's input object and wheel.
InputEventFeed& GetInputEventFeed();
// Makes ProgramFrameInput the frame's input.
void InstallFrameInputHooks();

// Start-up: the input object's screen size (800x600), the wheel's 120 units
// per notch and 1000 ms reset time, key repeat 400 ms then 200 ms.
void StartInput();
// Shut-down: the key assignments and the game pads.
void StopInput();

// Start-up with the game-pad setting on: starts the pad system, opens a
// device for each enumerated pad (at most 16) for the window and gives slot i
// to the input object. False (traced "DirectInput初期化失敗\n") when the pad
// system cannot start; a pad that cannot be opened is traced and left out.
bool StartGamePads(plat::WindowHandle window);
// Shut-down: the 16 device slots, then the manager.
void ReleaseGamePads();
