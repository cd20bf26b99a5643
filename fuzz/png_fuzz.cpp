// PNG streams read from memory through the program's callbacks and decoded
// into the target layouts the program uses: 32-bit colour with an alpha
// plane, 16-bit colour, a one-byte plane, palette table and indices, and the
// per-pixel callback.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCommon.h"
#include "LibApp/BoundedFile.h"
#include "LibGaf/PngLoader.h"

namespace {

// Bounds the memory per input: 4194304 pixels is 2048 x 2048, which takes 16 MiB of colour at 4
// bytes and 4 MiB of alpha.
constexpr u64 kMaxPixels = 1u << 22;

int CountPixel(const PngPixel* pixel, void* user) {
  if (pixel->x >= pixel->width || pixel->y >= pixel->height) __builtin_trap();
  ++*static_cast<u64*>(user);
  return 0;
}

// The variants share one file, so it is rewound before each decoder opens it. True means that both
// Open and ReadHeader returned 0; Decode asks for the size only after that.
bool OpenStream(CPngLoader& png, BoundedFile& file, PngFileSource& source) {
  if (!file.Seek(0)) return false;
  source.file = &file;
  source.start = 0;
  return png.Open(PngFileRead, PngFileRewind, &source) == 0 && png.ReadHeader() == 0;
}

void Decode(BoundedFile& file, int variant) {
  CPngLoader png;
  PngFileSource source;
  if (!OpenStream(png, file, source)) return;
  // The product is taken in 64 bits: 65536 x 65536 would be 0 in 32 bits and pass the limit.
  const u64 w = png.GetWidth(), h = png.GetHeight();
  if (w == 0 || h == 0 || w * h > kMaxPixels) return;
  const u32 bpp = variant == 0 ? 4 : variant == 1 ? 2 : 1;
  std::vector<u8> colour(w * h * bpp), alpha(w * h);
  PngTarget t[2];
  t[0].bits = colour.data();
  t[0].pitch = static_cast<i32>(w * bpp);
  t[0].bytesPerPixel = bpp;
  t[1].bits = alpha.data();
  t[1].pitch = static_cast<i32>(w);
  t[1].bytesPerPixel = 1;
  t[1].aMask = 0xFF;
  switch (variant) {
    case 0:
      t[0].rMask = 0xFF0000, t[0].gMask = 0xFF00, t[0].bMask = 0xFF;
      png.DecodeToTargets(t, 2);
      break;
    case 1:
      t[0].rMask = 0xF800, t[0].gMask = 0x07E0, t[0].bMask = 0x001F;
      png.DecodeToTargets(t, 1);
      break;
    case 2:
      t[0].rMask = 0xFF;
      png.DecodeToTargets(t, 1);
      break;
    case 3: {
      // The roles change here: t[0] takes one index byte per pixel, and t[1] drops the alpha plane
      // for a table of 256 four-byte colours.
      std::vector<u8> table(256 * 4);
      t[0].kind = kTargetPaletteIndex;
      t[1] = PngTarget{};
      t[1].kind = kTargetPaletteTable;
      t[1].bits = table.data();
      t[1].bytesPerPixel = 4;
      t[1].rMask = 0xFF0000, t[1].gMask = 0xFF00, t[1].bMask = 0xFF, t[1].aMask = 0xFF000000;
      // Colour type 3 is the palette type of PNG; other pictures have no indices to store.
      if (png.GetColorType() == 3) png.DecodeToTargets(t, 2);
      break;
    }
    default: {
      u64 count = 0;
      // A decode that reports success must have called back once for every pixel; a failed one may
      // stop early.
      if (png.DecodePerPixel(CountPixel, &count) == 0 && count != w * h) __builtin_trap();
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BoundedFile file;
  if (!file.OpenMemory(data, size)) return 0;
  for (int variant = 0; variant < 5; ++variant) Decode(file, variant);
  return 0;
}
