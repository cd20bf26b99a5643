// The window skin file in its compiled form, read by the skin data's own
// statement handlers; every name read must end inside its field.
#include <cstring>

#include "FuzzCommon.h"
#include "Game/WindowControl/AdvWindowSkinData.h"
#include "LibApp/BoundedFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 0xFFFFFFFFu) return 0;
  BoundedFile file;
  if (!file.OpenMemory(data, size)) return 0;
  AdvWindowSkinData skins;
  if (!skins.Read(&file, static_cast<u32>(size))) return 0;
  for (u32 i = 0; i < skins.GetSkinCount(); ++i) {
    const SkinRecord* s = skins.GetSkin(i);
    if (!s || std::memchr(s->name, 0, sizeof s->name) == nullptr) __builtin_trap();
    for (const WaitIconDef& d : s->waitIcons)
      if (std::memchr(d.name, 0, sizeof d.name) == nullptr) __builtin_trap();
    skins.GetImageName(s->imageSet);
  }
  return 0;
}
