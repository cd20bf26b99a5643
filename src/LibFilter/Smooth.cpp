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
// Four pixels' sums from column i.
__attribute__((target("avx2"))) inline __m256i Load4(const u16* base, i32 i) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + 4 * i));
}

// Column sums += row pa - row ps (either may be null).
template <bool Add, bool Sub>
__attribute__((target("avx2"))) void ColumnsAvx2(u16* c0, const u8* pa, const u8* ps, i32 w) {
  i32 x = 0;
  for (; x + 4 <= w; x += 4) {
    __m256i* c = reinterpret_cast<__m256i*>(c0 + 4 * x);
    __m256i a = _mm256_loadu_si256(c);
    if constexpr (Add)
      a = _mm256_add_epi16(a, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + 4 * x))));
    if constexpr (Sub)
      a = _mm256_sub_epi16(a, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ps + 4 * x))));
    _mm256_storeu_si256(c, a);
  }
  for (; x < w; ++x)
    for (int k = 0; k < 4; ++k) {
      i32 v = 0;
      if constexpr (Add) v += pa[4 * x + k];
      if constexpr (Sub) v -= ps[4 * x + k];
      c0[4 * x + k] = static_cast<u16>(c0[4 * x + k] + v);
    }
}

void SmoothColumnsAvx2(u16* c0, const u8* pa, const u8* ps, i32 w) {
  if (pa && ps)
    ColumnsAvx2<true, true>(c0, pa, ps, w);
  else if (pa)
    ColumnsAvx2<true, false>(c0, pa, ps, w);
  else if (ps)
    ColumnsAvx2<false, true>(c0, pa, ps, w);
}

// The same sums four pixels a step in AVX2 (a pixel's four 16-bit lanes, four
// pixels to a register). Each row: one pass adds the entering source row and
// takes off the leaving one; then the sums of four neighbouring columns
// (B(i) = col i + .. + col i + 3) for every column, so the window of four
// pixels moves on by four with one B added and one taken off.
__attribute__((target("avx2"))) void SmoothRows32Avx2(const FilterImage& im, i32 rx, i32 ry) {
  FilterOutput out;
  if (!out.Begin(SRCPOS, im)) return;
  const i32 w = im.width, h = im.height;
  const i32 span = 2 * rx + 1;
  // Groups of four pixels, the last one padded.
  const i32 groups = (w + 3) / 4;
  // Padded columns: rx zeros on the left, then w columns, zeros to the right
  // far enough for the last group's window and its B sums.
  const i32 cols = 4 * groups + span + 8;
  std::vector<u16> col(static_cast<size_t>(cols) * 4, 0), box(static_cast<size_t>(cols) * 4, 0);
  u16* c0 = col.data() + 4 * rx;
  std::vector<u16> mul(static_cast<size_t>(4 * groups) * 4, 0);
  i32 mulRows = -1;

  for (i32 y = 0; y < ry + 1 && y < h; ++y) SmoothColumnsAvx2(c0, SrcRow(im, y), nullptr, w);

  const __m128i byte3 = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const u16* cp = col.data();
  const u16* bp = box.data();
  for (i32 y = 0; y < h; ++y) {
    if (y > 0) {
      const u8* entering = y + ry < h ? SrcRow(im, y + ry) : nullptr;
      const u8* leaving = y - ry - 1 >= 0 ? SrcRow(im, y - ry - 1) : nullptr;
      SmoothColumnsAvx2(c0, entering, leaving, w);
    }
    const i32 rows = (y + ry + 1 < h ? y + ry + 1 : h) - (y - ry > 0 ? y - ry : 0);
    if (rows != mulRows) {
      FillReciprocals(mul.data(), w, rx, rows);
      mulRows = rows;
    }
    // B for every padded column a window reads.
    const i32 boxes = 4 * groups + span;
    for (i32 i = 0; i < boxes; i += 4) {
      const __m256i b = _mm256_add_epi16(_mm256_add_epi16(Load4(cp, i), Load4(cp, i + 1)),
                                         _mm256_add_epi16(Load4(cp, i + 2), Load4(cp, i + 3)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(box.data() + 4 * i), b);
    }
    // Windows of pixels x .. x + 3: padded columns x + j .. x + j + span.
    __m256i sum = _mm256_setzero_si256();
    for (i32 k = 0; k < span; ++k) sum = _mm256_add_epi16(sum, Load4(cp, k));
    const u8* in = SrcRow(im, y);
    u8* o = out.Row(y);
    const u16* mp = mul.data();
    auto colours = [mp](__m256i sums, i32 x) __attribute__((target("avx2"))) {
      const __m256i v = _mm256_mulhi_epu16(sums, Load4(mp, x));
      return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08));
    };
    i32 x = 0;
    for (; x + 4 <= w; x += 4) {
      const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4 * x), _mm_blendv_epi8(colours(sum, x), src, byte3));
      // The difference first, kept from being reassociated into the sum's
      // chain (two dependent steps a group instead of one).
      __m256i step = _mm256_sub_epi16(Load4(bp, x + span), Load4(bp, x));
      __asm__("" : "+x"(step));
      sum = _mm256_add_epi16(sum, step);
    }
    if (x < w) {
      // The last pixels through a block on the stack, so nothing past the row is touched.
      alignas(16) u8 tmp[16];
      const size_t n = static_cast<size_t>(w - x) * 4;
      std::memcpy(tmp, in + 4 * x, n);
      const __m128i src = _mm_load_si128(reinterpret_cast<const __m128i*>(tmp));
      _mm_store_si128(reinterpret_cast<__m128i*>(tmp), _mm_blendv_epi8(colours(sum, x), src, byte3));
      std::memcpy(o + 4 * x, tmp, n);
    }
  }
  out.End();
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
