// The melt-down's 32-bit frame with AVX2. Everything below the target pragma
// may use AVX2; it is reached only through GetFrame32, which hands it out only
// when the processor reports AVX2.
#include "Game/EffectControl/Transition/MeltFrame.h"

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

namespace {

inline __m256i Load8(const u8* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store8(u8* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

inline __m256i Merge3(__m256i s, __m256i o) {
  return _mm256_blendv_epi8(s, o, _mm256_set1_epi32(static_cast<i32>(0xFF000000u)));
}

inline void Prefetch(const u8* base, i64 at) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(base) + static_cast<uintptr_t>(at)), _MM_HINT_T0);
}

// Rows ahead of the one drawn whose lines are fetched early: a falling
// column reads its source one row further down (or less) each row, in an
// order the processor's own prefetch does not follow.
constexpr i32 kAhead = 4;

// One group of eight columns, state in registers, for one row.
struct Lanes8 {
  __m256i limitOffsets;  // offsets; falling while offsets > limit
  __m256i rate, drop, lanes;
};

// Columns x to x + 7 of the fall state, and back.
inline Lanes8 LoadLanes(const i32* offsets, const i32* rate, const i32* drop, i32 x, __m256i lanes) {
  Lanes8 g;
  g.limitOffsets = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + x));
  g.rate = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rate + x));
  g.drop = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(drop + x));
  g.lanes = lanes;
  return g;
}
inline void StoreLanes(const Lanes8& g, i32* rate, i32* drop, i32 x) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(rate + x), g.rate);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(drop + x), g.drop);
}

inline void DropStep(Lanes8& g, u8* out, const u8* backRow, const u8* src, const u8* rowY, __m256i limit, __m256i vy,
                     __m256i lastRow, __m256i vs, __m256i pitch, i64 ahead) {
  const __m256i falling = _mm256_cmpgt_epi32(g.limitOffsets, limit);
  const __m256i o = Load8(backRow);
  if (_mm256_testz_si256(falling, falling)) {
    Store8(out, Merge3(Load8(rowY), o));
    return;
  }
  // Falling columns read row r, the others row y, which always exists: one
  // unsigned bound on the chosen row tells where to keep the target instead.
  const __m256i rows = _mm256_blendv_epi8(vy, _mm256_sub_epi32(vy, _mm256_srai_epi32(g.drop, 16)), falling);
  const __m256i take = _mm256_cmpeq_epi32(_mm256_max_epu32(rows, lastRow), lastRow);
  const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(rows, pitch), g.lanes);
  // Prefetches never fault, so the addresses need no bounds.
  Prefetch(src, static_cast<u32>(_mm256_cvtsi256_si32(at)) + ahead);
  Prefetch(src, static_cast<u32>(_mm256_extract_epi32(at, 7)) + ahead);
  const __m256i s = _mm256_mask_i32gather_epi32(o, reinterpret_cast<const int*>(src), at, take, 1);
  Store8(out, Merge3(s, o));
  g.rate = _mm256_add_epi32(g.rate, _mm256_and_si256(vs, falling));
  g.drop = _mm256_add_epi32(g.drop, _mm256_and_si256(g.rate, falling));
}

// Columns a strip: at 16 bits two sixteen-column halves side by side, so that
// a strip's row parts are whole 64-byte lines, read once a strip.
template <u32 Bpp>
constexpr i32 kGroups = Bpp == 2 ? 4 : 2;

