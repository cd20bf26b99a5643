/*
 * Shifts pixels along x and y by a sine looked up from their distance to a centre. FilterZigzag
 * packs its arguments and hands ZigzagWorker to RunFilterFrame; the worker selects a loop for the
 * pixel size and gives it a source position for every x, y.
 */
#include "LibFilter/Zigzag.h"

#include <cmath>

#include "LibFilter/DisplaceLoop.h"
#include "LibFilter/SineTable.h"

namespace {

struct ZigzagParams {
  i32 centreX;
  i32 centreY;
  i32 amplitudeX;
  i32 amplitudeY;
  i32 frequency;
  u32 phase;
};

void ZigzagWorker(const FilterImage& im, const Rect&, const void* params) {
  const ZigzagParams p = *static_cast<const ZigzagParams*>(params);
  // A phase of 16384 becomes 256, a quarter of the 1024 table steps.
  const u32 base = p.phase >> 6;
  DispatchPixelSize(im.bytesPerPixel, [&]<u32 Bpp>() {
    RunDisplaceLoop<Bpp>(SRCPOS, im, [&](i32 x, i32 y, i32* sx, i32* sy) {
      const u32 rx = static_cast<u32>(p.centreX) - static_cast<u32>(x);
      const u32 ry = static_cast<u32>(p.centreY) - static_cast<u32>(y);
      // The sum of squares in 32 bits, as the distance was always formed.
      const u32 sq = rx * rx + ry * ry;
      const double dist = std::sqrt(static_cast<double>(sq));
      // A distance of 32768 or more wraps to a negative value here; the mask with 1023 still
      // yields a valid index.
      const i32 r = static_cast<i32>(static_cast<u32>(static_cast<i64>(dist * 65536.0)));
      const i32 s = SineTable[(static_cast<u32>(MulHi(r, p.frequency)) + base) & 1023] >> 14;
      *sx = x + MulHi(p.amplitudeX, s);
      *sy = y + MulHi(p.amplitudeY, s);
    });
  });
}

}  // namespace

bool FilterZigzag(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, i32 centreX, i32 centreY,
                  i32 amplitudeX, i32 amplitudeY, i32 frequency, u32 phase) {
  const ZigzagParams p{centreX, centreY, amplitudeX, amplitudeY, frequency, phase};
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, nullptr, ZigzagWorker, &p);
}
