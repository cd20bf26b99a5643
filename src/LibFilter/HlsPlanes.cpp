#include "LibFilter/HlsPlanes.h"

#if defined(__x86_64__)
#include <immintrin.h>

// Every vector function carries the set it needs, so the file builds without
// target options and nothing runs before the processor has reported the set.
#define PLANES_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#define PLANES_INLINE PLANES_TARGET inline __attribute__((always_inline))

namespace {

// Byte tables: the reciprocals of the two divisions and the permutes between
// pixels and planes.
struct PlaneTables {
  // floor(65536 / d) as low and high bytes (65535 for 1; 0 is never looked up).
  alignas(64) u8 recipLo[256];
  alignas(64) u8 recipHi[256];
  // From two pixel registers: blue of their 32 pixels, then green; red.
  alignas(64) u8 splitBg[64];
  alignas(64) u8 splitR[64];
  // From the blue and green planes: the (blue, green) pairs of pixels 0-31, of 32-63.
  alignas(64) u8 joinBg[2][64];
  // From a pair register and the red plane: pixel register k (pixels 16k to 16k + 15).
  alignas(64) u8 joinPx[4][64];
};

PlaneTables MakePlaneTables() {
  PlaneTables t{};
  for (u32 d = 1; d < 256; ++d) {
    const u32 r = d == 1 ? 65535 : 65536 / d;
    t.recipLo[d] = static_cast<u8>(r);
    t.recipHi[d] = static_cast<u8>(r >> 8);
  }
  for (u32 j = 0; j < 32; ++j) {
    t.splitBg[j] = static_cast<u8>(4 * j);
    t.splitBg[32 + j] = static_cast<u8>(4 * j + 1);
    t.splitR[j] = t.splitR[32 + j] = static_cast<u8>(4 * j + 2);
    for (u32 half = 0; half < 2; ++half) {
      t.joinBg[half][2 * j] = static_cast<u8>(32 * half + j);
      t.joinBg[half][2 * j + 1] = static_cast<u8>(64 + 32 * half + j);
    }
  }
  for (u32 k = 0; k < 4; ++k)
    for (u32 m = 0; m < 16; ++m) {
      const u32 i = 16 * k + m, pair = 2 * (i - 32 * (k / 2));
      t.joinPx[k][4 * m] = static_cast<u8>(pair);
      t.joinPx[k][4 * m + 1] = static_cast<u8>(pair + 1);
      t.joinPx[k][4 * m + 2] = t.joinPx[k][4 * m + 3] = static_cast<u8>(64 + i);
    }
  return t;
}

const PlaneTables kTables = MakePlaneTables();

struct PlaneConsts {
  __m512i recipLo[4], recipHi[4];
  __m512i splitBg, splitR, joinBg[2], joinPx[4];
  __m512i lowHalves, highHalves;  // 64-bit lanes: the low, the high 256 bits of two registers
  __m512i hueShift;  // bytes
  __m512i sat16;     // words: saturation * 16
};

PLANES_INLINE __m512i Load64(const void* p) { return _mm512_loadu_si512(p); }

// Words from bytes: the low half takes bytes 0-7 of every 128-bit lane, the
// high half bytes 8-15; packing the two halves restores the byte order.
PLANES_INLINE __m512i WidenLo(__m512i v) { return _mm512_unpacklo_epi8(v, _mm512_setzero_si512()); }
PLANES_INLINE __m512i WidenHi(__m512i v) { return _mm512_unpackhi_epi8(v, _mm512_setzero_si512()); }
PLANES_INLINE __m512i W16(i32 v) { return _mm512_set1_epi16(static_cast<short>(v)); }
PLANES_INLINE __m512i B8(i32 v) { return _mm512_set1_epi8(static_cast<char>(v)); }

// A 256-entry byte table held in four registers; top holds bit 7 of every index.
PLANES_INLINE __m512i Lookup256(const __m512i* table, __m512i index, __mmask64 top) {
  return _mm512_mask_blend_epi8(top, _mm512_permutex2var_epi8(table[0], index, table[1]),
                                _mm512_permutex2var_epi8(table[2], index, table[3]));
}

// n / d truncated, for n < 65536 and 1 <= d <= 255, rcp the table's entry
// for d: the product n rcp / 65536 falls short of n / d by less than one, so
// one correction makes the quotient exact.
PLANES_INLINE __m512i Divide(__m512i n, __m512i d, __m512i rcp) {
  const __m512i q = _mm512_mulhi_epu16(n, rcp);
  const __m512i rem = _mm512_sub_epi16(n, _mm512_mullo_epi16(q, d));
  return _mm512_mask_add_epi16(q, _mm512_cmpge_epu16_mask(rem, d), q, W16(1));
}

// The ramp terms of one word half: n = dm t + base gives the channel as n / 42.
struct RampHalf {
  __m512i dm, base;
};

template <int SatSign>
PLANES_INLINE RampHalf RampTerms(__m512i l, __m512i s, __mmask32 light, __m512i sat16) {
  // (s saturation) >> 8 and ((256 - s) saturation) >> 8: both factors times 16
  // stay in a signed word, and the high word of the product is the shift.
  if constexpr (SatSign < 0) s = _mm512_add_epi16(s, _mm512_mulhi_epi16(_mm512_slli_epi16(s, 4), sat16));
  if constexpr (SatSign > 0)
    s = _mm512_add_epi16(s, _mm512_mulhi_epi16(_mm512_slli_epi16(_mm512_sub_epi16(W16(256), s), 4), sat16));
  // (l s + 128) >> 8 as the rounded high product of l * 8 and s * 16.
  const __m512i p = _mm512_mulhrs_epi16(_mm512_slli_epi16(l, 3), _mm512_slli_epi16(s, 4));
  // m2 = l + e and m1 = l - e.
  const __m512i e = _mm512_mask_sub_epi16(p, light, s, p);
  const __m512i m1 = _mm512_sub_epi16(l, e);
  RampHalf o;
  o.dm = _mm512_add_epi16(e, e);
  o.base = _mm512_add_epi16(_mm512_mullo_epi16(m1, W16(42)), W16(21));
  // A gray result is (l 255) >> 8, which is l less one from 1 to 128; the
  // ramp (dm = 0) gives l corrected above 128 only. A raised saturation is
  // never 0.
  if constexpr (SatSign > 0) return o;
  const __mmask32 gray = _mm512_cmpeq_epi16_mask(s, _mm512_setzero_si512());
  const __mmask32 lower = _mm512_mask_cmplt_epu16_mask(gray, _mm512_sub_epi16(l, W16(1)), W16(128));
  o.base = _mm512_mask_sub_epi16(o.base, lower, o.base, W16(42));
  return o;
}

// One channel half: n / 42 exactly for n < 61680, then (v 255 + 128) >> 8,
// which is v less one above 128.
PLANES_INLINE __m512i ChannelHalf(const RampHalf& k, __m512i t) {
  const __m512i n = _mm512_add_epi16(_mm512_mullo_epi16(k.dm, t), k.base);
  const __m512i v = _mm512_srli_epi16(_mm512_mulhi_epu16(n, W16(49933)), 5);
  return _mm512_mask_sub_epi16(v, _mm512_cmpgt_epu16_mask(v, W16(128)), v, W16(1));
}

// One channel from its hue position x: the ramp position t is x on the rising
// ramp, 42 on the top, 170 - x on the falling ramp and 0 below.
PLANES_INLINE __m512i Channel(const RampHalf& lo, const RampHalf& hi, __m512i x) {
  const __m512i t = _mm512_min_epu8(_mm512_min_epu8(x, B8(42)), _mm512_subs_epu8(B8(170), x));
  return _mm512_packus_epi16(ChannelHalf(lo, WidenLo(t)), ChannelHalf(hi, WidenHi(t)));
}

template <u32 Op, int SatSign>
PLANES_INLINE void Block(const PlaneConsts& c, __m512i r, __m512i g, __m512i b, __m512i* nr, __m512i* ng,
                         __m512i* nb) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i mx = _mm512_max_epu8(r, _mm512_max_epu8(g, b));
  const __m512i mn = _mm512_min_epu8(r, _mm512_min_epu8(g, b));
  const __m512i d = _mm512_sub_epi8(mx, mn);
  // r + g + b - mx - mn wraps to the middle channel exactly.
  const __m512i mid = _mm512_sub_epi8(_mm512_sub_epi8(_mm512_add_epi8(_mm512_add_epi8(r, g), b), mx), mn);
  const __mmask64 flat = _mm512_cmpeq_epi8_mask(d, zero);
  // A gray pixel divides by 1, so both of its quotients are 0.
  const __m512i d1 = _mm512_max_epu8(d, B8(1));
  const __m512i low7 = B8(0x7F);

