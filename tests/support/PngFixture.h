// PNG streams for tests, encoded with libpng from 8-bit sample rows.
#pragma once
#include <vector>

#include "LibApp/Types.h"

namespace fixture {

struct PngShape {
  u32 width = 4, height = 3;
  int colorType = 2;  // PNG colour type
  int bitDepth = 8;   // 1, 2, 4, 8 or 16; samples are given as 8-bit values
  bool interlace = false;
  std::vector<u8> samples;          // width * channels per row, row after row (values < 2^depth below 8 bits)
  std::vector<u8> palette;          // r, g, b per entry, for colour type 3
};

u32 ChannelsOf(int colorType);
// Deterministic sample pattern for a shape's size and colour type.
std::vector<u8> PatternSamples(u32 width, u32 height, int colorType, u32 seed = 1);
std::vector<u8> EncodePng(const PngShape& shape);
// A 57-byte stream: a 1x1 grey picture's header, then an ancillary chunk of
// the given type that declares declaredLength bytes but holds 16 before the
// stream ends (as libpng's own huge_* test files are made).
std::vector<u8> PngWithHugeChunk(const char* type, u32 declaredLength = 0x3FFFFFFFu);
// A pattern picture of the given kind in one call.
std::vector<u8> PatternPng(u32 width, u32 height, int colorType, u32 seed = 1);

}  // namespace fixture
