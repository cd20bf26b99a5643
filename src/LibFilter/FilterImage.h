// The calling frame every image filter shares: clip the rectangle, lock the
// source (and a separate destination), fill the work record and run the
// worker once per area of the update list. Also the channel layout of 16-bit
// pixels, the per-size worker dispatch and the out-of-place output buffer of
// the neighbourhood filters.
#pragma once
#include <cstring>
#include <memory>
#include <new>

#include "LibApp/Trace.h"
#include "LibApp/Types.h"
#include "LibDx/AreaList.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class CDDS;

#if defined(__SSE2__)
// The bytes of res where colour is set and of old elsewhere: at 32 bits the
// output keeps its own byte 3.
inline __m128i MergeColourBytes(__m128i res, __m128i old, __m128i colour) {
  return _mm_or_si128(_mm_and_si128(res, colour), _mm_andnot_si128(colour, old));
}
#endif

struct FilterImage {
  i32 width;
  i32 height;
  u8* dstBits;  // null: in place
  i32 dstPitch;
  u8* srcBits;
  i32 srcPitch;
  u32 bytesPerPixel;
  u32 rMask;
  u32 gMask;
  u32 bMask;
};

// The rectangle the worker runs on, in source coordinates (the frame's
// rectangle, or a part of it cut by an area).
using FilterWorker = void (*)(const FilterImage& image, const Rect& rect, const void* params);

// The frame. pos is the filter's own position for its traces; areas null
// filters the whole rectangle. False for a null source or a failed lock.
bool RunFilterFrame(const SrcPos& pos, CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect,
                    const AreaList* areas, FilterWorker worker, const void* params);

// Red, green and blue of a 16-bit layout: mask, position, width, the right
// shift that takes an 8-bit value to the width, and the channel top.
struct FilterChannels {
  u32 mask[3];
  u32 pos[3];
  u32 width[3];
  u32 reduce[3];
  u32 top[3];
};
FilterChannels GetFilterChannels(const FilterImage& image);

// 8-bit value of channel c of a 16-bit pixel (low bits zero) and back.
inline u32 Expand16(u32 pixel, const FilterChannels& ch, int c) {
  return ((pixel & ch.mask[c]) >> ch.pos[c]) << ch.reduce[c];
}
inline u32 Reduce16(u32 value, const FilterChannels& ch, int c) { return (value >> ch.reduce[c]) << ch.pos[c]; }

inline u32 LoadPixel16(const u8* p) {
  u16 v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void StorePixel16(u8* p, u32 v) {
  const u16 x = static_cast<u16>(v);
  std::memcpy(p, &x, 2);
}

// Calls f.template operator()<Bpp>() once for the image's pixel size.
template <class F>
inline void DispatchPixelSize(u32 bytesPerPixel, F&& f) {
  switch (bytesPerPixel) {
    case 2:
      f.template operator()<2>();
      break;
    case 3:
      f.template operator()<3>();
      break;
    case 4:
      f.template operator()<4>();
      break;
    default:
      break;
  }
}

// Where a neighbourhood filter writes: straight into the destination, or,
// in place, into a temporary image copied back at the end.
class FilterOutput {
 public:
  // False (traced at pos) when the temporary image cannot be allocated.
  bool Begin(const SrcPos& pos, const FilterImage& image) {
    m_image = image;
    m_rowBytes = static_cast<size_t>(image.width) * image.bytesPerPixel;
    if (image.dstBits) {
      m_bits = image.dstBits;
      m_pitch = image.dstPitch;
      return true;
    }
    m_temp.reset(new (std::nothrow) u8[m_rowBytes * static_cast<size_t>(image.height)]);
    if (!m_temp) {
      Trace(&pos, 0, "error.");
      return false;
    }
    m_bits = m_temp.get();
    m_pitch = static_cast<i32>(m_rowBytes);
    return true;
  }
  u8* Row(i32 y) const { return m_bits + static_cast<std::ptrdiff_t>(y) * m_pitch; }
  void End() {
    if (!m_temp) return;
    for (i32 y = 0; y < m_image.height; ++y)
      std::memcpy(m_image.srcBits + static_cast<std::ptrdiff_t>(y) * m_image.srcPitch, Row(y), m_rowBytes);
    m_temp.reset();
  }

 private:
  FilterImage m_image{};
  std::unique_ptr<u8[]> m_temp;
  u8* m_bits = nullptr;
  i32 m_pitch = 0;
  size_t m_rowBytes = 0;
};

inline const u8* SrcRow(const FilterImage& im, i32 y) {
  return im.srcBits + static_cast<std::ptrdiff_t>(y) * im.srcPitch;
}
inline u8* OutRow(const FilterImage& im, i32 y) {
  return im.dstBits ? im.dstBits + static_cast<std::ptrdiff_t>(y) * im.dstPitch
                    : im.srcBits + static_cast<std::ptrdiff_t>(y) * im.srcPitch;
}
