#include "LibFilter/HlsRows.h"

#include "LibFilter/HlsColor.h"
#include "LibFilter/HlsWords.h"
#include "LibFilter/LevelKernels.h"

// The vector helpers are always inlined into the row loop, so no vector
// crosses a call.
#define HLS_INLINE inline __attribute__((always_inline))

// The 32-bit lane form for SSE2 (AVX2 and up take the byte-plane form,
// HlsWords).
namespace hls_plain {
namespace {
#define HLS_LANES 4
#include "LibFilter/HlsRowsBody.inc"
}  // namespace
}  // namespace hls_plain

namespace {

using HlsRowsFn = void (*)(const FilterImage& im, u32 op, i32 shift, i32 saturation);

#if defined(__x86_64__)
void WordRows(const FilterImage& im, u32 op, i32 shift, i32 saturation) {
  RunHlsWords(im, static_cast<HlsRowOp>(op), shift, saturation);
}
#endif

const LevelKernels<HlsRowsFn>& HlsKernels() {
#if defined(__x86_64__)
  // The AVX-512 levels keep the AVX2 kernel: on the processors measured both
  // the 16-lane form and the 64-pixel byte planes with byte permutes ran
  // slower than it, and its longer encodings ran no faster.
  static const HlsRowsFn byLevel[kSimdLevelCount] = {nullptr, hls_plain::HlsRowsBody, nullptr, WordRows};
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
