// "FAae" face blocks of the save files, read into a live face with the twelve
// actions registered: an accepted block packs back into an image of its
// size (the fuzz build's CRC bytes differ), and that image unpacks and packs
// into itself.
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
    if (!face.GetPackedData().empty() && again.size() != face.GetPackedData().size()) __builtin_trap();
    std::vector<u8> twice;
    if (!face.Unpack(again.data(), static_cast<u32>(again.size())) || !face.Pack(&twice) || twice != again)
      __builtin_trap();
  }
  return 0;
}
