// "SWTC" read-text blocks loaded into the program's two tables; a failed load
// must leave the flags as they were.
#include <cstddef>
#include <cstdint>

#include "FuzzCommon.h"
#include "LibApp/BoundedFile.h"
#include "LibGame/SkipText.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  if (!CreateSkipTextTables()) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (SkipText* table : {&ReadTextFlags(), &PassedLabelFlags()}) {
    if (!CreateSkipTextTables()) __builtin_trap();
    table->SetFlag(1, 5);
    BoundedFile file;
    if (!file.OpenMemory(data, size)) return 0;
    if (!table->Load(file) && !table->IsRead(1, 5)) __builtin_trap();
    for (u32 g = 0; g < table->GetGroupCount(); ++g) table->IsRead(g, 0);
  }
  return 0;
}
