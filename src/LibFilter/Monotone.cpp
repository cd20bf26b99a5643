#include "LibFilter/Monotone.h"

#include "LibApp/BoundedFile.h"
#include "LibFilter/GrayScale.h"
#include "LibFilter/LevelKernels.h"
#include "LibFilter/PointLoop.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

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

void MonotoneRows32(const FilterImage& im, const u8* table) {
  // The table as pixels (bytes blue, green, red, 0), made once per call.
  u32 pix[256];
  for (u32 i = 0; i < 256; ++i)
    pix[i] = table[4 * i + 2] | (table[4 * i + 1] << 8) | (static_cast<u32>(table[4 * i]) << 16);
  const MonotoneRowFn row = MonotoneRows().Get();
  for (i32 y = 0; y < im.height; ++y) {
    const u8* in = SrcRow(im, y);
    u8* out = OutRow(im, y);
    i32 x = row ? row(in, out, im.width, pix) : 0;
    for (; x < im.width; ++x) {
      const u8* p = in + 4 * x;
      const u8* e = table + 4 * Luma(p[2], p[1], p[0]);
      u8* o = out + 4 * x;
      o[0] = e[2];
      o[1] = e[1];
      o[2] = e[0];
    }
  }
}

void MonotoneWorker(const FilterImage& im, const Rect&, const void* params) {
  const u8* table = static_cast<const u8*>(params);
  if (im.bytesPerPixel == 4) {
    MonotoneRows32(im, table);
    return;
  }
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
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, areas, MonotoneWorker, colourTable);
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
