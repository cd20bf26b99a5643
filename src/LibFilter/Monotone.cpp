#include "LibFilter/Monotone.h"

#include "LibApp/BoundedFile.h"
#include "LibFilter/GrayScale.h"
#include "LibFilter/PointLoop.h"

namespace {

void MonotoneWorker(const FilterImage& im, const Rect&, const void* params) {
  const u8* table = static_cast<const u8*>(params);
  DispatchPixelSize(im.bytesPerPixel, [&]<u32 Bpp>() {
    RunRgbPointLoop<Bpp>(im, [table](i32& r, i32& g, i32& b) {
      const u8* e = table + 4 * Luma(r, g, b);
      r = e[0];
      g = e[1];
      b = e[2];
    });
  });
}

bool ReadU32(BoundedFile* file, u32* v) {
  u8 b[4];
  if (!file->Read(b, 4)) return false;
  *v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<u32>(b[3]) << 24);
  return true;
}

bool ReadU16(BoundedFile* file, u32* v) {
  u8 b[2];
  if (!file->Read(b, 2)) return false;
  *v = b[0] | (b[1] << 8);
  return true;
}

bool ReadTag(BoundedFile* file, const char* tag) {
  char b[4];
  return file->Read(b, 4) && std::memcmp(b, tag, 4) == 0;
}

}  // namespace

bool FilterMonotone(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas,
                    const u8* colourTable) {
  if (!colourTable) {
    TRACE_ERROR();
    return false;
  }
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, areas, MonotoneWorker, colourTable);
}

bool LoadRiffPalette(BoundedFile* file, u8* entries, u32* count) {
  if (!entries || !count || !file || !file->IsOpen()) {
    TRACE_ERROR();
    return false;
  }
  u32 riffSize = 0, dataSize = 0, version = 0, n = 0;
  const bool ok = ReadTag(file, "RIFF") && ReadU32(file, &riffSize) && riffSize <= kRiffPaletteMaxRiffSize &&
                  ReadTag(file, "PAL ") && ReadTag(file, "data") && ReadU32(file, &dataSize) &&
                  ReadU16(file, &version) && version == kRiffPaletteVersion && ReadU16(file, &n) &&
                  n <= kRiffPaletteMaxEntries && dataSize == 4 + 4 * n && file->Read(entries, 4 * n);
  if (!ok) {
    TRACE_ERROR();
    return false;
  }
  *count = n;
  return true;
}