// The 16-bit strip: sixteen columns are one 32-byte row part. Each group of
// eight gathers 32-bit words and keeps one half: the first group the low half
// of the word at its pixel, the second the high half of the word ending at its
// pixel, so that no read leaves the strip's own bytes of a row.
inline void DropStrip16(Lanes8* g, u8* out, const u8* backRow, const u8* src, const u8* rowY, __m256i limit,
                        __m256i vy, __m256i lastRow, __m256i vs, __m256i pitch, i64 ahead) {
  const __m256i f0 = _mm256_cmpgt_epi32(g[0].limitOffsets, limit);
  const __m256i f1 = _mm256_cmpgt_epi32(g[1].limitOffsets, limit);
  const __m256i any = _mm256_or_si256(f0, f1);
  if (_mm256_testz_si256(any, any)) {
    Store8(out, Load8(rowY));
    return;
  }
  __m256i got[2], take[2];
  const __m256i f[2] = {f0, f1};
  for (int k = 0; k < 2; ++k) {
    const __m256i rows = _mm256_blendv_epi8(vy, _mm256_sub_epi32(vy, _mm256_srai_epi32(g[k].drop, 16)), f[k]);
    take[k] = _mm256_cmpeq_epi32(_mm256_max_epu32(rows, lastRow), lastRow);
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(rows, pitch), g[k].lanes);
    Prefetch(src, static_cast<u32>(_mm256_cvtsi256_si32(at)) + ahead);
    Prefetch(src, static_cast<u32>(_mm256_extract_epi32(at, 7)) + ahead);
    got[k] = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(src), at, take[k], 1);
    g[k].rate = _mm256_add_epi32(g[k].rate, _mm256_and_si256(vs, f[k]));
    g[k].drop = _mm256_add_epi32(g[k].drop, _mm256_and_si256(g[k].rate, f[k]));
  }
  const __m256i lo = _mm256_and_si256(got[0], _mm256_set1_epi32(0xFFFF));
  const __m256i hi = _mm256_srli_epi32(got[1], 16);
  // The packs work in 128-bit halves: the quarter swap puts the columns in order.
  const __m256i pixels = _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8);
  const __m256i keep = _mm256_permute4x64_epi64(_mm256_packs_epi32(take[0], take[1]), 0xD8);
  Store8(out, _mm256_blendv_epi8(Load8(backRow), pixels, keep));
}

// One frame in strips of 8 * kGroups columns, Bpp 4 or 2.
template <u32 Bpp>
void Frame(u8* dst, i32 dp, const u8* back, i32 bp, const u8* src, i32 sp, i32 width, i32 height, i32 t,
           const i32* offsets, i32* rate, i32* drop, i32 speed) {
  const __m256i vs = _mm256_set1_epi32(speed);
  const __m256i pitch = _mm256_set1_epi32(sp), lastRow = _mm256_set1_epi32(height - 1);
  const __m256i lanes = Bpp == 4 ? _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28)
                                 : _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14);
  constexpr i32 groups = kGroups<Bpp>, strip = 8 * groups;
  const i32 whole = width / strip * strip;
  const i64 ahead = static_cast<i64>(kAhead) * sp;
  // Strips from top to bottom: a strip's source lines stay in the first-level
  // cache from one row to the next.
  for (i32 x0 = 0; x0 < whole; x0 += strip) {
    Lanes8 g[groups];
    for (int k = 0; k < groups; ++k) {
      const i32 x = x0 + 8 * k;
      // At 16 bits the second group of each half reads the word that ends at its pixel.
      g[k] = LoadLanes(offsets, rate, drop, x,
                       _mm256_add_epi32(lanes, _mm256_set1_epi32(Bpp == 4 ? x * 4 : x * 2 - 2 * (k & 1))));
    }
    for (i32 y = 0; y < height; ++y) {
      u8* out = dst + static_cast<i64>(y) * dp + x0 * Bpp;
      const u8* backRow = back + static_cast<i64>(y) * bp + x0 * Bpp;
      const u8* rowY = src + static_cast<i64>(y) * sp + x0 * Bpp;
      const __m256i limit = _mm256_set1_epi32(height - 1 - y - t), vy = _mm256_set1_epi32(y);
      Prefetch(out, static_cast<i64>(kAhead) * dp);
      if (back != dst) Prefetch(backRow, static_cast<i64>(kAhead) * bp);
      Prefetch(rowY, ahead);
      if constexpr (Bpp == 4) {
        DropStep(g[0], out, backRow, src, rowY, limit, vy, lastRow, vs, pitch, ahead);
        DropStep(g[1], out + 32, backRow + 32, src, rowY + 32, limit, vy, lastRow, vs, pitch, ahead);
      } else {
        DropStrip16(g, out, backRow, src, rowY, limit, vy, lastRow, vs, pitch, ahead);
        DropStrip16(g + 2, out + 32, backRow + 32, src, rowY + 32, limit, vy, lastRow, vs, pitch, ahead);
      }
    }
    for (int k = 0; k < groups; ++k) {
      StoreLanes(g[k], rate, drop, x0 + 8 * k);
    }
  }
  // The columns after the last whole strip take the plain loop: their state is
  // their own, so drawing them after the strips gives the same pixels.
  if (whole < width)
    melt_frame::Rows<Bpp>(dst + whole * Bpp, dp, back + whole * Bpp, bp, src + whole * Bpp, sp, width - whole, height,
                          t, offsets + whole, rate + whole, drop + whole, speed);
}

