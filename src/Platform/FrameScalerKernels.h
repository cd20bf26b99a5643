// The crisp scaler's vector kernels, written once over a register width.
// Each width's file defines its register traits after switching its
// instruction set on and then includes the bodies (KELMAR_SCALER_BODIES), so
// the code there uses that set only and runs only when the processor has it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace plat::scaler {

// kBytes of output (kBytes / 4 pixels) from one load of four source pixels per
// 16-byte lane.
template <int kBytes>
struct Block {
  int32_t base[kBytes / 16] = {};
  // Byte shuffles that put each output channel's first and second source
  // bytes side by side (pixels 0 and 1 of every 16-byte lane in Lo, 2 and 3 in
  // Hi); the X channel reads 0.
  alignas(kBytes) uint8_t pairsLo[kBytes] = {};
  alignas(kBytes) uint8_t pairsHi[kBytes] = {};
  // Their weights as unsigned bytes: 256 - w and w, 128 and 128 for an
  // output pixel of one source pixel, 0 for X.
  alignas(kBytes) uint8_t weightsLo[kBytes] = {};
  alignas(kBytes) uint8_t weightsHi[kBytes] = {};
};
using Block16 = Block<16>;
using Block32 = Block<32>;

// a + (b - a) * w / 256 per channel, rounded, over count pixels whose X byte
// is 0; return how many pixels were done (a multiple of the width).
// With stream, out must be aligned to the width and is written past the
// caches (for a whole frame that nothing reads back soon); Fence then orders
// those writes before what follows.
int32_t BlendRowsSsse3(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, int32_t count, bool stream);
int32_t BlendRowsAvx2(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, int32_t count, bool stream);
// Copies count pixels (a multiple of the width) and returns how many: for
// rows of a few kilobytes this beats the library's string copy on some
// processors.
int32_t CopyRowSsse3(const uint32_t* in, uint32_t* out, int32_t count, bool stream);
int32_t CopyRowAvx2(const uint32_t* in, uint32_t* out, int32_t count, bool stream);
void Fence();
// count blocks of output pixels, one after the other from out.
void ScaleBlocksSsse3(const uint32_t* source, const Block16* blocks, size_t count, uint32_t* out);
// The same through a table that repeats: blocks[at], ... blocks[period - 1],
// then blocks[0] on with the source moved shift pixels on, and so on.
void ScaleBlocksAvx2(const uint32_t* source, const Block32* blocks, size_t at, size_t period, ptrdiff_t shift,
                     size_t count, uint32_t* out);
// The same, and the row between out and above blended from them by w (1 to
// 255) into between as it goes (count * 8 pixels of each).
void ScaleBlendAvx2(const uint32_t* source, const Block32* blocks, size_t at, size_t period, ptrdiff_t shift,
                    size_t count, uint32_t* out, const uint32_t* above, uint32_t w, uint32_t* between);

// A band of consecutive source rows, each scaled across once, and every
// output row made from them: copies of a row, and the rows blended between
// two of them (or between the output row above the band and its first row).
// Output pointers point at the first column of the call; the kernel writes
// each row's first copy only.
constexpr int kBandRows = 5;
constexpr int kBandCopies = 4;
struct BandPlan {
  const uint32_t* source[kBandRows] = {};
  int rows = 0;
  uint32_t* copies[kBandRows][kBandCopies] = {};
  int copyCount[kBandRows] = {};
  uint32_t* between[kBandRows] = {};  // rows k and k + 1 blended by betweenWeight[k], or none
  uint32_t betweenWeight[kBandRows] = {};
  const uint32_t* above = nullptr;  // with aboveOut: blended with row 0 by aboveWeight
  uint32_t* aboveOut = nullptr;
  uint32_t aboveWeight = 0;
};
// count pairs of the band from output column `column`, the sources moved
// sourceShift pixels on, through a table that repeats as ScaleBlocksAvx2's.
void ScaleBandAvx2(const BandPlan& plan, size_t column, ptrdiff_t sourceShift, const Block32* blocks, size_t at,
                   size_t period, ptrdiff_t shift, size_t count);

