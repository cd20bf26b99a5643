// The melt-down's whole-frame draw: each column of the old frame, once its
// fall has begun (y + t + offsets[x] reaches height), shows the row drop[x]
// rows above (>> 16) and steps rate[x] += speed, drop[x] += rate[x] (wrapping)
// for every row it falls; a fallen column whose source row lies outside the
// frame keeps the back picture's pixel (back may be the target itself). Rows
// are drawn top to bottom.
#pragma once
#include <cstring>

#include "LibApp/Types.h"

namespace melt_frame {

// The plain loop every level must match (N bytes a pixel; at 32 bits byte 3
// is the back picture's).
template <u32 N>
void Rows(u8* dst, i32 dp, const u8* back, i32 bp, const u8* src, i32 sp, i32 width, i32 height, i32 t,
          const i32* offsets, i32* rate, i32* drop, i32 speed) {
  constexpr u32 kCopy = N == 2 ? 2 : 3;
  for (i32 y = 0; y < height; ++y) {
    u8* d = dst + static_cast<i64>(y) * dp;
    if (back != dst) std::memcpy(d, back + static_cast<i64>(y) * bp, static_cast<size_t>(width) * N);
    const u8* s = src + static_cast<i64>(y) * sp;
    for (i32 x = 0; x < width; ++x) {
      if (y + t + offsets[x] >= height) {
        const i32 r = y - (drop[x] >> 16);
        if (r >= 0 && r < height) std::memcpy(d + x * N, src + static_cast<i64>(r) * sp + x * N, kCopy);
        rate[x] = static_cast<i32>(static_cast<u32>(rate[x]) + static_cast<u32>(speed));
        drop[x] = static_cast<i32>(static_cast<u32>(drop[x]) + static_cast<u32>(rate[x]));
      } else {
        std::memcpy(d + x * N, s + x * N, kCopy);
      }
    }
  }
}

// The 32-bit frame at a vector level: dst and src must not overlap (back is
// dst or apart from it), the pitches positive and the source addressable in
// 32-bit offsets.
using Frame32Fn = void (*)(u8* dst, i32 dp, const u8* back, i32 bp, const u8* src, i32 sp, i32 width, i32 height,
                           i32 t, const i32* offsets, i32* rate, i32* drop, i32 speed);
// The current level's entry; null at the scalar level.
Frame32Fn GetFrame32();
Frame32Fn GetAvx2Frame32();

// The old frame column by column, for a frame that reads each column's
// source rows as one run: column x's row r is columns[x * ColumnPitch(height)
// + kColumnPad + r], with kColumnPad pixels of any value either side.
constexpr i32 kColumnPad = 8;
inline i32 ColumnPitch(i32 height) { return height + 2 * kColumnPad; }
inline size_t ColumnsSize(i32 width, i32 height) {
  return static_cast<size_t>(width) * static_cast<size_t>(ColumnPitch(height));
}
void TransposeColumns32(u32* columns, const u8* src, i32 sp, i32 width, i32 height);

// The 32-bit frame from src and its columns (made from it), under the same
// conditions as Frame32Fn; null below AVX2.
using ColumnFrame32Fn = void (*)(u8* dst, i32 dp, const u8* back, i32 bp, const u8* src, i32 sp, const u32* columns,
                                 i32 width, i32 height, i32 t, const i32* offsets, i32* rate, i32* drop, i32 speed);
ColumnFrame32Fn GetColumnFrame32();
ColumnFrame32Fn GetAvx2ColumnFrame32();

// The 16-bit frame, under the same conditions; null below AVX2.
using Frame16Fn = Frame32Fn;
Frame16Fn GetFrame16();
Frame16Fn GetAvx2Frame16();

}  // namespace melt_frame