// Eight vectors of eight 32-bit lanes turned rows for columns.
inline void Transpose8x8(__m256i* v) {
  __m256i t[8], u[8];
#pragma GCC unroll 8
  for (int i = 0; i < 8; i += 2) {
    t[i] = _mm256_unpacklo_epi32(v[i], v[i + 1]);
    t[i + 1] = _mm256_unpackhi_epi32(v[i], v[i + 1]);
  }
#pragma GCC unroll 8
  for (int i = 0; i < 8; i += 4) {
    u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
    u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
    u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
    u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
  }
#pragma GCC unroll 8
  for (int i = 0; i < 4; ++i) {
    v[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
    v[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
  }
}

// Pixels down a column fetched ahead of a block's run.
constexpr i32 kColumnAhead = 32;

// Where a block of rows is drawn and read.
struct BlockRows {
  u8* out;
  i32 dp;
  const u8* back;
  i32 bp;
  const u8* rowY;
  i32 sp;
};

// Eight columns by eight rows, y to y + 7. While each column's source row
// steps down by at most seven rows over the block (never up), its eight
// pixels are one run of its column: one load and a permute, and a transpose
// makes rows of them; where each row is the run's own or the one above it,
// the transpose and a select. Other blocks gather from the rows as DropStep
// does.
__attribute__((always_inline)) inline void ColumnBlock(Lanes8& g, const BlockRows& rowsAt, const u8* src, const u32* columns, i32 columnPitch, i32 y,
                        i32 height, i32 t, __m256i lastRow, __m256i vs, __m256i pitch) {
  // Held apart from memory, which the stores may alias.
  const BlockRows at = rowsAt;
  // Falling never stops within a frame: a block not falling at its last row
  // is not falling at all.
  const __m256i last = _mm256_cmpgt_epi32(g.limitOffsets, _mm256_set1_epi32(height - 1 - (y + 7) - t));
  if (_mm256_testz_si256(last, last)) {
#pragma GCC unroll 8
    for (i32 j = 0; j < 8; ++j)
      Store8(at.out + j * at.dp, Merge3(Load8(at.rowY + j * at.sp), Load8(at.back + j * at.bp)));
    return;
  }
  // Each column's rows as its first row and steps from it: rows[j] =
  // rows0 + steps[j] (wrapping), the steps being what the runs are read by.
  __m256i rows0, take[8], steps[8];
  __m256i reach = _mm256_setzero_si256();
  const __m256i first = _mm256_cmpgt_epi32(g.limitOffsets, _mm256_set1_epi32(height - 1 - y - t));
  if (_mm256_movemask_epi8(first) == -1) {
    // Every column falls from the block's first row on: row j reads the
    // column's row rows0 + j - c[j], c[j] = (drop[j] >> 16) - (drop[0] >> 16).
    const __m256i d0 = _mm256_srai_epi32(g.drop, 16);
    rows0 = _mm256_sub_epi32(_mm256_set1_epi32(y), d0);
    // Bit j of above: row j reads the row above its own in the run (c[j] = 1).
    __m256i c[8], wide = _mm256_setzero_si256(), above = _mm256_setzero_si256();
    const __m256i drop0 = g.drop;
    __m256i drop7 = g.drop;
#pragma GCC unroll 8
    for (i32 j = 0; j < 8; ++j) {
      if (j > 0) {
        c[j] = _mm256_sub_epi32(_mm256_srai_epi32(g.drop, 16), d0);
        wide = _mm256_or_si256(wide, c[j]);
        above = _mm256_or_si256(above, _mm256_slli_epi32(c[j], j));
      }
      if (j == 7) drop7 = g.drop;
      g.rate = _mm256_add_epi32(g.rate, vs);
      g.drop = _mm256_add_epi32(g.drop, g.rate);
    }
    // The select is chosen by how far the columns fall over the block (at
    // most a row), which changes smoothly across the frame, rather than by
    // every c[j] being 0 or 1, which also hangs on where the fractions lie
    // and so flips from block to block where the fall nears a row; the exact
    // test only guards against rising and wrapped sums.
    const __m256i steep = _mm256_cmpgt_epi32(_mm256_sub_epi32(drop7, drop0), _mm256_set1_epi32(65536));
    const __m256i lastStart = _mm256_set1_epi32(height - 8);
    if (_mm256_testz_si256(steep, steep) && _mm256_testz_si256(wide, _mm256_set1_epi32(~1)) &&
        _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(rows0, lastStart), lastStart)) == -1) {
      alignas(32) i32 start[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(start), rows0);
      __m256i runRows[8];
#pragma GCC unroll 8
      for (i32 k = 0; k < 8; ++k) {
        const u32* run = columns + static_cast<i64>(k) * columnPitch + melt_frame::kColumnPad + start[k];
        _mm_prefetch(reinterpret_cast<const char*>(run + kColumnAhead), _MM_HINT_T0);
        runRows[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(run));
      }
      Transpose8x8(runRows);
      Store8(at.out, Merge3(runRows[0], Load8(at.back)));
#pragma GCC unroll 8
      for (i32 j = 1; j < 8; ++j) {
        // The float select reads each lane's sign bit: bit j of above moved there.
        const __m256 up = _mm256_castsi256_ps(_mm256_slli_epi32(above, 31 - j));
        const __m256i row = _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(runRows[j]), _mm256_castsi256_ps(runRows[j - 1]), up));
        Store8(at.out + j * at.dp, Merge3(row, Load8(at.back + j * at.bp)));
      }
      return;
    }
    steps[0] = _mm256_setzero_si256();