  // Lightness and the saturation's denominator, in words.
  // mx + mn as byte pairs times (1, 1).
  const __m512i sumLo = _mm512_maddubs_epi16(_mm512_unpacklo_epi8(mx, mn), B8(1));
  const __m512i sumHi = _mm512_maddubs_epi16(_mm512_unpackhi_epi8(mx, mn), B8(1));
  // Lightness above 128 exactly when the sum reaches 256; then
  // (sum 256 + 255) / 510 = (sum + 2) >> 1, else (sum + 1) >> 1.
  const __mmask32 lightLo = _mm512_test_epi16_mask(sumLo, W16(256));
  const __mmask32 lightHi = _mm512_test_epi16_mask(sumHi, W16(256));
  const __m512i lLo = _mm512_avg_epu16(sumLo, _mm512_srli_epi16(sumLo, 8));
  const __m512i lHi = _mm512_avg_epu16(sumHi, _mm512_srli_epi16(sumHi, 8));
  const __m512i denLo = _mm512_max_epu16(_mm512_mask_sub_epi16(sumLo, lightLo, W16(510), sumLo), W16(1));
  const __m512i denHi = _mm512_max_epu16(_mm512_mask_sub_epi16(sumHi, lightHi, W16(510), sumHi), W16(1));
  const __m512i den = _mm512_packus_epi16(denLo, denHi);  // at most 255

