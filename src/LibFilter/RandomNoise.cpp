#include "LibFilter/RandomNoise.h"

#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "LibApp/Random.h"
#include "LibDx/BlendRows.h"
#include "LibDx/PixelOp.h"
#include "LibFilter/FilterImage.h"
#include "LibFilter/LevelKernels.h"

namespace {

struct NoiseTableData {
  u8 v[kNoiseTableSize];
  NoiseTableData() {
    u32 state = kEngineRandomInitialState;
    for (u32 i = 0; i < kNoiseTableSize; ++i) v[i] = static_cast<u8>(NextEngineRandom(&state));
  }
};

const NoiseTableData g_noise;

using NoiseKernel = void (*)(const FilterImage& image, u32 index, i32 level);
// [colour][mode][bytes per pixel]
using NoiseKernelTable = NoiseKernel[2][kNoiseModeCount][5];

void NoNoise(const FilterImage&, u32, i32) {}

// The noise pixel at index i (advancing it), as the operation's source pixel.
template <u32 Bpp, bool Colour>
inline void NoisePixel(const u8* table, u32& i, const FilterChannels& fc, u8* s) {
  u32 r, g, b;
  if constexpr (Colour) {
    r = table[i & kNoiseTableMask];
    g = table[(i + 1) & kNoiseTableMask];
    b = table[(i + 2) & kNoiseTableMask];
    i += 3;
  } else {
    r = g = b = table[i & kNoiseTableMask];
    i += 1;
  }
  if constexpr (Bpp == 2) {
    const u32 p = Reduce16(r, fc, 0) | Reduce16(g, fc, 1) | Reduce16(b, fc, 2);
    s[0] = static_cast<u8>(p);
    s[1] = static_cast<u8>(p >> 8);
  } else {
    s[0] = static_cast<u8>(b);
    s[1] = static_cast<u8>(g);
    s[2] = static_cast<u8>(r);
    if constexpr (Bpp == 4) s[3] = 0;
  }
}

#if defined(__x86_64__)
// Colour noise pixels from the straight table, four a step: bytes red, green,
// blue of each pixel turned to blue, green, red, 0 by one byte shuffle. Reads
// 4 bytes past the last pixel's.
__attribute__((target("ssse3"))) i32 ColourNoiseSsse3(const u8* t, u8* out, i32 n) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  i32 k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 3 * k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), _mm_shuffle_epi8(b, order));
  }
  return k;
}

#endif

// Colour noise pixels from the straight table; returns how many were made.
using ColourNoiseFn = i32 (*)(const u8* t, u8* out, i32 n);

const LevelKernels<ColourNoiseFn>& ColourNoiseRows() {
#if defined(__x86_64__)
  static const ColourNoiseFn byLevel[kSimdLevelCount] = {nullptr, nullptr, ColourNoiseSsse3};
#else
  static const ColourNoiseFn byLevel[kSimdLevelCount] = {};
#endif
  static const LevelKernels<ColourNoiseFn> kernels(byLevel);
  return kernels;
}

// Steps of stepBytes table bytes each that start at index i and, with spare
// bytes read past a step's own, end before the table does; at most wanted.
inline i32 StepsBeforeTableEnd(u32 i, u32 stepBytes, u32 spare, i32 wanted) {
  const u32 at = i & kNoiseTableMask;
  if (wanted <= 0 || at + spare + stepBytes > kNoiseTableSize) return 0;
  const u32 room = (kNoiseTableSize - spare - at) / stepBytes;
  return room < static_cast<u32>(wanted) ? static_cast<i32>(room) : wanted;
}

