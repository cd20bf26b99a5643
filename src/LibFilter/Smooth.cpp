#include "LibFilter/Smooth.h"

#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "LibDx/CpuFeatures.h"
#include "LibFilter/FilterImage.h"
#include "LibFilter/LevelKernels.h"

namespace {

struct SmoothParams {
  i32 radiusX;
  i32 radiusY;
};

constexpr i32 kMaxWindow = (2 * kSmoothMaxRadius + 1) * (2 * kSmoothMaxRadius + 1);

// The three channel values of a pixel, in the order the output is written.
template <u32 Bpp>
inline void Channels(const u8* p, const FilterChannels& ch, u32 v[3]) {
  if constexpr (Bpp == 2) {
    const u32 px = LoadPixel16(p);
    for (int c = 0; c < 3; ++c) v[c] = (px & ch.mask[c]) >> ch.pos[c];
  } else {
    v[0] = p[0];
    v[1] = p[1];
    v[2] = p[2];
  }
}

// Running sums: per column the sum over the window's rows, kept as the window
// moves down, and per row the sum of those over the window's columns, kept as
// it moves right. Every window's sum is exact, so the result equals summing
// the window pixel by pixel.
template <u32 Bpp>
void SmoothRows(const FilterImage& im, i32 rx, i32 ry) {
  FilterOutput out;
  if (!out.Begin(SRCPOS, im)) return;
  const i32 w = im.width, h = im.height;
  const FilterChannels ch = Bpp == 2 ? GetFilterChannels(im) : FilterChannels{};

  // 65536 / n for every window size n.
  u32 recip[kMaxWindow + 1];
  recip[0] = 0;
  for (i32 n = 1; n <= kMaxWindow; ++n) recip[n] = 65536u / static_cast<u32>(n);

  std::vector<u32> col(static_cast<size_t>(w) * 3, 0);
  auto addRow = [&](i32 y, bool add) {
    const u8* p = SrcRow(im, y);
    u32* c = col.data();
    for (i32 x = 0; x < w; ++x, p += Bpp, c += 3) {
      u32 v[3];
      Channels<Bpp>(p, ch, v);
      if (add) {
        c[0] += v[0];
        c[1] += v[1];
        c[2] += v[2];
      } else {
        c[0] -= v[0];
        c[1] -= v[1];
        c[2] -= v[2];
      }
    }
  };
  for (i32 y = 0; y < ry + 1 && y < h; ++y) addRow(y, true);

  for (i32 y = 0; y < h; ++y) {
    if (y > 0) {
      if (y + ry < h) addRow(y + ry, true);
      if (y - ry - 1 >= 0) addRow(y - ry - 1, false);
    }
    const i32 y0 = y - ry > 0 ? y - ry : 0;
    const i32 y1 = y + ry + 1 < h ? y + ry + 1 : h;
    const i32 rows = y1 - y0;
    u32 s0 = 0, s1 = 0, s2 = 0;
    for (i32 x = 0; x < rx + 1 && x < w; ++x) {
      s0 += col[3 * x];
      s1 += col[3 * x + 1];
      s2 += col[3 * x + 2];
    }
    const u8* in = SrcRow(im, y);
    u8* o = out.Row(y);
    for (i32 x = 0; x < w; ++x, o += Bpp, in += Bpp) {
      if (x > 0) {
        if (x + rx < w) {
          const u32* c = &col[3 * (x + rx)];
          s0 += c[0];
          s1 += c[1];
          s2 += c[2];
        }
        if (x - rx - 1 >= 0) {
          const u32* c = &col[3 * (x - rx - 1)];
          s0 -= c[0];
          s1 -= c[1];
          s2 -= c[2];
        }
      }
      const i32 x0 = x - rx > 0 ? x - rx : 0;
      const i32 x1 = x + rx + 1 < w ? x + rx + 1 : w;
      const u32 m = recip[(x1 - x0) * rows];
      const u32 v0 = (s0 * m) >> 16, v1 = (s1 * m) >> 16, v2 = (s2 * m) >> 16;
      if constexpr (Bpp == 2) {
        StorePixel16(o, (v0 << ch.pos[0]) | (v1 << ch.pos[1]) | (v2 << ch.pos[2]));
      } else {
        o[0] = static_cast<u8>(v0);
        o[1] = static_cast<u8>(v1);
        o[2] = static_cast<u8>(v2);
        // Byte 3 keeps the source pixel's, so an in-place result has no undefined byte.
        if constexpr (Bpp == 4) o[3] = in[3];
      }
    }
  }
  out.End();
}

// 65536 / n as 16 bits for every window size (the vector paths use n >= 4).
struct Reciprocals16 {
  u16 v[kMaxWindow + 1];
  constexpr Reciprocals16() : v() {
    for (i32 n = 1; n <= kMaxWindow; ++n) v[n] = static_cast<u16>(65536 / n);
  }
};
constexpr Reciprocals16 kReciprocals16;

// Each pixel's reciprocal of its window size in the four lanes of the pixel,
// for a row whose windows span rows rows, from the table rather than a
// division per pixel.
void FillReciprocals(u16* mul, i32 w, i32 rx, i32 rows) {
  for (i32 x = 0; x < w; ++x) {
    const i32 cols = (x + rx + 1 < w ? x + rx + 1 : w) - (x - rx > 0 ? x - rx : 0);
    const u16 m = kReciprocals16.v[cols * rows];
    for (int k = 0; k < 4; ++k) mul[4 * x + k] = m;
  }
}

#if defined(__SSE2__)
// 32-bit pixels, 2 x 2 pixels or more: the four bytes of a pixel are four
// 16-bit lanes. Column sums (at most 13 x 255) and window sums (at most 169 x
// 255) fit 16 bits, and every reciprocal 65536 / n for n >= 4 does too, so
// (sum x m) >> 16 is the high half of one 16-bit product. Zero columns on
// both sides let every window be summed over its full width; the reciprocal
// still counts only the columns inside.
void SmoothRows32(const FilterImage& im, i32 rx, i32 ry) {
  FilterOutput out;
  if (!out.Begin(SRCPOS, im)) return;
  const i32 w = im.width, h = im.height;
  const i32 span = 2 * rx + 1;
  // Zero columns: rx on the left, rx + 3 on the right (the pair loop reads ahead).
  std::vector<u16> col(static_cast<size_t>(w + 2 * rx + 3) * 4, 0);
  u16* c0 = col.data() + 4 * rx;  // column x's sums
  std::vector<u16> mul(static_cast<size_t>(w) * 4);  // each reciprocal in the four lanes of its pixel
  i32 mulRows = -1;

  auto addRow = [&](i32 y, bool add) {
    const u8* p = SrcRow(im, y);
    const __m128i zero = _mm_setzero_si128();
    i32 x = 0;
    for (; x + 4 <= w; x += 4) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * x));
      __m128i* c = reinterpret_cast<__m128i*>(c0 + 4 * x);
      const __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
      __m128i a0 = _mm_loadu_si128(c), a1 = _mm_loadu_si128(c + 1);
      if (add) {
        a0 = _mm_add_epi16(a0, lo);
        a1 = _mm_add_epi16(a1, hi);
      } else {
        a0 = _mm_sub_epi16(a0, lo);
        a1 = _mm_sub_epi16(a1, hi);
      }
      _mm_storeu_si128(c, a0);
      _mm_storeu_si128(c + 1, a1);
    }
    for (; x < w; ++x)
      for (int k = 0; k < 4; ++k) {
        const i32 v = p[4 * x + k];
        c0[4 * x + k] = static_cast<u16>(c0[4 * x + k] + (add ? v : -v));
      }
  };
  for (i32 y = 0; y < ry + 1 && y < h; ++y) addRow(y, true);

  const __m128i keep3 = _mm_set1_epi32(0x00FFFFFF), byte3 = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (i32 y = 0; y < h; ++y) {
    if (y > 0) {
      if (y + ry < h) addRow(y + ry, true);
      if (y - ry - 1 >= 0) addRow(y - ry - 1, false);
    }
    const i32 rows = (y + ry + 1 < h ? y + ry + 1 : h) - (y - ry > 0 ? y - ry : 0);
    if (rows != mulRows) {
      FillReciprocals(mul.data(), w, rx, rows);
      mulRows = rows;
    }
    // Window of x: padded columns x .. x + 2rx, i.e. col[x .. x + span). Two
    // pixels at a time: lanes 0-3 hold x's sums, lanes 4-7 those of x + 1.
    const u16* cp = col.data();
    auto load2 = [cp](i32 x) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(cp + 4 * x)); };
    __m128i sum = _mm_setzero_si128();
    for (i32 k = 0; k < span; ++k) sum = _mm_add_epi16(sum, load2(k));
    const u8* in = SrcRow(im, y);
    u8* o = out.Row(y);
    i32 x = 0;
    for (; x + 2 <= w; x += 2) {
      const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mul.data() + 4 * x));
      const __m128i v = _mm_packus_epi16(_mm_mulhi_epu16(sum, m), _mm_setzero_si128());
      const __m128i src = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4 * x));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 4 * x),
                       _mm_or_si128(_mm_and_si128(v, keep3), _mm_and_si128(src, byte3)));
      const __m128i add = _mm_add_epi16(load2(x + span), load2(x + span + 1));
      const __m128i sub = _mm_add_epi16(load2(x), load2(x + 1));
      sum = _mm_add_epi16(sum, _mm_sub_epi16(add, sub));
    }
    if (x < w) {
      // The last pixel of an odd row: lanes 0-3 hold its sums.
      const __m128i m = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mul.data() + 4 * x));
      const __m128i v = _mm_packus_epi16(_mm_mulhi_epu16(sum, m), _mm_setzero_si128());
      i32 src;
      std::memcpy(&src, in + 4 * x, 4);
      const __m128i px = _mm_or_si128(_mm_and_si128(v, keep3), _mm_and_si128(_mm_cvtsi32_si128(src), byte3));
      const i32 r = _mm_cvtsi128_si32(px);
      std::memcpy(o + 4 * x, &r, 4);
    }
  }
  out.End();
}
#endif

