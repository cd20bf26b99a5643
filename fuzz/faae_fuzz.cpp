// "FAae" face blocks of the save files, read into a live face with the twelve
// actions registered: an accepted block must pack back into the same image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCommon.h"
#include "Game/AdvFace/AdvFace.h"
#include "Game/EngineContext.h"
#include "Game/WindowControl/FaceWindow.h"
#include "LibApp/BoundedFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  new EngineContext;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CAdvFace face;
  if (!face.Initialize(true) || !FaceRegisterActions(&face)) __builtin_trap();
  BoundedFile file;
  if (!file.OpenMemory(data, size)) return 0;
  if (face.ReadFile(file)) {
    std::vector<u8> again;
    if (!face.Pack(&again)) __builtin_trap();
    if (!face.GetPackedData().empty() && again != face.GetPackedData()) __builtin_trap();
  }
  return 0;
}
