// The scaler's kernels four pixels at a time (SSSE3).
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3"))), apply_to = function)
#else
#pragma GCC target("ssse3")
#endif
#define KELMAR_SCALER_BODIES
#include "Platform/FrameScalerKernels.h"

namespace plat::scaler {
namespace {

// Register traits that let the shared kernel bodies run on 16-byte SSE registers; the exported
// functions below only choose which body to instantiate with them.
struct V128 {
  using T = __m128i;
  static constexpr int32_t kPixels = 4;
  static T Set16(int16_t v) { return _mm_set1_epi16(v); }
  static T Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const T*>(p)); }
  // Faults unless p is 16-byte aligned, which the alignas on Block16's tables guarantees.
  template <class E>
  static T LoadAligned(const E* p) { return _mm_load_si128(reinterpret_cast<const T*>(p)); }
  // One 16-byte lane, so only base[0] exists; four source pixels are read from there, at any
  // alignment.
  static T LoadWindow(const uint32_t* source, const int32_t* base) { return Load(source + base[0]); }
  // Needs p on a 16-byte boundary, unlike Store.
  static void Stream(uint32_t* p, T v) { _mm_stream_si128(reinterpret_cast<T*>(p), v); }
  static void Store(uint32_t* p, T v) { _mm_storeu_si128(reinterpret_cast<T*>(p), v); }
  static T UnpackLo8(T a, T b) { return _mm_unpacklo_epi8(a, b); }
  static T UnpackHi8(T a, T b) { return _mm_unpackhi_epi8(a, b); }
  static T Shuffle(T v, T m) { return _mm_shuffle_epi8(v, m); }
  static T Set8(char v) { return _mm_set1_epi8(v); }
  static T Set32(int32_t v) { return _mm_set1_epi32(v); }
  static T Set64(int64_t v) { return _mm_set1_epi64x(v); }
  static T Xor(T a, T b) { return _mm_xor_si128(a, b); }
  static T Add8(T a, T b) { return _mm_add_epi8(a, b); }
  static T Avg8(T a, T b) { return _mm_avg_epu8(a, b); }
  // Operand order matters: u is taken as unsigned bytes, s as signed. Blending passes pixels as u,
  // scaling passes weights as u.
  static T MAddUbs(T u, T s) { return _mm_maddubs_epi16(u, s); }
  // With b = 128 this is (a + 128) >> 8, so 384 gives 2.
  static T MulHrs(T a, T b) { return _mm_mulhrs_epi16(a, b); }
  static T PackSs(T a, T b) { return _mm_packs_epi16(a, b); }
};

}  // namespace

int32_t BlendRowsSsse3(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, int32_t count, bool stream) {
  // The choice is made once per row, outside the loop; up to three trailing pixels stay undone and
  // show in the returned count.
  return stream ? BlendRowsBody<V128, true>(a, b, w, out, count) : BlendRowsBody<V128, false>(a, b, w, out, count);
}
int32_t CopyRowSsse3(const uint32_t* in, uint32_t* out, int32_t count, bool stream) {
  return stream ? CopyRowBody<V128, true>(in, out, count) : CopyRowBody<V128, false>(in, out, count);
}
void Fence() { _mm_sfence(); }
void ScaleBlocksSsse3(const uint32_t* source, const Block16* blocks, size_t count, uint32_t* out) {
  ScaleBlocksBody<V128>(source, blocks, count, out);
}

}  // namespace plat::scaler
#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif
