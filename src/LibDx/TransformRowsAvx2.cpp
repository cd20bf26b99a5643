// AVX2 transform rows. Everything below the target pragma may use AVX2, so it
// is reached only through GetTransformRows, which hands it out only when the
// processor reports AVX2.
#include "LibDx/TransformRows.h"

#if defined(__x86_64__)
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

namespace {

using namespace transform_rows;

inline __m256i Load8(const u8* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store8(u8* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Eight pixels by byte offset, loaded one by one: the gather instruction is
// slower than this on the processors the figures were taken on.
inline __m256i Pick8(const u8* base, const i32* at) {
  auto w = [&](int k) {
    i32 v;
    __builtin_memcpy(&v, base + at[k], 4);
    return v;
  };
  return _mm256_setr_epi32(w(0), w(1), w(2), w(3), w(4), w(5), w(6), w(7));
}

inline __m256i Merge3(__m256i s, __m256i o) {
  return _mm256_blendv_epi8(s, o, _mm256_set1_epi32(static_cast<i32>(0xFF000000u)));
}

void CopyUnit32(u8* out, const u8* src, i32 count) {
  i32 x = 0;
  for (; x + 8 <= count; x += 8) Store8(out + x * 4, Merge3(Load8(src + x * 4), Load8(out + x * 4)));
  for (; x < count; ++x) Put3(out + x * 4, src + x * 4);
}

void CopyCols32(u8* out, const u8* srcRow, const i32* cols, i32 count, i32 srcWidth) {
  i32 x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + x));
    // The columns move one way along the row: the ends bound the eight.
    const i32 lo = cols[x] < cols[x + 7] ? cols[x] : cols[x + 7];
    const i32 hi = cols[x] < cols[x + 7] ? cols[x + 7] : cols[x];
    __m256i s;
    const __m256i k = _mm256_sub_epi32(c, _mm256_set1_epi32(lo));
    if (hi - lo < 8 && lo + 8 <= srcWidth) {
      // Eight source pixels cover them (a zoom in): one load and a permute.
      s = _mm256_permutevar8x32_epi32(Load8(srcRow + static_cast<i64>(lo) * 4), k);
    } else if (hi - lo < 16 && lo + 16 <= srcWidth) {
      // Sixteen do (down to half size): two loads, two permutes.
      const __m256i a = _mm256_permutevar8x32_epi32(Load8(srcRow + static_cast<i64>(lo) * 4), k);
      const __m256i b = _mm256_permutevar8x32_epi32(Load8(srcRow + static_cast<i64>(lo) * 4 + 32), k);
      s = _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi32(k, _mm256_set1_epi32(7)));
    } else {
      i32 at[8];
      for (int j = 0; j < 8; ++j) at[j] = cols[x + j] * 4;
      s = Pick8(srcRow, at);
    }
    Store8(out + x * 4, Merge3(s, Load8(out + x * 4)));
  }
  for (; x < count; ++x) Put3(out + x * 4, srcRow + static_cast<i64>(cols[x]) * 4);
}

void DropRow32(u8* out, const u8* src, i32 srcPitch, i32 y, i32 height, i32 t, const i32* offsets, i32* rate,
               i32* drop, i32 speed, i32 count) {
  const u8* rowY = src + static_cast<i64>(y) * srcPitch;
  const __m256i limit = _mm256_set1_epi32(height - 1 - y - t);
  const __m256i vy = _mm256_set1_epi32(y), vh = _mm256_set1_epi32(height), vs = _mm256_set1_epi32(speed);
  const __m256i pitch = _mm256_set1_epi32(srcPitch), minus1 = _mm256_set1_epi32(-1);
  const __m256i lanes = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28);
  i32 x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m256i falling = _mm256_cmpgt_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + x)), limit);
    const __m256i o = Load8(out + x * 4);
    if (_mm256_testz_si256(falling, falling)) {
      Store8(out + x * 4, Merge3(Load8(rowY + x * 4), o));
      continue;
    }
    __m256i* rp = reinterpret_cast<__m256i*>(rate + x);
    __m256i* dp = reinterpret_cast<__m256i*>(drop + x);
    const __m256i d = _mm256_loadu_si256(dp);
    const __m256i r = _mm256_sub_epi32(vy, _mm256_srai_epi32(d, 16));
    const __m256i inside = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), r), _mm256_cmpgt_epi32(vh, r));
    // Falling columns read row r where it exists; the others row y.
    const __m256i take = _mm256_or_si256(_mm256_andnot_si256(falling, minus1), inside);
    // Falling columns whose row lies outside read row y, and drop it.
    const __m256i rows = _mm256_blendv_epi8(vy, r, _mm256_and_si256(falling, inside));
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(rows, pitch), _mm256_add_epi32(_mm256_set1_epi32(x * 4), lanes));
    alignas(32) i32 where[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(where), at);
    const __m256i g = _mm256_blendv_epi8(o, Pick8(src, where), take);
    Store8(out + x * 4, Merge3(g, o));
    const __m256i nr = _mm256_add_epi32(_mm256_loadu_si256(rp), _mm256_and_si256(vs, falling));
    _mm256_storeu_si256(rp, nr);
    _mm256_storeu_si256(dp, _mm256_add_epi32(d, _mm256_and_si256(nr, falling)));
  }
  for (; x < count; ++x) DropPixel(out, src, srcPitch, rowY, x, y, height, t, offsets, rate, drop, speed);
}

