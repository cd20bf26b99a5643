// Sound packs opened as the sound services open them: the pack table, then
// each entry's Ogg Vorbis stream through vorbisfile, played for a moment of
// the virtual clock (short sounds decoded whole, long ones streamed by the
// decoder thread) and exported whole as a wave file. A pack is a file by
// nature, so each input is written as a scratch pack file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzCommon.h"
#include "LibDx/DS2.h"
#include "LibDx/OV.h"
#include "Platform/File.h"
#include "Platform/System.h"

namespace {

std::string Scratch(const char* what) {
  return (std::filesystem::temp_directory_path() / ("kelmar-fuzz-" + std::string(what) + "-" + std::to_string(getpid())))
      .string();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  if (!CDS2::Create(nullptr)) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string pack = Scratch("pack.bin"), wave = Scratch("pack.wav");
  if (!plat::ReplaceFileAtomic(pack.c_str(), data, size)) return 0;
  for (u32 entry = 0; entry < 3; ++entry) {
    COV player;
    if (player.Open(pack.c_str(), entry) != 0) continue;
    if (player.Play() == 0)
      for (int step = 0; step < 5; ++step) plat::Sys().Clock().Advance(100);
    // As the sound services do: stop the buffer and wait for the thread
    // before closing. A thread that never ends shows as a timeout.
    player.Stop();
    player.WaitStreamEnd();
    player.Close();
  }
  COV exporter;
  exporter.ExportWave(wave.c_str(), pack.c_str(), 0);
  plat::DeleteFile(wave.c_str());
  return 0;
}
