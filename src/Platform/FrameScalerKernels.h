// The crisp scaler's vector kernels, written once over a register width.
// Each width's file defines its register traits after switching its
// instruction set on and then includes the bodies (KELMAR_SCALER_BODIES), so
// the code there uses that set only and runs only when the processor has it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat::scaler {

// kBytes of output (kBytes / 4 pixels) from one load of four source pixels per
// 16-byte lane.
template <int kBytes>
struct Block {
  int32_t base[kBytes / 16] = {};
  // Byte shuffles that widen each output pixel's first and second source
  // channels into 16-bit lanes: pixels 0 and 1 of every 16-byte lane in Lo,
  // 2 and 3 in Hi; the X byte reads as 0.
  alignas(kBytes) uint8_t firstLo[kBytes] = {};
  alignas(kBytes) uint8_t firstHi[kBytes] = {};
  alignas(kBytes) uint8_t secondLo[kBytes] = {};
  alignas(kBytes) uint8_t secondHi[kBytes] = {};
  // The weight of the second source as weight / 256 in Q15 (weight << 7).
  alignas(kBytes) int16_t weightLo[kBytes / 2] = {};
  alignas(kBytes) int16_t weightHi[kBytes / 2] = {};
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
void ScaleBlocksAvx2(const uint32_t* source, const Block32* blocks, size_t count, uint32_t* out);

#ifdef KELMAR_SCALER_BODIES
namespace {

// Both kernels blend in 16-bit lanes as a + round((b - a) * w / 256), which
// is what the multiply-high-round of (b - a) by w << 7 gives.
// Output pixels ahead of the one written that are fetched for writing.
constexpr int32_t kAhead = 256;

template <class V, bool kStream>
inline void Put(uint32_t* p, typename V::T v) {
  if constexpr (kStream)
    V::Stream(p, v);
  else
    V::Store(p, v);
}

template <class V, bool kStream>
inline int32_t BlendRowsBody(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, int32_t count) {
  using T = typename V::T;
  const T zero = V::Zero(), weight = V::Set16(static_cast<int16_t>(w << 7));
  int32_t x = 0;
  for (; x + V::kPixels <= count; x += V::kPixels) {
    const T va = V::Load(a + x), vb = V::Load(b + x);
    const T alo = V::UnpackLo8(va, zero), ahi = V::UnpackHi8(va, zero);
    const T lo = V::Add16(alo, V::MulHrs(V::Sub16(V::UnpackLo8(vb, zero), alo), weight));
    const T hi = V::Add16(ahi, V::MulHrs(V::Sub16(V::UnpackHi8(vb, zero), ahi), weight));
    if constexpr (!kStream) __builtin_prefetch(out + x + kAhead, 1, 3);
    Put<V, kStream>(out + x, V::PackUs(lo, hi));
  }
  return x;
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

template <class V, class B>
inline void ScaleBlocksBody(const uint32_t* source, const B* blocks, size_t count, uint32_t* out) {
  using T = typename V::T;
  for (size_t i = 0; i < count; ++i, out += V::kPixels) {
    const B& block = blocks[i];
    const T window = V::LoadWindow(source, block.base);
    const T alo = V::Shuffle(window, V::LoadAligned(block.firstLo));
    const T ahi = V::Shuffle(window, V::LoadAligned(block.firstHi));
    const T blo = V::Shuffle(window, V::LoadAligned(block.secondLo));
    const T bhi = V::Shuffle(window, V::LoadAligned(block.secondHi));
    const T lo = V::Add16(alo, V::MulHrs(V::Sub16(blo, alo), V::LoadAligned(block.weightLo)));
    const T hi = V::Add16(ahi, V::MulHrs(V::Sub16(bhi, ahi), V::LoadAligned(block.weightHi)));
    __builtin_prefetch(out + kAhead, 1, 3);
    V::Store(out, V::PackUs(lo, hi));
  }
}

}  // namespace
#endif

}  // namespace plat::scaler
