// Parts definitions ("ap.dta") in text and compiled form (the first input
// byte picks the form), read as the parts modules read them; the key frames
// are then looked up across the whole sequence.
#include <cstddef>
#include <cstdint>

#include "FuzzCommon.h"
#include "Game/AdvObject/Module/Aom_AnimationParts.h"
#include "LibApp/BoundedFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  BoundedFile file;
  if (!file.OpenMemory(data + 1, size - 1)) return 0;
  PartsSequence sequence;
  if (!ReadPartsDefinition(file, static_cast<u32>(size - 1), data[0] & 1, &sequence)) return 0;
  const u32 end = sequence.total + 10;
  for (u32 t = 0; t < end && t < 100000; t += 1 + end / 64) {
    const i32 cell = sequence.GetCellAt(t);
    if (cell >= 0 && sequence.GetCount() == 0) __builtin_trap();
  }
  return 0;
}
