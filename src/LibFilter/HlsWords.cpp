#include "LibFilter/HlsWords.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstring>

// Every function below takes AVX2 (clang spells the option otherwise), so the
// file builds without target options; the rows are reached only through the
// AVX2 level's entry.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#pragma GCC diagnostic ignored "-Wpsabi"
#define WORDS_INLINE inline __attribute__((always_inline))

namespace {

WORDS_INLINE __m256i W16(i32 v) { return _mm256_set1_epi16(static_cast<short>(v)); }

// Words to floats and back, in the lane order of unpacklo / unpackhi, which
// packus_epi32 restores.
struct F2 {
  __m256 lo, hi;
};
WORDS_INLINE F2 ToF(__m256i w) {
  const __m256i zero = _mm256_setzero_si256();
  return {_mm256_cvtepi32_ps(_mm256_unpacklo_epi16(w, zero)), _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(w, zero))};
}
WORDS_INLINE __m256i ToW(__m256 lo, __m256 hi) {
  return _mm256_packus_epi32(_mm256_cvttps_epi32(lo), _mm256_cvttps_epi32(hi));
}

// One ramp: the channel from its hue position x (0..255), dm and base as in
// HlsPlanes: t = x on the rising ramp, 42 on the top, 170 - x falling, 0
// below; n = dm t + base < 61680 gives n / 42 exactly by the product with
// 49933 >> 21, then (v 255 + 128) >> 8, which is v less one above 128.
WORDS_INLINE __m256i Channel(__m256i dm, __m256i base, __m256i x) {
  const __m256i t = _mm256_min_epi16(_mm256_min_epi16(x, W16(42)), _mm256_subs_epu16(W16(170), x));
  const __m256i n = _mm256_add_epi16(_mm256_mullo_epi16(dm, t), base);
  const __m256i v = _mm256_srli_epi16(_mm256_mulhi_epu16(n, W16(49933)), 5);
  return _mm256_add_epi16(v, _mm256_cmpgt_epi16(v, W16(128)));
}

