// Two small motion helpers of animated items: a timer that moves three
// values linearly from their starts to their ends after a delay, and a
// swing of a position back and forth along a direction.
#pragma once
#include "LibApp/Types.h"

class FadeTimer {
 public:
  enum : u32 { kIdle = 0, kDelay = 1, kRunning = 2, kDone = 3 };

  FadeTimer() = default;
  virtual ~FadeTimer() = default;

  bool Start(u32 delayMs, u32 durationMs);
  bool Update(u32 ms) { return (this->*m_handler)(ms); }
  void Finish();
  bool SetState(u32 state);
  // level 0..256: current = start + (((end - start) x level) >> 8).
  void Apply(i32 level);

  u32 GetState() const { return m_state; }
  u32 GetDuration() const { return m_duration; }
  bool Changed() const { return (m_changed & 1) != 0; }

  i32 aStart = 0, aEnd = 0, aCurrent = 0;
  i32 bStart = 0, bEnd = 0, bCurrent = 0;
  i32 cStart = 0, cEnd = 0, cCurrent = 0;

 private:
  using Handler = bool (FadeTimer::*)(u32 ms);
  bool StepNothing(u32) { return true; }
  bool StepDelay(u32 ms);
  bool StepRunning(u32 ms);

  u32 m_delay = 0;
  u32 m_duration = 0;
  u32 m_elapsed = 0;
  Handler m_handler = &FadeTimer::StepNothing;
  u32 m_changed = 0;
  u32 m_state = kIdle;
};

// The owner fills every field directly.
struct SwingMotion {
  i32 baseX = 0, baseY = 0;
  i32 currentX = 0, currentY = 0;
  float directionX = 0, directionY = 0;
  float value = 0;
  i32 crossingsLeft = 0;
  float velocity = 0;      // units per second
  float acceleration = 0;  // units per second squared
  float sign = 1;
  u8 active = 0;
  u8 firstHalf = 0;

  // True when the swing is not active or comes to rest in this step.
  bool Step(u32 ms);
  void Stop();
  bool GetPosition(Point* out) const;
};
