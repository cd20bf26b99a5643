#include "LibFilter/Brightness.h"

#include "LibFilter/FilterImage.h"

namespace {

template <u32 Bpp>
void BrightnessRows(const FilterImage& im, i32 offset) {
  if constexpr (Bpp == 2) {
    const FilterChannels ch = GetFilterChannels(im);
    i32 add[3];
    for (int c = 0; c < 3; ++c) add[c] = static_cast<i32>(static_cast<u32>(offset >> ch.reduce[c]) << ch.pos[c]);
    for (i32 y = 0; y < im.height; ++y) {
      const u8* in = SrcRow(im, y);
      u8* out = OutRow(im, y);
      for (i32 x = 0; x < im.width; ++x, in += 2, out += 2) {
        const u32 p = LoadPixel16(in);
        u32 r = 0;
        for (int c = 0; c < 3; ++c) {
          const i32 m = static_cast<i32>(ch.mask[c]);
          i32 v = (static_cast<i32>(p) & m) + add[c];
          v = v < 0 ? 0 : v > m ? m : v;
          r |= static_cast<u32>(v & m);
        }
        StorePixel16(out, r);
      }
    }
  } else {
    // Output of each byte value, made once per call.
    u8 lut[256];
    for (i32 v = 0; v < 256; ++v) {
      const i64 t = static_cast<i64>(v) + offset;
      lut[v] = static_cast<u8>(t < 0 ? 0 : t > 255 ? 255 : t);
    }
    for (i32 y = 0; y < im.height; ++y) {
      const u8* in = SrcRow(im, y);
      u8* out = OutRow(im, y);
      for (i32 x = 0; x < im.width; ++x, in += Bpp, out += Bpp) {
        out[0] = lut[in[0]];
        out[1] = lut[in[1]];
        out[2] = lut[in[2]];
      }
    }
  }
}

void BrightnessWorker(const FilterImage& im, const Rect&, const void* params) {
  const i32 offset = *static_cast<const i32*>(params);
  DispatchPixelSize(im.bytesPerPixel, [&]<u32 Bpp>() { BrightnessRows<Bpp>(im, offset); });
}

}  // namespace

bool FilterBrightness(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas,
                      i32 offset) {
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, areas, BrightnessWorker, &offset);
}
