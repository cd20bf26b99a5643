#include "LibFilter/HlsRows.h"

#include "LibDx/BlendRows.h"
#include "LibFilter/HlsColor.h"
#include "LibFilter/HlsPlanes.h"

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

// One body, compiled for three instruction sets; each copy is reached only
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

HLS_SET_BEGIN("avx2")
namespace hls_avx2 {
namespace {
#undef HLS_LANES
#define HLS_LANES 8
#include "LibFilter/HlsRowsBody.inc"
}  // namespace
}  // namespace hls_avx2
HLS_SET_END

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

bool HlsKernelAvailable(HlsKernel kernel) {
  switch (kernel) {
    case kHlsKernelLanes4:
      return true;
#if defined(__x86_64__)
    case kHlsKernelLanes8:
      return __builtin_cpu_supports("avx2");
    case kHlsKernelLanes16:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
    case kHlsKernelPlanes:
      return HlsPlanesAvailable();
#endif
    default:
      return false;
  }
}

HlsKernel BestHlsKernel() {
  // The blitter's vector level chooses here too (tests lower it to reach every path).
  if (GetBlendSimdLevel() < kSimdAvx2) return kHlsKernelLanes4;
  for (HlsKernel k : {kHlsKernelPlanes, kHlsKernelLanes16})
    if (HlsKernelAvailable(k)) return k;
  return kHlsKernelLanes8;
}

bool RunHlsRowsWith(HlsKernel kernel, const FilterImage& im, HlsRowOp op, i32 hueShift, i32 saturation) {
  if (im.bytesPerPixel != 4 || saturation < -256 || saturation > 256 || !HlsKernelAvailable(kernel)) return false;
  const i32 shift = hueShift & 255;
  switch (kernel) {
#if defined(__x86_64__)
    case kHlsKernelPlanes:
      RunHlsPlanes(im, op, shift, saturation);
      break;
    case kHlsKernelLanes16:
      hls_avx512::HlsRowsBody(im, op, shift, saturation);
      break;
    case kHlsKernelLanes8:
      hls_avx2::HlsRowsBody(im, op, shift, saturation);
      break;
#endif
    default:
      hls_plain::HlsRowsBody(im, op, shift, saturation);
      break;
  }
  return true;
}

bool RunHlsRows32(const FilterImage& im, HlsRowOp op, i32 hueShift, i32 saturation) {
  return RunHlsRowsWith(BestHlsKernel(), im, op, hueShift, saturation);
}
