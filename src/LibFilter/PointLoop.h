// The loop of the point filters: every pixel of the image through an
// operation on its 8-bit red, green and blue (expanded from and reduced to the
// channel widths for 16-bit pixels; bytes 2, 1, 0 otherwise).
#pragma once
#include "LibFilter/FilterImage.h"

template <u32 Bpp, class Op>
inline void RunRgbPointLoop(const FilterImage& im, Op&& op) {
  const FilterChannels ch = GetFilterChannels(im);
  for (i32 y = 0; y < im.height; ++y) {
    const u8* in = SrcRow(im, y);
    u8* out = OutRow(im, y);
    for (i32 x = 0; x < im.width; ++x, in += Bpp, out += Bpp) {
      i32 r, g, b;
      if constexpr (Bpp == 2) {
        const u32 p = LoadPixel16(in);
        r = static_cast<i32>(Expand16(p, ch, 0));
        g = static_cast<i32>(Expand16(p, ch, 1));
        b = static_cast<i32>(Expand16(p, ch, 2));
      } else {
        r = in[2];
        g = in[1];
        b = in[0];
      }
      op(r, g, b);
      if constexpr (Bpp == 2) {
        // Low 8 bits, as a byte store keeps them: nothing spills into the next channel.
        StorePixel16(out, Reduce16(static_cast<u32>(r) & 255, ch, 0) | Reduce16(static_cast<u32>(g) & 255, ch, 1) |
                              Reduce16(static_cast<u32>(b) & 255, ch, 2));
      } else {
        out[0] = static_cast<u8>(b);
        out[1] = static_cast<u8>(g);
        out[2] = static_cast<u8>(r);
      }
    }
  }
}
