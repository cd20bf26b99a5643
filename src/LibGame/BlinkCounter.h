// Alternates between two half-periods a fixed number of times (the chosen
// choice blinks with it before the script goes on).
#pragma once
#include "LibApp/Types.h"

class BlinkCounter {
 public:
  // Step result bits.
  static constexpr u32 kFinished = 0x1;
  static constexpr u32 kHalfEnded = 0x2;
  static constexpr u32 kOddHalf = 0x4;

  bool Start(u32 firstMs, u32 secondMs, u32 count);
  void Stop() { m_halvesLeft = 0; }
  u32 Step(u32 elapsedMs);
  u32 GetHalvesLeft() const { return m_halvesLeft; }

 private:
  u32 m_first = 0;
  u32 m_second = 0;
  u32 m_halvesLeft = 0;
  i32 m_timeLeft = 0;
};
