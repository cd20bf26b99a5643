#include "LibFilter/HlsWords.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstring>

// Every function below takes AVX2 (clang spells the option otherwise),
// so the file builds without target options; the rows are reached only
// through the AVX2 level's entry.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#pragma GCC diagnostic ignored "-Wpsabi"
#define WORDS_INLINE inline __attribute__((always_inline))

namespace {

WORDS_INLINE __m256i B8(i32 v) { return _mm256_set1_epi8(static_cast<char>(v)); }
WORDS_INLINE __m256i W16(i32 v) { return _mm256_set1_epi16(static_cast<short>(v)); }
WORDS_INLINE __m256 F32(float v) { return _mm256_set1_ps(v); }

// Byte planes hold 32 pixels: byte 4k + j of 128-bit lane L is pixel
// 8k + 4L + j of the step. Their words are the low and high halves of every
// lane (unpack with zero; packus restores the bytes); their quarters are the
// dwords of bytes 4k to 4k + 3 of each lane (packus of quarters 0 and 1 gives
// the low words).

// Quarter k of a plane as floats: the bytes themselves, or (Times256) 256
// times them, placed one byte up.
template <int k, bool Times256 = false>
WORDS_INLINE __m256 QuarterF(__m256i plane) {
  const char z = static_cast<char>(0x80);
  const char a = static_cast<char>(4 * k), b = static_cast<char>(4 * k + 1), c = static_cast<char>(4 * k + 2),
             d = static_cast<char>(4 * k + 3);
  const __m256i index = Times256 ? _mm256_setr_epi8(z, a, z, z, z, b, z, z, z, c, z, z, z, d, z, z, z, a, z, z, z, b, z,
                                                 z, z, c, z, z, z, d, z, z)
                              : _mm256_setr_epi8(a, z, z, z, b, z, z, z, c, z, z, z, d, z, z, z, a, z, z, z, b, z, z,
                                                 z, c, z, z, z, d, z, z, z);
  const __m256i dw = _mm256_shuffle_epi8(plane, index);
  return _mm256_cvtepi32_ps(dw);
}

// The two quotients of one quarter, truncated: the saturation
// (256 d + den / 2) / den and the hue's (42 a + d / 2) / d, for
// 0 <= a <= d <= den <= 255. Each is the nearest integer to a float quotient
// (the default rounding to nearest). 256 d / den is never a half (den would
// need the factor 512) and lies at least 1/(2 den) >= 1/510 from one. 42 a / d
// can be a half, so it is taken a little above, by less than the distance
// 1/(2 d) of any other value from a half; then the nearest integer is the
// truncated form's. Quotients: two divisions, 256 d / den from exact terms and
// 256 a / (256 d (1 - 2^-15) / 42), the true value times about 1 + 2^-15: a
// half goes up by at least 1.5e-5, more than the two roundings (5e-6 at 42),
// and any other value by less than 42 2^-15 < 1.3e-3 < 1/510.
// QuotientsShared: one reciprocal of 256 d den and the products that split
// it, with 42 a + 1/4 (a half 1/(4 d) up): within 1e-4. Three quarters of two
// divisions and one of the shared reciprocal keep both the divider and the
// multipliers busiest. d comes in as 256 d. A gray pixel (d = 0) gets a
// saturation of 0 (0 / 0 for black and white) and an undefined hue quotient
// (0 / 0, or 0 times an infinite reciprocal); the integer indefinite that the
// undefined ones convert to becomes 0 in the unsigned packs of the saturation
// and -128 in the signed packs of the hue quotient.
struct Quot {
  __m256i s, q;
};
WORDS_INLINE Quot QuotientsShared(__m256 d256, __m256 nf, __m256 af) {
  const __m256 r = _mm256_div_ps(F32(1.0f), _mm256_mul_ps(d256, nf));
  Quot o;
  o.s = _mm256_cvtps_epi32(_mm256_mul_ps(d256, _mm256_mul_ps(d256, r)));
  o.q = _mm256_cvtps_epi32(
      _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(af, F32(42.0f * 256.0f)), F32(64.0f)), _mm256_mul_ps(nf, r)));
  return o;
}
WORDS_INLINE Quot Quotients(__m256 d256, __m256 nf, __m256 a256) {
  Quot o;
  o.s = _mm256_cvtps_epi32(_mm256_div_ps(d256, nf));
  o.q = _mm256_cvtps_epi32(_mm256_div_ps(a256, _mm256_mul_ps(d256, F32(static_cast<float>((1.0 - 0x1p-15) / 42.0)))));
  return o;
}

// The per-call factors of the backward half.
struct Factors {
  __m256i sat;  // 2 (256 + saturation) when lowered, 2 (256 - saturation) when raised
  __m256i add;  // the saturation (raised)
};

