#include "LibFilter/Monotone.h"

#include <algorithm>

#include "LibApp/BoundedFile.h"
#include "LibFilter/GrayScale.h"
#include "LibFilter/LevelKernels.h"
#include "LibFilter/PointLoop.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// A colour table whose every channel, within each half of the grey range,
// splits over the index's two nibbles: entry(16h + l) = a[h] + b[l] + carry,
// carry = 1 when alpha[h] >= beta[l] (byte arithmetic). Ramps and other
// tables linear in the grey level have this form (the carry is the one of
// adding two fractional parts), and such a table is looked up with byte
// shuffles instead of entry by entry. Channels are in output order (blue,
// green, red); beta is kept less one for a signed greater-than.
struct NibbleTable {
  u8 a[3][16], alpha[3][16];
  u8 b[2][3][16], betaLess1[2][3][16];  // [half][channel][low nibble]
  bool split;                           // the halves' low-nibble tables differ
};

// Fills t when the table has that form, checked entry by entry.
bool FitNibbleTable(const u8* table, NibbleTable* t) {
  for (int c = 0; c < 3; ++c) {
    auto e = [&](i32 i) { return static_cast<i32>(table[4 * i + 2 - c]); };
    for (i32 half = 0; half < 2; ++half) {
      i32 b[16], beta[16];
      for (i32 l = 0; l < 16; ++l) {
        b[l] = 1 << 20;
        for (i32 h = 8 * half; h < 8 * half + 8; ++h) b[l] = std::min(b[l], e(16 * h + l) - e(16 * h));
      }
      // The carries, row by row; their counts order the rows.
      i32 count[8] = {};
      for (i32 h = 8 * half; h < 8 * half + 8; ++h)
        for (i32 l = 0; l < 16; ++l) {
          const i32 carry = e(16 * h + l) - e(16 * h) - b[l];
          if (carry > 1) return false;
          count[h - 8 * half] += carry;
        }
      for (i32 l = 0; l < 16; ++l) {
        beta[l] = 17;
        for (i32 h = 8 * half; h < 8 * half + 8; ++h)
          if (e(16 * h + l) - e(16 * h) - b[l] == 1) beta[l] = std::min(beta[l], count[h - 8 * half]);
        t->b[half][c][l] = static_cast<u8>(b[l]);
        t->betaLess1[half][c][l] = static_cast<u8>(beta[l] - 1);
      }
      for (i32 h = 8 * half; h < 8 * half + 8; ++h) {
        t->a[c][h] = static_cast<u8>(e(16 * h));
        t->alpha[c][h] = static_cast<u8>(count[h - 8 * half]);
      }
    }
  }
  // The carries are right only when the rows' carry sets nest: check the whole table.
  t->split = false;
  for (int c = 0; c < 3; ++c)
    for (i32 i = 0; i < 256; ++i) {
      const i32 h = i >> 4, l = i & 15, half = h >> 3;
      const bool carry = static_cast<i8>(t->alpha[c][h]) > static_cast<i8>(t->betaLess1[half][c][l]);
      if (static_cast<u8>(t->a[c][h] + t->b[half][c][l] + carry) != table[4 * i + 2 - c]) return false;
      t->split |= t->b[0][c][l] != t->b[1][c][l] || t->betaLess1[0][c][l] != t->betaLess1[1][c][l];
    }
  return true;
}

#if defined(__x86_64__)
// Eight pixels a step: the luma as in Luma4 on 256-bit lanes.
__attribute__((target("avx2"))) i32 MonotoneRowAvx2(const u8* in, u8* out, i32 width, const u32* pix) {
  const __m256i brMask = _mm256_set1_epi32(0x00FF00FF), gMask = _mm256_set1_epi32(0x0000FF00);
  const __m256i wBr = _mm256_set1_epi32((19595 << 16) | 7472), wG = _mm256_set1_epi32((19234 << 16) | 19235);
  const __m256i byte3 = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  i32 x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * x));
    const __m256i g = _mm256_srli_epi32(_mm256_and_si256(px, gMask), 8);
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(_mm256_and_si256(px, brMask), wBr),
                                         _mm256_madd_epi16(_mm256_or_si256(g, _mm256_slli_epi32(g, 16)), wG));
    const __m256i l = _mm256_srli_epi32(sum, 16);
    // The table read entry by entry: faster than a gather on processors whose gathers are microcoded.
    // Two indices to each 64-bit move out of the register.
    const __m128i lo = _mm256_castsi256_si128(l), hi = _mm256_extracti128_si256(l, 1);
    const u64 q0 = static_cast<u64>(_mm_cvtsi128_si64(lo)), q1 = static_cast<u64>(_mm_extract_epi64(lo, 1));
    const u64 q2 = static_cast<u64>(_mm_cvtsi128_si64(hi)), q3 = static_cast<u64>(_mm_extract_epi64(hi, 1));
    const __m256i v = _mm256_setr_epi32(static_cast<int>(pix[static_cast<u32>(q0)]), static_cast<int>(pix[q0 >> 32]),
                                        static_cast<int>(pix[static_cast<u32>(q1)]), static_cast<int>(pix[q1 >> 32]),
                                        static_cast<int>(pix[static_cast<u32>(q2)]), static_cast<int>(pix[q2 >> 32]),
                                        static_cast<int>(pix[static_cast<u32>(q3)]), static_cast<int>(pix[q3 >> 32]));
    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + 4 * x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), _mm256_or_si256(v, _mm256_and_si256(old, byte3)));
  }
  return x;
}

