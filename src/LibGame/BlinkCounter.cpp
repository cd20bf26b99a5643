/*
 * Counts elapsed time down through alternating halves, ending at most one per Step; time beyond a
 * half's end is dropped.
 */
#include "LibGame/BlinkCounter.h"

bool BlinkCounter::Start(u32 firstMs, u32 secondMs, u32 count) {
  if (count == 0) {
    m_halvesLeft = 0;
    return false;
  }
  m_first = firstMs;
  m_second = secondMs;
  // A count of 2 gives 3 halves: second, first, second.
  m_halvesLeft = 2 * count - 1;
  m_timeLeft = static_cast<i32>(secondMs);
  return true;
}

u32 BlinkCounter::Step(u32 elapsedMs) {
  if (m_halvesLeft == 0) return kFinished;
  u32 result = 0;
  m_timeLeft = static_cast<i32>(static_cast<u32>(m_timeLeft) - elapsedMs);
  if (m_timeLeft < 1) {
    --m_halvesLeft;
    m_timeLeft = static_cast<i32>((m_halvesLeft & 1) ? m_second : m_first);
    result |= kHalfEnded;
  }
  if (m_halvesLeft == 0) result |= kFinished;
  if (m_halvesLeft & 1) result |= kOddHalf;
  return result;
}
