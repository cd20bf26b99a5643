// The dither's row select with AVX2. Everything below the target pragma may
// use AVX2; it is reached only through GetSelectRow, which hands it out only
// when the processor reports AVX2.
#include "Game/EffectControl/Transition/CellRows.h"

#if defined(__x86_64__)
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

namespace {

inline __m256i Load(const u8* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store(u8* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

void SelectRow(u8* dst, const u8* old, const u8* scene, size_t bytes, const u8* pattern) {
  const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern));
  const __m256i m = _mm256_broadcastsi128_si256(p);
  size_t x = 0;
  // A whole line of each picture a step.
  for (; x + 64 <= bytes; x += 64) {
    Store(dst + x, _mm256_blendv_epi8(Load(scene + x), Load(old + x), m));
    Store(dst + x + 32, _mm256_blendv_epi8(Load(scene + x + 32), Load(old + x + 32), m));
  }
  if (x + 32 <= bytes) {
    Store(dst + x, _mm256_blendv_epi8(Load(scene + x), Load(old + x), m));
    x += 32;
  }
  if (x + 16 <= bytes) {
    const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(old + x));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scene + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_blendv_epi8(s, o, p));
    x += 16;
  }
  for (; x < bytes; ++x) dst[x] = pattern[x & 15] ? old[x] : scene[x];
}

}  // namespace

cell_rows::SelectRowFn cell_rows::GetAvx2SelectRow() { return SelectRow; }

#if defined(__clang__)
#pragma clang attribute pop
#endif
#else
cell_rows::SelectRowFn cell_rows::GetAvx2SelectRow() { return nullptr; }
#endif
