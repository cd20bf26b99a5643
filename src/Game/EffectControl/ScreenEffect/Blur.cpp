/*
 * Leaves a fading trail behind moving content by keeping a history picture that follows the
 * surface and is written back over it. BlurPrepare sizes and clears that plane and has to come
 * before BlurApply, which locks the surface, checks depth and size, and hands each row with its
 * history to the routine for the depth. The row routines must agree to the last bit, because one
 * 32-bit row can run partly in AVX2, partly in SSE2 and partly in plain code.
 */
#include "Game/EffectControl/ScreenEffect/Blur.h"

#include <cstring>

#include "LibApp/Trace.h"
#include "LibDx/CpuFeatures.h"
#include "LibDx/DD.h"
#include "LibDx/DDS.h"
#include "LibFilter/LevelKernels.h"
#include "LibGame/AlphaSurface.h"

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#define KELMAR_BLUR_SSE2 1
#endif

namespace {

// One row of 4-byte pixels: colour bytes blended, byte 3 from the history.
using BlurRowFn = void (*)(u8* pixels, u8* history, i32 width, i32 weight);

// The shift rounds down for negative differences too, so a darkening channel moves by at least 1
// at any weight above 0 and ends exactly on the picture, while a brightening one stops short once
// difference x weight is below 256. At weight 128, 10 towards 0 gives 10 - 5 = 5, but 254 towards
// 255 stays at 254.
void BlurRow32Scalar(u8* p, u8* h, i32 width, i32 w) {
  for (i32 x = 0; x < width; ++x, p += 4, h += 4) {
    for (int c = 0; c < 3; ++c) h[c] = static_cast<u8>(h[c] + ((static_cast<i32>(p[c]) - h[c]) * w >> 8));
    // Byte 3 goes back with the colours, so the picture takes the history's value there: 0 after
    // BlurPrepare, until a pass at full weight copies the picture's own.
    std::memcpy(p, h, 4);
  }
}

// The history keeps 4 bytes a pixel although the picture has 3, so the pointers advance by
// different amounts and byte 3 of the history stays untouched.
void BlurRow24Scalar(u8* p, u8* h, i32 width, i32 w) {
  for (i32 x = 0; x < width; ++x, p += 3, h += 4) {
    for (int c = 0; c < 3; ++c) {
      h[c] = static_cast<u8>(h[c] + ((static_cast<i32>(p[c]) - h[c]) * w >> 8));
      p[c] = h[c];
    }
  }
}

#if KELMAR_BLUR_SSE2
// h + ((p - h) x w) >> 8 equals (h x (256 - w) + p x w) >> 8 exactly (h x 256
// is a multiple of 256), and for w below 256 that sum fits 16 unsigned bits.
inline __m128i BlendLanes(__m128i p, __m128i h, __m128i w, __m128i rest) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(h, rest), _mm_mullo_epi16(p, w)), 8);
}

void BlurRow32Sse2(u8* p, u8* h, i32 width, i32 w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i wv = _mm_set1_epi16(static_cast<i16>(w));
  const __m128i rest = _mm_set1_epi16(static_cast<i16>(256 - w));
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  i32 x = 0;
  for (; x + 4 <= width; x += 4, p += 16, h += 16) {
    const __m128i pv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h));
    const __m128i lo = BlendLanes(_mm_unpacklo_epi8(pv, zero), _mm_unpacklo_epi8(hv, zero), wv, rest);
    const __m128i hi = BlendLanes(_mm_unpackhi_epi8(pv, zero), _mm_unpackhi_epi8(hv, zero), wv, rest);
    const __m128i blended = _mm_packus_epi16(lo, hi);
    const __m128i out = _mm_or_si128(_mm_and_si128(blended, colour), _mm_andnot_si128(colour, hv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), out);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
  }
  // The 0 to 3 pixels left over go through the plain routine; p and h already point at them.
  BlurRow32Scalar(p, h, width - x, w);
}

#if defined(__x86_64__)
// Sixteen pixels a step. Byte 3 goes through the same sum with weight 0 for
// the picture and 256 for the history (h x 256 >> 8 is h), so no blend.
__attribute__((target("avx2"))) inline __m256i BlurBytes(__m256i pv, __m256i hv, __m256i wv, __m256i rest) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(hv, zero), rest),
                                                        _mm256_mullo_epi16(_mm256_unpacklo_epi8(pv, zero), wv)),
                                       8);
  const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(hv, zero), rest),
                                                        _mm256_mullo_epi16(_mm256_unpackhi_epi8(pv, zero), wv)),
                                       8);
  // Unpacking and packing both work within 128-bit halves, so the pixels come back in their
  // original order without a permute.
  return _mm256_packus_epi16(lo, hi);
}

