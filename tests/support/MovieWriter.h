// Small movie files for the tests, encoded with FFmpeg: colour bands that
// change every `secondsPerColour`, optionally with a sine tone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct MovieShape {
  int width = 160, height = 120;
  int fps = 10;
  std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF};  // 0xRRGGBB, one per second
  bool sound = true;
  double toneHz = 440.0;
};

// Writes the movie (MPEG-4 pictures, MP2 sound, in a NUT container); false on failure.
bool WriteMovie(const std::string& path, const MovieShape& shape);

}  // namespace testsupport
