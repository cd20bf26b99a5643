// A polled input device: a game pad that fills 36 button bytes per poll
// (0 up, 1 down, 2 left, 3 right, 4..35 buttons 0..31; bit 0x80 = down).
#pragma once
#include "LibApp/Types.h"

constexpr u32 kPadCodes = 36;

class InputDevice {
 public:
  virtual ~InputDevice() = default;
  // false when the device could not be read (the pad then counts as released).
  virtual bool Poll(u8 out[kPadCodes]) = 0;
};
