// RIFF palette files read as the toning filter reads them: at the file's
// position into a 256-entry table. A refused file leaves table and count as they were.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzCommon.h"
#include "LibApp/BoundedFile.h"
#include "LibFilter/Monotone.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BoundedFile file;
  if (!file.OpenMemory(data, size)) return 0;
  u8 entries[kRiffPaletteMaxEntries * 4 + 16];
  std::memset(entries, 0xA5, sizeof entries);
  u32 count = 0xDEAD;
  if (LoadRiffPalette(&file, entries, &count)) {
    if (count > kRiffPaletteMaxEntries) __builtin_trap();
    for (size_t i = count * 4; i < sizeof entries; ++i)
      if (entries[i] != 0xA5) __builtin_trap();  // nothing past the entries read
  } else {
    if (count != 0xDEAD) __builtin_trap();
    for (u8 b : entries)
      if (b != 0xA5) __builtin_trap();
  }
  return 0;
}
