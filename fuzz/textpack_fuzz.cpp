// Text packs: an "ATxI" block with its text records and six tables. A
// refused pack leaves the live one as it was; an accepted one saves and
// loads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzCommon.h"
#include "Game/TextControl/AdvTextInfoPack.h"
#include "LibApp/BoundedFile.h"
#include "Platform/File.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

namespace {
// Saving needs a file: one scratch file per name in the temporary folder.
std::vector<uint8_t> Saved(const AdvTextInfoPack& pack, const char* name) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  plat::File file;
  if (!file.Open(path.c_str(), plat::OpenMode::CreateAlways)) return {};
  if (!pack.Save(file)) __builtin_trap();
  const int64_t size = file.Size();
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  file.Seek(0);
  if (size > 0 && !file.Read(bytes.data(), bytes.size())) __builtin_trap();
  return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BoundedFile in;
  if (!in.OpenMemory(data, size)) return 0;
  AdvTextInfoPack pack;
  pack.voiceId = 12345;
  if (!pack.Load(in)) {
    if (pack.voiceId != 12345 || pack.text.GetUsedSize() != 0 || !pack.accumulatedRuby.GetEntries().empty())
      __builtin_trap();
    return 0;
  }
  const std::vector<uint8_t> first = Saved(pack, "kelmar-textpack-fuzz-1.dat");
  if (first.empty()) return 0;
  BoundedFile again;
  if (!again.OpenMemory(first.data(), first.size())) return 0;
  AdvTextInfoPack reloaded;
  if (!reloaded.Load(again)) __builtin_trap();
  if (Saved(reloaded, "kelmar-textpack-fuzz-2.dat") != first) __builtin_trap();
  return 0;
}