// Sixteen pixels' channels (words 0..255) to their new channels; the same
// integer steps as RgbToHls and HlsToRgb. SatSign: the saturation's sign,
// Invert: brightness inversion.
template <int SatSign, bool Invert>
WORDS_INLINE void Block(__m256i r, __m256i g, __m256i b, __m256i hueShift, __m256i sat16, __m256i* nr, __m256i* ng,
                        __m256i* nb) {
  const __m256i zero = _mm256_setzero_si256(), one = W16(1);
  const __m256i mx = _mm256_max_epi16(r, _mm256_max_epi16(g, b));
  const __m256i mn = _mm256_min_epi16(r, _mm256_min_epi16(g, b));
  const __m256i sum = _mm256_add_epi16(mx, mn);
  const __m256i d = _mm256_sub_epi16(mx, mn);
  const __m256i gray = _mm256_cmpeq_epi16(d, zero);
  // Lightness above 128 exactly when the sum reaches 256; (sum 256 + 255) / 510
  // is then (sum + 2) >> 1, else (sum + 1) >> 1.
  const __m256i light = _mm256_cmpgt_epi16(sum, W16(255));
  const __m256i l = _mm256_avg_epu16(sum, _mm256_srli_epi16(sum, 8));
  // A gray pixel divides by 1 twice (its quotients are not used).
  const __m256i dd = _mm256_max_epi16(d, one);
  const __m256i den = _mm256_blendv_epi8(_mm256_blendv_epi8(sum, _mm256_sub_epi16(W16(510), sum), light), one, gray);
  const __m256i mid = _mm256_sub_epi16(_mm256_add_epi16(_mm256_add_epi16(r, g), b), sum);

  // Saturation (d 256 + den / 2) / den and the middle channel's hue quotient
  // ((mx - mid) 42 + d / 2) / d, both n / m truncated for integers n < 2^16
  // and 1 <= m <= 255 as the float quotient (n + 0.5) / m truncated: the
  // exact quotient lies at least 0.5 / m from an integer, and rounded to a
  // float (both quotients are below 512, d being at most den) it moves by
  // far less.
  const __m256i ns = _mm256_add_epi16(_mm256_slli_epi16(d, 8), _mm256_srli_epi16(den, 1));
  const __m256i nq =
      _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(mx, mid), W16(42)), _mm256_srli_epi16(dd, 1));
  const F2 ddf = ToF(dd), denf = ToF(den), nsf = ToF(ns), nqf = ToF(nq);
  const __m256 half = _mm256_set1_ps(0.5f);
  __m256i s =
      ToW(_mm256_div_ps(_mm256_add_ps(nsf.lo, half), denf.lo), _mm256_div_ps(_mm256_add_ps(nsf.hi, half), denf.hi));
  const __m256i q =
      ToW(_mm256_div_ps(_mm256_add_ps(nqf.lo, half), ddf.lo), _mm256_div_ps(_mm256_add_ps(nqf.hi, half), ddf.hi));
  s = _mm256_andnot_si256(gray, s);

  // Hue by the top channel and the order of the other two.
  const __m256i hRed = _mm256_blendv_epi8(_mm256_sub_epi16(W16(42), q), _mm256_sub_epi16(q, W16(42)),
                                          _mm256_cmpgt_epi16(b, g));
  const __m256i hGreen = _mm256_blendv_epi8(_mm256_add_epi16(W16(43), q), _mm256_sub_epi16(W16(127), q),
                                            _mm256_cmpgt_epi16(b, r));
  const __m256i hBlue = _mm256_blendv_epi8(_mm256_add_epi16(W16(128), q), _mm256_sub_epi16(W16(212), q),
                                           _mm256_cmpgt_epi16(r, g));
  __m256i h = _mm256_blendv_epi8(hBlue, hGreen, _mm256_cmpeq_epi16(g, mx));
  h = _mm256_blendv_epi8(h, hRed, _mm256_cmpeq_epi16(r, mx));
  h = _mm256_blendv_epi8(h, W16(170), gray);
  h = _mm256_add_epi16(h, hueShift);

  // The saturation change: (s saturation) >> 8 and ((256 - s) saturation) >> 8
  // as high products of factors times 16.
  if constexpr (SatSign < 0) s = _mm256_add_epi16(s, _mm256_mulhi_epi16(_mm256_slli_epi16(s, 4), sat16));
  if constexpr (SatSign > 0)
    s = _mm256_add_epi16(s, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(W16(256), s), 4), sat16));

  // m2 = l + e and m1 = l - e, e = (l s + 128) >> 8 up to lightness 128 and s
  // less that above; n = dm t + base with dm = 2 e, base = 42 m1 + 21.
  const __m256i p = _mm256_mulhrs_epi16(_mm256_slli_epi16(l, 3), _mm256_slli_epi16(s, 4));
  const __m256i e = _mm256_blendv_epi8(p, _mm256_sub_epi16(s, p), light);
  const __m256i dm = _mm256_add_epi16(e, e);
  __m256i base = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(l, e), W16(42)), W16(21));
  if constexpr (SatSign <= 0) {
    // A gray result is (l 255) >> 8, l less one from 1 to 128: the ramp gives
    // l corrected above 128 only. A raised saturation is never 0.
    const __m256i lower = _mm256_and_si256(
        _mm256_cmpeq_epi16(s, zero),
        _mm256_cmpgt_epi16(W16(128), _mm256_sub_epi16(l, one)));  // l - 1 in 0..127 (l = 0 gives -1: not lower)
    const __m256i lzero = _mm256_cmpeq_epi16(l, zero);
    base = _mm256_sub_epi16(base, _mm256_and_si256(_mm256_andnot_si256(lzero, lower), W16(42)));
  }
  const __m256i m255 = W16(255);
  *nr = Channel(dm, base, _mm256_and_si256(_mm256_add_epi16(h, W16(85)), m255));
  *ng = Channel(dm, base, _mm256_and_si256(h, m255));
  *nb = Channel(dm, base, _mm256_and_si256(_mm256_add_epi16(h, W16(171)), m255));
  if constexpr (Invert) {
    *nr = _mm256_xor_si256(*nr, m255);
    *ng = _mm256_xor_si256(*ng, m255);
    *nb = _mm256_xor_si256(*nb, m255);
  }
}