#if defined(__x86_64__)
// GCC 12 warns about its own intrinsics' undefined first operands.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Normal and Add on 32-bit pixels with the noise made and mixed in the same
// step, sixteen pixels a step: the row kernels' exact byte results
// ((F w + D (256 - w)) >> 8, F the mode's result) without the noise buffer.
// Keep3: byte 3 stays the output's. Returns the pixels done (a multiple
// of 16, stopping short where the table would wrap within the reads),
// advancing i. Half: Normal at 128, the floor of the mean (see below).
template <bool Colour, bool Add, bool Opaque, bool Keep3, bool Half = false>
__attribute__((target("avx512f,avx512bw"))) i32 FusedNoiseRow512(const u8* table, u32& i, const u8* in, u8* out,
                                                                 i32 n, i32 level) {
  if constexpr (!Add && !Opaque && !Half) {
    if (level == 128) return FusedNoiseRow512<Colour, false, false, Keep3, true>(table, i, in, out, n, level);
  }
  constexpr u32 kStep = Colour ? 3 : 1;
  // Colour reads 64 bytes for each 48 used, gray 16.
  const i32 steps = StepsBeforeTableEnd(i, kStep * 16, 16, n / 16);
  if (steps == 0) return 0;
  const u8* t = table + (i & kNoiseTableMask);
  i += kStep * 16 * static_cast<u32>(steps);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i w = _mm512_set1_epi16(static_cast<short>(level));
  const __m512i wd = _mm512_set1_epi16(static_cast<short>(256 - level));
  constexpr __mmask64 kByte3 = 0x8888888888888888ull;
  // Colour: twelve bytes to each 128-bit lane, then red, green, blue turned to blue, green, red, 0.
  const __m512i spread = _mm512_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0);
  const __m512i order = _mm512_broadcast_i32x4(_mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1));
  const __m512i grey = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1));
  for (i32 k = 0; k < steps; ++k) {
    __m512i S;
    if constexpr (Colour) {
      S = _mm512_shuffle_epi8(_mm512_permutexvar_epi32(spread, _mm512_loadu_si512(t + 48 * k)), order);
    } else {
      S = _mm512_shuffle_epi8(_mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16 * k))),
                              grey);
    }
    const __m512i D = _mm512_loadu_si512(in + 64 * k);
    __m512i F = Add ? _mm512_adds_epu8(S, D) : S;
    if constexpr (Half) {
      const __m512i ones = _mm512_set1_epi8(-1);
      F = _mm512_xor_si512(_mm512_avg_epu8(_mm512_xor_si512(F, ones), _mm512_xor_si512(D, ones)), ones);
    } else if constexpr (!Opaque) {
      const __m512i lo = _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpacklo_epi8(F, zero), w),
                                                            _mm512_mullo_epi16(_mm512_unpacklo_epi8(D, zero), wd)),
                                           8);
      const __m512i hi = _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpackhi_epi8(F, zero), w),
                                                            _mm512_mullo_epi16(_mm512_unpackhi_epi8(D, zero), wd)),
                                           8);
      F = _mm512_packus_epi16(lo, hi);
    }
    if constexpr (Keep3) F = _mm512_mask_blend_epi8(kByte3, F, _mm512_loadu_si512(out + 64 * k));
    _mm512_storeu_si512(out + 64 * k, F);
  }
  return steps * 16;
}

// Eight pixels' noise bytes for step k8. Colour: a load from four bytes
// before the step's 24 puts pixels 0 to 3 at bytes 4 to 15 of the low lane
// and pixels 4 to 7 at bytes 0 to 11 of the high one, so each lane's shuffle
// picks its own (red, green, blue); grey: both lanes the step's eight bytes.
template <bool Colour>
__attribute__((target("avx2"), always_inline)) inline __m256i NoiseLoad256(const u8* t, i32 k8) {
  if constexpr (Colour) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 24 * k8 - 4));
  return _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + 8 * k8)));
}

// The shuffle that puts a NoiseLoad256's bytes in pixel order in each lane
// (blue, green, red, 0; grey: the one byte three times).
template <bool Colour>
__attribute__((target("avx2"), always_inline)) inline __m256i NoisePixelOrder256() {
  return Colour ? _mm256_setr_epi8(6, 5, 4, -1, 9, 8, 7, -1, 12, 11, 10, -1, 15, 14, 13, -1, 2, 1, 0, -1, 5, 4, 3,
                                   -1, 8, 7, 6, -1, 11, 10, 9, -1)
                : _mm256_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1, 4, 4, 4, -1, 5, 5, 5, -1, 6, 6,
                                   6, -1, 7, 7, 7, -1);
}

