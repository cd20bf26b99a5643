// Lip data ("LQ00") read as the voice-synchronised parts read them, and the
// key-frame motion block read as the object-motion command hands it over.
#include <cstddef>
#include <cstdint>

#include "FuzzCommon.h"
#include "Game/AdvObject/Module/Aom_KeyFrameMotion.h"
#include "Game/AdvObject/Module/Aom_VoiceSyncParts.h"
#include "LibApp/BoundedFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BoundedFile file;
  if (!file.OpenMemory(data, size)) return 0;
  EasyLipSequence lip;
  if (lip.Read(&file, static_cast<u32>(size))) {
    if (lip.GetCount() > EasyLipSequence::kMaxCount || lip.GetRate() == 0 || lip.GetCount() + 12 > size)
      __builtin_trap();
    volatile u8 sink = 0;
    for (u32 i = 0; i <= lip.GetCount(); ++i) sink = sink + lip.GetValue(i);
  } else if (lip.GetCount() != 0) {
    __builtin_trap();
  }
  CModule_Animation_KeyFrameMotion motion;
  const u8* cursor = data;
  u32 remaining = static_cast<u32>(size);
  if (motion.ReadData(&cursor, &remaining, nullptr)) {
    const size_t used = static_cast<size_t>(cursor - data);
    if (used > size || motion.GetKeys().empty() || motion.GetKeys().size() > 30000) __builtin_trap();
  }
  return 0;
}