// Sixteen pixels from in to out; out's byte 3 stays.
template <int SatSign, bool Invert>
WORDS_INLINE void Step(const u8* in, u8* out, __m256i hueShift, __m256i sat16) {
  const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32));
  const __m256i low = _mm256_set1_epi32(0xFF);
  const __m256i b = _mm256_packus_epi32(_mm256_and_si256(p0, low), _mm256_and_si256(p1, low));
  const __m256i g = _mm256_packus_epi32(_mm256_and_si256(_mm256_srli_epi32(p0, 8), low),
                                        _mm256_and_si256(_mm256_srli_epi32(p1, 8), low));
  const __m256i r = _mm256_packus_epi32(_mm256_and_si256(_mm256_srli_epi32(p0, 16), low),
                                        _mm256_and_si256(_mm256_srli_epi32(p1, 16), low));
  __m256i nr, ng, nb;
  Block<SatSign, Invert>(r, g, b, hueShift, sat16, &nr, &ng, &nb);
  const __m256i bg = _mm256_or_si256(nb, _mm256_slli_epi16(ng, 8));
  const __m256i byte3 = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i o0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
  const __m256i o1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + 32));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_or_si256(_mm256_unpacklo_epi16(bg, nr), _mm256_and_si256(o0, byte3)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                      _mm256_or_si256(_mm256_unpackhi_epi16(bg, nr), _mm256_and_si256(o1, byte3)));
}

template <int SatSign, bool Invert>
void WordRows(const FilterImage& im, i32 shift, i32 saturation) {
  // Half a turn for the inversion: then the complement keeps the hue.
  const __m256i hueShift = W16(Invert ? 128 : shift);
  const __m256i sat16 = W16(saturation * 16);
  for (i32 y = 0; y < im.height; ++y) {
    const u8* in = SrcRow(im, y);
    u8* out = OutRow(im, y);
    i32 x = 0;
    // Two blocks a step, so their long dependency chains overlap.
    for (; x + 32 <= im.width; x += 32) {
      Step<SatSign, Invert>(in + 4 * x, out + 4 * x, hueShift, sat16);
      Step<SatSign, Invert>(in + 4 * x + 64, out + 4 * x + 64, hueShift, sat16);
    }
    for (; x + 16 <= im.width; x += 16) Step<SatSign, Invert>(in + 4 * x, out + 4 * x, hueShift, sat16);
    if (x < im.width) {
      // The last pixels through a block on the stack, so nothing past the row is touched.
      const size_t n = static_cast<size_t>(im.width - x) * 4;
      alignas(32) u8 src[64] = {}, dst[64] = {};
      std::memcpy(src, in + 4 * x, n);
      std::memcpy(dst, out + 4 * x, n);
      Step<SatSign, Invert>(src, dst, hueShift, sat16);
      std::memcpy(out + 4 * x, dst, n);
    }
  }
}

}  // namespace

void RunHlsWords(const FilterImage& im, HlsRowOp op, i32 hueShift, i32 saturation) {
  const i32 shift = hueShift & 255;
  if (op == kHlsBrightnessInvert)
    WordRows<0, true>(im, 0, 0);
  else if (saturation < 0)
    WordRows<-1, false>(im, shift, saturation);
  else if (saturation > 0)
    WordRows<1, false>(im, shift, saturation);
  else
    WordRows<0, false>(im, shift, 0);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

void RunHlsWords(const FilterImage&, HlsRowOp, i32, i32) {}

#endif
