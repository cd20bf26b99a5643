// Animated cursor files as the cursor service reads them: an accepted file
// has at least one frame, each frame's pixels match its size and its hot spot
// lies inside it, and every step of the animation names a frame with a time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCommon.h"
#include "Platform/AniCursor.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::AnimatedCursor cursor;
  std::string why;
  if (!plat::ParseAnimatedCursor(data, size, &cursor, &why)) {
    if (why.empty()) __builtin_trap();
    return 0;
  }
  if (cursor.frames.empty()) __builtin_trap();
  if (!cursor.allFramesShown && cursor.frames.size() != 1) __builtin_trap();
  for (const plat::CursorFrame& f : cursor.frames) {
    if (f.width <= 0 || f.height <= 0) __builtin_trap();
    if (f.argb.size() != static_cast<size_t>(f.width) * static_cast<size_t>(f.height)) __builtin_trap();
    if (f.hotX < 0 || f.hotY < 0 || f.hotX >= f.width || f.hotY >= f.height) __builtin_trap();
  }
  if (cursor.sequence.size() != cursor.rates.size()) __builtin_trap();
  for (size_t i = 0; i < cursor.sequence.size(); ++i)
    if (cursor.sequence[i] >= cursor.frames.size() || cursor.rates[i] == 0) __builtin_trap();
  // One resource alone, as a plain cursor file is read.
  plat::CursorFrame frame;
  if (plat::ParseCursorResource(data, size, &frame, nullptr) &&
      frame.argb.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height))
    __builtin_trap();
  return 0;
}