// Eight offsets taken out of a vector through registers: read back through
// memory, each would wait for the vector store to complete.
template <class Use>
inline void EachOffset(__m256i at, Use use) {
  const __m128i lo = _mm256_castsi256_si128(at), hi = _mm256_extracti128_si256(at, 1);
  const u64 q0 = static_cast<u64>(_mm_cvtsi128_si64(lo)), q1 = static_cast<u64>(_mm_extract_epi64(lo, 1));
  const u64 q2 = static_cast<u64>(_mm_cvtsi128_si64(hi)), q3 = static_cast<u64>(_mm_extract_epi64(hi, 1));
  use(0, static_cast<u32>(q0));
  use(1, static_cast<u32>(q0 >> 32));
  use(2, static_cast<u32>(q1));
  use(3, static_cast<u32>(q1 >> 32));
  use(4, static_cast<u32>(q2));
  use(5, static_cast<u32>(q2 >> 32));
  use(6, static_cast<u32>(q3));
  use(7, static_cast<u32>(q3 >> 32));
}

// Eight positions at a time: the byte offsets (never negative inside the
// source) are worked out in vectors and the pixels read one by one.
void SampleRun32(u8* line, u8* alphaLine, const u8* src, i32 srcPitch, const u8* alpha, i32 alphaPitch, i32 u, i32 v,
                 i32 du, i32 dv, i32 count) {
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(u), _mm256_mullo_epi32(steps, _mm256_set1_epi32(du)));
  __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(steps, _mm256_set1_epi32(dv)));
  const __m256i du8 = _mm256_set1_epi32(static_cast<i32>(static_cast<u32>(du) * 8u));
  const __m256i dv8 = _mm256_set1_epi32(static_cast<i32>(static_cast<u32>(dv) * 8u));
  const __m256i pitch = _mm256_set1_epi32(srcPitch), apitch = _mm256_set1_epi32(alphaPitch);
  i32 k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256i sx = _mm256_srai_epi32(uu, 16), sy = _mm256_srai_epi32(vv, 16);
    u8* l = line + k * 4;
    EachOffset(_mm256_add_epi32(_mm256_mullo_epi32(sy, pitch), _mm256_slli_epi32(sx, 2)),
               [&](int i, u32 at) { __builtin_memcpy(l + i * 4, src + at, 4); });
    if (alpha) {
      u8* a = alphaLine + k;
      EachOffset(_mm256_add_epi32(_mm256_mullo_epi32(sy, apitch), sx), [&](int i, u32 at) { a[i] = alpha[at]; });
    }
    uu = _mm256_add_epi32(uu, du8);
    vv = _mm256_add_epi32(vv, dv8);
  }
  for (; k < count; ++k) {
    const i64 sx = (u + static_cast<i64>(k) * du) >> 16, sy = (v + static_cast<i64>(k) * dv) >> 16;
    __builtin_memcpy(line + k * 4, src + static_cast<i64>(sy) * srcPitch + sx * 4, 4);
    if (alpha) alphaLine[k] = alpha[static_cast<i64>(sy) * alphaPitch + sx];
  }
}

}  // namespace

const TransformRowTable* GetAvx2TransformRows() {
  static const TransformRowTable table{CopyUnit32, CopyCols32, DropRow32, SampleRun32};
  return &table;
}

#if defined(__clang__)
#pragma clang attribute pop
#endif
#else
const TransformRowTable* GetAvx2TransformRows() { return nullptr; }
#endif