#ifdef KELMAR_SCALER_BODIES
namespace {

// Both kernels weigh byte pairs with one multiply-add into 16-bit lanes and
// round with a multiply-high-round by 128, which gives floor((r + 128) / 256):
// the reference's (a * (256 - w) + b * w + 128) >> 8 exactly.
// Output pixels ahead of the one written that are fetched for writing.
constexpr int32_t kAhead = 256;

template <class V, bool kStream>
inline void Put(uint32_t* p, typename V::T v) {
  if constexpr (kStream)
    V::Stream(p, v);
  else
    V::Store(p, v);
}

// Rows blended by w (1 to 255) as base + round((other - base) * v / 256),
// v at most 127 so that it is a signed byte: base is a (v = w) below 128 and
// b (v = 256 - w) above, which is the same result; 128 is the rounded-up
// average. The X byte is the base row's.
enum class Mix { kLow, kHigh, kHalf };

template <class V>
struct RowMix {
  using T = typename V::T;
  Mix mix;
  T weight, half;
  RowMix() : RowMix(128) {}
  explicit RowMix(uint32_t w) : mix(w == 128 ? Mix::kHalf : w < 128 ? Mix::kLow : Mix::kHigh), half(V::Set16(128)) {
    const uint32_t v = w < 128 ? w : 256 - w;
    // Each colour channel's bytes (base, other) weighted (-v, v); X by nothing.
    const uint64_t lane = (v << 8) | (-v & 0xFF);
    weight = V::Set64(static_cast<int64_t>(lane | lane << 16 | lane << 32));
  }
};

template <class V, Mix kMix>
inline typename V::T MixRows(typename V::T a, typename V::T b, const RowMix<V>& m) {
  using T = typename V::T;
  if constexpr (kMix == Mix::kHalf) {
    return V::Avg8(a, b);
  } else {
    const T base = kMix == Mix::kLow ? a : b, other = kMix == Mix::kLow ? b : a;
    const T lo = V::MulHrs(V::MAddUbs(V::UnpackLo8(base, other), m.weight), m.half);
    const T hi = V::MulHrs(V::MAddUbs(V::UnpackHi8(base, other), m.weight), m.half);
    return V::Add8(base, V::PackSs(lo, hi));
  }
}

template <class V, bool kStream, Mix kMix>
inline int32_t BlendRowsLoop(const uint32_t* a, const uint32_t* b, const RowMix<V>& m, uint32_t* out, int32_t count) {
  int32_t x = 0;
  for (; x + V::kPixels <= count; x += V::kPixels) {
    const typename V::T r = MixRows<V, kMix>(V::Load(a + x), V::Load(b + x), m);
    if constexpr (!kStream) __builtin_prefetch(out + x + kAhead, 1, 3);
    Put<V, kStream>(out + x, r);
  }
  return x;
}

template <class V, bool kStream>
inline int32_t BlendRowsBody(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, int32_t count) {
  const RowMix<V> m(w);
  if (m.mix == Mix::kHalf) return BlendRowsLoop<V, kStream, Mix::kHalf>(a, b, m, out, count);
  if (m.mix == Mix::kLow) return BlendRowsLoop<V, kStream, Mix::kLow>(a, b, m, out, count);
  return BlendRowsLoop<V, kStream, Mix::kHigh>(a, b, m, out, count);
}

template <class V, bool kStream>
inline int32_t CopyRowBody(const uint32_t* in, uint32_t* out, int32_t count) {
  int32_t x = 0;
  for (; x + 2 * V::kPixels <= count; x += 2 * V::kPixels) {
    const typename V::T a = V::Load(in + x), b = V::Load(in + x + V::kPixels);
    Put<V, kStream>(out + x, a);
    Put<V, kStream>(out + x + V::kPixels, b);
  }
  for (; x + V::kPixels <= count; x += V::kPixels) Put<V, kStream>(out + x, V::Load(in + x));
  return x;
}

// The row between blended from the row above (read) and the row scaled now,
// in the same pass.
struct Between {
  const uint32_t* above;
  uint32_t* out;
};

// The source bytes are taken as signed (x ^ 0x80 = x - 128), so the pair sum
// is the weighted sum less 32768, and the packed result less 128: the last
// xor puts it back on the colour bytes and leaves X at 0.
template <class V, class B>
struct Across {
  using T = typename V::T;
  T bias, colour, half;
  Across() : bias(V::Set8(static_cast<char>(0x80))), colour(V::Set32(0x808080)), half(V::Set16(128)) {}
  T operator()(const uint32_t* source, const B& block) const {
    const T window = V::Xor(V::LoadWindow(source, block.base), bias);
    const T lo = V::MulHrs(V::MAddUbs(V::LoadAligned(block.weightsLo), V::Shuffle(window, V::LoadAligned(block.pairsLo))), half);
    const T hi = V::MulHrs(V::MAddUbs(V::LoadAligned(block.weightsHi), V::Shuffle(window, V::LoadAligned(block.pairsHi))), half);
    return V::Xor(V::PackSs(lo, hi), colour);
  }
};

// With a mix, the row between is blended from each result as well, one
// block behind the scaling so that the two chains overlap.
template <class V, class B, bool kBlend = false, Mix kMix = Mix::kLow>
inline void ScaleBlocksBody(const uint32_t* source, const B* blocks, size_t count, uint32_t* out, Between* between = nullptr,
                            const RowMix<V>* m = nullptr) {
  using T = typename V::T;
  const Across<V, B> across;
  if constexpr (!kBlend) {
    for (size_t i = 0; i < count; ++i, out += V::kPixels) {
      const T scaled = across(source, blocks[i]);
      __builtin_prefetch(out + kAhead, 1, 3);
      V::Store(out, scaled);
    }
  } else {
    if (!count) return;
    T scaled = across(source, blocks[0]);
    for (size_t i = 1;; ++i, out += V::kPixels) {
      const T next = i < count ? across(source, blocks[i]) : scaled;
      __builtin_prefetch(out + kAhead, 1, 3);
      V::Store(out, scaled);
      __builtin_prefetch(between->out + kAhead, 1, 3);
      V::Store(between->out, MixRows<V, kMix>(V::Load(between->above), scaled, *m));
      between->above += V::kPixels, between->out += V::kPixels;
      if (i == count) break;
      scaled = next;
    }
  }
}

template <class V, class B, bool kBlend = false, Mix kMix = Mix::kLow>
inline void ScalePeriodsBody(const uint32_t* source, const B* blocks, size_t at, size_t period, ptrdiff_t shift,
                             size_t count, uint32_t* out, Between* between = nullptr, const RowMix<V>* m = nullptr) {
  while (count) {
    const size_t n = period - at < count ? period - at : count;
    ScaleBlocksBody<V, B, kBlend, kMix>(source, blocks + at, n, out, between, m);
    out += n * V::kPixels, count -= n, at = 0, source += shift;
  }
}

template <class V, class B>
inline void ScaleBlendPeriodsBody(const uint32_t* source, const B* blocks, size_t at, size_t period, ptrdiff_t shift,
                                  size_t count, uint32_t* out, const uint32_t* above, uint32_t w, uint32_t* between) {
  const RowMix<V> m(w);
  Between b{above, between};
  if (m.mix == Mix::kHalf)
    ScalePeriodsBody<V, B, true, Mix::kHalf>(source, blocks, at, period, shift, count, out, &b, &m);
  else if (m.mix == Mix::kLow)
    ScalePeriodsBody<V, B, true, Mix::kLow>(source, blocks, at, period, shift, count, out, &b, &m);
  else
    ScalePeriodsBody<V, B, true, Mix::kHigh>(source, blocks, at, period, shift, count, out, &b, &m);
}

// Rows a and b blended as RowMix says, the kind chosen per call.
template <class V>
inline typename V::T MixAny(typename V::T a, typename V::T b, const RowMix<V>& m) {
  if (m.mix == Mix::kHalf) return MixRows<V, Mix::kHalf>(a, b, m);
  if (m.mix == Mix::kLow) return MixRows<V, Mix::kLow>(a, b, m);
  return MixRows<V, Mix::kHigh>(a, b, m);
}

// f(integral_constant<int, k>) for k from 0 to kCount - 1, unrolled, so that
// arrays indexed by k stay in registers.
template <int kCount, class F>
inline void ForRows(F&& f) {
  [&]<int... K>(std::integer_sequence<int, K...>) { (f(std::integral_constant<int, K>{}), ...); }(
      std::make_integer_sequence<int, kCount>{});
}

// Every row of the band is scaled once into registers and every output row
// is stored from them, so a blended row reads nothing back and each block
// of the table is loaded once for all the rows.
template <class V, int kRows>
inline void ScaleBandRows(const BandPlan& plan, size_t column, ptrdiff_t sourceShift, const Block32* blocks, size_t at,
                          size_t period, ptrdiff_t shift, size_t count) {
  using T = typename V::T;
  const Across<V, Block32> across;
  // The plan in locals: the stores could otherwise alias it, and every
  // pointer would be read again after each one.
  const uint32_t* source[kRows];
  uint32_t* copy[kRows];
  uint32_t* between[kRows];
  RowMix<V> mixes[kRows];
  for (int k = 0; k < kRows; ++k) {
    source[k] = plan.source[k] + sourceShift;
    copy[k] = plan.copies[k][0] + column;
    between[k] = k + 1 < kRows && plan.between[k] ? plan.between[k] + column : nullptr;
    if (between[k]) mixes[k] = RowMix<V>(plan.betweenWeight[k]);
  }
  const uint32_t* above = plan.aboveOut ? plan.above + column : nullptr;
  uint32_t* aboveOut = plan.aboveOut ? plan.aboveOut + column : nullptr;
  const RowMix<V> aboveMix(plan.aboveOut ? plan.aboveWeight : 128);
  size_t o = 0;
  while (count) {
    const size_t n = period - at < count ? period - at : count;
    for (size_t i = 0; i < n; ++i, o += V::kPixels) {
      const Block32& block = blocks[at + i];
      T s[kRows];
      ForRows<kRows>([&](auto k) { s[k] = across(source[k], block); });
      if (aboveOut) V::Store(aboveOut + o, MixAny<V>(V::Load(above + o), s[0], aboveMix));
      ForRows<kRows>([&](auto k) {
        V::Store(copy[k] + o, s[k]);
        if constexpr (k + 1 < kRows)
          if (between[k]) V::Store(between[k] + o, MixAny<V>(s[k], s[k + 1], mixes[k]));
      });
    }
    count -= n, at = 0;
    for (int k = 0; k < kRows; ++k) source[k] += shift;
  }
}

static_assert(kBandRows == 5, "one case below per band size");

template <class V>
inline void ScaleBandBody(const BandPlan& plan, size_t column, ptrdiff_t sourceShift, const Block32* blocks, size_t at,
                          size_t period, ptrdiff_t shift, size_t count) {
  switch (plan.rows) {
    case 1: return ScaleBandRows<V, 1>(plan, column, sourceShift, blocks, at, period, shift, count);
    case 2: return ScaleBandRows<V, 2>(plan, column, sourceShift, blocks, at, period, shift, count);
    case 3: return ScaleBandRows<V, 3>(plan, column, sourceShift, blocks, at, period, shift, count);
    case 4: return ScaleBandRows<V, 4>(plan, column, sourceShift, blocks, at, period, shift, count);
    case 5: return ScaleBandRows<V, 5>(plan, column, sourceShift, blocks, at, period, shift, count);
    default: return;
  }
}

}  // namespace
#endif

}  // namespace plat::scaler