#pragma GCC unroll 8
    for (i32 j = 1; j < 8; ++j) {
      steps[j] = _mm256_sub_epi32(_mm256_set1_epi32(j), c[j]);
      reach = _mm256_max_epu32(reach, steps[j]);
    }
  } else {
    __m256i rows[8];
#pragma GCC unroll 8
    for (i32 j = 0; j < 8; ++j) {
      const __m256i falling = _mm256_cmpgt_epi32(g.limitOffsets, _mm256_set1_epi32(height - 1 - (y + j) - t));
      const __m256i vy = _mm256_set1_epi32(y + j);
      rows[j] = _mm256_blendv_epi8(vy, _mm256_sub_epi32(vy, _mm256_srai_epi32(g.drop, 16)), falling);
      g.rate = _mm256_add_epi32(g.rate, _mm256_and_si256(vs, falling));
      g.drop = _mm256_add_epi32(g.drop, _mm256_and_si256(g.rate, falling));
    }
    rows0 = rows[0];
#pragma GCC unroll 8
    for (i32 j = 0; j < 8; ++j) {
      steps[j] = _mm256_sub_epi32(rows[j], rows0);
      reach = _mm256_max_epu32(reach, steps[j]);
    }
  }
  const __m256i seven = _mm256_set1_epi32(7);
  const bool runs = _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(reach, seven), seven)) == -1;
  // Where every row of a run lies between rows0 and rows0 + 7, its first
  // row tells whether the whole run is inside the frame or wholly outside
  // it, so the per-row masks are needed only for runs across its top or
  // bottom edge.
  bool inside = false;
  if (runs) {
    const __m256i outside =
        _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(-7), rows0), _mm256_cmpgt_epi32(rows0, lastRow));
    if (_mm256_movemask_epi8(outside) == -1) {
      if (at.back != at.out)
#pragma GCC unroll 8
        for (i32 j = 0; j < 8; ++j) Store8(at.out + j * at.dp, Load8(at.back + j * at.bp));
      return;
    }
    const __m256i lastStart = _mm256_set1_epi32(height - 8);
    inside = _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(rows0, lastStart), lastStart)) == -1;
  }
  if (!inside) {
    __m256i anyTaken = _mm256_setzero_si256();
#pragma GCC unroll 8
    for (i32 j = 0; j < 8; ++j) {
      const __m256i row = _mm256_add_epi32(rows0, steps[j]);
      take[j] = _mm256_cmpeq_epi32(_mm256_max_epu32(row, lastRow), lastRow);
      anyTaken = _mm256_or_si256(anyTaken, take[j]);
    }
    if (_mm256_testz_si256(anyTaken, anyTaken)) {
      // Every source row lies outside the frame: the back picture stays.
      if (at.back != at.out)
#pragma GCC unroll 8
        for (i32 j = 0; j < 8; ++j) Store8(at.out + j * at.dp, Load8(at.back + j * at.bp));
      return;
    }
  }
  if (!runs) {
#pragma GCC unroll 8
    for (i32 j = 0; j < 8; ++j) {
      const __m256i o = Load8(at.back + j * at.bp);
      const __m256i row = _mm256_add_epi32(rows0, steps[j]);
      const __m256i where = _mm256_add_epi32(_mm256_mullo_epi32(row, pitch), g.lanes);
      const __m256i s = _mm256_mask_i32gather_epi32(o, reinterpret_cast<const int*>(src), where, take[j], 1);
      Store8(at.out + j * at.dp, Merge3(s, o));
    }
    return;
  }
  // A run starting above or below the frame holds no pixel of it: the load
  // only has to stay in the column's padding.
  alignas(32) i32 start[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(start),
                     _mm256_min_epi32(_mm256_max_epi32(rows0, _mm256_set1_epi32(-melt_frame::kColumnPad)),
                                      _mm256_set1_epi32(height)));
  Transpose8x8(steps);
  __m256i pixels[8];
