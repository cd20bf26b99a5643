// A game pad as a polled input device: the stick against its thresholds gives
// the four directions, the first 32 buttons the rest. It answers only while
// its window is in the foreground.
#pragma once
#include "LibGame/InputDevice.h"
#include "Platform/GamePad.h"

class JoystickDevice : public InputDevice {
 public:
  JoystickDevice() = default;
  ~JoystickDevice() override { Release(); }
  JoystickDevice(const JoystickDevice&) = delete;
  JoystickDevice& operator=(const JoystickDevice&) = delete;

  // Takes a pad handle for window; owned = this object deletes it on Release.
  bool Attach(plat::PadDevice* device, plat::WindowHandle window, bool owned);
  // Opens the pad of the given raw index and attaches it as owned.
  bool Create(int rawIndex, plat::WindowHandle window);
  void Release();
  bool Poll(u8 out[kPadCodes]) override;
  bool IsAttached() const { return m_device != nullptr; }
  // Lets the pad go (its buffered changes are dropped) while something else,
  // a modal dialog, owns the input; polls then report it released.
  void Unacquire();
  // Takes it back, trying again while the input is reported lost.
  bool Acquire();
  bool IsAcquired() const { return m_device != nullptr && !m_released; }

 private:
  // Acquires again after the input was lost; a bounded number of tries.
  bool Reacquire();

  plat::PadDevice* m_device = nullptr;
  i32 m_up = -128;
  i32 m_down = 128;
  i32 m_left = -128;
  i32 m_right = 128;
  bool m_owned = false;
  bool m_released = false;
  plat::WindowHandle m_window = nullptr;
};

// The pad devices start-up gives the input object, one per enumerated pad.
// In the live LibGameContext.
JoystickDevice (&g_JoystickDevices())[16];