// Two steps a turn: the loop's own counting is a fair part of so short a body.
template <class Step>
__attribute__((target("avx2"), always_inline)) inline void TwoStepsATurn(i32 steps, Step& step) {
  i32 k8 = 0;
  for (; k8 + 2 <= steps; k8 += 2) {
    step(k8);
    step(k8 + 1);
  }
  if (k8 < steps) step(k8);
}

// Normal with opacity w (not 128), eight pixels a step, on byte pairs with
// one pair multiply per sixteen bytes. Below 128, D + floor((N - D) w / 256)
// is (N, D) times (w, -w) summed; above 128 it is N + floor((D - N)(256 - w)
// / 256), the same with the two swapped. The floor lies in -127..126, the
// high byte of its lane's sum, and goes onto the base as a wrapping byte.
// The even bytes (0 and 2) of D stay in the low halves of 16-bit lanes and
// the noise's come into the high halves by a shuffle and a byte blend, the
// odd bytes the other way round, so nothing is unpacked or packed. A zero
// weight in byte 3's pairs keeps the backdrop's byte 3 in place; Blend3
// takes it from the output.
template <bool Colour, bool NoiseBase, bool Keep3, bool Blend3>
__attribute__((target("avx2"))) inline void NormalNoisePairs256(const u8* t, const u8* in, u8* out, i32 steps,
                                                                    i32 level) {
  const i32 w = NoiseBase ? 256 - level : level;
  // (low byte's weight, high byte's) in each 16-bit lane.
  const short up = static_cast<short>((-w & 0xFF) | ((w & 0xFF) << 8));
  const short down = static_cast<short>((w & 0xFF) | ((-w & 0xFF) << 8));
  const __m256i wEven = _mm256_set1_epi16(NoiseBase ? down : up);
  __m256i wOdd = _mm256_set1_epi16(NoiseBase ? up : down);
  if constexpr (Keep3 && !NoiseBase && !Blend3)
    wOdd = _mm256_and_si256(wOdd, _mm256_set1_epi32(0x0000FFFF));
  const __m256i highBytes = _mm256_set1_epi16(static_cast<short>(0xFF00));
  const __m256i byte3 = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i evenOrder =
      Colour ? _mm256_setr_epi8(-1, 6, -1, 4, -1, 9, -1, 7, -1, 12, -1, 10, -1, 15, -1, 13, -1, 2, -1, 0, -1, 5, -1, 3,
                                -1, 8, -1, 6, -1, 11, -1, 9)
             : _mm256_setr_epi8(-1, 0, -1, 0, -1, 1, -1, 1, -1, 2, -1, 2, -1, 3, -1, 3, -1, 4, -1, 4, -1, 5, -1, 5,
                                -1, 6, -1, 6, -1, 7, -1, 7);
  const __m256i oddOrder =
      Colour ? _mm256_setr_epi8(5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 14, -1, -1, -1, 1, -1, -1, -1, 4, -1,
                                -1, -1, 7, -1, -1, -1, 10, -1, -1, -1)
             : _mm256_setr_epi8(0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3, -1, -1, -1, 4, -1, -1, -1, 5, -1,
                                -1, -1, 6, -1, -1, -1, 7, -1, -1, -1);
  const __m256i order = NoisePixelOrder256<Colour>();
  auto step = [&](i32 k8) __attribute__((always_inline, target("avx2"))) {
    __m256i n = NoiseLoad256<Colour>(t, k8);
    __m256i D = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32 * k8));
    // One load each: the compiler would otherwise load them again into each use.
    asm("" : "+x"(n), "+x"(D));
    const __m256i even = _mm256_blendv_epi8(D, _mm256_shuffle_epi8(n, evenOrder), highBytes);
    const __m256i odd = _mm256_blendv_epi8(_mm256_shuffle_epi8(n, oddOrder), D, highBytes);
    const __m256i delta = _mm256_blendv_epi8(_mm256_srli_epi16(_mm256_maddubs_epi16(even, wEven), 8),
                                             _mm256_maddubs_epi16(odd, wOdd), highBytes);
    __m256i F = _mm256_add_epi8(NoiseBase ? _mm256_shuffle_epi8(n, order) : D, delta);
    if constexpr (Blend3)
      F = _mm256_blendv_epi8(F, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + 32 * k8)), byte3);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * k8), F);
  };
  TwoStepsATurn(steps, step);
}

// Normal at opacity 128, eight pixels a step. (N 128 + D 128) >> 8 is the
// floor of the two bytes' mean, and the complement of the rounded-up mean of
// the complements: ~avg(~N, ~D). Byte 3 of the noise is 0, so without Keep3
// it comes out as D >> 1, the mix with 0; with Keep3 it is the output's.
template <bool Colour, bool Keep3, bool Blend3>
__attribute__((target("avx2"))) inline void HalfNoiseSteps256(const u8* t, const u8* in, u8* out, i32 steps) {
  const __m256i ones = _mm256_set1_epi8(-1);
  const __m256i byte3 = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i order = NoisePixelOrder256<Colour>();
  auto step = [&](i32 k8) __attribute__((always_inline, target("avx2"))) {
    __m256i n = NoiseLoad256<Colour>(t, k8);
    const __m256i D = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32 * k8));
    const __m256i notN = _mm256_xor_si256(_mm256_shuffle_epi8(n, order), ones);
    __m256i F = _mm256_xor_si256(_mm256_avg_epu8(notN, _mm256_xor_si256(D, ones)), ones);
    if constexpr (Keep3)
      F = _mm256_blendv_epi8(F, Blend3 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + 32 * k8)) : D,
                             byte3);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * k8), F);
  };
  TwoStepsATurn(steps, step);
}

// The same rows eight pixels a step in AVX2.
template <bool Colour, bool Add, bool Opaque, bool Keep3>
__attribute__((target("avx2"))) i32 FusedNoiseRow256(const u8* table, u32& i, const u8* in, u8* out, i32 n,
                                                     i32 level) {
  constexpr u32 kStep = Colour ? 3 : 1;
  // Colour reads 32 bytes for each 24 used, gray 8; colour Normal with
  // opacity from 4 bytes before its first.
  constexpr u32 kLead = Colour && !Add && !Opaque ? 4 : 0;
  const i32 steps = (i & kNoiseTableMask) < kLead ? 0 : StepsBeforeTableEnd(i, kStep * 8, 16, n / 8);
  if (steps == 0) return 0;
  const u8* t = table + (i & kNoiseTableMask);
  i += kStep * 8 * static_cast<u32>(steps);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i w = _mm256_set1_epi16(static_cast<short>(level));
  const __m256i wd = _mm256_set1_epi16(static_cast<short>(256 - level));
  const __m256i byte3 = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  // Colour: twelve bytes to each 128-bit lane, then red, green, blue turned to blue, green, red, 0.
  const __m256i spread = _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0);
  const __m256i order =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1));
  const __m256i grey =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1));
  if constexpr (!Add && !Opaque) {
    if (level == 128) {
      if (Keep3 && in == out)
        HalfNoiseSteps256<Colour, Keep3, false>(t, in, out, steps);
      else
        HalfNoiseSteps256<Colour, Keep3, Keep3>(t, in, out, steps);
    } else if (level < 128) {
      if (Keep3 && in == out)
        NormalNoisePairs256<Colour, false, Keep3, false>(t, in, out, steps, level);
      else
        NormalNoisePairs256<Colour, false, Keep3, Keep3>(t, in, out, steps, level);
    } else {
      NormalNoisePairs256<Colour, true, Keep3, Keep3>(t, in, out, steps, level);
    }
    return steps * 8;
  }
  for (i32 k = 0; k < steps; ++k) {
    __m256i S;
    if constexpr (Colour) {
      S = _mm256_shuffle_epi8(
          _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 24 * k)), spread),
          order);
    } else {
      S = _mm256_shuffle_epi8(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + 8 * k))),
                              grey);
    }
    const __m256i D = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32 * k));
    __m256i F = Add ? _mm256_adds_epu8(S, D) : S;
    if constexpr (!Opaque) {
      const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(F, zero), w),
                                                            _mm256_mullo_epi16(_mm256_unpacklo_epi8(D, zero), wd)),
                                           8);
      const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(F, zero), w),
                                                            _mm256_mullo_epi16(_mm256_unpackhi_epi8(D, zero), wd)),
                                           8);
      F = _mm256_packus_epi16(lo, hi);
    }
    if constexpr (Keep3)
      F = _mm256_blendv_epi8(F, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + 32 * k)), byte3);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * k), F);
  }
  return steps * 8;
}
#pragma GCC diagnostic pop
#endif

