// The loop of the displacement filters: every output pixel is a copy of one
// source pixel whose position a function gives; a coordinate outside the
// image falls back to the pixel's own, on that axis only.
#pragma once
#include "LibFilter/FilterImage.h"

template <u32 Bpp, class F>
inline void RunDisplaceLoop(const SrcPos& pos, const FilterImage& im, F&& sample) {
  FilterOutput out;
  if (!out.Begin(pos, im)) return;
  const i32 w = im.width, h = im.height;
  for (i32 y = 0; y < h; ++y) {
    u8* o = out.Row(y);
    for (i32 x = 0; x < w; ++x, o += Bpp) {
      i32 sx, sy;
      sample(x, y, &sx, &sy);
      if (sx < 0 || sx >= w) sx = x;
      if (sy < 0 || sy >= h) sy = y;
      const u8* s = SrcRow(im, sy) + static_cast<size_t>(sx) * Bpp;
      if constexpr (Bpp != 3) {
        // A 32-bit pixel moves whole, so an in-place result has no undefined byte.
        std::memcpy(o, s, Bpp);
      } else {
        o[0] = s[0];
        o[1] = s[1];
        o[2] = s[2];
      }
    }
  }
  out.End();
}