// One word half of the ramp terms: m1 = l - e and m2 = l + e with
// e = (l s + 128) >> 8 up to lightness 128 and s less that above. A channel
// at ramp position t (0 to 42) is m1 + (2 e t + 21) / 42, that is m1 plus
// e t / 21 rounded (never a tie, as 2 e t is even and 21 odd): the product
// 8 t E rounded at bit 15 with E = (256 e 49932) >> 16, within 1.1 of
// 4096 e / 21, is off by less than 0.012, and e t / 21 lies at least 1/42
// from a half. Then (v 255 + 128) >> 8, which is v less one above 128; the
// inversion takes 255 less that, so it keeps 255 - m1 instead.
struct Ramp {
  __m256i m1;   // m1, or 255 - m1 for the inversion
  __m256i e;    // E
  __m256i top;  // the channel steps down by one above this (for the inversion, 255 less it)
};
template <int SatSign, bool Invert>
WORDS_INLINE Ramp RampTerms(__m256i l, __m256i s, const Factors& f) {
  const __m256i light = _mm256_cmpgt_epi16(l, W16(128));
  // The saturation change. s + ((s saturation) >> 8) is (s (256 + saturation)) >> 8 and
  // s + (((256 - s) saturation) >> 8) is saturation + ((s (256 - saturation)) >> 8):
  // one unsigned high product of 128 s (at most 2^15) and twice the factor (at most 510).
  if constexpr (SatSign != 0) s = _mm256_mulhi_epu16(_mm256_slli_epi16(s, 7), f.sat);
  if constexpr (SatSign > 0) s = _mm256_add_epi16(s, f.add);
  // (2 l) (64 s) rounded at bit 15 is (l s + 128) >> 8; both factors stay
  // below 2^15. A lowered saturation stays below 256, so then l (128 s).
  const __m256i s128 = _mm256_slli_epi16(s, 7);
  const __m256i p = SatSign < 0 ? _mm256_mulhrs_epi16(l, s128)
                                : _mm256_mulhrs_epi16(_mm256_add_epi16(l, l), _mm256_slli_epi16(s, 6));
  const __m256i e = _mm256_blendv_epi8(p, _mm256_sub_epi16(s, p), light);
  Ramp o;
  o.m1 = _mm256_sub_epi16(l, e);
  // Where the saturation is 0 every channel takes (l 255) >> 8, l less one
  // from 1 up. There e = 0 and every ramp gives l, so the channel's step down
  // by one moves from above 128 to above 0. A lowered 128 s is 0 there and at
  // least 128 elsewhere, so it gives the step's bound in one minimum.
  if constexpr (SatSign < 0) {
    o.top = _mm256_min_epi16(s128, W16(128));
  } else {
    o.top = W16(Invert ? 127 : 128);
    if constexpr (SatSign == 0) {
      const __m256i flat = _mm256_and_si256(_mm256_cmpeq_epi16(s, _mm256_setzero_si256()), W16(128));
      o.top = Invert ? _mm256_add_epi16(o.top, flat) : _mm256_sub_epi16(o.top, flat);
    }
  }
  if constexpr (Invert) o.m1 = _mm256_sub_epi16(W16(255), o.m1);
  o.e = _mm256_mulhi_epu16(_mm256_slli_epi16(e, 8), W16(49932));
  return o;
}

// One channel half from its ramp positions t (words).
template <bool Invert>
WORDS_INLINE __m256i ChannelHalf(const Ramp& k, __m256i t) {
  const __m256i rise = _mm256_mulhrs_epi16(_mm256_slli_epi16(t, 3), k.e);
  if constexpr (Invert) {
    // 255 - v, and one more where v steps down (255 - v below 255 less the step).
    const __m256i w = _mm256_sub_epi16(k.m1, rise);
    return _mm256_sub_epi16(w, _mm256_cmpgt_epi16(k.top, w));
  } else {
    const __m256i v = _mm256_add_epi16(k.m1, rise);
    return _mm256_add_epi16(v, _mm256_cmpgt_epi16(v, k.top));
  }
}

// One channel from its hue position x (bytes, any turn): the ramp position t
// is x on the rising ramp, 42 on the top, 170 - x falling and 0 below. The
// two word halves, low bytes and high bytes of every lane.
template <bool Invert>
WORDS_INLINE void Channel(const Ramp& lo, const Ramp& hi, __m256i x, __m256i* outLo, __m256i* outHi) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i t = _mm256_min_epu8(_mm256_min_epu8(x, B8(42)), _mm256_subs_epu8(B8(170), x));
  *outLo = ChannelHalf<Invert>(lo, _mm256_unpacklo_epi8(t, zero));
  *outHi = ChannelHalf<Invert>(hi, _mm256_unpackhi_epi8(t, zero));
}