#pragma GCC unroll 8
  for (i32 k = 0; k < 8; ++k) {
    const u32* run = columns + static_cast<i64>(k) * columnPitch + melt_frame::kColumnPad + start[k];
    // Column streams the processor does not follow far enough ahead.
    _mm_prefetch(reinterpret_cast<const char*>(run + kColumnAhead), _MM_HINT_T0);
    pixels[k] = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(run)), steps[k]);
  }
  Transpose8x8(pixels);
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  if (inside) {
#pragma GCC unroll 8
    for (i32 j = 0; j < 8; ++j) Store8(at.out + j * at.dp, Merge3(pixels[j], Load8(at.back + j * at.bp)));
    return;
  }
#pragma GCC unroll 8
  for (i32 j = 0; j < 8; ++j) {
    const __m256i o = Load8(at.back + j * at.bp);
    Store8(at.out + j * at.dp, _mm256_blendv_epi8(o, pixels[j], _mm256_and_si256(take[j], colour)));
  }
}

// One strip of 8 * Groups columns from x0, in blocks of eight rows down the
// frame; the rows after the last whole block step row by row.
template <i32 Groups>
inline void ColumnStrip(u8* dst, i32 dp, const u8* back, i32 bp, const u8* src, i32 sp, const u32* columns, i32 x0,
                        i32 height, i32 t, const i32* offsets, i32* rate, i32* drop, __m256i vs) {
  const __m256i pitch = _mm256_set1_epi32(sp), lastRow = _mm256_set1_epi32(height - 1);
  const i32 blocks = height / 8 * 8;
  const i32 columnPitch = melt_frame::ColumnPitch(height);
  Lanes8 g[Groups];
  for (i32 k = 0; k < Groups; ++k) {
    const i32 x = x0 + 8 * k;
    g[k] = LoadLanes(offsets, rate, drop, x,
                     _mm256_add_epi32(_mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28), _mm256_set1_epi32(x * 4)));
  }
  for (i32 y = 0; y < blocks; y += 8) {
    u8* out = dst + static_cast<i64>(y) * dp + x0 * 4;
    const u8* backAt = back + static_cast<i64>(y) * bp + x0 * 4;
    // The next block's rows, one prefetch a line (every other group).
    for (i32 j = 0; j < 8; ++j)
      for (i32 k = 0; k < Groups; k += 2) {
        Prefetch(out + 32 * k, static_cast<i64>(8 + j) * dp);
        if (back != dst) Prefetch(backAt + 32 * k, static_cast<i64>(8 + j) * bp);
      }
    for (i32 k = 0; k < Groups; ++k) {
      const i32 x = x0 + 8 * k;
      const BlockRows at{out + 32 * k, dp, backAt + 32 * k, bp, src + static_cast<i64>(y) * sp + x * 4, sp};
      ColumnBlock(g[k], at, src, columns + static_cast<i64>(x) * columnPitch, columnPitch, y, height, t, lastRow, vs,
                  pitch);
    }
  }
  const i64 ahead = static_cast<i64>(kAhead) * sp;
  for (i32 k = 0; k < Groups; ++k) {
    const i32 x = x0 + 8 * k;
    for (i32 y = blocks; y < height; ++y) {
      u8* out = dst + static_cast<i64>(y) * dp + x * 4;
      const u8* backRow = back + static_cast<i64>(y) * bp + x * 4;
      const u8* rowY = src + static_cast<i64>(y) * sp + x * 4;
      const __m256i limit = _mm256_set1_epi32(height - 1 - y - t), vy = _mm256_set1_epi32(y);
      DropStep(g[k], out, backRow, src, rowY, limit, vy, lastRow, vs, pitch, ahead);
    }
    StoreLanes(g[k], rate, drop, x);
  }
}