#if defined(__x86_64__)
// AVX2, 32-bit pixels. The column sums are kept in blocks of eight padded
// columns (rx zero columns on the left), each block as two registers:
// a = columns (0, 1 | 4, 5) and b = (2, 3 | 6, 7), four 16-bit lanes a
// column. Interleaving a 32-byte piece of a row with unpacklo/hi gives that
// order, and packus of two results in it gives eight pixels back in row order,
// so neither side needs a permute.
struct alignas(32) ColumnBlock {
  __m256i a, b;
};

// The source pixels of padded columns 8j .. 8j + 7; pieces reaching past
// either end of the row go through a zeroed copy.
template <i32 Rx>
__attribute__((target("avx2"), always_inline)) inline __m256i RowPiece(const u8* row, i32 j, i32 w, bool inside) {
  const i32 x = 8 * j - Rx;
  if (inside) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * x));
  alignas(32) u32 tmp[8] = {};
  const i32 x0 = x < 0 ? 0 : x, x1 = x + 8 < w ? x + 8 : w;
  if (x1 > x0) std::memcpy(tmp + (x0 - x), row + 4 * x0, static_cast<size_t>(x1 - x0) * 4);
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(tmp));
}

// Column sums += row pa - row ps. With both rows, their bytes interleaved
// and multiplied by +1, -1 pairwise give the difference in one step.
template <i32 Rx, bool Add, bool Sub>
__attribute__((target("avx2"))) void BlockColumnsAvx2(ColumnBlock* col, const u8* pa, const u8* ps, i32 w) {
  const i32 blocks = (w - 1 + Rx) / 8 + 1;
  const i32 inside1 = (w + Rx - 8) / 8 + 1;  // blocks [1, inside1) read inside the row
  const __m256i zero = _mm256_setzero_si256();
  const __m256i plusMinus = _mm256_set1_epi16(static_cast<short>(0xFF01));
  auto step = [&](i32 j, bool inside) __attribute__((target("avx2"), always_inline)) {
    ColumnBlock& c = col[j];
    if constexpr (Add && Sub) {
      const __m256i e = RowPiece<Rx>(pa, j, w, inside), l = RowPiece<Rx>(ps, j, w, inside);
      c.a = _mm256_add_epi16(c.a, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(e, l), plusMinus));
      c.b = _mm256_add_epi16(c.b, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(e, l), plusMinus));
    } else if constexpr (Add) {
      const __m256i e = RowPiece<Rx>(pa, j, w, inside);
      c.a = _mm256_add_epi16(c.a, _mm256_unpacklo_epi8(e, zero));
      c.b = _mm256_add_epi16(c.b, _mm256_unpackhi_epi8(e, zero));
    } else {
      const __m256i l = RowPiece<Rx>(ps, j, w, inside);
      c.a = _mm256_sub_epi16(c.a, _mm256_unpacklo_epi8(l, zero));
      c.b = _mm256_sub_epi16(c.b, _mm256_unpackhi_epi8(l, zero));
    }
  };
  i32 j = 0;
  if (j < blocks) step(j++, false);
  for (; j < inside1 && j < blocks; ++j) step(j, true);
  for (; j < blocks; ++j) step(j, false);
}