// The forward half of 32 pixels: every value the channels need, and on the
// way the byte terms of the two divisions and of the hue.
struct Mid {
  __m256i h;            // hue with the shift (bytes)
  __m256i sLo, sHi;     // saturation (words)
  __m256i lLo, lHi;     // lightness (words)
  __m256i d, den, a;    // the divisions' terms (bytes)
  __m256i sector, neg;  // the top channel's sector with the shift, and where the hue goes below it (bytes)
};

// Planes r, g, b to the byte terms, lightness and the hue's sector; the same
// integer steps as RgbToHls.
WORDS_INLINE void ForwardBytes(__m256i r, __m256i g, __m256i b, __m256i hueShift, Mid& o) {
  const __m256i rgMax = _mm256_max_epu8(r, g), rgMin = _mm256_min_epu8(r, g);
  const __m256i mx = _mm256_max_epu8(rgMax, b), mn = _mm256_min_epu8(rgMin, b);
  const __m256i mid = _mm256_max_epu8(rgMin, _mm256_min_epu8(rgMax, b));
  o.d = _mm256_sub_epi8(mx, mn);
  o.a = _mm256_sub_epi8(mx, mid);
  // Lightness above 128 exactly when mx + mn reaches 256, where the byte sum
  // wraps below mx. The saturation's denominator is then
  // 510 - mx - mn = -2 - sum (mod 256), else sum. Black and white get 0, and
  // their saturation 0 / 0 comes out 0 too.
  const __m256i sum = _mm256_add_epi8(mx, mn);
  const __m256i dark = _mm256_cmpeq_epi8(_mm256_max_epu8(sum, mx), sum);
  o.den = _mm256_blendv_epi8(_mm256_sub_epi8(B8(-2), sum), sum, dark);

  // Hue: with u = 42 - q, the top channel's sector (with the shift) plus or
  // minus u: plus when the channel after the top (red, green, blue in turn)
  // is the bottom one.
  const __m256i rTop = _mm256_cmpeq_epi8(r, mx), gTop = _mm256_cmpeq_epi8(g, mx);
  const __m256i plus = _mm256_blendv_epi8(_mm256_blendv_epi8(_mm256_cmpeq_epi8(g, mn), _mm256_cmpeq_epi8(r, mn), gTop),
                                          _mm256_cmpeq_epi8(b, mn), rTop);
  o.sector = _mm256_blendv_epi8(
      _mm256_blendv_epi8(_mm256_add_epi8(hueShift, B8(170)), _mm256_add_epi8(hueShift, B8(85)), gTop), hueShift, rTop);
  o.neg = _mm256_xor_si256(plus, B8(0xFE));

  // Lightness ((mx + mn) 256 + 255) / 510 in words: (sum + 2) >> 1 above 128, else (sum + 1) >> 1.
  // The words of mx + mn are the byte sum with its carry, one where it wrapped.
  const __m256i carry = _mm256_andnot_si256(dark, B8(1));
  const __m256i sumLo = _mm256_unpacklo_epi8(sum, carry);
  const __m256i sumHi = _mm256_unpackhi_epi8(sum, carry);
  o.lLo = _mm256_avg_epu16(sumLo, _mm256_srli_epi16(sumLo, 8));
  o.lHi = _mm256_avg_epu16(sumHi, _mm256_srli_epi16(sumHi, 8));
}

// The two divisions and the hue of 32 pixels from their byte terms.
WORDS_INLINE void ForwardQuotients(Mid& o) {
  const __m256i d = o.d, den = o.den, a = o.a;
  const Quot qt[4] = {Quotients(QuarterF<0, true>(d), QuarterF<0>(den), QuarterF<0, true>(a)),
                      Quotients(QuarterF<1, true>(d), QuarterF<1>(den), QuarterF<1, true>(a)),
                      Quotients(QuarterF<2, true>(d), QuarterF<2>(den), QuarterF<2, true>(a)),
                      QuotientsShared(QuarterF<3, true>(d), QuarterF<3>(den), QuarterF<3>(a))};
  o.sLo = _mm256_packus_epi32(qt[0].s, qt[1].s);
  o.sHi = _mm256_packus_epi32(qt[2].s, qt[3].s);
  const __m256i q =
      _mm256_packs_epi16(_mm256_packs_epi32(qt[0].q, qt[1].q), _mm256_packs_epi32(qt[2].q, qt[3].q));

  const __m256i u = _mm256_sub_epi8(B8(42), q);
  // A gray pixel's hue is 170 (it counts only where a raised saturation
  // colours it): red is its top, blue its bottom, so the sector is the shift's
  // and the sign plus, and its quotient of -128 gives u = 170.
  o.h = _mm256_add_epi8(o.sector, _mm256_sign_epi8(u, o.neg));
}

