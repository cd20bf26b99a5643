// The 32-bit scaled run over a separate base with AVX2. Everything below the
// target pragma may use AVX2; it is reached only through GetColsOver32,
// GetPicksOver32, GetPicksTop32 and GetUnitOver32, which hand it out only
// when the processor reports AVX2.
#include "Game/EffectControl/Transition/SceneRows.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

namespace {

inline __m256i Load8(const u8* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

void ColsOver32(u8* out, const u8* base, const u8* srcRow, const i32* cols, i32 count, i32 srcWidth) {
  const __m256i top = _mm256_set1_epi32(static_cast<i32>(0xFF000000u));
  i32 x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + x));
    // The columns move one way along the row: the ends bound the eight.
    const i32 lo = cols[x] < cols[x + 7] ? cols[x] : cols[x + 7];
    const i32 hi = cols[x] < cols[x + 7] ? cols[x + 7] : cols[x];
    const __m256i k = _mm256_sub_epi32(c, _mm256_set1_epi32(lo));
    __m256i s;
    if (hi - lo < 8 && lo + 8 <= srcWidth) {
      s = _mm256_permutevar8x32_epi32(Load8(srcRow + static_cast<i64>(lo) * 4), k);
    } else if (hi - lo < 16 && lo + 16 <= srcWidth) {
      const __m256i a = _mm256_permutevar8x32_epi32(Load8(srcRow + static_cast<i64>(lo) * 4), k);
      const __m256i b = _mm256_permutevar8x32_epi32(Load8(srcRow + static_cast<i64>(lo) * 4 + 32), k);
      s = _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi32(k, _mm256_set1_epi32(7)));
    } else {
      // Every column lies inside the row, so each four-byte read does.
      s = _mm256_i32gather_epi32(reinterpret_cast<const int*>(srcRow), _mm256_slli_epi32(c, 2), 1);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x * 4), _mm256_blendv_epi8(s, Load8(base + x * 4), top));
  }
  for (; x < count; ++x) {
    std::memcpy(out + x * 4, srcRow + static_cast<i64>(cols[x]) * 4, 3);
    out[x * 4 + 3] = base[x * 4 + 3];
  }
}

// The same run through picks planned once a frame: two reads, two permutes
// and a select per eight pixels, no bounds worked out per group. With
// KnownTop every base pixel's byte 3 is top, and the base goes unread.
template <bool KnownTop>
void PicksOver(u8* out, const u8* base, u8 top, const u8* srcRow, const scene_rows::Pick32* groups, const i32* cols,
               i32 count) {
  const __m256i topMask = _mm256_set1_epi32(static_cast<i32>(0xFF000000u));
  const __m256i topBytes = _mm256_set1_epi32(static_cast<i32>(static_cast<u32>(top) << 24));
  i32 x = 0;
  for (; x + 8 <= count; x += 8, ++groups) {
    __m256i s;
    if (groups->second >= 0) {
      // Moves within the lanes: on the processors measured a lane-crossing
      // permute took twice as long.
      const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(groups->index));
      const __m256 a = _mm256_permutevar_ps(_mm256_castsi256_ps(Load8(srcRow + static_cast<i64>(groups->lo) * 4)), k);
      const __m256 b =
          _mm256_permutevar_ps(_mm256_castsi256_ps(Load8(srcRow + static_cast<i64>(groups->second) * 4)), k);
      s = _mm256_castps_si256(_mm256_blendv_ps(a, b, _mm256_castsi256_ps(k)));
    } else if (groups->lo >= 0) {
      const u8* p = srcRow + static_cast<i64>(groups->lo) * 4;
      const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(groups->index));
      const __m256 a = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(Load8(p), k));
      const __m256 b = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(Load8(p + 32), k));
      s = _mm256_castps_si256(_mm256_blendv_ps(a, b, _mm256_castsi256_ps(k)));
    } else {
      const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + x));
      s = _mm256_i32gather_epi32(reinterpret_cast<const int*>(srcRow), _mm256_slli_epi32(c, 2), 1);
    }
    const __m256i kept = KnownTop ? topBytes : Load8(base + x * 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x * 4), _mm256_blendv_epi8(s, kept, topMask));
  }
  for (; x < count; ++x) {
    std::memcpy(out + x * 4, srcRow + static_cast<i64>(cols[x]) * 4, 3);
    out[x * 4 + 3] = KnownTop ? top : base[x * 4 + 3];
  }
}

void PicksOver32(u8* out, const u8* base, const u8* srcRow, const scene_rows::Pick32* groups, const i32* cols,
                 i32 count) {
  PicksOver<false>(out, base, 0, srcRow, groups, cols, count);
}

void PicksTop32(u8* out, u8 top, const u8* srcRow, const scene_rows::Pick32* groups, const i32* cols, i32 count) {
  PicksOver<true>(out, nullptr, top, srcRow, groups, cols, count);
}

void UnitOver32(u8* out, const u8* base, const u8* src, i32 count) {
  const __m256i top = _mm256_set1_epi32(static_cast<i32>(0xFF000000u));
  i32 x = 0;
  for (; x + 8 <= count; x += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x * 4),
                        _mm256_blendv_epi8(Load8(src + x * 4), Load8(base + x * 4), top));
  for (; x < count; ++x) {
    std::memcpy(out + x * 4, src + x * 4, 3);
    out[x * 4 + 3] = base[x * 4 + 3];
  }
}

}  // namespace

scene_rows::ColsOver32Fn scene_rows::GetAvx2ColsOver32() { return ColsOver32; }
scene_rows::UnitOver32Fn scene_rows::GetAvx2UnitOver32() { return UnitOver32; }
scene_rows::PicksOver32Fn scene_rows::GetAvx2PicksOver32() { return PicksOver32; }
scene_rows::PicksTop32Fn scene_rows::GetAvx2PicksTop32() { return PicksTop32; }

#if defined(__clang__)
#pragma clang attribute pop
#endif
#else
scene_rows::ColsOver32Fn scene_rows::GetAvx2ColsOver32() { return nullptr; }
scene_rows::PicksOver32Fn scene_rows::GetAvx2PicksOver32() { return nullptr; }
scene_rows::PicksTop32Fn scene_rows::GetAvx2PicksTop32() { return nullptr; }
scene_rows::UnitOver32Fn scene_rows::GetAvx2UnitOver32() { return nullptr; }
#endif