template <i32 Rx>
__attribute__((target("avx2"))) void BlockColumnsAvx2(ColumnBlock* col, const u8* pa, const u8* ps, i32 w) {
  if (pa && ps)
    BlockColumnsAvx2<Rx, true, true>(col, pa, ps, w);
  else if (pa)
    BlockColumnsAvx2<Rx, true, false>(col, pa, ps, w);
  else if (ps)
    BlockColumnsAvx2<Rx, false, true>(col, pa, ps, w);
}

// Each output block's windows from the column sums, eight pixels a step. In
// column pairs: U(n) = pairs (n | n + 4), so U(4q) and U(4q + 1) are block q's
// registers and U(4q + 2), U(4q + 3) their halves across blocks q and q + 1.
// With S(n) = U(n) + .. + U(n + Rx - 1), pixels 2n, 2n + 1 (and 2n + 8, 2n + 9)
// have the windows S(n) + U(n + Rx) + (S(n + 1), S(n) moved by one column),
// and S moves on by one pair with one U added and one taken off.
template <i32 Rx>
__attribute__((target("avx2"))) void SmoothRows32Avx2(const FilterImage& im, i32 ry) {
  FilterOutput out;
  if (!out.Begin(SRCPOS, im)) return;
  const i32 w = im.width, h = im.height;
  const i32 span = 2 * Rx + 1;
  const i32 blocks = (w + 7) / 8;
  // Three blocks past the last output block: the steps read two ahead, and
  // the windows of the last pixels reach Rx + 1 columns past the row.
  std::vector<ColumnBlock> columns(static_cast<size_t>(blocks + 3));
  std::memset(static_cast<void*>(columns.data()), 0, columns.size() * sizeof(ColumnBlock));
  ColumnBlock* col = columns.data();
  for (i32 y = 0; y < ry + 1 && y < h; ++y) BlockColumnsAvx2<Rx>(col, SrcRow(im, y), nullptr, w);

  // Blocks [1, inner1) have full-width windows only, one reciprocal for all
  // lanes; block 0 and the (at most two) blocks from inner1 on have their own.
  const i32 inner1 = (w - Rx) / 8 > 1 ? (w - Rx) / 8 : 1;
  ColumnBlock edgeMul[3];
  __m256i innerMul = _mm256_setzero_si256();
  i32 mulRows = -1;
  const __m256i byte3 = _mm256_set1_epi32(static_cast<int>(0xFF000000u));

  for (i32 y = 0; y < h; ++y) {
    if (y > 0) {
      const u8* entering = y + ry < h ? SrcRow(im, y + ry) : nullptr;
      const u8* leaving = y - ry - 1 >= 0 ? SrcRow(im, y - ry - 1) : nullptr;
      BlockColumnsAvx2<Rx>(col, entering, leaving, w);
    }
    const i32 rows = (y + ry + 1 < h ? y + ry + 1 : h) - (y - ry > 0 ? y - ry : 0);
    if (rows != mulRows) {
      mulRows = rows;
      innerMul = _mm256_set1_epi16(static_cast<short>(kReciprocals16.v[span * rows]));
      auto fill = [&](ColumnBlock& m, i32 k) __attribute__((target("avx2"))) {
        alignas(32) u16 lanes[2][16];
        for (i32 i = 0; i < 8; ++i) {
          const i32 x = 8 * k + i;
          const i32 cols = (x + Rx + 1 < w ? x + Rx + 1 : w) - (x - Rx > 0 ? x - Rx : 0);
          const u16 v = x < w ? kReciprocals16.v[cols * rows] : 0;
          // Pixel i of a block: register (i >> 1) & 1, half i >> 2, slot i & 1.
          for (int c = 0; c < 4; ++c) lanes[(i >> 1) & 1][8 * (i >> 2) + 4 * (i & 1) + c] = v;
        }
        m.a = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes[0]));
        m.b = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes[1]));
      };
      fill(edgeMul[0], 0);
      for (i32 k = inner1; k < blocks; ++k) fill(edgeMul[1 + k - inner1], k);
    }
    const u8* in = SrcRow(im, y);
    u8* o = out.Row(y);
    // U(4k) .. U(4k + 5) at step k.
    __m256i a0 = col[0].a, b0 = col[0].b, a1 = col[1].a, b1 = col[1].b;
    __m256i c0 = _mm256_permute2x128_si256(a0, a1, 0x21), d0 = _mm256_permute2x128_si256(b0, b1, 0x21);
    __m256i s;  // S(4k)
    {
      const __m256i u[6] = {a0, b0, c0, d0, a1, b1};
      s = u[0];
      for (i32 t = 1; t < Rx; ++t) s = _mm256_add_epi16(s, u[t]);
    }
    auto step = [&](i32 k, __m256i mulA, __m256i mulB, bool whole)
                    __attribute__((target("avx2"), always_inline)) {
      const __m256i a2 = col[k + 2].a, b2 = col[k + 2].b;
      const __m256i c1 = _mm256_permute2x128_si256(a1, a2, 0x21), d1 = _mm256_permute2x128_si256(b1, b2, 0x21);
      const __m256i u[10] = {a0, b0, c0, d0, a1, b1, c1, d1, a2, b2};
      const __m256i t0 = _mm256_add_epi16(s, u[Rx]);
      const __m256i s1 = _mm256_sub_epi16(t0, u[0]);
      const __m256i t1 = _mm256_add_epi16(s1, u[Rx + 1]);
      const __m256i s2 = _mm256_sub_epi16(t1, u[1]);
      const __m256i win0 = _mm256_add_epi16(t0, _mm256_alignr_epi8(s1, s, 8));
      const __m256i win1 = _mm256_add_epi16(t1, _mm256_alignr_epi8(s2, s1, 8));
      s = _mm256_add_epi16(s2, _mm256_sub_epi16(_mm256_add_epi16(u[Rx + 2], u[Rx + 3]), _mm256_add_epi16(u[2], u[3])));
      a0 = a1;
      b0 = b1;
      c0 = c1;
      d0 = d1;
      a1 = a2;
      b1 = b2;
      const __m256i v = _mm256_packus_epi16(_mm256_mulhi_epu16(win0, mulA), _mm256_mulhi_epu16(win1, mulB));
      if (whole) {
        const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32 * k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32 * k), _mm256_blendv_epi8(v, src, byte3));
      } else {
        // The last pixels through a block on the stack, so nothing past the row is touched.
        alignas(32) u8 tmp[32];
        const size_t n = static_cast<size_t>(w - 8 * k) * 4;
        std::memcpy(tmp, in + 32 * k, n);
        const __m256i src = _mm256_load_si256(reinterpret_cast<const __m256i*>(tmp));
        _mm256_store_si256(reinterpret_cast<__m256i*>(tmp), _mm256_blendv_epi8(v, src, byte3));
        std::memcpy(o + 32 * k, tmp, n);
      }
    };
    step(0, edgeMul[0].a, edgeMul[0].b, 8 <= w);
    i32 k = 1;
    for (; k < inner1; ++k) step(k, innerMul, innerMul, true);
    for (; k < blocks; ++k) step(k, edgeMul[1 + k - inner1].a, edgeMul[1 + k - inner1].b, 8 * k + 8 <= w);
  }
  out.End();
}