// One channel's four nibble tables (and the upper half's two), each in both lanes.
struct NibbleChannel {
  __m256i a, alpha, b0, beta0, b1, beta1;
  __attribute__((target("avx2"))) NibbleChannel(const NibbleTable& t, int c)
      : a(Both(t.a[c])),
        alpha(Both(t.alpha[c])),
        b0(Both(t.b[0][c])),
        beta0(Both(t.betaLess1[0][c])),
        b1(Both(t.b[1][c])),
        beta1(Both(t.betaLess1[1][c])) {}
  __attribute__((target("avx2"))) static __m256i Both(const u8* p) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
};

// A shuffle taking byte 2 of each 32-bit lane to bytes 4k to 4k + 3 of its
// 128-bit lane, zeroing the others.
__attribute__((target("avx2"))) __m256i LumaBytesAt(int k) {
  alignas(16) i8 order[16];
  for (int j = 0; j < 16; ++j) order[j] = j / 4 == k ? static_cast<i8>(4 * (j % 4) + 2) : -1;
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(order)));
}

// 32 pixels a block for a table of that form: the lumas gathered to bytes
// (each lane: four pixels of each of the four loads in turn), each channel
// made from its nibble tables by byte shuffles, and the channels interleaved
// back into pixels (the unpacks undo that order). A few blocks go through
// each step in turn, through a small buffer: a channel's six tables fill
// most of the registers, so one channel at a time keeps them there instead
// of reloading all eighteen for every block.
template <bool Split>
__attribute__((target("avx2"))) i32 MonotoneNibbleRowAvx2(const u8* in, u8* out, i32 width, const NibbleTable& t) {
  const __m256i brMask = _mm256_set1_epi32(0x00FF00FF);
  const __m256i wBr = _mm256_set1_epi32((19595 << 16) | 7472), wG = _mm256_set1_epi32((19234 << 16) | 19235);
  const __m256i byte3 = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i nibble = _mm256_set1_epi8(0x0F), top = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i zero = _mm256_setzero_si256();
  // Green to both 16-bit halves of its pixel by one shuffle.
  const __m256i greens = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(1, -1, 1, -1, 5, -1, 5, -1, 9, -1, 9, -1, 13, -1, 13, -1));
  // The luma is byte 2 of each 32-bit sum: group k of four pixels to bytes 4k to 4k + 3 of each lane.
  const __m256i at0 = LumaBytesAt(0), at1 = LumaBytesAt(1), at2 = LumaBytesAt(2), at3 = LumaBytesAt(3);
  auto luma = [&](const u8* p, __m256i at) __attribute__((always_inline, target("avx2"))) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(_mm256_and_si256(px, brMask), wBr),
                                         _mm256_madd_epi16(_mm256_shuffle_epi8(px, greens), wG));
    return _mm256_shuffle_epi8(sum, at);
  };
  auto store = [&](u8* o, __m256i px) __attribute__((always_inline, target("avx2"))) {
    __m256i* q = reinterpret_cast<__m256i*>(o);
    _mm256_storeu_si256(q, _mm256_blendv_epi8(px, _mm256_loadu_si256(q), byte3));
  };
  // One channel of n blocks from their nibbles: the shuffles read their
  // indices from the buffers, so each block takes no work for them here.
  auto channel = [&](const NibbleChannel& ch, const __m256i* lo, const __m256i* hi, const __m256i* flipped, __m256i* v,
                     i32 n) __attribute__((always_inline, target("avx2"))) {
    for (i32 k = 0; k < n; ++k) {
      __m256i bl = _mm256_shuffle_epi8(ch.b0, lo[k]), be = _mm256_shuffle_epi8(ch.beta0, lo[k]);
      if constexpr (Split) {
        bl = _mm256_or_si256(bl, _mm256_shuffle_epi8(ch.b1, flipped[k]));
        be = _mm256_or_si256(be, _mm256_shuffle_epi8(ch.beta1, flipped[k]));
      }
      const __m256i carry = _mm256_cmpgt_epi8(_mm256_shuffle_epi8(ch.alpha, hi[k]), be);
      v[k] = _mm256_sub_epi8(_mm256_add_epi8(_mm256_shuffle_epi8(ch.a, hi[k]), bl), carry);
    }
  };
  constexpr i32 kBlocks = 16;
  alignas(32) __m256i lo[kBlocks], hi[kBlocks], flipped[kBlocks], vb[kBlocks], vg[kBlocks], vr[kBlocks];
  const i32 whole = width & ~31;
  for (i32 x0 = 0; x0 < whole; x0 += 32 * kBlocks) {
    const i32 n = (whole - x0) / 32 < kBlocks ? (whole - x0) / 32 : kBlocks;
    for (i32 k = 0; k < n; ++k) {
      const u8* p = in + 4 * (x0 + 32 * k);
      const __m256i idx = _mm256_or_si256(_mm256_or_si256(luma(p, at0), luma(p + 32, at1)),
                                          _mm256_or_si256(luma(p + 64, at2), luma(p + 96, at3)));
      hi[k] = _mm256_and_si256(_mm256_srli_epi16(idx, 4), nibble);
      // Without a split the low nibble alone; with one, an index with bit 7 set
      // reads zero from the lower half's table and its flipped form from the upper's.
      lo[k] = Split ? idx : _mm256_and_si256(idx, nibble);
      if constexpr (Split) flipped[k] = _mm256_xor_si256(idx, top);
    }
    channel(NibbleChannel(t, 0), lo, hi, flipped, vb, n);
    channel(NibbleChannel(t, 1), lo, hi, flipped, vg, n);
    channel(NibbleChannel(t, 2), lo, hi, flipped, vr, n);
    for (i32 k = 0; k < n; ++k) {
      const __m256i bgLo = _mm256_unpacklo_epi8(vb[k], vg[k]), bgHi = _mm256_unpackhi_epi8(vb[k], vg[k]);
      const __m256i rLo = _mm256_unpacklo_epi8(vr[k], zero), rHi = _mm256_unpackhi_epi8(vr[k], zero);
      u8* o = out + 4 * (x0 + 32 * k);
      store(o, _mm256_unpacklo_epi16(bgLo, rLo));
      store(o + 32, _mm256_unpackhi_epi16(bgLo, rLo));
      store(o + 64, _mm256_unpacklo_epi16(bgHi, rHi));
      store(o + 96, _mm256_unpackhi_epi16(bgHi, rHi));
    }
  }
  return whole;
}
#endif

