/*
 * Chooses the melt-down's frame kernels by vector level and prepares the column-wise copy of the
 * old frame that the column kernel reads. Each table is built on first use and kept. Only the
 * 32-bit row frame has an SSE2 entry; the 16-bit and column frames have AVX2 entries alone, so
 * their callers must be ready for null.
 */
#include "Game/EffectControl/Transition/MeltFrame.h"

#include <algorithm>

#include "LibDx/TransformRows.h"
#include "LibFilter/LevelKernels.h"

namespace melt_frame {

namespace {

void Sse2Frame32(u8* dst, i32 dp, const u8* back, i32 bp, const u8* src, i32 sp, i32 width, i32 height, i32 t,
                 const i32* offsets, i32* rate, i32* drop, i32 speed) {
  const TransformRowTable* rows = GetSse2TransformRows();
  // Without an SSE2 row table the plain loop draws the same frame, so this entry stays usable.
  if (!rows) {
    Rows<4>(dst, dp, back, bp, src, sp, width, height, t, offsets, rate, drop, speed);
    return;
  }
  for (i32 y = 0; y < height; ++y) {
    u8* d = dst + static_cast<i64>(y) * dp;
    // The row keeps the back picture where it keeps anything.
    if (back != dst) std::memcpy(d, back + static_cast<i64>(y) * bp, static_cast<size_t>(width) * 4);
    // Each call advances rate and drop in place for the next row, so the rows must run in order
    // from the top.
    rows->dropRow32(d, src, sp, y, height, t, offsets, rate, drop, speed, width);
  }
}

const LevelKernels<Frame32Fn>& Kernels() {
  static const Frame32Fn byLevel[kSimdLevelCount] = {nullptr, Sse2Frame32, nullptr, GetAvx2Frame32(), nullptr,
                                                      nullptr};
  static const LevelKernels<Frame32Fn> kernels(byLevel);
  return kernels;
}

const LevelKernels<Frame16Fn>& Kernels16() {
  static const Frame16Fn byLevel[kSimdLevelCount] = {nullptr, nullptr, nullptr, GetAvx2Frame16(), nullptr, nullptr};
  static const LevelKernels<Frame16Fn> kernels(byLevel);
  return kernels;
}

const LevelKernels<ColumnFrame32Fn>& ColumnKernels() {
  static const ColumnFrame32Fn byLevel[kSimdLevelCount] = {nullptr, nullptr, nullptr, GetAvx2ColumnFrame32(),
                                                           nullptr, nullptr};
  static const LevelKernels<ColumnFrame32Fn> kernels(byLevel);
  return kernels;
}

}  // namespace

// Writes only the pixels between the pads and leaves the pads as they were. At height 600 the
// pitch is 616, so column 2 starts at 2 * 616 + 8 = 1240.
void TransposeColumns32(u32* columns, const u8* src, i32 sp, i32 width, i32 height) {
  const i32 pitch = ColumnPitch(height);
  // Bands of rows, so that the columns' lines being written stay cached.
  constexpr i32 kBand = 16;
  for (i32 y0 = 0; y0 < height; y0 += kBand) {
    // The last band may be short: height 20 gives rows 0 to 15, then 16 to 19.
    const i32 y1 = std::min(height, y0 + kBand);
    for (i32 x = 0; x < width; ++x) {
      u32* column = columns + static_cast<i64>(x) * pitch + kColumnPad;
      for (i32 y = y0; y < y1; ++y) std::memcpy(column + y, src + static_cast<i64>(y) * sp + x * 4, 4);
    }
  }
}

ColumnFrame32Fn GetColumnFrame32() { return ColumnKernels().Get(); }
Frame32Fn GetFrame32() { return Kernels().Get(); }
Frame16Fn GetFrame16() { return Kernels16().Get(); }

}  // namespace melt_frame
