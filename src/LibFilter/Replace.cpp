/*
 * Displaces pixels by a sine wave whose phase is read per pixel from an 8-bit map. Each filter
 * entry point checks its maps, packs its arguments into a parameter struct and runs its worker
 * through the frame runner; the worker gives the displacement loop a position for each pixel. One
 * worker scales the wave separately for x and y, the other along a per-pixel direction, which the
 * last function can build as a radial field.
 */
#include "LibFilter/Replace.h"

#include <cmath>

#include "LibFilter/DisplaceLoop.h"
#include "LibFilter/SineTable.h"

namespace {

struct ReplaceParams {
  const u8* phaseMap;
  i32 mapPitch;
  const u8* phaseTable;
  i32 amplitudeX;
  i32 amplitudeY;
  u32 phase;
};

struct DirectionalParams {
  const u8* phaseMap;
  i32 mapPitch;
  const i8* dirMap;
  i32 dirPitch;
  i32 amplitude;
  u32 phase;
};

void ReplaceWorker(const FilterImage& im, const Rect& rect, const void* params) {
  const ReplaceParams p = *static_cast<const ReplaceParams*>(params);
  u8 identity[256];
  const u8* table = p.phaseTable;
  if (!table) {
    for (u32 i = 0; i < 256; ++i) identity[i] = static_cast<u8>(i);
    table = identity;
  }
  const u8* map = p.phaseMap + static_cast<std::ptrdiff_t>(rect.top) * p.mapPitch + rect.left;
  const u32 base = p.phase >> 6;
  DispatchPixelSize(im.bytesPerPixel, [&]<u32 Bpp>() {
    RunDisplaceLoop<Bpp>(SRCPOS, im, [&](i32 x, i32 y, i32* sx, i32* sy) {
      const u8 m = map[static_cast<std::ptrdiff_t>(y) * p.mapPitch + x];
      // Map value 0 keeps the pixel in place at every phase, even if the phase table holds a
      // non-zero entry for 0.
      if (m == 0) {
        *sx = x;
        *sy = y;
        return;
      }
      // The 256 table values step by 4 through the 1024 sine entries, and s stays within +-65536.
      // An amplitude of 196608 (3 pixels) at the peak gives 196608 x 65536 >> 32 = 3.
      const i32 s = SineTable[(base + 4u * table[m]) & 1023] >> 14;
      *sx = x + MulHi(p.amplitudeX, s);
      *sy = y + MulHi(p.amplitudeY, s);
    });
  });
}

void DirectionalWorker(const FilterImage& im, const Rect& rect, const void* params) {
  const DirectionalParams p = *static_cast<const DirectionalParams*>(params);
  const u8* map = p.phaseMap + static_cast<std::ptrdiff_t>(rect.top) * p.mapPitch + rect.left;
  const u32 base = p.phase >> 6;
  DispatchPixelSize(im.bytesPerPixel, [&]<u32 Bpp>() {
    RunDisplaceLoop<Bpp>(SRCPOS, im, [&](i32 x, i32 y, i32* sx, i32* sy) {
      const u8 m = map[static_cast<std::ptrdiff_t>(y) * p.mapPitch + x];
      // Unlike the phase map, this one is not offset by the rectangle's corner. Map value 0 is
      // displaced too; a direction of (0, 0) keeps a pixel still.
      const i8* dir = p.dirMap + static_cast<std::ptrdiff_t>(y) * p.dirPitch + 2 * x;
      const i32 s = SineTable[(base + 4u * m) & 1023] >> 14;
      // d is in 16.16 pixels; a direction byte of 64 x 1024 is 65536, so the final shift leaves
      // whole pixels.
      const i64 d = (static_cast<i64>(s) * p.amplitude) >> 16;
      *sx = x + static_cast<i32>((dir[0] * 1024 * d) >> 32);
      *sy = y + static_cast<i32>((dir[1] * 1024 * d) >> 32);
    });
  });
}

}  // namespace

bool FilterReplace(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const u8* phaseMap, i32 mapPitch,
                   const u8* phaseTable, i32 amplitudeX, i32 amplitudeY, u32 phase) {
  if (!phaseMap) {
    TRACE_ERROR();
    return false;
  }
  const ReplaceParams p{phaseMap, mapPitch, phaseTable, amplitudeX, amplitudeY, phase};
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, nullptr, ReplaceWorker, &p);
}

bool FilterReplaceDirectional(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const u8* phaseMap,
                              i32 mapPitch, const i8* dirMap, i32 dirPitch, i32 amplitude, u32 phase) {
  // A missing direction map is refused like a missing phase map.
  if (!phaseMap || !dirMap) {
    TRACE_ERROR();
    return false;
  }
  const DirectionalParams p{phaseMap, mapPitch, dirMap, dirPitch, amplitude, phase};
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, nullptr, DirectionalWorker, &p);
}

bool MakeRadialDirectionMap(i8* map, i32 pitch, i32 width, i32 height, i32 centreX, i32 centreY) {
  if (!map || width < 1 || height < 1) {
    TRACE_ERROR();
    return false;
  }
  for (i32 y = 0; y < height; ++y) {
    i8* row = map + static_cast<std::ptrdiff_t>(y) * pitch;
    for (i32 x = 0; x < width; ++x) {
      const double dx = static_cast<double>(x) - centreX, dy = static_cast<double>(y) - centreY;
      // The centre has no direction, and r would be a zero divisor.
      if (dx == 0 && dy == 0) {
        row[2 * x] = 0;
        row[2 * x + 1] = 0;
        continue;
      }
      const double r = std::sqrt(dx * dx + dy * dy);
      // For dx = 3, dy = 4, r is 5 and 38.4 and 51.2 are stored as 38 and 51.
      row[2 * x] = static_cast<i8>(static_cast<i32>(dx / r * 64));
      row[2 * x + 1] = static_cast<i8>(static_cast<i32>(dy / r * 64));
    }
  }
  return true;
}
