/*
 * Poll combines two readings of the pad: its state at this moment and the changes buffered since
 * the last poll. Attach, Create and Release settle which handle is held and who deletes it, while
 * Unacquire and Acquire let a held pad go and take it back without dropping the handle; in
 * between, m_released makes Poll report all buttons up. When the input is lost during a poll, the
 * pad is acquired again, with a limit on the tries.
 */
#include "LibGame/JoystickDevice.h"

#include <cstring>

#include "LibApp/Trace.h"

namespace {
// A pad that keeps answering "input lost" is given up after this many
// acquires instead of holding the frame forever.
constexpr int kMaxReacquire = 8;
// More buffered events than a pad can queue between two polls ends the read.
constexpr int kMaxEventsPerPoll = 256;
}  // namespace

bool JoystickDevice::Attach(plat::PadDevice* device, plat::WindowHandle window, bool owned) {
  Release();
  if (!device) {
    TRACE_ERROR();
    return false;
  }
  // The fields are set only after a successful acquire, so on failure the handle stays with the
  // caller.
  if (device->Acquire() != plat::PadResult::Ok) {
    TRACE_ERROR();
    return false;
  }
  m_device = device;
  m_owned = owned;
  m_window = window;
  return true;
}

bool JoystickDevice::Create(int rawIndex, plat::WindowHandle window) {
  Release();
  std::unique_ptr<plat::PadDevice> device = plat::GetPadSystem().Open(rawIndex);
  if (!device) {
    TRACE_ERROR();
    return false;
  }
  if (!Attach(device.get(), window, true)) {
    TRACE_ERROR();
    return false;
  }
  // Attach has taken ownership by now; if it fails, the unique_ptr still deletes the pad.
  device.release();
  return true;
}

void JoystickDevice::Release() {
  if (!m_device) return;
  m_device->Unacquire();
  if (m_owned) delete m_device;
  m_device = nullptr;
  m_owned = false;
  m_released = false;
  m_window = nullptr;
}

void JoystickDevice::Unacquire() {
  if (!m_device) return;
  m_device->Unacquire();
  m_released = true;
}

bool JoystickDevice::Acquire() {
  if (!m_device) {
    TRACE_ERROR();
    return false;
  }
  plat::PadResult result = m_device->Acquire();
  // The call above counts as the first try, so at most eight acquires are made.
  for (int tries = 1; result == plat::PadResult::InputLost && tries < kMaxReacquire; ++tries)
    result = m_device->Acquire();
  if (result != plat::PadResult::Ok) {
    TRACE_ERROR();
    return false;
  }
  m_released = false;
  return true;
}

bool JoystickDevice::Reacquire() {
  if (m_device->Acquire() != plat::PadResult::Ok) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool JoystickDevice::Poll(u8 out[kPadCodes]) {
  if (!m_device) {
    TRACE_ERROR();
    return false;
  }
  if (m_released) {
    std::memset(out, 0, kPadCodes);
    return true;
  }
  // The buffer is left as it was, so a caller that passes in its last state, as InputPlus does,
  // sees no change.
  if (!plat::IsPadWindowForeground(m_window)) return true;

  m_device->Acquire();  // a lost input is retried below
  plat::PadImmediate state;
  plat::PadResult result = m_device->ReadState(&state);
  for (int tries = 0; result == plat::PadResult::InputLost; ++tries) {
    if (tries >= kMaxReacquire || !Reacquire()) {
      TRACE_ERROR();
      return false;
    }
    result = m_device->ReadState(&state);
  }
  if (result != plat::PadResult::Ok) {
    TRACE_ERROR();
    return false;
  }
  std::memcpy(out + 4, state.buttons, plat::kPadButtons);
  std::memset(out, 0, 4);
  // The thresholds themselves still count as centred: with m_left at -128, an x of -128 gives no
  // direction and -129 gives left.
  if (state.x < m_left) out[2] = 0x80;
  if (state.x > m_right) out[3] = 0x80;
  if (state.y < m_up) out[0] = 0x80;
  if (state.y > m_down) out[1] = 0x80;

  // Buffered changes since the last poll: a press shorter than a frame is
  // still seen in this frame's state.
  int lostTries = 0;
  for (int n = 0; n < kMaxEventsPerPoll; ++n) {
    plat::PadEvent e;
    bool got = false;
    result = m_device->ReadEvent(&e, &got);
    if (result == plat::PadResult::InputLost) {
      if (++lostTries > kMaxReacquire || !Reacquire()) {
        TRACE_ERROR();
        return false;
      }
      continue;
    }
    if (result != plat::PadResult::Ok) {
      TRACE_ERROR();
      return false;
    }
    if (!got) break;
    switch (e.kind) {
      case plat::PadEvent::AxisX:
        if (e.value < m_left) out[2] = 0x80;
        if (e.value > m_right) out[3] = 0x80;
        break;
      case plat::PadEvent::AxisY:
        if (e.value < m_up) out[0] = 0x80;
        if (e.value > m_down) out[1] = 0x80;
        break;
      case plat::PadEvent::Button:
        // An event without bit 0x80 ORs in 0, so it cannot cancel a press already seen in this
        // poll.
        if (e.button < plat::kPadButtons) out[4 + e.button] |= static_cast<u8>(e.value & 0x80);
        break;
    }
  }
  return true;
}
