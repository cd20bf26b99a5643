// Animated cursor files written from their layout: a RIFF "ACON" list with
// the header chunk, optional rate and sequence chunks, and the frames as
// cursor resources (a directory entry with the hot spot, then a bitmap with
// its colour rows bottom-up and a one-bit mask).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

struct CursorImage {
  int width = 32, height = 32;
  int hotX = 0, hotY = 0;
  // 0xAARRGGBB, rows top to bottom; alpha 0 is transparent.
  std::vector<uint32_t> argb;
  // 32 writes the colours with alpha; 4 writes a 16-entry palette; 1 two colours.
  int bits = 32;
};

// A plain arrow-like picture of the given size.
CursorImage ArrowCursorImage(int size, uint32_t colour);
std::vector<uint8_t> CursorResource(const CursorImage& image);
// rates (1/60 s each) and sequence may be empty.
std::vector<uint8_t> AnimatedCursor(const std::vector<std::vector<uint8_t>>& frames, const std::vector<uint32_t>& rates,
                                    const std::vector<uint32_t>& sequence, uint32_t defaultRate = 6);
// The two cursor files of the data folder ("cur01.ani", "cur02.ani"); false on failure.
bool WriteProgramCursors(const std::string& folder);

}  // namespace fixture