#if defined(__SSE2__)
// Four pixels a step, the table read lane by lane.
i32 MonotoneRowSse2(const u8* in, u8* out, i32 width, const u32* pix) {
  i32 x = 0;
  for (; x + 4 <= width; x += 4) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
    const __m128i l = Luma4(px);
    const __m128i v = _mm_set_epi32(static_cast<int>(pix[_mm_extract_epi16(l, 6)]),
                                    static_cast<int>(pix[_mm_extract_epi16(l, 4)]),
                                    static_cast<int>(pix[_mm_extract_epi16(l, 2)]),
                                    static_cast<int>(pix[_mm_extract_epi16(l, 0)]));
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + 4 * x));
    const __m128i keep = _mm_and_si128(old, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_or_si128(v, keep));
  }
  return x;
}
#endif

// A row's leading pixels in vector code; returns how many it did.
using MonotoneRowFn = i32 (*)(const u8* in, u8* out, i32 width, const u32* pix);

const LevelKernels<MonotoneRowFn>& MonotoneRows() {
#if defined(__x86_64__)
  static const MonotoneRowFn byLevel[kSimdLevelCount] = {nullptr, MonotoneRowSse2, nullptr, MonotoneRowAvx2};
#elif defined(__SSE2__)
  static const MonotoneRowFn byLevel[kSimdLevelCount] = {nullptr, MonotoneRowSse2};
#else
  static const MonotoneRowFn byLevel[kSimdLevelCount] = {};
#endif
  static const LevelKernels<MonotoneRowFn> kernels(byLevel);
  return kernels;
}

// The rows for a table of nibble form: [split].
using NibbleRowFn = i32 (*)(const u8* in, u8* out, i32 width, const NibbleTable& t);
struct NibbleRows {
  NibbleRowFn fn[2];
};

