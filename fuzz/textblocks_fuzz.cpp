// The page tables of a saved message window: "RUBY", "INDT" and "CDCl"
// blocks (the first input byte picks one). A refused block leaves an empty
// table; an accepted one writes and reads back the same entries.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzCommon.h"
#include "Game/TextControl/TextCharDefColor.h"
#include "Game/TextControl/TextIndent.h"
#include "Game/TextControl/TextRuby.h"
#include "LibApp/BoundedFile.h"
#include "Platform/File.h"

namespace {

bool Same(const TextRubyEntry& a, const TextRubyEntry& b) {
  return a.id == b.id && a.line == b.line && a.column == b.column && a.baseCount == b.baseCount && a.flags == b.flags &&
         a.text == b.text;
}
bool Same(const TextIndentEntry& a, const TextIndentEntry& b) { return a.line == b.line && a.count == b.count; }
bool Same(const TextCharDefColorEntry& a, const TextCharDefColorEntry& b) {
  return a.line == b.line && a.column == b.column && a.category == b.category;
}

template <class Table>
void Check(const uint8_t* data, size_t size) {
  BoundedFile file;
  if (!file.OpenMemory(data, size)) return;
  Table table;
  u32 length = 0;
  if (!table.Load(file, &length)) {
    if (!table.GetEntries().empty()) __builtin_trap();
    return;
  }
  if (length > size) __builtin_trap();
  // The writer writes files only: a scratch file of this process.
  static const std::string again =
      (std::filesystem::temp_directory_path() / ("kelmar-fuzz-textblocks-" + std::to_string(getpid()) + ".bin")).string();
  {
    plat::File out;
    if (!out.Open(again.c_str(), plat::OpenMode::CreateAlways)) __builtin_trap();
    u32 written = 0;
    if (!table.Save(out, &written)) __builtin_trap();
  }
  BoundedFile in;
  if (!in.Open(again.c_str(), plat::OpenMode::Read)) __builtin_trap();
  Table back;
  u32 backLength = 0;
  if (!back.Load(in, &backLength)) __builtin_trap();
  const auto& a = table.GetEntries();
  const auto& b = back.GetEntries();
  if (a.size() != b.size()) __builtin_trap();
  for (size_t i = 0; i < a.size(); ++i)
    if (!Same(a[i], b[i])) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  switch (data[0] % 3) {
    case 0: Check<TextRuby>(data + 1, size - 1); break;
    case 1: Check<TextIndent>(data + 1, size - 1); break;
    default: Check<TextCharDefColor>(data + 1, size - 1); break;
  }
  return 0;
}
