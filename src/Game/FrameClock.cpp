/*
 * Measures frames by tick differences and works out a frame rate about once a second, on state
 * held by the frame driver.
 */
#include "Game/FrameClock.h"

#include "Game/MainFrame.h"
#include "Platform/Clock.h"

FrameClock& GetFrameClock() { return FrameDriver().clock; }
FrameRateMeter& GetFrameRateMeter() { return FrameDriver().meter; }
u32 GetFrameElapsed() { return FrameDriver().clock.clampedElapsed; }

u32 FrameClock::Tick() {
  u32 now = plat::GetTickMs();
  // The frame must write previousFrameEnd between two calls; a stale one would lie before
  // lastTick.
  elapsed = plat::TickDiff(previousFrameEnd, lastTick);
  clampedElapsed = elapsed > kMaxElapsed ? kMaxElapsed : elapsed;
  if (elapsed != 0) {
    lastTick = now;
    totalElapsed += elapsed;
    totalClamped += clampedElapsed;
  }
  return now;
}

// Neither clamps ms nor corrects the totals Tick has already added to.
void FrameClock::SetFrameTime(u32 ms) {
  elapsed = ms;
  clampedElapsed = ms;
}

void FrameClock::Start() {
  u32 now = plat::GetTickMs();
  lastTick = now;
  previousFrameEnd = now;
}

void FrameRateMeter::Reset() {
  framesPerSecond = 0;
  frameCount = 0;
  sampleCount = 0;
  countTime = 0;
  sampleTime = 0;
}

void FrameRateMeter::Count() {
  u32 now = plat::GetTickMs();
  ++frameCount;
  countTime = now;
  u32 span = plat::TickDiff(now, sampleTime);
  if (span >= 1000) {
    // Scaled by the real span: 61 frames in 1016 ms give 60.
    framesPerSecond = static_cast<u32>(static_cast<u64>(frameCount - sampleCount) * 1000 / span);
    sampleTime = now;
    sampleCount = frameCount;
  }
}