__attribute__((target("avx2"))) void BlurRow32Avx2(u8* p, u8* h, i32 width, i32 w) {
  const i64 w4 = static_cast<i64>(w) * 0x0000000100010001LL;  // w, w, w, 0 as words
  // At weight 64 a pixel's words are 64, 64, 64, 0 here and 192, 192, 192, 256 in r4.
  const i64 r4 = static_cast<i64>(256 - w) * 0x0000000100010001LL | (256LL << 48);
  const __m256i wv = _mm256_set1_epi64x(w4), rest = _mm256_set1_epi64x(r4);
  i32 x = 0;
  for (; x + 16 <= width; x += 16, p += 64, h += 64) {
    const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i h0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h));
    const __m256i h1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + 32));
    const __m256i o0 = BlurBytes(p0, h0, wv, rest), o1 = BlurBytes(p1, h1, wv, rest);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(h), o0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(h + 32), o1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), o0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), o1);
  }
  // The compiler's tail jump into the legacy-encoded SSE2 row left the upper
  // halves dirty, and every row then paid for the change of state (half the
  // blur's time): clear them first, and skip the call for rows of whole steps.
  if (x < width) {
    _mm256_zeroupper();
    BlurRow32Sse2(p, h, width - x, w);
  }
}
#endif
#endif

const LevelKernels<BlurRowFn>& BlurRows32() {
#if KELMAR_BLUR_SSE2
#if defined(__x86_64__)
  static const BlurRowFn byLevel[kSimdLevelCount] = {BlurRow32Scalar, BlurRow32Sse2, nullptr, BlurRow32Avx2};
#else
  static const BlurRowFn byLevel[kSimdLevelCount] = {BlurRow32Scalar, BlurRow32Sse2};
#endif
#else
  static const BlurRowFn byLevel[kSimdLevelCount] = {BlurRow32Scalar};
#endif
  static const LevelKernels<BlurRowFn> kernels(byLevel);
  return kernels;
}

// The history holds 8 bits a channel, so precision the picture cannot store still counts in the
// next pass. Take a 5-bit channel with a reduce of 3 at weight 32: the value 31 reads as 248 and
// moves a history of 0 to 31. The picture gets 31 >> 3 = 3, worth only 24, but the next pass goes
// on from 31.
void BlurRow16(u8* p, u8* h, i32 width, i32 w) {
  const DisplayFormatInfo& f = DisplayFormat();
  const u32 pos[3] = {f.bluePos, f.greenPos, f.redPos};
  const u32 max[3] = {f.blueMax, f.greenMax, f.redMax};
  const u32 reduce[3] = {f.blueReduce, f.greenReduce, f.redReduce};
  for (i32 x = 0; x < width; ++x, p += 2, h += 3) {
    u16 px;
    std::memcpy(&px, p, 2);
    u32 out = 0;
    for (int c = 0; c < 3; ++c) {
      const i32 v = static_cast<i32>(((px >> pos[c]) & max[c]) << reduce[c]);
      h[c] = static_cast<u8>(h[c] + ((v - h[c]) * w >> 8));
      out |= (static_cast<u32>(h[c]) >> reduce[c]) << pos[c];
    }
    const u16 o = static_cast<u16>(out);
    std::memcpy(p, &o, 2);
  }
}

}  // namespace

bool BlurPrepare(AlphaSurface* plane, u32 width, u32 height, u32 bitsPerPixel) {
  u32 bytes = 0;
  if (bitsPerPixel == 16)
    bytes = 3;
  else if (bitsPerPixel == 24 || bitsPerPixel == 32)
    bytes = 4;
  // The plane's width counts bytes, not pixels: 640 pixels at 32 bits need 2560.
  if (!plane || bytes == 0 || !plane->Create(width * bytes, height, 1, false)) {
    TRACE_ERROR();
    return false;
  }
  // A defined start: a first pass with a small weight reads the history.
  plane->Fill(0);
  return true;
}

bool BlurApply(CDDS* surface, AlphaSurface* plane, u32 weight) {
  if (!surface || !plane || !plane->GetPlane()) {
    TRACE_ERROR();
    return false;
  }
  const i32 width = surface->GetWidth(), height = surface->GetHeight();
  u8* bits = nullptr;
  i32 pitch = 0;
  u32 bitCount = 0;
  if (width <= 0 || height <= 0 || !surface->LockAndGetBitCount(&bits, &pitch, &bitCount, nullptr)) {
    TRACE_ERROR();
    return false;
  }
  const u32 bpp = bitCount / 8;
  const u32 historyBytes = bpp == 2 ? 3 : 4;
  // The surface is locked by now, so this refusal has to unlock it before returning, unlike the
  // two above.
  if ((bpp != 2 && bpp != 3 && bpp != 4) || plane->GetWidth() < static_cast<u32>(width) * historyBytes ||
      plane->GetHeight() < static_cast<u32>(height)) {
    surface->Unlock(nullptr);
    TRACE_ERROR();
    return false;
  }
  // Above 256 a channel would overshoot the picture and the 16-bit lanes could overflow. At 0 the
  // history stands still and simply replaces the picture.
  const i32 w = weight > 256 ? 256 : static_cast<i32>(weight);
  const BlurRowFn row32 = BlurRows32().Get();
  for (i32 y = 0; y < height; ++y) {
    u8* row = bits + static_cast<std::ptrdiff_t>(y) * pitch;
    u8* history = plane->GetRow(static_cast<u32>(y));
    // Unlike the row routine, this copy also brings the picture's byte 3 into the history.
    if (w >= 256 && bpp == 4) {
      // No trail: the history takes the picture, the picture stays.
      std::memcpy(history, row, static_cast<size_t>(width) * 4);
      continue;
    }
    if (bpp == 4)
      row32(row, history, width, w);
    else if (bpp == 3)
      BlurRow24Scalar(row, history, width, w);
    else
      BlurRow16(row, history, width, w);
  }
  surface->Unlock(nullptr);
  return false;
}
