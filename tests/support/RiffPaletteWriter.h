// RIFF palette files: "RIFF", size, "PAL ", a "data" chunk holding a logical
// palette (version, count, red/green/blue/flags entries). Every field can be
// set wrong on purpose.
#pragma once
#include <vector>

#include "support/Bytes.h"

namespace fixture {

struct RiffPaletteShape {
  std::vector<u8> entries;  // four bytes per entry
  // Overrides; -1 keeps the value the layout implies.
  long long riffSize = -1;
  long long dataSize = -1;
  long long count = -1;
  u32 version = 0x0300;
  const char* formType = "PAL ";
  // A chunk of this many bytes put between the form type and "data".
  long long extraChunkBefore = -1;
  // Bytes cut from the end of the file.
  size_t truncate = 0;
};

Bytes BuildRiffPalette(const RiffPaletteShape& shape);

}  // namespace fixture