  // The reciprocals of d and the denominator, as words.
  const __mmask64 dTop = _mm512_movepi8_mask(d1), denTop = _mm512_movepi8_mask(den);
  const __m512i rdL = Lookup256(c.recipLo, d1, dTop), rdH = Lookup256(c.recipHi, d1, dTop);
  const __m512i rnL = Lookup256(c.recipLo, den, denTop), rnH = Lookup256(c.recipHi, den, denTop);

  // Hue quotient ((mx - mid) 42 + d / 2) / d, numerator as byte pairs times (42, 1).
  const __m512i a = _mm512_sub_epi8(mx, mid);
  const __m512i dHalf = _mm512_and_si512(_mm512_srli_epi16(d, 1), low7);
  const __m512i q42 = W16(42 | (1 << 8));
  const __m512i qLo = Divide(_mm512_maddubs_epi16(_mm512_unpacklo_epi8(a, dHalf), q42), WidenLo(d1),
                             _mm512_unpacklo_epi8(rdL, rdH));
  const __m512i qHi = Divide(_mm512_maddubs_epi16(_mm512_unpackhi_epi8(a, dHalf), q42), WidenHi(d1),
                             _mm512_unpackhi_epi8(rdL, rdH));
  const __m512i q = _mm512_packus_epi16(qLo, qHi);

  // Saturation (d 256 + den / 2) / den, numerator as (den / 2, d) byte pairs.
  const __m512i denHalf = _mm512_and_si512(_mm512_srli_epi16(den, 1), low7);
  const __m512i sLo = Divide(_mm512_unpacklo_epi8(denHalf, d), denLo, _mm512_unpacklo_epi8(rnL, rnH));
  const __m512i sHi = Divide(_mm512_unpackhi_epi8(denHalf, d), denHi, _mm512_unpackhi_epi8(rnL, rnH));

  // Hue by the top channel and the order of the other two, modulo 256 in bytes.
  const __m512i hRed = _mm512_mask_blend_epi8(_mm512_cmpge_epu8_mask(g, b), _mm512_sub_epi8(q, B8(42)),
                                              _mm512_sub_epi8(B8(42), q));
  const __m512i hGreen = _mm512_mask_blend_epi8(_mm512_cmpge_epu8_mask(r, b), _mm512_sub_epi8(B8(127), q),
                                                _mm512_add_epi8(B8(43), q));
  const __m512i hBlue = _mm512_mask_blend_epi8(_mm512_cmpge_epu8_mask(g, r), _mm512_sub_epi8(B8(212), q),
                                               _mm512_add_epi8(B8(128), q));
  __m512i h = _mm512_mask_blend_epi8(_mm512_cmpeq_epi8_mask(g, mx), hBlue, hGreen);
  h = _mm512_mask_blend_epi8(_mm512_cmpeq_epi8_mask(r, mx), h, hRed);
  h = _mm512_mask_mov_epi8(h, flat, B8(170));
  h = _mm512_add_epi8(h, c.hueShift);

  const RampHalf lo = RampTerms<SatSign>(lLo, sLo, lightLo, c.sat16);
  const RampHalf hi = RampTerms<SatSign>(lHi, sHi, lightHi, c.sat16);
  *nr = Channel(lo, hi, _mm512_add_epi8(h, B8(85)));
  *ng = Channel(lo, hi, h);
  *nb = Channel(lo, hi, _mm512_add_epi8(h, B8(171)));
  if constexpr (Op == kHlsBrightnessInvert) {
    const __m512i ones = _mm512_set1_epi32(-1);
    *nr = _mm512_xor_si512(*nr, ones);
    *ng = _mm512_xor_si512(*ng, ones);
    *nb = _mm512_xor_si512(*nb, ones);
  }
}

