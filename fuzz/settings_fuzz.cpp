// The settings file "KelmarSys.bin": read into a record and a key
// assignment as start-up does. What is read must be within the setters'
// ranges and the assignment's rules, and must come back the same when it is
// written and read again.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "FuzzCommon.h"
#include "Game/SaveControl/KeyAssignInfo.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/BoundedFile.h"

namespace {

std::vector<uint8_t> Fields(SystemInf record) {
  std::vector<uint8_t> out;
  SystemInf::ForEachField(&record, [&](const void* field, u32 size) {
    const auto* p = static_cast<const uint8_t*>(field);
    out.insert(out.end(), p, p + size);
    return true;
  });
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BoundedFile file;
  if (!file.OpenMemory(data, size)) return 0;
  SystemInf record;
  KeyAssignInfo keys;
  u32 read = 0;
  if (!SystemInf::ReadBody(file, &record, &keys, &read)) return 0;
  if (read > size) __builtin_trap();
  if (record.GetCursorType() >= 5 || record.GetFrameRateIndex() > 4 || record.GetWindowOpacity() > 256) __builtin_trap();
  if (record.GetWheelSensitivity() < 1 || record.GetWheelSensitivity() > 10 || record.GetChoiceOrder() >= 4)
    __builtin_trap();
  const u32 delay = record.GetCursorHideDelay(true);
  if (delay < 1000 || delay > 10000 || record.GetVoiceFadeTime() < 500 || record.GetVoiceFadeTime() > 5000)
    __builtin_trap();
  for (u32 i = 0; i < kVolumeCount; ++i)
    if (record.GetVolume(i) > 255) __builtin_trap();
  for (u32 c = 0; c < kCharaCategoryCount; ++c)
    if (record.GetCharaVoiceVolume(c) < 0 || record.GetCharaVoiceVolume(c) > 255) __builtin_trap();
  const auto& records = keys.Records();
  for (size_t i = 0; i < records.size(); ++i) {
    const KeyCombination& k = records[i].combination;
    if (k.ctrl > 1 || k.shift > 1 || k.alt > 1) __builtin_trap();
    for (size_t j = 0; j < i; ++j)
      if (k.IsAssigned() && records[j].combination.SameAs(k)) __builtin_trap();
  }

  // What was read must write and read back the same (through a scratch file of
  // this process: the writer writes files only).
  static const std::string again =
      (std::filesystem::temp_directory_path() / ("kelmar-fuzz-settings-" + std::to_string(getpid()) + ".bin")).string();
  if (!SystemInf::WriteFile(again.c_str(), &record, &keys, nullptr)) __builtin_trap();
  SystemInf back;
  KeyAssignInfo backKeys;
  if (!SystemInf::ReadFile(again.c_str(), &back, &backKeys, nullptr)) __builtin_trap();
  if (Fields(back) != Fields(record) || backKeys.Records().size() != records.size()) __builtin_trap();
  plat::DeleteFile(again.c_str());
  return 0;
}
