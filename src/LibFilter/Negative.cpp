/*
 * Inverts colour by flipping channel bits, since 255 - v equals ~v for a byte. FilterNegative
 * passes NegativeWorker to RunFilterFrame, and the worker selects the loop for the pixel size:
 * masked words at 16 bits, bytes otherwise.
 */
#include "LibFilter/Negative.h"

#include "LibDx/CpuFeatures.h"
#include "LibFilter/FilterImage.h"

namespace {

template <u32 Bpp>
void NegativeRows(const FilterImage& im) {
  if constexpr (Bpp == 2) {
    // Bits outside the channel masks keep the source's value: masks 0x7C00, 0x03E0 and 0x001F give
    // 0x7FFF, so bit 15 passes through.
    const u32 flip16 = (im.rMask | im.gMask | im.bMask) & 0xFFFF;
    for (i32 y = 0; y < im.height; ++y) {
      const u8* in = SrcRow(im, y);
      u8* out = OutRow(im, y);
      for (i32 x = 0; x < im.width; ++x, in += 2, out += 2) StorePixel16(out, LoadPixel16(in) ^ flip16);
    }
  } else {
    // Every byte of a 24-bit row is a channel; at 32 bits byte 3 is the output's own.
    const i32 rowBytes = im.width * static_cast<i32>(Bpp);
    [[maybe_unused]] const bool vector = GetSimdLevel() >= kSimdSse2;
    for (i32 y = 0; y < im.height; ++y) {
      const u8* in = SrcRow(im, y);
      u8* out = OutRow(im, y);
      i32 k = 0;
#if defined(__SSE2__)
      const __m128i colour = _mm_set1_epi32(Bpp == 4 ? 0x00FFFFFF : -1);
      for (; vector && k + 16 <= rowBytes; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                         MergeColourBytes(_mm_xor_si128(v, colour), old, colour));
      }
#endif
      // Finishes what the 16-byte steps leave: 7 pixels of 3 bytes make 21, so 5 remain. At 32
      // bits k starts on a pixel boundary, so k & 3 is the byte's place in its pixel.
      for (; k < rowBytes; ++k)
        if (Bpp == 3 || (k & 3) != 3) out[k] = static_cast<u8>(~in[k]);
    }
  }
}

void NegativeWorker(const FilterImage& im, const Rect&, const void*) {
  DispatchPixelSize(im.bytesPerPixel, [&]<u32 Bpp>() { NegativeRows<Bpp>(im); });
}

}  // namespace

bool FilterNegative(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas) {
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, areas, NegativeWorker, nullptr);
}
