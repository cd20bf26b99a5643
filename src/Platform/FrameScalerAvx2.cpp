// The scaler's kernels eight pixels at a time (AVX2): two blocks of four, one
// in each 128-bit lane.
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif
#define KELMAR_SCALER_BODIES
#include "Platform/FrameScalerKernels.h"

namespace plat::scaler {
namespace {

// Supplies the 32-byte register operations that the shared kernel templates take as a parameter;
// each entry point below instantiates its template with this type.
struct V256 {
  using T = __m256i;
  static constexpr int32_t kPixels = 8;
  static T Set16(int16_t v) { return _mm256_set1_epi16(v); }
  static T Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const T*>(p)); }
  // Faults unless p is a multiple of 32, whereas Load takes any address.
  template <class E>
  static T LoadAligned(const E* p) { return _mm256_load_si256(reinterpret_cast<const T*>(p)); }
  // Reads four whole pixels at each base, which need not be adjacent. BuildGroups caps bases at
  // width - 4: in a 320-pixel row the last load covers 316 to 319.
  static T LoadWindow(const uint32_t* source, const int32_t* base) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + base[0]))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + base[1])), 1);
  }
  // Needs a 32-byte aligned p, hence the scalar head in BlendRows; the stores are weakly ordered
  // until ScaleOutput's closing fence.
  static void Stream(uint32_t* p, T v) { _mm256_stream_si256(reinterpret_cast<T*>(p), v); }
  static void Store(uint32_t* p, T v) { _mm256_storeu_si256(reinterpret_cast<T*>(p), v); }
  // Interleaves within each 128-bit lane, so this yields pixels 0, 1, 4 and 5; PackSs also works
  // by lane and restores the order.
  static T UnpackLo8(T a, T b) { return _mm256_unpacklo_epi8(a, b); }
  static T UnpackHi8(T a, T b) { return _mm256_unpackhi_epi8(a, b); }
  static T Shuffle(T v, T m) { return _mm256_shuffle_epi8(v, m); }
  static T Set8(char v) { return _mm256_set1_epi8(v); }
  static T Set32(int32_t v) { return _mm256_set1_epi32(v); }
  static T Set64(int64_t v) { return _mm256_set1_epi64x(v); }
  static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
  static T Add8(T a, T b) { return _mm256_add_epi8(a, b); }
  static T Avg8(T a, T b) { return _mm256_avg_epu8(a, b); }
  // Takes u as unsigned and s as signed. Weights reach 255, so they fit only in u; pairs summing
  // to 256 keep results within -32768 to 32512, short of saturation.
  static T MAddUbs(T u, T s) { return _mm256_maddubs_epi16(u, s); }
  // Computes (a * b + 16384) >> 15, so a factor of 128 divides by 256 with rounding: 384 gives 2.
  static T MulHrs(T a, T b) { return _mm256_mulhrs_epi16(a, b); }
  static T PackSs(T a, T b) { return _mm256_packs_epi16(a, b); }
};

}  // namespace

// Returns the pixels done; BlendRows finishes the rest with narrower paths.
int32_t BlendRowsAvx2(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, int32_t count, bool stream) {
  return stream ? BlendRowsBody<V256, true>(a, b, w, out, count) : BlendRowsBody<V256, false>(a, b, w, out, count);
}
int32_t CopyRowAvx2(const uint32_t* in, uint32_t* out, int32_t count, bool stream) {
  return stream ? CopyRowBody<V256, true>(in, out, count) : CopyRowBody<V256, false>(in, out, count);
}
// At 18:5 the period is 9 pairs and shift 20, so pair 20 starts at block 2 with source already
// moved 40 pixels.
void ScaleBlocksAvx2(const uint32_t* source, const Block32* blocks, size_t at, size_t period, ptrdiff_t shift,
                     size_t count, uint32_t* out) {
  ScalePeriodsBody<V256>(source, blocks, at, period, shift, count, out);
}
void ScaleBlendAvx2(const uint32_t* source, const Block32* blocks, size_t at, size_t period, ptrdiff_t shift,
                    size_t count, uint32_t* out, const uint32_t* above, uint32_t w, uint32_t* between) {
  ScaleBlendPeriodsBody<V256>(source, blocks, at, period, shift, count, out, above, w, between);
}

// Column counts from the band's left edge, while sourceShift moves the plan's unshifted source
// rows.
void ScaleBandAvx2(const BandPlan& plan, size_t column, ptrdiff_t sourceShift, const Block32* blocks, size_t at,
                   size_t period, ptrdiff_t shift, size_t count) {
  ScaleBandBody<V256>(plan, column, sourceShift, blocks, at, period, shift, count);
}

}  // namespace plat::scaler
#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif
