// The zoom's pick-and-fade run with AVX2. Everything below the target pragma
// may use AVX2; it is reached only through GetColsFadeOver32, which hands it
// out only when the processor reports AVX2.
#include "Game/EffectControl/Transition/SceneFadeRows.h"

#if defined(__x86_64__)
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

using scene_rows::NearPicks;

namespace {

inline __m256i Load8(const u8* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// The eight source pixels of the columns c (cols[0..7]) of srcRow.
inline __m256i Pick(const u8* srcRow, const i32* cols, i32 srcWidth) {
  const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols));
  // The columns move one way along the row: the ends bound the eight.
  const i32 lo = cols[0] < cols[7] ? cols[0] : cols[7];
  const i32 hi = cols[0] < cols[7] ? cols[7] : cols[0];
  const __m256i k = _mm256_sub_epi32(c, _mm256_set1_epi32(lo));
  if (hi - lo < 8 && lo + 8 <= srcWidth) return _mm256_permutevar8x32_epi32(Load8(srcRow + static_cast<i64>(lo) * 4), k);
  if (hi - lo < 16 && lo + 16 <= srcWidth) {
    const __m256i a = _mm256_permutevar8x32_epi32(Load8(srcRow + static_cast<i64>(lo) * 4), k);
    const __m256i b = _mm256_permutevar8x32_epi32(Load8(srcRow + static_cast<i64>(lo) * 4 + 32), k);
    return _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi32(k, _mm256_set1_epi32(7)));
  }
  // Every column lies inside the row, so each four-byte read does.
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(srcRow), _mm256_slli_epi32(c, 2), 1);
}

// The blend as the 32-bit row kernel makes it at one opacity: D + floor((S -
// D) w / 256) from one pair multiply for w up to 127 (128 as 64 and a shift
// less), or above 128 S + floor((D - S)(256 - w) / 256) with S as the base;
// byte 3 stays the backdrop's.
// Where a run's scaled pixels come from.
enum PickFrom { kKeptLine, kPicked, kPlannedPicks };

template <bool SourceBase, PickFrom From>
i32 FadeRun(u8* out, const u8* base, const u8* old, const u8* srcRow, const i32* cols, i32 count, i32 srcWidth,
            i32 weight, u8* picked, const NearPicks* near) {
  const i32 w = weight == 128 ? 64 : weight;
  const __m128i shift = _mm_cvtsi32_si128(weight == 128 ? 7 : 8);
  __m256i wv = _mm256_set1_epi16(static_cast<short>((w & 0xFF) | ((-w & 0xFF) << 8)));
  if constexpr (!SourceBase)
    wv = _mm256_andnot_si256(_mm256_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull)), wv);
  const __m256i top = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  i32 x = 0;
  for (; x + 8 <= count; x += 8) {
    // The scaled pixel with the base's byte 3: the backdrop of the blend.
    __m256i P;
    if constexpr (From == kPlannedPicks) {
      const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(near->offsets + x));
      P = _mm256_permutevar8x32_epi32(Load8(srcRow + static_cast<i64>(near->first[x / 8]) * 4), k);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(picked + x * 4), P);
    } else if constexpr (From == kPicked) {
      P = Pick(srcRow, cols + x, srcWidth);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(picked + x * 4), P);
    } else {
      P = Load8(picked + x * 4);
    }
    const __m256i D = _mm256_blendv_epi8(P, Load8(base + x * 4), top);
    const __m256i S = Load8(old + x * 4);
    __m256i from = SourceBase ? S : D;
    const __m256i toward = SourceBase ? D : S;
    if constexpr (SourceBase) from = _mm256_blendv_epi8(from, D, top);
    const __m256i lo = _mm256_sra_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(toward, from), wv), shift);
    const __m256i hi = _mm256_sra_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(toward, from), wv), shift);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x * 4), _mm256_add_epi8(from, _mm256_packs_epi16(lo, hi)));
  }
  return x;
}

template <bool SourceBase>
i32 FadeRunFrom(u8* out, const u8* base, const u8* old, const u8* srcRow, const i32* cols, i32 count, i32 srcWidth,
                i32 weight, u8* picked, bool fresh, const NearPicks* near) {
  if (!fresh) return FadeRun<SourceBase, kKeptLine>(out, base, old, srcRow, cols, count, srcWidth, weight, picked, near);
  if (near) return FadeRun<SourceBase, kPlannedPicks>(out, base, old, srcRow, cols, count, srcWidth, weight, picked, near);
  return FadeRun<SourceBase, kPicked>(out, base, old, srcRow, cols, count, srcWidth, weight, picked, near);
}

i32 ColsFadeOver32(u8* out, const u8* base, const u8* old, const u8* srcRow, const i32* cols, i32 count, i32 srcWidth,
                   i32 weight, u8* picked, bool fresh, const NearPicks* near) {
  if (weight <= 0 || weight >= 256) return 0;
  if (weight <= 128) return FadeRunFrom<false>(out, base, old, srcRow, cols, count, srcWidth, weight, picked, fresh, near);
  return FadeRunFrom<true>(out, base, old, srcRow, cols, count, srcWidth, 256 - weight, picked, fresh, near);
}

}  // namespace

scene_rows::ColsFadeOver32Fn scene_rows::GetAvx2ColsFadeOver32() { return ColsFadeOver32; }

#if defined(__clang__)
#pragma clang attribute pop
#endif
#else
scene_rows::ColsFadeOver32Fn scene_rows::GetAvx2ColsFadeOver32() { return nullptr; }
#endif