const LevelKernels<const NibbleRows*>& MonotoneNibbleRows() {
#if defined(__x86_64__)
  static const NibbleRows avx2{{MonotoneNibbleRowAvx2<false>, MonotoneNibbleRowAvx2<true>}};
  static const NibbleRows* const byLevel[kSimdLevelCount] = {nullptr, nullptr, nullptr, &avx2};
#else
  static const NibbleRows* const byLevel[kSimdLevelCount] = {};
#endif
  static const LevelKernels<const NibbleRows*> kernels(byLevel);
  return kernels;
}

// What the rows need of the table, made once per call rather than per area.
struct MonotoneParams {
  const u8* table;
  u32 pix[256];  // the entries as pixels (bytes blue, green, red, 0)
  NibbleTable nibbles;
  NibbleRowFn nibbleRow;  // null: the table is read entry by entry

  explicit MonotoneParams(const u8* t) : table(t), nibbles(), nibbleRow(nullptr) {
    for (u32 i = 0; i < 256; ++i) pix[i] = t[4 * i + 2] | (t[4 * i + 1] << 8) | (static_cast<u32>(t[4 * i]) << 16);
    if (const NibbleRows* rows = MonotoneNibbleRows().Get(); rows && FitNibbleTable(t, &nibbles))
      nibbleRow = rows->fn[nibbles.split];
  }
};

void MonotoneRows32(const FilterImage& im, const MonotoneParams& p) {
  const MonotoneRowFn row = MonotoneRows().Get();
  const u8* table = p.table;
  for (i32 y = 0; y < im.height; ++y) {
    const u8* in = SrcRow(im, y);
    u8* out = OutRow(im, y);
    i32 x = p.nibbleRow ? p.nibbleRow(in, out, im.width, p.nibbles) : 0;
    if (row) x += row(in + 4 * x, out + 4 * x, im.width - x, p.pix);
    for (; x < im.width; ++x) {
      const u8* q = in + 4 * x;
      const u8* e = table + 4 * Luma(q[2], q[1], q[0]);
      u8* o = out + 4 * x;
      o[0] = e[2];
      o[1] = e[1];
      o[2] = e[0];
    }
  }
}

void MonotoneWorker(const FilterImage& im, const Rect&, const void* params) {
  const MonotoneParams& p = *static_cast<const MonotoneParams*>(params);
  if (im.bytesPerPixel == 4) {
    MonotoneRows32(im, p);
    return;
  }
  const u8* table = p.table;
  DispatchPixelSize(im.bytesPerPixel, [&]<u32 Bpp>() {
    RunRgbPointLoop<Bpp>(im, [table](i32& r, i32& g, i32& b) {
      const u8* e = table + 4 * Luma(r, g, b);
      r = e[0];
      g = e[1];
      b = e[2];
    });
  });
}

bool ReadU32(BoundedFile* file, u32* v) {
  u8 b[4];
  if (!file->Read(b, 4)) return false;
  *v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<u32>(b[3]) << 24);
  return true;
}

bool ReadU16(BoundedFile* file, u32* v) {
  u8 b[2];
  if (!file->Read(b, 2)) return false;
  *v = b[0] | (b[1] << 8);
  return true;
}

bool ReadTag(BoundedFile* file, const char* tag) {
  char b[4];
  return file->Read(b, 4) && std::memcmp(b, tag, 4) == 0;
}

}  // namespace

bool FilterMonotone(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas,
                    const u8* colourTable) {
  if (!colourTable) {
    TRACE_ERROR();
    return false;
  }
  const MonotoneParams params(colourTable);
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, areas, MonotoneWorker, &params);
}

bool MonotoneTableSplitsByNibbles(const u8* colourTable) {
  NibbleTable t;
  return colourTable && FitNibbleTable(colourTable, &t);
}

bool LoadRiffPalette(BoundedFile* file, u8* entries, u32* count) {
  if (!entries || !count || !file || !file->IsOpen()) {
    TRACE_ERROR();
    return false;
  }
  u32 riffSize = 0, dataSize = 0, version = 0, n = 0;
  const bool ok = ReadTag(file, "RIFF") && ReadU32(file, &riffSize) && riffSize <= kRiffPaletteMaxRiffSize &&
                  ReadTag(file, "PAL ") && ReadTag(file, "data") && ReadU32(file, &dataSize) &&
                  ReadU16(file, &version) && version == kRiffPaletteVersion && ReadU16(file, &n) &&
                  n <= kRiffPaletteMaxEntries && dataSize == 4 + 4 * n && file->Read(entries, 4 * n);
  if (!ok) {
    TRACE_ERROR();
    return false;
  }
  *count = n;
  return true;
}
