// Compiled scenario files. The input is the file with both digests repaired
// by this harness (run-key digest in front, MD5 at the end), so mutations
// reach the header counts and areas; the unrepaired input is tried too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCommon.h"
#include "LibGame/Md5Hasher.h"
#include "LibGame/ScenarioFile.h"
#include "LibGame/ScenarioKeys.h"

namespace {

constexpr u32 kFileNumber = 3;

void Check(const ScenarioFile& file, size_t size) {
  if (!file.IsLoaded()) return;
  const u64 end = static_cast<u64>(file.GetData() - file.GetCode()) + file.GetDataSize();
  if (file.GetCodeSize() + static_cast<u64>(file.GetDataSize()) > size || end > size) __builtin_trap();
  volatile u32 sum = 0;
  for (u32 i = 0; i < file.GetCodeSize(); ++i) sum += file.GetCode()[i];
  for (u32 i = 0; i < file.GetDataSize(); ++i) sum += file.GetData()[i];
  JumpTableEntry entry;
  for (u32 i = 0; i < file.GetJumpCount() && i < 4096; ++i)
    if (!file.GetJumpEntry(i, &entry)) __builtin_trap();
  if (file.GetJumpEntry(file.GetJumpCount(), &entry)) __builtin_trap();
  if (file.GetName().size() >= kScenarioNameSize) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    ScenarioFile file;
    file.LoadFromMemory(data, size, "0003.cd", kFileNumber, scenario_keys::kRunKey);
    Check(file, size);
    char name[kScenarioNameSize];
    ScenarioFile::ReadNameFromMemory(data, size, name);
  }
  if (size < 32) return 0;
  std::vector<u8> image(data, data + size);
  RunKeyDigest(kFileNumber, scenario_keys::kRunKey, image.data());
  Md5Hasher::Digest(image.data(), image.size() - 16, image.data() + image.size() - 16);
  ScenarioFile file;
  file.LoadFromMemory(image.data(), image.size(), "0003.cd", kFileNumber, scenario_keys::kRunKey);
  Check(file, size);
  // A second load of the same content is recognised and keeps the image.
  const bool loaded = file.IsLoaded();
  if (file.LoadFromMemory(image.data(), image.size(), "0003.cd", kFileNumber, scenario_keys::kRunKey) != loaded)
    __builtin_trap();
  Check(file, size);
  return 0;
}
