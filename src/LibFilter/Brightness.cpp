/*
 * Brightens or darkens an image by adding one signed offset to every colour channel, clamped to
 * the channel's range. The offset travels by pointer through RunFilterFrame to the worker, which
 * picks the row loop for the pixel size. Two-byte pixels are worked channel by channel in place
 * within the word; larger ones use saturating SSE2 adds or a lookup table, with equal results.
 */
#include "LibFilter/Brightness.h"

#include "LibDx/CpuFeatures.h"
#include "LibFilter/FilterImage.h"

namespace {

template <u32 Bpp>
void BrightnessRows(const FilterImage& im, i32 offset) {
  if constexpr (Bpp == 2) {
    const FilterChannels ch = GetFilterChannels(im);
    i32 add[3];
    // Scales the offset to the channel's depth, then moves it to the channel's bits. With reduce 3
    // and pos 10, offset 20 becomes 2 << 10 = 2048. The right shift rounds down, so -20 becomes -3
    // steps and -1 still darkens by one, while +7 adds nothing.
    for (int c = 0; c < 3; ++c) add[c] = static_cast<i32>(static_cast<u32>(offset >> ch.reduce[c]) << ch.pos[c]);
    for (i32 y = 0; y < im.height; ++y) {
      const u8* in = SrcRow(im, y);
      u8* out = OutRow(im, y);
      for (i32 x = 0; x < im.width; ++x, in += 2, out += 2) {
        const u32 p = LoadPixel16(in);
        // Starts at zero, so bits outside the three masks are cleared in the output.
        u32 r = 0;
        for (int c = 0; c < 3; ++c) {
          const i32 m = static_cast<i32>(ch.mask[c]);
          i32 v = (static_cast<i32>(p) & m) + add[c];
          // For mask 0x7C00, a channel at 0x7800 plus 2048 makes 0x8000 and is held at 0x7C00.
          v = v < 0 ? 0 : v > m ? m : v;
          r |= static_cast<u32>(v & m);
        }
        StorePixel16(out, r);
      }
    }
  } else {
#if defined(__SSE2__)
    if (GetSimdLevel() >= kSimdSse2) {
      // Saturating byte adds give the clamp; at 24 bits every byte of a row is a
      // channel, at 32 bits byte 3 stays the output's.
      const i32 mag = offset < 0 ? (offset < -255 ? 255 : -offset) : (offset > 255 ? 255 : offset);
      // The cap on mag loses nothing, as a step of 255 already drives any byte to its limit.
      const __m128i colour = _mm_set1_epi32(Bpp == 4 ? 0x00FFFFFF : -1);
      const __m128i step = _mm_and_si128(_mm_set1_epi8(static_cast<char>(mag)), colour);
      const i32 rowBytes = im.width * static_cast<i32>(Bpp);
      for (i32 y = 0; y < im.height; ++y) {
        const u8* in = SrcRow(im, y);
        u8* out = OutRow(im, y);
        i32 k = 0;
        // k counts bytes, not pixels: a 24-bit pixel may straddle two loads, which is fine because
        // each of its bytes gets the same step.
        for (; k + 16 <= rowBytes; k += 16) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
          const __m128i res = offset < 0 ? _mm_subs_epu8(v, step) : _mm_adds_epu8(v, step);
          const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + k));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                           MergeColourBytes(res, old, colour));
        }
        for (; k < rowBytes; ++k) {
          // k leaves the vector loop at a multiple of 16, so its low two bits still give the
          // byte's place in the pixel.
          if (Bpp == 4 && (k & 3) == 3) continue;
          const i32 t = in[k] + (offset < 0 ? -mag : mag);
          out[k] = static_cast<u8>(t < 0 ? 0 : t > 255 ? 255 : t);
        }
      }
      return;
    }
#endif
    // Output of each byte value, made once per call.
    u8 lut[256];
    for (i32 v = 0; v < 256; ++v) {
      // Summed in 64 bits, so that an offset near the i32 limits cannot overflow before the clamp.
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
  // Points at FilterBrightness's own argument, so it is valid only until that call returns.
  const i32 offset = *static_cast<const i32*>(params);
  DispatchPixelSize(im.bytesPerPixel, [&]<u32 Bpp>() { BrightnessRows<Bpp>(im, offset); });
}

}  // namespace

bool FilterBrightness(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas,
                      i32 offset) {
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, areas, BrightnessWorker, &offset);
}
