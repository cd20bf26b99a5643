/*
 * Each fade update goes through a member pointer that SetState takes from a table indexed by
 * state, so state and handler change together. Start selects the delay handler, which hands over
 * to the running one, which ends in the do-nothing one. The swing moves a value along a line
 * through a base point and reverses its acceleration when the value changes side.
 */
#include "LibGame/FadeTimer.h"

namespace {

i32 Mix(i32 start, i32 end, i32 level) {
  // The difference is taken in 64 bits so that distant ends cannot overflow; from 10 to 20 at
  // level 128 the product is 1280 and the result 15.
  const i64 product = (static_cast<i64>(end) - start) * level;
  return static_cast<i32>(start + (product >> 8));
}

}  // namespace

bool FadeTimer::SetState(u32 state) {
  static constexpr Handler kHandlers[] = {&FadeTimer::StepNothing, &FadeTimer::StepDelay, &FadeTimer::StepRunning,
                                          &FadeTimer::StepNothing};
  if (state > kDone) return false;
  m_state = state;
  m_handler = kHandlers[state];
  return true;
}

bool FadeTimer::Start(u32 delayMs, u32 durationMs) {
  SetState(kDelay);
  m_delay = delayMs;
  m_duration = durationMs == 0 ? 1 : durationMs;
  m_elapsed = 0;
  m_changed = 0;
  Apply(0);
  return true;
}

void FadeTimer::Finish() {
  SetState(kDone);
  aCurrent = aEnd;
  bCurrent = bEnd;
  cCurrent = cEnd;
}

void FadeTimer::Apply(i32 level) {
  const i32 a = Mix(aStart, aEnd, level), b = Mix(bStart, bEnd, level), c = Mix(cStart, cEnd, level);
  const bool changed = a != aCurrent || b != bCurrent || c != cCurrent;
  aCurrent = a;
  bCurrent = b;
  cCurrent = c;
  m_changed = (m_changed & ~1u) | (changed ? 1u : 0u);
}

bool FadeTimer::StepDelay(u32 ms) {
  const u32 t = m_elapsed + ms;
  if (t < m_delay) {
    m_elapsed = t;
    return true;
  }
  // Time beyond the delay is passed on: with a delay of 100, 90 elapsed and a step of 30, the fade
  // starts 20 ms in.
  m_elapsed = 0;
  SetState(kRunning);
  return StepRunning(t - m_delay);
}

bool FadeTimer::StepRunning(u32 ms) {
  // A duration is at least 1 once started; guard a state set by hand.
  const u32 duration = m_duration == 0 ? 1 : m_duration;
  u32 t = m_elapsed + ms;
  if (t >= duration) {
    t = duration;
    SetState(kDone);
  }
  Apply(static_cast<i32>(static_cast<i64>(t) * 256 / duration));
  m_elapsed = t;
  return true;
}

bool SwingMotion::Step(u32 ms) {
  if (!active) return true;
  const float dt = static_cast<float>(ms) * 0.001f;
  float next = value + velocity * dt;
  const float a = acceleration * sign * dt;
  if (!(firstHalf && velocity <= 0)) velocity += a;
  bool rest = false;
  if ((next > 0) != (value > 0)) {
    // Unless the velocity is 0, a crossingsLeft of 1 lets the swing pass the base once and ends it
    // there at the second crossing.
    if (velocity == 0 || crossingsLeft <= 0) {
      next = 0;
      active = 0;
      rest = true;
    }
    sign = -sign;
    firstHalf = 0;
    --crossingsLeft;
  }
  currentX = baseX + static_cast<i32>(next * directionX);
  currentY = baseY + static_cast<i32>(next * directionY);
  value = next;
  return rest;
}

void SwingMotion::Stop() {
  currentX = baseX;
  currentY = baseY;
  active = 0;
}

bool SwingMotion::GetPosition(Point* out) const {
  if (out) *out = {currentX, currentY};
  return false;
}
