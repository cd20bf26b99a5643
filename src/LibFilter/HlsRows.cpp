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
// GCC 12 flags the undefined pass-through lane of the unmasked max and min
// intrinsics as uninitialised in unoptimised builds; nothing reads it.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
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
#pragma GCC push_options
#pragma GCC target("avx2")
namespace hls_avx2 {
namespace {
#undef HLS_LANES
#define HLS_LANES 8
#include "LibFilter/HlsRowsBody.inc"
}  // namespace
}  // namespace hls_avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl")
namespace hls_avx512 {
namespace {
#undef HLS_LANES
#define HLS_LANES 16
#include "LibFilter/HlsRowsBody.inc"
}  // namespace
}  // namespace hls_avx512
#pragma GCC pop_options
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