// The fused rows of every form: [colour][add][opaque][keep byte 3].
using FusedNoiseFn = i32 (*)(const u8* table, u32& i, const u8* in, u8* out, i32 n, i32 level);
struct FusedNoiseSet {
  FusedNoiseFn fn[2][2][2][2];
};

#if defined(__x86_64__)
template <bool Wide, bool Colour, bool Add, bool Opaque, bool Keep3>
constexpr void FillFused(FusedNoiseSet& set) {
  set.fn[Colour][Add][Opaque][Keep3] =
      Wide ? FusedNoiseRow512<Colour, Add, Opaque, Keep3> : FusedNoiseRow256<Colour, Add, Opaque, Keep3>;
}

template <bool Wide, u32... K>
constexpr FusedNoiseSet MakeFused(std::integer_sequence<u32, K...>) {
  FusedNoiseSet set{};
  (FillFused<Wide, (K & 8) != 0, (K & 4) != 0, (K & 2) != 0, (K & 1) != 0>(set), ...);
  return set;
}

constexpr FusedNoiseSet kFused256 = MakeFused<false>(std::make_integer_sequence<u32, 16>{});
constexpr FusedNoiseSet kFused512 = MakeFused<true>(std::make_integer_sequence<u32, 16>{});
#endif

const LevelKernels<const FusedNoiseSet*>& FusedNoiseRows() {
#if defined(__x86_64__)
  static const FusedNoiseSet* const byLevel[kSimdLevelCount] = {nullptr, nullptr, nullptr, &kFused256, &kFused512};
#else
  static const FusedNoiseSet* const byLevel[kSimdLevelCount] = {};
#endif
  static const LevelKernels<const FusedNoiseSet*> kernels(byLevel);
  return kernels;
}

// Bytes 0 to 2 of n 32-bit pixels from colour into out; out's byte 3 stays.
inline void MergeColourBytes32(u8* out, const u8* colour, i32 n) {
  i32 k = 0;
#if defined(__SSE2__)
  const __m128i low3 = _mm_set1_epi32(0x00FFFFFF);
  for (; k + 4 <= n; k += 4) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + 4 * k));
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + 4 * k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), MergeColourBytes(c, old, low3));
  }
#endif
  for (; k < n; ++k) std::memcpy(out + 4 * k, colour + 4 * k, 3);
}

