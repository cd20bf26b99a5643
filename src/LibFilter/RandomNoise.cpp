#include "LibFilter/RandomNoise.h"

#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "LibApp/Random.h"
#include "LibDx/BlendRows.h"
#include "LibDx/PixelOp.h"
#include "LibFilter/FilterImage.h"

namespace {

struct NoiseTableData {
  u8 v[kNoiseTableSize];
  NoiseTableData() {
    u32 state = kEngineRandomInitialState;
    for (u32 i = 0; i < kNoiseTableSize; ++i) v[i] = static_cast<u8>(NextEngineRandom(&state));
  }
};

const NoiseTableData g_noise;

using NoiseKernel = void (*)(const FilterImage& image, u32 index, i32 level);
// [colour][mode][bytes per pixel]
using NoiseKernelTable = NoiseKernel[2][kNoiseModeCount][5];

void NoNoise(const FilterImage&, u32, i32) {}

// The noise pixel at index i (advancing it), as the operation's source pixel.
template <u32 Bpp, bool Colour>
inline void NoisePixel(const u8* table, u32& i, const FilterChannels& fc, u8* s) {
  u32 r, g, b;
  if constexpr (Colour) {
    r = table[i & kNoiseTableMask];
    g = table[(i + 1) & kNoiseTableMask];
    b = table[(i + 2) & kNoiseTableMask];
    i += 3;
  } else {
    r = g = b = table[i & kNoiseTableMask];
    i += 1;
  }
  if constexpr (Bpp == 2) {
    const u32 p = Reduce16(r, fc, 0) | Reduce16(g, fc, 1) | Reduce16(b, fc, 2);
    s[0] = static_cast<u8>(p);
    s[1] = static_cast<u8>(p >> 8);
  } else {
    s[0] = static_cast<u8>(b);
    s[1] = static_cast<u8>(g);
    s[2] = static_cast<u8>(r);
    if constexpr (Bpp == 4) s[3] = 0;
  }
}

// n noise pixels from index i (advancing it).
template <u32 Bpp, bool Colour>
inline void MakeNoiseRow(const u8* table, u32& i, const FilterChannels& fc, u8* out, i32 n) {
  constexpr u32 kStep = Colour ? 3 : 1;
  if constexpr (Bpp == 4) {
    // Without a wrap inside the run the table is read straight.
    if ((i & kNoiseTableMask) + kStep * static_cast<u32>(n) + 2 <= kNoiseTableSize) {
      const u8* t = table + (i & kNoiseTableMask);
      i += kStep * static_cast<u32>(n);
#if defined(__SSE2__)
      if constexpr (!Colour) {
        const __m128i low3 = _mm_set1_epi32(0x00FFFFFF);
        i32 k = 0;
        for (; k + 16 <= n; k += 16) {
          const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + k));
          const __m128i lo = _mm_unpacklo_epi8(b, b), hi = _mm_unpackhi_epi8(b, b);
          u8* o = out + 4 * k;
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_and_si128(_mm_unpacklo_epi16(lo, lo), low3));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), _mm_and_si128(_mm_unpackhi_epi16(lo, lo), low3));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 32), _mm_and_si128(_mm_unpacklo_epi16(hi, hi), low3));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 48), _mm_and_si128(_mm_unpackhi_epi16(hi, hi), low3));
        }
        for (; k < n; ++k) {
          const u32 v = t[k] * 0x010101u;
          std::memcpy(out + 4 * k, &v, 4);
        }
        return;
      }
#endif
      for (i32 k = 0; k < n; ++k) {
        u32 v;
        if constexpr (Colour)
          v = t[3 * k + 2] | (t[3 * k + 1] << 8) | (static_cast<u32>(t[3 * k]) << 16);
        else
          v = t[k] * 0x010101u;
        std::memcpy(out + 4 * k, &v, 4);
      }
      return;
    }
  }
  for (i32 k = 0; k < n; ++k) NoisePixel<Bpp, Colour>(table, i, fc, out + k * Bpp);
}

