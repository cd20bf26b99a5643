// Animated cursor files (RIFF "ACON"): the header, the frame rates and
// sequence, and the frames, each an icon or cursor resource whose images are
// device-independent bitmaps. Frames are decoded to 32-bit ARGB with the
// hot spot of their cursor entry. Every offset and length is checked
// against the bytes there are.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct CursorFrame {
  int32_t width = 0, height = 0;
  int32_t hotX = 0, hotY = 0;
  std::vector<uint32_t> argb;  // rows top to bottom, 0xAARRGGBB
};

struct AnimatedCursor {
  std::vector<CursorFrame> frames;
  // Steps of the animation: the frame index and its time in 1/60 s.
  std::vector<uint32_t> sequence;
  std::vector<uint32_t> rates;
  // True when every frame of the file decoded; false when only some did
  // (a frame in a form that cannot be shown): then only the first is shown.
  bool allFramesShown = true;
};

// False with a reason when the bytes are not an animated cursor or its first
// frame cannot be decoded.
bool ParseAnimatedCursor(const uint8_t* data, size_t size, AnimatedCursor* out, std::string* why);
// The step an animation (sequence and rates in 1/60 s, as parsed) shows
// elapsedMs after it started, looping: its frame index, and the milliseconds
// until the next step begins (0 for an animation that never moves).
uint32_t CursorFrameAt(const std::vector<uint32_t>& sequence, const std::vector<uint32_t>& rates, uint32_t elapsedMs,
                       uint32_t* untilNextMs);
// One icon or cursor resource (".cur"/".ico" layout): its first image.
bool ParseCursorResource(const uint8_t* data, size_t size, CursorFrame* out, std::string* why);

}  // namespace plat
