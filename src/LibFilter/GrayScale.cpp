/*
 * Turns pixels gray by storing one luma value in all three channels. For 32-bit pixels GrayRows32
 * takes a row kernel from the level table; the kernel does the leading pixels in whole registers
 * and returns their count, and a scalar loop finishes the row from there. Pixels of 2 and 3 bytes
 * go through RunRgbPointLoop instead.
 */
#include "LibFilter/GrayScale.h"

#include "LibFilter/LevelKernels.h"
#include "LibFilter/PointLoop.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__)
// Eight pixels a step: Luma4's steps on 256-bit lanes.
__attribute__((target("avx2"))) i32 GrayRowAvx2(const u8* in, u8* out, i32 width) {
  const __m256i brMask = _mm256_set1_epi32(0x00FF00FF), gMask = _mm256_set1_epi32(0x0000FF00);
  const __m256i wBr = _mm256_set1_epi32((19595 << 16) | 7472), wG = _mm256_set1_epi32((19234 << 16) | 19235);
  const __m256i byte3 = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  // The luma in byte 2 of each lane, copied to bytes 0 and 1.
  const __m256i spread =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(2, 2, 2, -1, 6, 6, 6, -1, 10, 10, 10, -1, 14, 14, 14, -1));
  i32 x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * x));
    const __m256i g = _mm256_srli_epi32(_mm256_and_si256(px, gMask), 8);
    // The weights add up to 65536, so white sums to 255 * 65536: the luma sits in byte 2 without a
    // shift, and byte 3 is zero.
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(_mm256_and_si256(px, brMask), wBr),
                                         _mm256_madd_epi16(_mm256_or_si256(g, _mm256_slli_epi32(g, 16)), wG));
    const __m256i v = _mm256_shuffle_epi8(sum, spread);
    // Byte 3 comes from the output row, not the input, so a separate destination keeps its own.
    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + 4 * x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), _mm256_or_si256(v, _mm256_and_si256(old, byte3)));
  }
  return x;
}
#endif

#if defined(__SSE2__)
// Four pixels a step.
i32 GrayRowSse2(const u8* in, u8* out, i32 width) {
  const __m128i byte3 = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  i32 x = 0;
  for (; x + 4 <= width; x += 4) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
    const __m128i l = Luma4(px);
    // Each lane holds at most 255, so the copies shifted by 8 and 16 bits cannot overlap and OR
    // joins them.
    const __m128i v = _mm_or_si128(_mm_or_si128(l, _mm_slli_epi32(l, 8)), _mm_slli_epi32(l, 16));
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + 4 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_or_si128(v, _mm_and_si128(old, byte3)));
  }
  return x;
}
#endif

// A row's leading pixels in vector code; returns how many it did.
using GrayRowFn = i32 (*)(const u8* in, u8* out, i32 width);

const LevelKernels<GrayRowFn>& GrayRows() {
#if defined(__x86_64__)
  static const GrayRowFn byLevel[kSimdLevelCount] = {nullptr, GrayRowSse2, nullptr, GrayRowAvx2};
#elif defined(__SSE2__)
  static const GrayRowFn byLevel[kSimdLevelCount] = {nullptr, GrayRowSse2};
#else
  static const GrayRowFn byLevel[kSimdLevelCount] = {};
#endif
  static const LevelKernels<GrayRowFn> kernels(byLevel);
  return kernels;
}

void GrayRows32(const FilterImage& im) {
  const GrayRowFn row = GrayRows().Get();
  for (i32 y = 0; y < im.height; ++y) {
    const u8* in = SrcRow(im, y);
    u8* out = OutRow(im, y);
    // A width of 13 leaves 5 pixels to the scalar loop after AVX2 (x = 8) and 1 after SSE2 (x =
    // 12); without a kernel the loop does the whole row.
    i32 x = row ? row(in, out, im.width) : 0;
    for (; x < im.width; ++x) {
      const u8* p = in + 4 * x;
      u8* o = out + 4 * x;
      // Bytes lie as blue, green, red, so p[2] is red; pure red gives (19595 * 255) >> 16 = 76.
      // Byte 3 is not written.
      o[0] = o[1] = o[2] = static_cast<u8>(Luma(p[2], p[1], p[0]));
    }
  }
}

void GrayScaleWorker(const FilterImage& im, const Rect&, const void*) {
  if (im.bytesPerPixel == 4) {
    GrayRows32(im);
    return;
  }
  DispatchPixelSize(im.bytesPerPixel, [&]<u32 Bpp>() {
    RunRgbPointLoop<Bpp>(im, [](i32& r, i32& g, i32& b) { r = g = b = Luma(r, g, b); });
  });
}

}  // namespace

bool FilterGrayScale(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas) {
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, areas, GrayScaleWorker, nullptr);
}
