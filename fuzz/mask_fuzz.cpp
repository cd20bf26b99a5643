// Mask pictures as the stage loads them for the rule-image transitions and
// the map filter: a PNG stream decoded into a one-byte plane. An accepted mask
// has a plane of its size whose every row can be read; a refused one leaves
// no plane.
#include <cstddef>
#include <cstdint>

#include "FuzzCommon.h"
#include "LibApp/BoundedFile.h"
#include "LibGame/AlphaSurface.h"
#include "LibGame/PictureLoad.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  if (!InitImageCodecs(nullptr)) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BoundedFile file;
  if (!file.OpenMemory(data, size)) return 0;
  AlphaSurface plane;
  if (!LoadAlphaSurfaceFromPng(&plane, &file)) {
    if (plane.GetPlane()) __builtin_trap();
    return 0;
  }
  const u32 w = plane.GetWidth(), h = plane.GetHeight();
  if (w == 0 || h == 0 || !plane.GetPlane()) __builtin_trap();
  const i32 pitch = plane.GetPitch();
  if (static_cast<u32>(pitch < 0 ? -pitch : pitch) < w) __builtin_trap();
  // The transitions read every row across the width.
  volatile u32 sum = 0;
  for (u32 y = 0; y < h; ++y) {
    const u8* row = plane.GetRow(y);
    sum = sum + row[0] + row[w - 1];
  }
  return 0;
}
