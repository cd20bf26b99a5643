// One 800x600 frame: decoded from a GAF4 picture inside a Varc archive
// (entry lookup, header, key, frame record, unscrambling, PNG decode through
// the row converters) against plain libpng decoding the same PNG stream from
// memory into the same 32-bit buffer. Target: at most 10% slower.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "LibApp/BoundedFile.h"
#include "LibDx/DDS.h"
#include "LibGaf/Gaf004Loader.h"
#include "LibGaf/GafFormat.h"
#include "LibGame/Picture004.h"
#include "LibGame/PictureKey.h"
#include "LibGame/PictureTypeCheck.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/VarcLoader.h"
#include "LibGame/VarcArchive.h"
#include "Platform/System.h"
#include "support/Gaf4Writer.h"
#include "support/PngFixture.h"
#include "support/VarcWriter.h"

namespace {

constexpr u32 kW = 800, kH = 600;

// A picture-like frame: smooth gradients and soft shapes with mild noise.
std::vector<u8> PictureSamples() {
  // Three bytes a pixel with no row padding, as the PNG encoder is given them.
  std::vector<u8> s(kW * kH * 3);
  u32 seed = 12345;
  for (u32 y = 0; y < kH; ++y)
    for (u32 x = 0; x < kW; ++x) {
      seed = seed * 1103515245u + 12345u;
      const u32 noise = (seed >> 16) & 3;
      // Unsigned, so it wraps left of the centre, yet the square comes out right: x = 80, y = 300
      // gives 320 * 320 = 102400, and shifted by 9 that is a ring value of 200.
      const u32 dx = x - 400, dy = y - 300;
      const u32 ring = ((dx * dx + dy * dy) >> 9) & 0xFF;
      u8* p = &s[(y * kW + x) * 3];
      p[0] = static_cast<u8>((x * 255 / kW + noise) & 0xFF);
      p[1] = static_cast<u8>((y * 255 / kH + ring / 4 + noise) & 0xFF);
      p[2] = static_cast<u8>((ring + noise) & 0xFF);
    }
  return s;
}

// Holds one PNG stream twice, bare for libpng and wrapped in a picture inside an archive on disk.
// Both ways thus decode the same compressed bytes, and the two direct benchmarks write into the
// same buffer.
struct Fixture {
  std::vector<u8> png;
  std::string archive;
  std::vector<u8> buffer = std::vector<u8>(kW * kH * 4);
  Fixture() {
    fixture::PngShape shape;
    shape.width = kW;
    shape.height = kH;
    // PNG colour type 2 is RGB without alpha, matching the three samples for each pixel.
    shape.colorType = 2;
    shape.samples = PictureSamples();
    png = fixture::EncodePng(shape);
    fixture::Gaf4Shape gaf;
    gaf.fileName = "bg001.4ag";
    gaf.typeName = gaf::kPictureKeyName;
    gaf.frames.push_back(fixture::Gaf4Frame{{fixture::PictChunk(png)}, "DSET", {}, false});
    const std::vector<u8> container = fixture::BuildGaf4(gaf).bytes;
    std::vector<fixture::VarcEntry> entries;
    // Twenty small entries, bg010 to bg029, stand before the picture, so that the look-up has
    // other names to pass over.
    for (int i = 0; i < 20; ++i) entries.push_back({"bg0" + std::to_string(10 + i) + ".4ag", {1, 2, 3}, 0, {}});
    // The case differs from the names the benchmarks ask for, "bg001.4ag" and "BG001.4AG", so they
    // find this entry only if the look-up ignores case.
    entries.push_back({"BG001.4ag", container, 0, {}});
    archive = (std::filesystem::temp_directory_path() / "kelmar-bench-picture.arc").string();
    fixture::WriteBytes(archive, fixture::BuildVarc(entries).bytes);
  }
  ~Fixture() {
    // The error_code form does not throw when the file cannot be removed, as a destructor should
    // not.
    std::error_code ec;
    std::filesystem::remove(archive, ec);
  }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

void BM_Gaf4FrameFromArchive(benchmark::State& state) {
  Fixture& f = Data();
  Gaf004Loader loader;
  u8 fileKey[320], frameKey[320];
  for (auto _ : state) {
    // Opened afresh in each iteration, so finding the entry is part of the measured time.
    BoundedFile entry;
    if (VarcOpenEntry(&entry, f.archive.c_str(), "bg001.4ag", nullptr, nullptr, nullptr, nullptr, nullptr) != 0) {
      state.SkipWithError("archive");
      break;
    }
    // Two keys are needed in turn. The one made from the file name opens the container; only then
    // can GetInfo return the header text from which the frame key is made. That key has to be set
    // before the frame is decoded.
    const u32 fileKeyLength = MakePictureKeyFromPath("bg001.4ag", fileKey);
    PictureInfo info;
    if (loader.Open(&entry, fileKey, fileKeyLength) != 0 || loader.GetInfo(&info) != 0) {
      state.SkipWithError("open");
      break;
    }
    const u32 frameKeyLength = MakePictureKey(reinterpret_cast<const char*>(info.header), frameKey);
    loader.SetKey(frameKey, frameKeyLength);
    FrameInfo frame;
    FrameTarget target;
    target.bits = f.buffer.data();
    target.pitch = kW * 4;
    target.bytesPerPixel = 4;
    // On a little-endian machine these masks put the bytes in memory as B, G, R, X.
    target.rMask = 0xFF0000;
    target.gMask = 0xFF00;
    target.bMask = 0xFF;
    // The tests run from left to right, so decoding starts only after the frame's width is known
    // to be 800, the width that the pitch is set for.
    if (loader.GetFrameInfo(0, &frame) != 0 || frame.pict.width != kW || loader.DecodeFrame(0, &target, 1) != 0) {
      state.SkipWithError("decode");
      break;
    }
    // Closed while entry, which the loader was opened on, still exists; the same loader then
    // serves the next iteration.
    loader.Close();
    benchmark::DoNotOptimize(f.buffer.data());
  }
}

struct MemoryReader {
  const u8* data;
  size_t size, pos;
};

void ReadMemory(png_structp png, png_bytep out, size_t length) {
  auto* m = static_cast<MemoryReader*>(png_get_io_ptr(png));
  // pos never passes size, so the subtraction cannot wrap. png_error does not return: it jumps to
  // the setjmp in DecodeWithLibpng, and the copy below is skipped.
  if (length > m->size - m->pos) png_error(png, "short");
  std::memcpy(out, m->data + m->pos, length);
  m->pos += length;
}

// Decodes one stream into a buffer that must hold kW * kH * 4 bytes. The row count and spacing
// come from the constants and not from the PNG header, so the stream has to be an 800x600 picture.
bool DecodeWithLibpng(const std::vector<u8>& stream, u8* buffer) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  MemoryReader reader{stream.data(), stream.size(), 0};
  // An error in one of the libpng calls below comes back here with a non-zero value, and both
  // structures are freed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, ReadMemory);
  png_read_info(png, info);
  // The same 32-bit B, G, R, X layout the frame decode writes.
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  // Has to follow the two transformations, so that libpng works out rows of four bytes a pixel.
  png_read_update_info(png, info);
  for (u32 y = 0; y < kH; ++y) png_read_row(png, buffer + y * kW * 4, nullptr);
  // Reads on to the end chunk, so the whole stream is processed.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

void BM_LibpngFromMemory(benchmark::State& state) {
  Fixture& f = Data();
  for (auto _ : state) {
    if (!DecodeWithLibpng(f.png, f.buffer.data())) {
      state.SkipWithError("libpng");
      break;
    }
    benchmark::DoNotOptimize(f.buffer.data());
  }
}

// The game's own path: archive entry, picture key check, one frame into a
// 32-bit system-memory surface.
void BM_PictureFrameFromArchive(benchmark::State& state) {
  Fixture& f = Data();
  plat::Sys().SetDisplayLayout(plat::PixelLayout::Bgrx32);
  CDDS screen;
  // Done once, outside the timed loop. The order matters: the primary surface needs the device,
  // and the display format is set up after it.
  if (!CDD::Init(nullptr) || !screen.CreatePrimarySurface(0) || !CDDS::SetupDisplayFormat() ||
      !InitImageCodecs(nullptr)) {
    state.SkipWithError("device");
    return;
  }
  // The same name that the fixture wrote into the container as its type name.
  SetPictureKeyName(gaf::kPictureKeyName);
  for (auto _ : state) {
    // New objects in each iteration, so creating and destroying them is part of the measured time.
    VarcLoader loader;
    Picture004 picture;
    if (loader.Open(f.archive.c_str(), "BG001.4AG") != 0 || loader.LoadPictureFrame(&picture, 0) != 0) {
      state.SkipWithError("load");
      break;
    }
    benchmark::DoNotOptimize(picture.GetFrame(0));
  }
  // By now the loader and the picture of the last iteration have been destroyed.
  ReleaseImageCodecs();
}

}  // namespace

BENCHMARK(BM_LibpngFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gaf4FrameFromArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureFrameFromArchive)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
