// Turns mouse-wheel deltas into whole notches per frame. Several wheel
// messages in one frame add up, so no notch is lost; a remainder below one
// notch is kept until no wheel message came for the reset time.
#pragma once
#include "LibApp/Types.h"

class WheelAccumulator {
 public:
  // The signed delta of one wheel message (120 per notch).
  void OnWheel(i32 delta);
  // The same from a wheel message's wParam (delta in the signed high word).
  void OnWheelMessage(u32 wParam) { OnWheel(static_cast<i16>(wParam >> 16)); }
  // End of every frame with the frame's clamped elapsed time.
  void EndFrame(u32 elapsed);

  i32 GetWheelNotches() const { return m_notches; }
  u32 GetScrollLines() const { return m_scrollLines; }
  // The system's scroll lines; 0 (cannot be read) gives 1.
  void SetScrollLines(u32 lines) { m_scrollLines = lines ? lines : 1; }
  void SetUnitsPerNotch(i32 units) { m_unitsPerNotch = units > 0 ? units : 120; }
  void SetResetTime(u32 ms) { m_resetTime = ms; }
  i32 GetRemainder() const { return m_remainder; }

 private:
  i32 m_notches = 0;
  i32 m_remainder = 0;
  i32 m_unitsPerNotch = 120;
  u32 m_sinceLast = 0;
  u32 m_resetTime = 1000;
  u32 m_scrollLines = 1;
};

// In the live LibGameContext.
WheelAccumulator& g_WheelAccumulator();