// 64 pixels from p to o; a partial step (Part) loads and stores only the first n.
template <u32 Op, int SatSign, bool Part>
PLANES_INLINE void Step(const PlaneConsts& c, const u8* p, u8* o, i32 n) {
  constexpr __mmask64 kColour = 0x7777777777777777ull;  // bytes 0 to 2 of each pixel
  __m512i px[4];
  __mmask64 store[4];
  for (i32 k = 0; k < 4; ++k) {
    if constexpr (Part) {
      // Masked-off bytes are neither read nor written, so nothing past the row is touched.
      const i32 v = n - 16 * k < 0 ? 0 : (n - 16 * k > 16 ? 16 : n - 16 * k);
      const __mmask64 m = v == 16 ? ~0ull : (1ull << (4 * v)) - 1;
      px[k] = _mm512_maskz_loadu_epi8(m, p + 64 * k);
      store[k] = m & kColour;
    } else {
      px[k] = Load64(p + 64 * k);
      store[k] = kColour;
    }
  }
  const __m512i bg01 = _mm512_permutex2var_epi8(px[0], c.splitBg, px[1]);
  const __m512i bg23 = _mm512_permutex2var_epi8(px[2], c.splitBg, px[3]);
  const __m512i b = _mm512_permutex2var_epi64(bg01, c.lowHalves, bg23);
  const __m512i g = _mm512_permutex2var_epi64(bg01, c.highHalves, bg23);
  const __m512i r = _mm512_permutex2var_epi64(_mm512_permutex2var_epi8(px[0], c.splitR, px[1]), c.lowHalves,
                                              _mm512_permutex2var_epi8(px[2], c.splitR, px[3]));
  __m512i nr, ng, nb;
  Block<Op, SatSign>(c, r, g, b, &nr, &ng, &nb);
  const __m512i pairs0 = _mm512_permutex2var_epi8(nb, c.joinBg[0], ng);
  const __m512i pairs1 = _mm512_permutex2var_epi8(nb, c.joinBg[1], ng);
  _mm512_mask_storeu_epi8(o, store[0], _mm512_permutex2var_epi8(pairs0, c.joinPx[0], nr));
  _mm512_mask_storeu_epi8(o + 64, store[1], _mm512_permutex2var_epi8(pairs0, c.joinPx[1], nr));
  _mm512_mask_storeu_epi8(o + 128, store[2], _mm512_permutex2var_epi8(pairs1, c.joinPx[2], nr));
  _mm512_mask_storeu_epi8(o + 192, store[3], _mm512_permutex2var_epi8(pairs1, c.joinPx[3], nr));
}

template <u32 Op, int SatSign>
PLANES_TARGET void PlaneRows(const FilterImage& im, i32 shift, i32 saturation) {
  PlaneConsts c;
  for (int i = 0; i < 4; ++i) {
    c.recipLo[i] = Load64(kTables.recipLo + 64 * i);
    c.recipHi[i] = Load64(kTables.recipHi + 64 * i);
    c.joinPx[i] = Load64(kTables.joinPx[i]);
  }
  c.splitBg = Load64(kTables.splitBg);
  c.splitR = Load64(kTables.splitR);
  c.joinBg[0] = Load64(kTables.joinBg[0]);
  c.joinBg[1] = Load64(kTables.joinBg[1]);
  c.lowHalves = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0);
  c.highHalves = _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4);
  // Half a turn for the inversion: then the complement keeps the hue.
  c.hueShift = B8(Op == kHlsBrightnessInvert ? 128 : shift);
  c.sat16 = W16(saturation * 16);
  for (i32 y = 0; y < im.height; ++y) {
    const u8* in = SrcRow(im, y);
    u8* out = OutRow(im, y);
    i32 x = 0;
    for (; x + 64 <= im.width; x += 64) Step<Op, SatSign, false>(c, in + 4 * x, out + 4 * x, 64);
    if (x < im.width) Step<Op, SatSign, true>(c, in + 4 * x, out + 4 * x, im.width - x);
  }
}

}  // namespace

void RunHlsPlanes(const FilterImage& im, HlsRowOp op, i32 hueShift, i32 saturation) {
  const i32 shift = hueShift & 255;
  if (op == kHlsBrightnessInvert)
    PlaneRows<kHlsBrightnessInvert, 0>(im, 0, 0);
  else if (saturation < 0)
    PlaneRows<kHlsHueSaturation, -1>(im, shift, saturation);
  else if (saturation > 0)
    PlaneRows<kHlsHueSaturation, 1>(im, shift, saturation);
  else
    PlaneRows<kHlsHueSaturation, 0>(im, shift, 0);
}

#else

void RunHlsPlanes(const FilterImage&, HlsRowOp, i32, i32) {}

#endif