// n noise pixels from index i (advancing it).
template <u32 Bpp, bool Colour>
inline void MakeNoiseRow(const u8* table, u32& i, const FilterChannels& fc, u8* out, i32 n) {
  constexpr u32 kStep = Colour ? 3 : 1;
  if constexpr (Bpp == 4) {
    // Without a wrap inside the run (and 4 bytes to spare for the wide reads)
    // the table is read straight.
    if ((i & kNoiseTableMask) + kStep * static_cast<u32>(n) + 4 <= kNoiseTableSize) {
      const u8* t = table + (i & kNoiseTableMask);
      i += kStep * static_cast<u32>(n);
#if defined(__SSE2__)
      if constexpr (!Colour) {
        const __m128i low3 = _mm_set1_epi32(0x00FFFFFF);
        i32 k = 0;
        for (; k + 16 <= n; k += 16) {
          const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + k));
          const __m128i lo = _mm_unpacklo_epi8(b, b), hi = _mm_unpackhi_epi8(b, b);
          u8* o = out + 4 * k;
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_and_si128(_mm_unpacklo_epi16(lo, lo), low3));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), _mm_and_si128(_mm_unpackhi_epi16(lo, lo), low3));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 32), _mm_and_si128(_mm_unpacklo_epi16(hi, hi), low3));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 48), _mm_and_si128(_mm_unpackhi_epi16(hi, hi), low3));
        }
        for (; k < n; ++k) {
          const u32 v = t[k] * 0x010101u;
          std::memcpy(out + 4 * k, &v, 4);
        }
        return;
      }
#endif
      i32 k = 0;
      if constexpr (Colour) {
        if (const ColourNoiseFn fn = ColourNoiseRows().Get()) k = fn(t, out, n);
      }
      for (; k < n; ++k) {
        u32 v;
        if constexpr (Colour) {
          // Bytes red, green, blue (and the next) reversed: blue, green, red at bytes 0 to 2.
          std::memcpy(&v, t + 3 * k, 4);
          v = __builtin_bswap32(v) >> 8;
        } else {
          v = t[k] * 0x010101u;
        }
        std::memcpy(out + 4 * k, &v, 4);
      }
      return;
    }
  }
  for (i32 k = 0; k < n; ++k) NoisePixel<Bpp, Colour>(table, i, fc, out + k * Bpp);
}

// Rows of noise pixels go through the blitter's vector row kernel for the
// operation when there is one (it gives exactly the PixelOp results), else
// through the PixelOp itself pixel by pixel.
template <u32 Mode, u32 Bpp, bool Colour, bool Fast, bool Opaque>
void NoiseRows(const FilterImage& im, u32 i, i32 level) {
  using Op = PixelOp<Mode, Bpp, Fast>;
  const u8* table = g_noise.v;
  const FilterChannels fc = GetFilterChannels(im);
  Channels16 ch{};
  for (int c = 0; c < 3; ++c) {
    ch.mask[c] = fc.mask[c];
    ch.top[c] = fc.top[c];
  }
  const BlendRowFn rowFn = GetBlendRow(Fast, Mode, Bpp, Opaque ? kRowOpaque : kRowOpacity);
  FusedNoiseFn fused = nullptr;
  if constexpr (Bpp == 4 && (Mode == kBlendNormal || Mode == kBlendAdd)) {
    if (const FusedNoiseSet* set = FusedNoiseRows().Get(); set && level >= 0 && level <= 256)
      fused = set->fn[Colour][Mode == kBlendAdd][Opaque][!Fast];
  }
  constexpr i32 kChunk = 256;
  // Enough pixels to take the fused rows' reads past the table's end.
  constexpr i32 kPastTableEnd = 16;
  u8 noise[kChunk * 4], blended[kChunk * 4];
  Op::Begin();
  for (i32 y = 0; y < im.height; ++y) {
    const u8* in = SrcRow(im, y);
    u8* out = OutRow(im, y);
    if (rowFn) {
      for (i32 x = 0; x < im.width;) {
        if (fused) {
          x += fused(table, i, in + static_cast<size_t>(x) * Bpp, out + static_cast<size_t>(x) * Bpp, im.width - x,
                     level);
          if (x == im.width) break;
        }
        // The fused rows stop short of the table's end and of the row's last
        // few pixels; those go the plain way a short piece at a time.
        const i32 piece = fused ? kPastTableEnd : kChunk;
        const i32 n = im.width - x < piece ? im.width - x : piece;
        MakeNoiseRow<Bpp, Colour>(table, i, fc, noise, n);
        u8* o = out + static_cast<size_t>(x) * Bpp;
        const u8* d = in + static_cast<size_t>(x) * Bpp;
        x += n;
        if constexpr (Bpp == 4 && !Fast) {
          // The row kernels keep the backdrop's byte 3, the plain operations
          // the output's: with a separate output, blend aside and merge.
          if (o != d) {
            rowFn(blended, noise, d, nullptr, n, level, &ch);
            MergeColourBytes32(o, blended, n);
            continue;
          }
        }
        rowFn(o, noise, d, nullptr, n, level, &ch);
      }
      continue;
    }
    for (i32 x = 0; x < im.width; ++x, in += Bpp, out += Bpp) {
      u8 s[4];
      NoisePixel<Bpp, Colour>(table, i, fc, s);
      if constexpr (Opaque)
        Op::BlendOpaque(out, s, in, ch);
      else
        Op::BlendWithOpacity(out, s, in, ch, level);
    }
  }
  Op::End();
}

