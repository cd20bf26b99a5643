// Vector rows behind the scaled copies and the per-column drops of the
// transform blitter and the transitions built on it. Each row gives exactly
// the pixels of the scalar loop it replaces (the tests run every level).
#pragma once
#include "LibApp/Types.h"

struct TransformRowTable {
  // 32 bits: the low three bytes of count source pixels, byte 3 of out kept.
  void (*copyUnit32)(u8* out, const u8* src, i32 count);
  // The same from srcRow's pixels cols[0..count) (each inside 0..srcWidth).
  void (*copyCols32)(u8* out, const u8* srcRow, const i32* cols, i32 count, i32 srcWidth);
  // One row y of a per-column drop: column x whose y + t + offsets[x] reaches
  // height takes (low three bytes) row y - (drop[x] >> 16) of src when that
  // row exists and steps rate[x] += speed, drop[x] += rate[x]; the others
  // take row y. Columns 0..count.
  void (*dropRow32)(u8* out, const u8* src, i32 srcPitch, i32 y, i32 height, i32 t, const i32* offsets, i32* rate,
                    i32* drop, i32 speed, i32 count);
  // count pixels (4 bytes) of a turned row, every one inside the source: at
  // step k the pixel at column (u + k du) >> 16, row (v + k dv) >> 16 into
  // line[k] and, with an alpha plane (else null), its alpha byte into
  // alphaLine[k]. The positions and the byte offsets must fit 32 bits.
  void (*sampleRun32)(u8* line, u8* alphaLine, const u8* src, i32 srcPitch, const u8* alpha, i32 alphaPitch, i32 u,
                      i32 v, i32 du, i32 dv, i32 count);
};

// The rows of the current vector level (CpuFeatures.h); null at the scalar level.
const TransformRowTable* GetTransformRows();
const TransformRowTable* GetSse2TransformRows();
const TransformRowTable* GetAvx2TransformRows();

namespace transform_rows {

inline void Put3(u8* out, const u8* src) {
  out[0] = src[0];
  out[1] = src[1];
  out[2] = src[2];
}

// One column of a drop row, as the scalar loop does it (wrapping sums).
inline void DropPixel(u8* out, const u8* src, i32 srcPitch, const u8* rowY, i32 x, i32 y, i32 height, i32 t,
                      const i32* offsets, i32* rate, i32* drop, i32 speed) {
  if (y + t + offsets[x] >= height) {
    const i32 r = y - (drop[x] >> 16);
    if (r >= 0 && r < height) Put3(out + x * 4, src + static_cast<i64>(r) * srcPitch + x * 4);
    rate[x] = static_cast<i32>(static_cast<u32>(rate[x]) + static_cast<u32>(speed));
    drop[x] = static_cast<i32>(static_cast<u32>(drop[x]) + static_cast<u32>(rate[x]));
  } else {
    Put3(out + x * 4, rowY + x * 4);
  }
}

}  // namespace transform_rows
