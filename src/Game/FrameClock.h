// The frame clock every animation reads, and the frame-rate meter.
#pragma once
#include "LibApp/Types.h"

struct FrameClock {
  u32 restart;           // never set
  u32 lastTick;          // tick at the start of the last frame that measured time
  u32 elapsed;           // this frame, ms
  u32 clampedElapsed;    // this frame, at most kMaxElapsed
  u32 previousFrameEnd;  // written by the frame after its sleep
  u32 totalElapsed;
  u32 totalClamped;

  static constexpr u32 kMaxElapsed = 100;

  // Measures the previous frame (its end minus its start); returns now.
  // A frame measured as 0 ms leaves the start unchanged so the time counts
  // in the next one.
  u32 Tick();
  // Overrides this frame's elapsed time (0 after a long operation).
  void SetFrameTime(u32 ms);
  // Starts the clock at now, so the first frame does not measure the time
  // since the clock's origin.
  void Start();
};

struct FrameRateMeter {
  u32 framesPerSecond;
  u32 frameCount;
  u32 sampleCount;
  u32 countTime;
  u32 sampleTime;

  void Reset();
  void Count();
};

FrameClock& GetFrameClock();
FrameRateMeter& GetFrameRateMeter();
// The clamped elapsed time of the current frame.
u32 GetFrameElapsed();
