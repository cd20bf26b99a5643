#include "LibFilter/HlsRows.h"

#include "LibDx/BlendRows.h"
#include "LibFilter/HlsColor.h"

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

bool RunHlsRows32(const FilterImage& im, HlsRowOp op, i32 hueShift, i32 saturation) {
  if (im.bytesPerPixel != 4 || saturation < -256 || saturation > 256) return false;
#if defined(__x86_64__)
  // The blitter's vector level chooses here too (tests lower it to reach every path).
  if (GetBlendSimdLevel() >= kSimdAvx2) {
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
      hls_avx512::HlsRowsBody(im, op, hueShift & 255, saturation);
    else
      hls_avx2::HlsRowsBody(im, op, hueShift & 255, saturation);
    return true;
  }
#endif
  hls_plain::HlsRowsBody(im, op, hueShift & 255, saturation);
  return true;
}
