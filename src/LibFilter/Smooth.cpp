#include "LibFilter/Smooth.h"

#include <vector>

#include "LibFilter/FilterImage.h"

namespace {

struct SmoothParams {
  i32 radiusX;
  i32 radiusY;
};

constexpr i32 kMaxWindow = (2 * kSmoothMaxRadius + 1) * (2 * kSmoothMaxRadius + 1);

// The three channel values of a pixel, in the order the output is written.
template <u32 Bpp>
inline void Channels(const u8* p, const FilterChannels& ch, u32 v[3]) {
  if constexpr (Bpp == 2) {
    const u32 px = LoadPixel16(p);
    for (int c = 0; c < 3; ++c) v[c] = (px & ch.mask[c]) >> ch.pos[c];
  } else {
    v[0] = p[0];
    v[1] = p[1];
    v[2] = p[2];
  }
}

// Running sums: per column the sum over the window's rows, kept as the window
// moves down, and per row the sum of those over the window's columns, kept as
// it moves right. Every window's sum is exact, so the result equals summing
// the window pixel by pixel.
template <u32 Bpp>
void SmoothRows(const FilterImage& im, i32 rx, i32 ry) {
  FilterOutput out;
  if (!out.Begin(SRCPOS, im)) return;
  const i32 w = im.width, h = im.height;
  const FilterChannels ch = Bpp == 2 ? GetFilterChannels(im) : FilterChannels{};

  // 65536 / n for every window size n.
  u32 recip[kMaxWindow + 1];
  recip[0] = 0;
  for (i32 n = 1; n <= kMaxWindow; ++n) recip[n] = 65536u / static_cast<u32>(n);

  std::vector<u32> col(static_cast<size_t>(w) * 3, 0);
  auto addRow = [&](i32 y, bool add) {
    const u8* p = SrcRow(im, y);
    u32* c = col.data();
    for (i32 x = 0; x < w; ++x, p += Bpp, c += 3) {
      u32 v[3];
      Channels<Bpp>(p, ch, v);
      if (add) {
        c[0] += v[0];
        c[1] += v[1];
        c[2] += v[2];
      } else {
        c[0] -= v[0];
        c[1] -= v[1];
        c[2] -= v[2];
      }
    }
  };
  for (i32 y = 0; y < ry + 1 && y < h; ++y) addRow(y, true);

  for (i32 y = 0; y < h; ++y) {
    if (y > 0) {
      if (y + ry < h) addRow(y + ry, true);
      if (y - ry - 1 >= 0) addRow(y - ry - 1, false);
    }
    const i32 y0 = y - ry > 0 ? y - ry : 0;
    const i32 y1 = y + ry + 1 < h ? y + ry + 1 : h;
    const i32 rows = y1 - y0;
    u32 s0 = 0, s1 = 0, s2 = 0;
    for (i32 x = 0; x < rx + 1 && x < w; ++x) {
      s0 += col[3 * x];
      s1 += col[3 * x + 1];
      s2 += col[3 * x + 2];
    }
    const u8* in = SrcRow(im, y);
    u8* o = out.Row(y);
    for (i32 x = 0; x < w; ++x, o += Bpp, in += Bpp) {
      if (x > 0) {
        if (x + rx < w) {
          const u32* c = &col[3 * (x + rx)];
          s0 += c[0];
          s1 += c[1];
          s2 += c[2];
        }
        if (x - rx - 1 >= 0) {
          const u32* c = &col[3 * (x - rx - 1)];
          s0 -= c[0];
          s1 -= c[1];
          s2 -= c[2];
        }
      }
      const i32 x0 = x - rx > 0 ? x - rx : 0;
      const i32 x1 = x + rx + 1 < w ? x + rx + 1 : w;
      const u32 m = recip[(x1 - x0) * rows];
      const u32 v0 = (s0 * m) >> 16, v1 = (s1 * m) >> 16, v2 = (s2 * m) >> 16;
      if constexpr (Bpp == 2) {
        StorePixel16(o, (v0 << ch.pos[0]) | (v1 << ch.pos[1]) | (v2 << ch.pos[2]));
      } else {
        o[0] = static_cast<u8>(v0);
        o[1] = static_cast<u8>(v1);
        o[2] = static_cast<u8>(v2);
        // Byte 3 keeps the source pixel's, so an in-place result has no undefined byte.
        if constexpr (Bpp == 4) o[3] = in[3];
      }
    }
  }
  out.End();
}

void SmoothWorker(const FilterImage& im, const Rect&, const void* params) {
  SmoothParams p = *static_cast<const SmoothParams*>(params);
  auto clamp = [](i32 r) { return r < 0 ? 0 : r > kSmoothMaxRadius ? kSmoothMaxRadius : r; };
  p.radiusX = clamp(p.radiusX);
  p.radiusY = clamp(p.radiusY);
  if (p.radiusX == 0 || p.radiusY == 0) {
    TRACE_ERROR();
    return;
  }
  DispatchPixelSize(im.bytesPerPixel, [&]<u32 Bpp>() { SmoothRows<Bpp>(im, p.radiusX, p.radiusY); });
}

}  // namespace

bool FilterSmooth(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, i32 radiusX, i32 radiusY) {
  const SmoothParams p{radiusX, radiusY};
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, nullptr, SmoothWorker, &p);
}
