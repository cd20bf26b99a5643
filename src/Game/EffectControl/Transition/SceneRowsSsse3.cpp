// The 16-bit column copy of the in-place scaled draws with SSSE3. Everything
// below the target pragma may use SSSE3; it is reached only through
// GetCols16, which hands it out only when the processor reports SSSE3.
#include "Game/EffectControl/Transition/SceneRows.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3"))), apply_to = function)
#else
#pragma GCC target("ssse3")
#endif

namespace {

void Cols16(u8* out, const u8* srcRow, const scene_rows::Shuffle16* groups, const i32* cols, i32 count) {
  i32 k = 0;
  for (; k + 8 <= count; k += 8, ++groups) {
    if (groups->lo < 0) {
      for (i32 j = k; j < k + 8; ++j) std::memcpy(out + j * 2, srcRow + static_cast<i64>(cols[j]) * 2, 2);
      continue;
    }
    const u8* s = srcRow + static_cast<i64>(groups->lo) * 2;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(groups->pick[0]));
    const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(groups->pick[1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k * 2),
                     _mm_or_si128(_mm_shuffle_epi8(a, pa), _mm_shuffle_epi8(b, pb)));
  }
  for (; k < count; ++k) std::memcpy(out + k * 2, srcRow + static_cast<i64>(cols[k]) * 2, 2);
}

}  // namespace

namespace scene_rows {
Cols16Fn GetSsse3Cols16() { return Cols16; }
}  // namespace scene_rows

#if defined(__clang__)
#pragma clang attribute pop
#endif
#else
namespace scene_rows {
Cols16Fn GetSsse3Cols16() { return nullptr; }
}  // namespace scene_rows
#endif
