#include "LibFilter/HlsRows.h"

#include "LibFilter/HlsColor.h"
#include "LibFilter/HlsPlanes.h"
#include "LibFilter/HlsWords.h"
#include "LibFilter/LevelKernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The vector helpers are always inlined into the row loop of their own copy,
// so no vector crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"
#if !defined(__clang__)
// GCC 12 flags the undefined pass-through lane of the unmasked max and min
// intrinsics as uninitialised in unoptimised builds; nothing reads it.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define HLS_INLINE inline __attribute__((always_inline))

// One body, compiled for two instruction sets (AVX2 has its own byte-plane form,
// HlsWords); each copy is reached only through its level's entry, so only
// after the processor has reported its set.
namespace hls_plain {
namespace {
#define HLS_LANES 4
#include "LibFilter/HlsRowsBody.inc"
}  // namespace
}  // namespace hls_plain

#if defined(__x86_64__)
// A copy's functions take its instruction set (clang spells it otherwise).
#if defined(__clang__)
#define HLS_SET_BEGIN(set) _Pragma(HLS_STR(clang attribute push(__attribute__((target(set))), apply_to = function)))
#define HLS_SET_END _Pragma("clang attribute pop")
#else
#define HLS_SET_BEGIN(set) _Pragma("GCC push_options") _Pragma(HLS_STR(GCC target(set)))
#define HLS_SET_END _Pragma("GCC pop_options")
#endif
#define HLS_STR(x) #x

HLS_SET_BEGIN("avx512f,avx512bw,avx512dq,avx512vl")
namespace hls_avx512 {
namespace {
#undef HLS_LANES
#define HLS_LANES 16
#include "LibFilter/HlsRowsBody.inc"
}  // namespace
}  // namespace hls_avx512
HLS_SET_END
#endif

namespace {

using HlsRowsFn = void (*)(const FilterImage& im, u32 op, i32 shift, i32 saturation);

#if defined(__x86_64__)
void PlaneRows(const FilterImage& im, u32 op, i32 shift, i32 saturation) {
  RunHlsPlanes(im, static_cast<HlsRowOp>(op), shift, saturation);
}

void WordRows(const FilterImage& im, u32 op, i32 shift, i32 saturation) {
  RunHlsWords(im, static_cast<HlsRowOp>(op), shift, saturation);
}
#endif

const LevelKernels<HlsRowsFn>& HlsKernels() {
#if defined(__x86_64__)
  static const HlsRowsFn byLevel[kSimdLevelCount] = {nullptr,           hls_plain::HlsRowsBody,  nullptr,
                                                     WordRows, hls_avx512::HlsRowsBody, PlaneRows};
#else
  static const HlsRowsFn byLevel[kSimdLevelCount] = {nullptr, hls_plain::HlsRowsBody};
#endif
  static const LevelKernels<HlsRowsFn> kernels(byLevel);
  return kernels;
}

}  // namespace

bool RunHlsRows32(const FilterImage& im, HlsRowOp op, i32 hueShift, i32 saturation) {
  if (im.bytesPerPixel != 4 || saturation < -256 || saturation > 256) return false;
  const HlsRowsFn fn = HlsKernels().Get();
  if (!fn) return false;
  fn(im, op, hueShift & 255, saturation);
  return true;
}
