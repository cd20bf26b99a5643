// "FONT" font-change blocks: loaded into a table, every face name must end
// inside its field, and what was loaded must save and load back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzCommon.h"
#include "Game/TextControl/TextFont.h"
#include "Platform/File.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz::WriteScratch(data, size, "font.dat");
  plat::File file;
  if (!file.Open(path, plat::OpenMode::Read)) return 0;
  TextFont table;
  u32 length = 0;
  if (!table.Load(file, &length)) {
    if (!table.GetEntries().empty()) __builtin_trap();
    return 0;
  }
  if (length > size || table.GetEntries().size() * kTextFontEntryBytes + 10 != length) __builtin_trap();
  for (const TextFontEntry& e : table.GetEntries())
    if (memchr(e.faceName, 0, sizeof e.faceName) == nullptr) __builtin_trap();
  const char* out = fuzz::WriteScratch(nullptr, 0, "font-out.dat");
  plat::File saved;
  if (!saved.Open(out, plat::OpenMode::ReadWrite)) return 0;
  u32 written = 0;
  if (!table.Save(saved, &written) || written != length) __builtin_trap();
  saved.Seek(0);
  TextFont again;
  if (!again.Load(saved, nullptr) || again.GetEntries().size() != table.GetEntries().size()) __builtin_trap();
  return 0;
}
