/*
 * Scrambles or restores a label database, either in a buffer or as a whole file. The file function
 * loads all bytes, runs the buffer function over them and replaces the file last, so an earlier
 * failure leaves it untouched.
 */
#include "LibCompile/LabelDatabaseCodec.h"

#include <vector>

#include "LibApp/Memory.h"
#include "LibGame/ScenarioKeys.h"
#include "Platform/File.h"

void LabelDatabaseFileImageCodec(void* buffer, u32 length) {
  if (!buffer) return;
  auto* p = static_cast<u8*>(buffer);
  u8 key = scenario_keys::kLabelCodecStart;
  for (u32 i = 0; i < length; ++i) {
    p[i] ^= key;
    // The position term repeats every 256 bytes, and the cast drops the carry of the sum.
    key = static_cast<u8>(((key ^ scenario_keys::kLabelCodecMix) >> 1) + (i & 0xFF));
  }
}

u32 LabelDatabaseFileCodec(const char* fileName) {
  if (!fileName) return 4;
  plat::File file;
  if (!file.Open(fileName, plat::OpenMode::Read)) return 4;
  const int64_t size = file.Size();
  if (size < 0) return 1;
  if (size > 0xFFFFFFFFll) return 8;
  std::vector<u8> image;
  if (!TryResize(image, static_cast<size_t>(size))) return 3;
  if (size > 0 && !file.Read(image.data(), image.size())) return 9;
  file.Close();
  LabelDatabaseFileImageCodec(image.data(), static_cast<u32>(image.size()));
  // Written beside and renamed over, so a failed write leaves the old file.
  if (!plat::ReplaceFileAtomic(fileName, image.data(), image.size())) return 10;
  return 0;
}
