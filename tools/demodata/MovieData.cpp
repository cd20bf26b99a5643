// The demo's movie "mv0001.bin": a few seconds of colour with a tone,
// encoded by the movie fixture writer.
#include "DemoData.h"
#include "support/MovieWriter.h"

namespace {

void BuildMovie(demo::Output& out) {
  std::error_code error;
  std::filesystem::create_directories(out.HardDisk(), error);
  testsupport::MovieShape shape;
  shape.width = 320;
  shape.height = 240;
  shape.fps = 10;
  // Dusk over the town: deep blue, violet, the orange of the lamps.
  shape.colours = {0x203060, 0x503070, 0xC06020};
  shape.toneHz = 330.0;
  if (!testsupport::WriteMovie((out.HardDisk() / "mv0001.bin").string(), shape)) out.Fail("cannot write the movie");
}

}  // namespace

DEMO_BUILDER("movie", BuildMovie);