template <u32 Mode, u32 Bpp, bool Colour, bool Fast>
void NoiseKernelOf(const FilterImage& im, u32 i, i32 level) {
  if (level == 256)
    NoiseRows<Mode, Bpp, Colour, Fast, true>(im, i, level);
  else
    NoiseRows<Mode, Bpp, Colour, Fast, false>(im, i, level);
}

// Mode 5 runs mode 0's kernels.
constexpr u32 kModeOp[kNoiseModeCount] = {kBlendNormal, kBlendAdd, kBlendMultiply, kBlendScreen, kBlendSignedAdd,
                                          kBlendNormal};

template <u32 M, bool Colour, bool FastSet>
void FillModeRow(NoiseKernel (&row)[5]) {
  // Colour noise uses the plain operations in both sets.
  constexpr bool fast = FastSet && !Colour;
  row[0] = row[1] = NoNoise;
  row[2] = NoiseKernelOf<kModeOp[M], 2, Colour, fast>;
  row[3] = NoiseKernelOf<kModeOp[M], 3, Colour, fast>;
  row[4] = NoiseKernelOf<kModeOp[M], 4, Colour, fast>;
}

template <bool FastSet, bool Colour, u32... M>
void FillModes(NoiseKernelTable& t, std::integer_sequence<u32, M...>) {
  (FillModeRow<M, Colour, FastSet>(t[Colour ? 1 : 0][M]), ...);
}

template <bool FastSet>
struct NoiseKernels {
  NoiseKernelTable t{};
  NoiseKernels() {
    FillModes<FastSet, false>(t, std::make_integer_sequence<u32, kNoiseModeCount>{});
    FillModes<FastSet, true>(t, std::make_integer_sequence<u32, kNoiseModeCount>{});
  }
};

template <bool FastSet>
const NoiseKernelTable& BuildTable() {
  static const NoiseKernels<FastSet> kernels;
  return kernels.t;
}

bool g_useFast = false;

struct NoiseParams {
  bool colour;
  i32 level;
  u32 seed;
  u32 mode;
};

void NoiseWorker(const FilterImage& im, const Rect&, const void* params) {
  const NoiseParams p = *static_cast<const NoiseParams*>(params);
  const NoiseKernelTable& table = g_useFast ? BuildTable<true>() : BuildTable<false>();
  if (im.bytesPerPixel > 4) return;
  const u32 start = p.seed == kNoiseRandomSeed ? EngineRandom() : p.seed;
  table[p.colour ? 1 : 0][p.mode][im.bytesPerPixel](im, start, p.level);
}

}  // namespace

const u8 (&NoiseTable)[kNoiseTableSize] = g_noise.v;

bool FilterRandomNoise(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, bool colour, i32 level, u32 seed,
                       u32 mode) {
  // The kernel tables have no rows past mode 5.
  if (mode >= kNoiseModeCount) {
    TRACE_ERROR();
    return false;
  }
  const NoiseParams p{colour, level, seed, mode};
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, nullptr, NoiseWorker, &p);
}

void SelectNoiseTables(bool useFast) { g_useFast = useFast; }
