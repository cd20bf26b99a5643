// Movie files opened by the movie player as the movie task opens them, run
// for a few frames of the virtual clock and to their end. A movie is a file by
// nature, so each input is written as a scratch file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzCommon.h"
#include "LibDx/DS2.h"
#include "LibDx/MediaPlayer.h"
#include "Platform/File.h"
#include "Platform/System.h"

namespace {

class CountingSink : public MovieFrameSink {
 public:
  void ShowMovieFrame(const u32* bgrx, i32 width, i32 height, const Rect&) override {
    if (!bgrx || width != 64 || height != 48) __builtin_trap();
    checksum += bgrx[0] + bgrx[static_cast<size_t>(width) * height - 1];
  }
  u32 checksum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  if (!CDS2::Create(nullptr)) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("kelmar-fuzz-movie-" + std::to_string(getpid()) + ".bin")).string();
  if (!plat::ReplaceFileAtomic(path.c_str(), data, size)) return 0;
  CountingSink sink;
  MediaPlayer player;
  player.SetFrameSink(&sink);
  player.SetVideoWindow(nullptr, Rect{0, 0, 64, 48});
  if (!player.Open(path.c_str())) {
    if (player.IsOpen()) __builtin_trap();
    return 0;
  }
  player.Run();
  // At most ten seconds of the movie.
  for (int step = 0; step < 100; ++step) {
    plat::Sys().Clock().Advance(100);
    if (player.NextEvent(25) == MediaPlayer::kEventComplete) break;
  }
  player.Close();
  return 0;
}