// The planes of 32 pixels: each lane's four pixels of a load to (blue x4,
// green x4, red x4, byte 3 x4), then a 4x4 transpose of dwords.
WORDS_INLINE void Load(const u8* in, __m256i hueShift, Mid& m) {
  const __m256i split = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                                         13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m256i p[4] = {
      _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)), split),
      _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32)), split),
      _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 64)), split),
      _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 96)), split)};
  const __m256i t0 = _mm256_unpacklo_epi32(p[0], p[1]), t1 = _mm256_unpackhi_epi32(p[0], p[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(p[2], p[3]), t3 = _mm256_unpackhi_epi32(p[2], p[3]);
  ForwardBytes(_mm256_unpacklo_epi64(t1, t3), _mm256_unpackhi_epi64(t0, t2), _mm256_unpacklo_epi64(t0, t2), hueShift, m);
}

// The new channels of 32 pixels into out; out's byte 3 stays.
template <int SatSign, bool Invert>
WORDS_INLINE void Store(const Mid& m, u8* out, const Factors& f) {
  const Ramp lo = RampTerms<SatSign, Invert>(m.lLo, m.sLo, f);
  const Ramp hi = RampTerms<SatSign, Invert>(m.lHi, m.sHi, f);
  __m256i rLo, rHi, gLo, gHi, bLo, bHi;
  Channel<Invert>(lo, hi, _mm256_add_epi8(m.h, B8(85)), &rLo, &rHi);
  Channel<Invert>(lo, hi, m.h, &gLo, &gHi);
  Channel<Invert>(lo, hi, _mm256_add_epi8(m.h, B8(171)), &bLo, &bHi);
  // Every channel word is 0..255: blue and green to the low and high byte of
  // a word, then red beside them. Bytes 0 to 7 of every lane are loads 0 and
  // 1, bytes 8 to 15 loads 2 and 3.
  const __m256i bg0 = _mm256_or_si256(bLo, _mm256_slli_epi16(gLo, 8));
  const __m256i bg1 = _mm256_or_si256(bHi, _mm256_slli_epi16(gHi, 8));
  const __m256i o[4] = {_mm256_unpacklo_epi16(bg0, rLo), _mm256_unpackhi_epi16(bg0, rLo),
                        _mm256_unpacklo_epi16(bg1, rHi), _mm256_unpackhi_epi16(bg1, rHi)};
  const __m256i byte3 = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
#define HLS_STORE(k)                                              \
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * k), \
                      _mm256_blendv_epi8(o[k], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + 32 * k)), byte3))
  HLS_STORE(0);
  HLS_STORE(1);
  HLS_STORE(2);
  HLS_STORE(3);
#undef HLS_STORE
}

template <int SatSign, bool Invert>
void WordRows(const FilterImage& im, i32 shift, i32 saturation) {
  // Half a turn for the inversion: then the complement keeps the hue.
  const __m256i hueShift = B8(Invert ? 128 : shift);
  const Factors f{W16(2 * (SatSign < 0 ? 256 + saturation : 256 - saturation)), W16(saturation)};
  for (i32 y = 0; y < im.height; ++y) {
    const u8* in = SrcRow(im, y);
    u8* out = OutRow(im, y);
    const i32 whole = im.width & ~31;
    // Three passes over a few blocks at a time, through a small buffer: the
    // byte terms, the divisions, the channels. Each pass holds few values, so
    // its blocks overlap in the processor's window, and no long chain of one
    // block fills the window's queue ahead of the next block's work.
    constexpr i32 kBlocks = 16;
    alignas(32) Mid mids[kBlocks];
    for (i32 x0 = 0; x0 < whole; x0 += 32 * kBlocks) {
      const i32 n = (whole - x0) / 32 < kBlocks ? (whole - x0) / 32 : kBlocks;
      for (i32 k = 0; k < n; ++k) Load(in + 4 * (x0 + 32 * k), hueShift, mids[k]);
      for (i32 k = 0; k < n; ++k) ForwardQuotients(mids[k]);
      for (i32 k = 0; k < n; ++k) Store<SatSign, Invert>(mids[k], out + 4 * (x0 + 32 * k), f);
    }
    if (whole < im.width) {
      // The last pixels through a block on the stack, so nothing past the row is touched.
      const size_t n = static_cast<size_t>(im.width - whole) * 4;
      alignas(32) u8 src[128] = {}, dst[128] = {};
      std::memcpy(src, in + 4 * whole, n);
      std::memcpy(dst, out + 4 * whole, n);
      Mid m;
      Load(src, hueShift, m);
      ForwardQuotients(m);
      Store<SatSign, Invert>(m, dst, f);
      std::memcpy(out + 4 * whole, dst, n);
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
