/*
 * Builds plain-colour pictures in memory and writes the backgrounds to disk. Each frame starts as
 * a filled sample buffer, is encoded as a PNG, and is then wrapped with its neighbours into one
 * Gaf4 file. Sizes and colours come from functions of the frame number that tests can call too, so
 * expected values need not be copied.
 */
#include "support/TitleArtWriter.h"

#include <fstream>

#include "LibGaf/GafFormat.h"
#include "support/Gaf4Writer.h"
#include "support/PngFixture.h"

namespace fixture {
namespace {

// Index 0 belongs to frame 2, and the heights are those of a single state.
constexpr u32 kStripWidths[11] = {140, 140, 140, 140, 140, 136, 90, 64, 88, 114, 66};  // frames 2..12
constexpr u32 kStripHeights[11] = {38, 38, 38, 38, 38, 40, 40, 40, 40, 40, 40};

std::vector<u8> SolidPng(u32 width, u32 height, u32 rgb, bool alpha) {
  PngShape shape;
  shape.width = width;
  shape.height = height;
  // PNG colour type 6 is RGBA and 2 is RGB; the channel count below must follow the same choice,
  // or the buffer would not fit the picture.
  shape.colorType = alpha ? 6 : 2;
  const u32 channels = alpha ? 4 : 3;
  shape.samples.resize(static_cast<size_t>(width) * height * channels);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    u8* p = &shape.samples[i * channels];
    p[0] = static_cast<u8>(rgb >> 16);
    p[1] = static_cast<u8>(rgb >> 8);
    p[2] = static_cast<u8>(rgb);
    if (alpha) p[3] = 255;
  }
  return EncodePng(shape);
}

std::vector<u8> Picture(const std::string& name, const std::vector<std::vector<u8>>& pngs) {
  Gaf4Shape shape;
  shape.fileName = name;
  shape.typeName = gaf::kPictureKeyName;
  for (const auto& png : pngs) shape.frames.push_back(Gaf4Frame{{PictChunk(png)}, "DSET", {}, false});
  return BuildGaf4(shape).bytes;
}

bool WriteFile(const std::string& path, const std::vector<u8>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state, so the write does nothing and this gives
  // false.
  return static_cast<bool>(out);
}

}  // namespace

// Frame 0 gives 0x101050 and frame 5 gives 0x6060A0.
u32 TitleBackgroundColour(u32 frame) { return 0x101010u * (frame + 1) + 0x000040u; }
u32 TitleFrameColour(u32 frame) { return 0x400000u + 0x000C08u * frame; }

// Frame 2 comes out as 140 by 152, four states of 38 rows; a number above 14 gets the size of
// frame 15.
void TitleFrameSize(u32 frame, u32* width, u32* height) {
  if (frame == 0) {
    *width = 800, *height = 600;
  } else if (frame == 1) {
    *width = 800, *height = 900;
  } else if (frame >= 2 && frame <= 12) {
    *width = kStripWidths[frame - 2], *height = kStripHeights[frame - 2] * 4;
  } else if (frame == 13) {
    *width = 420, *height = 160;
  } else if (frame == 14) {
    *width = 240, *height = 200;
  } else {
    *width = 540, *height = 500;
  }
}

std::vector<u8> BackgroundPictureFile() {
  std::vector<std::vector<u8>> frames;
  for (u32 i = 0; i < 6; ++i) frames.push_back(SolidPng(800, 600, TitleBackgroundColour(i), false));
  return Picture("bg0000.4ag", frames);
}

std::vector<u8> TitlePictureFile() {
  std::vector<std::vector<u8>> frames;
  for (u32 i = 0; i < 16; ++i) {
    u32 w = 0, h = 0;
    TitleFrameSize(i, &w, &h);
    frames.push_back(SolidPng(w, h, TitleFrameColour(i), true));
  }
  return Picture("title.4ag", frames);
}

// An empty folder stays empty, which keeps the path relative instead of turning it into
// "/bg0000.4ag". The folder must exist already.
bool WriteBackgroundArt(const std::string& folder) {
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  return WriteFile(base + "bg0000.4ag", BackgroundPictureFile());
}

}  // namespace fixture
