// SSE2 transform rows (every x86-64 processor has SSE2).
#include "LibDx/TransformRows.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

using namespace transform_rows;

inline __m128i Merge3(__m128i s, __m128i o) {
  // The mask covers byte 3 of each little-endian pixel: s 0x11223344 over o 0xAABBCCDD gives
  // 0xAA223344.
  const __m128i top = _mm_set1_epi32(static_cast<i32>(0xFF000000u));
  return _mm_or_si128(_mm_andnot_si128(top, s), _mm_and_si128(top, o));
}

void CopyUnit32(u8* out, const u8* src, i32 count) {
  i32 x = 0;
  for (; x + 4 <= count; x += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x * 4));
    const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x * 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), Merge3(s, o));
  }
  // The last one to three pixels go singly, since a full load would run past the row: with count
  // 10, pixels 8 and 9 land here.
  for (; x < count; ++x) Put3(out + x * 4, src + x * 4);
}

void CopyCols32(u8* out, const u8* srcRow, const i32* cols, i32 count, i32) {
  i32 x = 0;
  for (; x + 4 <= count; x += 4) {
    i32 w[4];
    // Each read touches just its own pixel's four bytes, so the columns may come in any order and
    // the source width is not needed.
    for (int k = 0; k < 4; ++k) __builtin_memcpy(&w[k], srcRow + static_cast<i64>(cols[x + k]) * 4, 4);
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
    const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x * 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), Merge3(s, o));
  }
  for (; x < count; ++x) Put3(out + x * 4, srcRow + static_cast<i64>(cols[x]) * 4);
}

void DropRow32(u8* out, const u8* src, i32 srcPitch, i32 y, i32 height, i32 t, const i32* offsets, i32* rate,
               i32* drop, i32 speed, i32 count) {
  const u8* rowY = src + static_cast<i64>(y) * srcPitch;
  i32 x = 0;
  // Columns that have not started to fall take row y, four at a time.
  const __m128i limit = _mm_set1_epi32(height - 1 - y - t);
  for (; x + 4 <= count; x += 4) {
    const __m128i off = _mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets + x));
    // The scalar test y + t + offset >= height, rearranged as offset > limit. With height 100, y
    // 90 and t 5 the limit is 4, so offset 5 falls and offset 4 does not.
    if (_mm_movemask_epi8(_mm_cmpgt_epi32(off, limit)) == 0) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowY + x * 4));
      const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x * 4));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), Merge3(s, o));
      continue;
    }
    // One falling column sends its whole group here. DropPixel tests each column again, so the
    // ones still at rest copy row y and keep their rate and drop.
    for (int k = 0; k < 4; ++k) DropPixel(out, src, srcPitch, rowY, x + k, y, height, t, offsets, rate, drop, speed);
  }
  for (; x < count; ++x) DropPixel(out, src, srcPitch, rowY, x, y, height, t, offsets, rate, drop, speed);
}

}  // namespace

const TransformRowTable* GetSse2TransformRows() {
  // There is no sampleRun32 at this level: a caller must test that entry for null before using it.
  static const TransformRowTable table{CopyUnit32, CopyCols32, DropRow32, nullptr};
  return &table;
}
#else
const TransformRowTable* GetSse2TransformRows() { return nullptr; }
#endif
