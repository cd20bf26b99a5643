// "FONT" font-change blocks: loaded into a table, every face name must end
// inside its field, and the length read must be what the entries hold.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzCommon.h"
#include "Game/TextControl/TextFont.h"
#include "LibApp/BoundedFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BoundedFile file;
  if (!file.OpenMemory(data, size)) return 0;
  TextFont table;
  u32 length = 0;
  if (!table.Load(file, &length)) {
    if (!table.GetEntries().empty()) __builtin_trap();
    return 0;
  }
  if (length > size || table.GetEntries().size() * kTextFontEntryBytes + 10 != length) __builtin_trap();
  for (const TextFontEntry& e : table.GetEntries())
    if (memchr(e.faceName, 0, sizeof e.faceName) == nullptr) __builtin_trap();
  return 0;
}