// One template per horizontal radius, chosen once a call.
void SmoothRows32Avx2(const FilterImage& im, i32 rx, i32 ry) {
  switch (rx) {
    case 1:
      return SmoothRows32Avx2<1>(im, ry);
    case 2:
      return SmoothRows32Avx2<2>(im, ry);
    case 3:
      return SmoothRows32Avx2<3>(im, ry);
    case 4:
      return SmoothRows32Avx2<4>(im, ry);
    case 5:
      return SmoothRows32Avx2<5>(im, ry);
    default:
      return SmoothRows32Avx2<6>(im, ry);
  }
}
#endif

using SmoothRowsFn = void (*)(const FilterImage& im, i32 rx, i32 ry);

const LevelKernels<SmoothRowsFn>& SmoothKernels32() {
#if defined(__x86_64__)
  static const SmoothRowsFn byLevel[kSimdLevelCount] = {nullptr, SmoothRows32, nullptr, SmoothRows32Avx2};
#elif defined(__SSE2__)
  static const SmoothRowsFn byLevel[kSimdLevelCount] = {nullptr, SmoothRows32};
#else
  static const SmoothRowsFn byLevel[kSimdLevelCount] = {};
#endif
  static const LevelKernels<SmoothRowsFn> kernels(byLevel);
  return kernels;
}

void SmoothWorker(const FilterImage& im, const Rect&, const void* params) {
  SmoothParams p = *static_cast<const SmoothParams*>(params);
  auto clamp = [](i32 r) { return r < 0 ? 0 : r > kSmoothMaxRadius ? kSmoothMaxRadius : r; };
  p.radiusX = clamp(p.radiusX);
  p.radiusY = clamp(p.radiusY);
  if (p.radiusX == 0 || p.radiusY == 0) {
    TRACE_ERROR();
    return;
  }
  if (im.bytesPerPixel == 4 && im.width >= 2 && im.height >= 2) {
    if (const SmoothRowsFn rows = SmoothKernels32().Get()) {
      rows(im, p.radiusX, p.radiusY);
      return;
    }
  }
  DispatchPixelSize(im.bytesPerPixel, [&]<u32 Bpp>() { SmoothRows<Bpp>(im, p.radiusX, p.radiusY); });
}

}  // namespace

bool FilterSmooth(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, i32 radiusX, i32 radiusY) {
  const SmoothParams p{radiusX, radiusY};
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, nullptr, SmoothWorker, &p);
}