// Rows of noise pixels go through the blitter's vector row kernel for the
// operation when there is one (it gives exactly the PixelOp results), else
// through the PixelOp itself pixel by pixel.
template <u32 Mode, u32 Bpp, bool Colour, bool Fast, bool Opaque>
void NoiseRows(const FilterImage& im, u32 i, i32 level) {
  using Op = PixelOp<Mode, Bpp, Fast>;
  const u8* table = g_noise.v;
  const FilterChannels fc = GetFilterChannels(im);
  Channels16 ch{};
  for (int c = 0; c < 3; ++c) {
    ch.mask[c] = fc.mask[c];
    ch.top[c] = fc.top[c];
  }
  const BlendRowFn rowFn = GetBlendRow(Fast, Mode, Bpp, Opaque ? kRowOpaque : kRowOpacity);
  constexpr i32 kChunk = 256;
  u8 noise[kChunk * 4];
  Op::Begin();
  for (i32 y = 0; y < im.height; ++y) {
    const u8* in = SrcRow(im, y);
    u8* out = OutRow(im, y);
    if (rowFn) {
      for (i32 x = 0; x < im.width; x += kChunk) {
        const i32 n = im.width - x < kChunk ? im.width - x : kChunk;
        MakeNoiseRow<Bpp, Colour>(table, i, fc, noise, n);
        rowFn(out + static_cast<size_t>(x) * Bpp, noise, in + static_cast<size_t>(x) * Bpp, nullptr, n, level, &ch);
      }
      continue;
    }
    for (i32 x = 0; x < im.width; ++x, in += Bpp, out += Bpp) {
      u8 s[4];
      NoisePixel<Bpp, Colour>(table, i, fc, s);
      if constexpr (Opaque)
        Op::BlendOpaque(out, s, in, ch);
      else
        Op::BlendWithOpacity(out, s, in, ch, level);
    }
  }
  Op::End();
}

template <u32 Mode, u32 Bpp, bool Colour, bool Fast>
void NoiseKernelOf(const FilterImage& im, u32 i, i32 level) {
  if (level == 256)
    NoiseRows<Mode, Bpp, Colour, Fast, true>(im, i, level);
  else
    NoiseRows<Mode, Bpp, Colour, Fast, false>(im, i, level);
}

// Mode 5 runs mode 0's kernels.
constexpr u32 kModeOp[kNoiseModeCount] = {kBlendNormal, kBlendAdd, kBlendMultiply, kBlendScreen, kBlendSignedAdd,
                                          kBlendNormal};

template <u32 M, bool Colour, bool FastSet>
void FillModeRow(NoiseKernel (&row)[5]) {
  // Colour noise uses the plain operations in both sets.
  constexpr bool fast = FastSet && !Colour;
  row[0] = row[1] = NoNoise;
  row[2] = NoiseKernelOf<kModeOp[M], 2, Colour, fast>;
  row[3] = NoiseKernelOf<kModeOp[M], 3, Colour, fast>;
  row[4] = NoiseKernelOf<kModeOp[M], 4, Colour, fast>;
}

template <bool FastSet, bool Colour, u32... M>
void FillModes(NoiseKernelTable& t, std::integer_sequence<u32, M...>) {
  (FillModeRow<M, Colour, FastSet>(t[Colour ? 1 : 0][M]), ...);
}

template <bool FastSet>
struct NoiseKernels {
  NoiseKernelTable t{};
  NoiseKernels() {
    FillModes<FastSet, false>(t, std::make_integer_sequence<u32, kNoiseModeCount>{});
    FillModes<FastSet, true>(t, std::make_integer_sequence<u32, kNoiseModeCount>{});
  }
};

template <bool FastSet>
const NoiseKernelTable& BuildTable() {
  static const NoiseKernels<FastSet> kernels;
  return kernels.t;
}

bool g_useFast = false;

struct NoiseParams {
  bool colour;
  i32 level;
  u32 seed;
  u32 mode;
};

void NoiseWorker(const FilterImage& im, const Rect&, const void* params) {
  const NoiseParams p = *static_cast<const NoiseParams*>(params);
  const NoiseKernelTable& table = g_useFast ? BuildTable<true>() : BuildTable<false>();
  if (im.bytesPerPixel > 4) return;
  const u32 start = p.seed == kNoiseRandomSeed ? EngineRandom() : p.seed;
  table[p.colour ? 1 : 0][p.mode][im.bytesPerPixel](im, start, p.level);
}

}  // namespace

const u8 (&NoiseTable)[kNoiseTableSize] = g_noise.v;

bool FilterRandomNoise(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, bool colour, i32 level, u32 seed,
                       u32 mode) {
  // The kernel tables have no rows past mode 5.
  if (mode >= kNoiseModeCount) {
    TRACE_ERROR();
    return false;
  }
  const NoiseParams p{colour, level, seed, mode};
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, nullptr, NoiseWorker, &p);
}

void SelectNoiseTables(bool useFast) { g_useFast = useFast; }
