// Clip definitions of the mask transitions: six numbers in a text, then
// resolved against the screen and a mask as the transition does.
#include <cstddef>
#include <cstdint>

#include "FuzzCommon.h"
#include "Game/EffectControl/Transition/Trans_Mask.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ClipRecord record{};
  if (!ParseClipDefinition(data, static_cast<u32>(size), &record)) return 0;
  ClipRecord resolved = record;
  ResolveClipRecord(&resolved, nullptr, 800, 600, 256, 256);
  ResolveClipRecord(&resolved, &record, 800, 600, 1, 1);
  return 0;
}
