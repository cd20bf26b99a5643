// The window's input events as the engine's input object takes them. The
// desktop window and the headless input script both deliver through this.
// Positions are frame coordinates (see FrameMapping.h); wheel deltas are in
// units of 120 per notch, positive away from the player.
#pragma once
#include <cstdint>

namespace plat {

enum class MouseButton : uint8_t { Left, Right, Middle };

class InputEventSink {
 public:
  virtual ~InputEventSink() = default;
  virtual void OnKeyDown(uint8_t vk) = 0;
  virtual void OnKeyUp(uint8_t vk) = 0;
  virtual void OnMouseMove(int32_t x, int32_t y) = 0;
  virtual void OnButtonDown(MouseButton button) = 0;
  virtual void OnButtonUp(MouseButton button) = 0;
  virtual void OnDoubleClick(MouseButton button) = 0;
  virtual void OnWheel(int32_t delta) = 0;
  virtual void OnActivate(bool active) = 0;
};

}  // namespace plat
