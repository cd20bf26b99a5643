// The label database. The input is the plain image; the harness scrambles it
// with the file codec and the program's loader reads and unscrambles it. The
// records are then looked up by name, second key and id.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCommon.h"
#include "LibCompile/LabelDatabase.h"
#include "LibCompile/LabelDatabaseCodec.h"

namespace {
u32 Quiet(u32, const char*, uintptr_t) { return 0; }
u32 Accept(u32, uintptr_t, uintptr_t) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  std::vector<u8> image(data, data + size);
  LabelDatabaseFileImageCodec(image.data(), static_cast<u32>(image.size()));
  LabelDatabase db;
  db.SetMessageCallback(Quiet, 0);
  db.SetNotify(Accept, 0);
  if (db.LoadFromMemory(image.data(), image.size(), "0.cd") != 0) {
    if (db.GetGroupCount() != 0) __builtin_trap();  // no partial state
    return 0;
  }
  for (u32 g = 0; g < db.GetGroupCount() && g < 256; ++g) {
    const LabelRecord* first = db.FirstOfGroup(g);
    if (!first) continue;
    const LabelRecord* byName = db.FindByName(g, first->labelName);
    if (!byName || byName->labelId != first->labelId) __builtin_trap();
    db.FindBySecondKey(g, first->secondKey);
    db.FindById(g, first->labelId);
  }
  db.FindByName(db.GetGroupCount(), "x");
  return 0;
}
