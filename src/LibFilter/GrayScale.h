// Gray scale: every channel becomes the pixel's luma.
#pragma once
#include "LibDx/AreaList.h"

class CDDS;

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// BT.601 weights in 16-bit fixed point, from 8-bit channels.
inline i32 Luma(i32 r, i32 g, i32 b) { return (19595 * r + 38469 * g + 7472 * b) >> 16; }

#if defined(__SSE2__)
// Luma of four 32-bit pixels (bytes B, G, R, X), one per 32-bit lane: blue and
// red as one 16-bit pair, green twice with its weight split in two halves
// (38469 = 19235 + 19234) so that every weight fits a signed 16-bit factor.
inline __m128i Luma4(__m128i px) {
  const __m128i br = _mm_and_si128(px, _mm_set1_epi32(0x00FF00FF));
  const __m128i g = _mm_srli_epi32(_mm_and_si128(px, _mm_set1_epi32(0x0000FF00)), 8);
  const __m128i gg = _mm_or_si128(g, _mm_slli_epi32(g, 16));
  const __m128i sum = _mm_add_epi32(_mm_madd_epi16(br, _mm_set1_epi32((19595 << 16) | 7472)),
                                    _mm_madd_epi16(gg, _mm_set1_epi32((19234 << 16) | 19235)));
  return _mm_srli_epi32(sum, 16);
}
#endif

bool FilterGrayScale(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas);
