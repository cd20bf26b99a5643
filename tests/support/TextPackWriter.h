// Writes the "ATxI" text-pack header from its fields as data, from the
// format's description: tag, u32 record flags, voice, message key, scenario
// file, mode and options, u8 typing mode, i32 colour index, x, y, width,
// height, u32 skin, CRC. The parts' blocks follow it and come from their own
// writers.
#pragma once
#include "support/Bytes.h"

namespace fixture {

struct TextPackHeader {
  u32 recordFlags = 0;
  u32 voice = 0;
  u32 key = 0;
  u32 scenarioFile = 0;
  u32 modeOptions = 0;
  u8 typingMode = 0;
  i32 colourIndex = -1;
  i32 x = 67, y = 50, width = 800, height = 600;
  u32 skin = 0;
};

Bytes WriteTextPackHeader(const TextPackHeader& h);

}  // namespace fixture
