// "SVAR" blocks of the save files, loaded into a named store as the save
// control loads the global and local variables; a failed load must leave the
// values as they were.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCommon.h"
#include "LibApp/BoundedFile.h"
#include "LibGame/ScenarioVariable.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScenarioVariable store;
  if (!store.Create(8)) __builtin_trap();
  const char* names[] = {"alpha", "beta", "flag_01", "count", "名前"};
  for (u32 i = 0; i < 5; ++i) store.SetName(names[i], i);
  for (u32 i = 0; i < 8; ++i) *store.At(i) = 0x1000 + i;
  BoundedFile file;
  if (!file.OpenMemory(data, size)) return 0;
  u32 read = 0;
  if (store.Load(file, &read)) {
    if (read > size) __builtin_trap();
  } else {
    for (u32 i = 0; i < 8; ++i)
      if (*store.At(i) != 0x1000 + i) __builtin_trap();
  }
  return 0;
}
