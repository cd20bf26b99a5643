#include "LibGame/WheelAccumulator.h"

#include "LibGame/LibGameContext.h"

WheelAccumulator& g_WheelAccumulator() { return LibGame().wheel; }

void WheelAccumulator::OnWheel(i32 delta) {
  m_sinceLast = 0;
  const i32 total = delta + m_remainder;
  const i32 notches = total / m_unitsPerNotch;
  m_remainder = total - notches * m_unitsPerNotch;
  // Added, not replaced: a second message in the same frame keeps the first's notches.
  m_notches += notches;
}

void WheelAccumulator::EndFrame(u32 elapsed) {
  m_sinceLast = (m_sinceLast > 0xFFFFFFFFu - elapsed) ? 0xFFFFFFFFu : m_sinceLast + elapsed;
  if (m_sinceLast >= m_resetTime) {
    m_sinceLast = 0;
    m_remainder = 0;
  }
  m_notches = 0;
}