// The 32-bit frame in strips of sixteen columns (whole 64-byte lines of
// every row, so that no line is fetched again for a neighbouring strip),
// then one of eight and the last columns by the plain loop.
void ColumnFrame32(u8* dst, i32 dp, const u8* back, i32 bp, const u8* src, i32 sp, const u32* columns, i32 width,
                   i32 height, i32 t, const i32* offsets, i32* rate, i32* drop, i32 speed) {
  const __m256i vs = _mm256_set1_epi32(speed);
  i32 x0 = 0;
  for (; x0 + 16 <= width; x0 += 16)
    ColumnStrip<2>(dst, dp, back, bp, src, sp, columns, x0, height, t, offsets, rate, drop, vs);
  if (x0 + 8 <= width) {
    ColumnStrip<1>(dst, dp, back, bp, src, sp, columns, x0, height, t, offsets, rate, drop, vs);
    x0 += 8;
  }
  if (x0 < width)
    melt_frame::Rows<4>(dst + x0 * 4, dp, back + x0 * 4, bp, src + x0 * 4, sp, width - x0, height, t, offsets + x0,
                        rate + x0, drop + x0, speed);
}

}  // namespace

namespace melt_frame {
ColumnFrame32Fn GetAvx2ColumnFrame32() { return ColumnFrame32; }
Frame32Fn GetAvx2Frame32() { return Frame<4>; }
Frame16Fn GetAvx2Frame16() { return Frame<2>; }
}  // namespace melt_frame

#if defined(__clang__)
#pragma clang attribute pop
#endif
#else
namespace melt_frame {
Frame32Fn GetAvx2Frame32() { return nullptr; }
Frame16Fn GetAvx2Frame16() { return nullptr; }
ColumnFrame32Fn GetAvx2ColumnFrame32() { return nullptr; }
}  // namespace melt_frame
#endif
