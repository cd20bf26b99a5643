/*
 * Draws a scaled and turned source image into an output buffer by walking output pixels and
 * stepping a 16.16 source position for each. TransformBlit builds the step matrix, the clipped
 * bounds and the source position of their corner, then picks a kernel from a table by blend mode
 * and bytes per pixel. A kernel copies directly, gathers runs of samples for a row blender, or
 * falls back to a walk pixel by pixel. The chosen table is shared by later calls, and a draw
 * repeated with equal numbers can reuse samples kept from before.
 */
#include "LibDx/TransformBlt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "LibDx/BlendRows.h"
#include "LibDx/PixelOp.h"
#include "LibDx/RectHelpers.h"
#include "LibDx/TransformRows.h"

// A full turn is 65536, and results are 16.16. Truncation toward zero drops the tiny
// floating-point residue at quarter turns, so 32768 gives a sine of exactly 0 and the draw still
// counts as level; 8192 gives 46340 for both.
void FixedCosSin(i32 angle, i32* c, i32* s) {
  const double theta = static_cast<double>(angle) * 2.0 * 3.14159265358979323846 / 65536.0;
  *c = static_cast<i32>(std::trunc(std::cos(theta) * 65536.0));
  *s = static_cast<i32>(std::trunc(std::sin(theta) * 65536.0));
}

bool MakeRotationMatrix(Fixed2x2* out, i32 angle) {
  if (!out) return false;
  i32 c, s;
  FixedCosSin(angle, &c, &s);
  out->m[0] = c;
  out->m[1] = s;
  out->m[2] = -s;
  out->m[3] = c;
  return true;
}

bool MakeInverseScaleMatrix(Fixed2x2* out, i32 scaleX, i32 scaleY) {
  if (!out) return false;
  // 2^32 divided by a 16.16 scale is its 16.16 reciprocal: 131072 (2.0) gives 32768 (0.5). A zero
  // scale gives 0 instead of a division by zero. The quotient for a scale of 1 or 2 would not fit
  // 32 bits, which TransformBlit rules out by refusing sizes below 10.
  const i64 one = i64{1} << 32;
  out->m[0] = scaleX ? static_cast<i32>(one / scaleX) : 0;
  out->m[1] = 0;
  out->m[2] = 0;
  out->m[3] = scaleY ? static_cast<i32>(one / scaleY) : 0;
  return true;
}

bool MatrixMultiply(Fixed2x2* out, const Fixed2x2* a, const Fixed2x2* b) {
  // All inputs are read before out is written, so out may be a or b. The sums stay in 64 bits
  // until the shift brings them back to 16.16.
  const i64 a0 = a->m[0], a1 = a->m[1], a2 = a->m[2], a3 = a->m[3];
  const i64 b0 = b->m[0], b1 = b->m[1], b2 = b->m[2], b3 = b->m[3];
  Fixed2x2 r;
  r.m[0] = static_cast<i32>((a0 * b0 + a1 * b2) >> 16);
  r.m[1] = static_cast<i32>((a0 * b1 + a1 * b3) >> 16);
  r.m[2] = static_cast<i32>((a2 * b0 + a3 * b2) >> 16);
  r.m[3] = static_cast<i32>((a2 * b1 + a3 * b3) >> 16);
  *out = r;
  return true;
}

bool MatrixInverse(Fixed2x2* out, const Fixed2x2* m) {
  const i64 m0 = m->m[0], m1 = m->m[1], m2 = m->m[2], m3 = m->m[3];
  const i64 det = ((m0 * m3) >> 16) - ((m1 * m2) >> 16);
  // A singular matrix gives zeros and still returns true, so the result alone does not tell the
  // caller.
  if (det == 0) {
    *out = Fixed2x2{{0, 0, 0, 0}};
    return true;
  }
  // The reciprocal corrects for a determinant that truncation has pulled off 65536: a turn of 8192
  // has 65533, so r is 65539 and the entry 46340 becomes 46342.
  const i64 r = (i64{1} << 32) / det;
  Fixed2x2 o;
  o.m[0] = static_cast<i32>((m3 * r) >> 16);
  o.m[1] = static_cast<i32>((-m1 * r) >> 16);
  o.m[2] = static_cast<i32>((-m2 * r) >> 16);
  o.m[3] = static_cast<i32>((m0 * r) >> 16);
  *out = o;
  return true;
}

bool GetRotatedBounds(Rect* out, const Rect* rect, i32 scaleX, i32 scaleY, i32 angle) {
  const i64 w = static_cast<i64>(rect->right) - rect->left;
  const i64 h = static_cast<i64>(rect->bottom) - rect->top;
  // The half pixel added to the centre decides how the floor below rounds: a 100 by 50 rectangle
  // at the origin, unscaled, has centre 50.5 and half width 50, giving 0..100. A quarter turn
  // changes the bounds to 25..75 by -25..75.
  const i64 cx = (static_cast<i64>(rect->left) << 16) + ((w << 16) >> 1) + 0x8000;
  const i64 cy = (static_cast<i64>(rect->top) << 16) + ((h << 16) >> 1) + 0x8000;
  Fixed2x2 r;
  MakeRotationMatrix(&r, angle);
  const i64 c = r.m[0], s = r.m[1];
  const i64 sw = (w * scaleX) >> 16, sh = (h * scaleY) >> 16;
  auto abs64 = [](i64 v) { return v < 0 ? -v : v; };
  const i64 ex = (abs64(c * sw) + abs64(s * sh)) >> 1;
  const i64 ey = (abs64(s * sw) + abs64(c * sh)) >> 1;
  // out may be rect itself, as TransformBlit passes it, because every input has been read by here.
  out->left = static_cast<i32>((cx - ex) >> 16);
  out->top = static_cast<i32>((cy - ey) >> 16);
  out->right = static_cast<i32>((cx + ex) >> 16);
  out->bottom = static_cast<i32>((cy + ey) >> 16);
  return true;
}

namespace {

const TransformKernelTable* g_activeTransform = nullptr;

// Visits each output pixel of b and tests its source position on its own, so it needs no
// assumption about runs. Across a row the position moves by m[0] and m[2], down a row by m[1] and
// m[3]. Pixels that fall outside the source are not stored, which leaves the output there as it
// was.
template <u32 Bpp, class Store>
void TransformWalk(const TransformBltParams* p, const Rect* b, i64 u0, i64 v0, const Fixed2x2* m, Store store) {
  i64 ru = u0, rv = v0;
  for (i32 y = b->top; y < b->bottom; ++y) {
    i64 u = ru, v = rv;
    u8* o = p->outBits + static_cast<i64>(y) * p->outPitch + static_cast<i64>(b->left) * Bpp;
    const u8* d = p->backBits + static_cast<i64>(y) * p->backPitch + static_cast<i64>(b->left) * Bpp;
    for (i32 x = b->left; x < b->right; ++x, o += Bpp, d += Bpp) {
      // The arithmetic shift floors, so -0.25 becomes column -1 and is refused instead of being
      // rounded into column 0.
      const i64 sx = u >> 16, sy = v >> 16;
      if (sx >= 0 && sx < p->srcWidth && sy >= 0 && sy < p->srcHeight) store(o, d, sx, sy);
      u += m->m[0];
      v += m->m[2];
    }
    ru += m->m[1];
    rv += m->m[3];
  }
}

// Without a turn (the step down the rows moves no column, the step across no
// row) each row samples one source row: its test and address are made once.
bool RowsStayLevel(const Fixed2x2* m) { return m->m[2] == 0 && m->m[1] == 0; }

// True when the rows written may hold source pixels: the vector rows read
// ahead of the writes, so they run only on separate buffers.
bool Overlaps(const TransformBltParams* p, const Rect* b) {
  // The address ranges below assume rows that ascend in memory, so other pitches are reported as
  // overlapping and take the scalar path.
  if (p->srcPitch <= 0 || p->outPitch <= 0) return true;
  const u8* s0 = p->srcBits;
  const u8* s1 = s0 + static_cast<i64>(p->srcPitch) * p->srcHeight;
  const u8* o0 = p->outBits + static_cast<i64>(b->top) * p->outPitch;
  const u8* o1 = p->outBits + static_cast<i64>(b->bottom) * p->outPitch;
  return s0 < o1 && o0 < s1;
}

// The unturned copy at a vector level: the source columns of the bounds' run
// inside the source (u moves linearly, so they are one run) found once a
// call, every row then copied through them, or as one span at unit steps.
template <u32 Bpp>
bool CopyLevelRows(const TransformBltParams* p, const Rect* b, i64 u0, i64 v0, const Fixed2x2* m) {
  const TransformRowTable* rows = GetTransformRows();
  if (!rows || b->right <= b->left || Overlaps(p, b)) return false;
  const u64 sw = static_cast<u64>(p->srcWidth), sh = static_cast<u64>(p->srcHeight);
  const i64 du = m->m[0];
  std::vector<i32> cols;
  cols.reserve(static_cast<size_t>(b->right - b->left));
  i32 first = -1;
  i64 u = u0;
  for (i32 x = b->left; x < b->right; ++x, u += du) {
    // A negative column becomes a huge unsigned value, so one comparison tests both ends of the
    // source.
    const u64 sx = static_cast<u64>(u >> 16);
    if (sx < sw) {
      if (first < 0) first = x;
      cols.push_back(static_cast<i32>(sx));
    } else if (first >= 0) {
      break;
    }
  }
  if (first < 0) return true;
  const i32 count = static_cast<i32>(cols.size());
  const bool unit = du == 65536;
  i64 rv = v0;
  for (i32 y = b->top; y < b->bottom; ++y, rv += m->m[3]) {
    const u64 sy = static_cast<u64>(rv >> 16);
    // Skipped rather than ended, because rows above the source may be followed by rows inside it.
    if (!(sy < sh)) continue;
    const u8* row = p->srcBits + static_cast<i64>(sy) * p->srcPitch;
    u8* o = p->outBits + static_cast<i64>(y) * p->outPitch + static_cast<i64>(first) * Bpp;
    if constexpr (Bpp == 4) {
      if (unit) rows->copyUnit32(o, row + static_cast<i64>(cols[0]) * 4, count);
      else rows->copyCols32(o, row, cols.data(), count, p->srcWidth);
    } else if (unit) {
      std::memcpy(o, row + static_cast<i64>(cols[0]) * Bpp, static_cast<size_t>(count) * Bpp);
    } else {
      for (i32 k = 0; k < count; ++k) std::memcpy(o + k * Bpp, row + static_cast<i64>(cols[k]) * Bpp, Bpp);
    }
  }
  return true;
}

template <u32 Bpp>
void CopyTransform(const TransformBltParams* p, const Rect* b, i64 u0, i64 v0, const Fixed2x2* m) {
  // Four-byte pixels copy three bytes in the loops here, so the output's fourth byte is left
  // alone.
  constexpr u32 n = Bpp > 3 ? 3 : Bpp;
  if (RowsStayLevel(m)) {
    if (CopyLevelRows<Bpp>(p, b, u0, v0, m)) return;
    const u64 sw = static_cast<u64>(p->srcWidth), sh = static_cast<u64>(p->srcHeight);
    const i64 du = m->m[0];
    i64 rv = v0;
    for (i32 y = b->top; y < b->bottom; ++y, rv += m->m[3]) {
      const u64 sy = static_cast<u64>(rv >> 16);
      if (!(sy < sh)) continue;
      const u8* row = p->srcBits + static_cast<i64>(sy) * p->srcPitch;
      u8* o = p->outBits + static_cast<i64>(y) * p->outPitch + static_cast<i64>(b->left) * Bpp;
      i64 u = u0;
      for (i32 x = b->left; x < b->right; ++x, o += Bpp, u += du) {
        const u64 sx = static_cast<u64>(u >> 16);
        if (sx < sw) std::memcpy(o, row + sx * Bpp, n);
      }
    }
    return;
  }
  TransformWalk<Bpp>(p, b, u0, v0, m, [p](u8* o, const u8*, i64 sx, i64 sy) {
    const u8* s = p->srcBits + sy * p->srcPitch + sx * Bpp;
    for (u32 i = 0; i < n; ++i) o[i] = s[i];
  });
}

// How many steps from position u (inside 0..size << 16) stay inside.
i64 RunInside(i64 u, i64 du, u64 size) {
  // Rounded up, to count the step at u itself: with size 4, u 1.5 and du 1.0 the result is 3, for
  // positions 1.5, 2.5 and 3.5. Going down by 1.0 from 1.5 gives 2.
  if (du > 0) return ((static_cast<i64>(size) << 16) - u + du - 1) / du;
  if (du < 0) return u / -du + 1;
  // A coordinate that does not move never leaves; the callers take the minimum with the row's
  // remaining width.
  return INT64_MAX;
}

// The steps k (first..last, empty when first > last) at which position
// u + k du lies inside 0..size << 16.
struct StepRange {
  i64 first, last;
};
// Integer division in C++ truncates toward zero, so negative numerators are handled apart:
// CeilDiv(-5, 2) is -2 and FloorDiv(-5, 2) is -3. The divisor must be positive, which StepsInside
// ensures by negating a negative step.
i64 CeilDiv(i64 a, i64 b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }
i64 FloorDiv(i64 a, i64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
StepRange StepsInside(i64 u, i64 du, u64 size) {
  const i64 top = (static_cast<i64>(size) << 16) - 1;
  // With u -1.5, du 1.0 and size 4 this gives steps 2..5, the positions 0.5 to 3.5.
  if (du > 0) return {CeilDiv(-u, du), FloorDiv(top - u, du)};
  if (du < 0) return {CeilDiv(u - top, -du), FloorDiv(u, -du)};
  if (u >= 0 && u <= top) return {INT64_MIN, INT64_MAX};
  return {1, 0};
}

// count pixels along a turned row (every one inside the source) into line
// and their alpha bytes into alphaLine. A function of its own, so that the
// running positions stay in registers.
template <u32 Bpp, bool HasAlpha>
[[gnu::noinline]] void SampleRun(u8* line, u8* alphaLine, const u8* src, i64 srcPitch, const u8* alpha, i64 alphaPitch, i64 u, i64 v,
               i64 du, i64 dv, i32 count) {
  // No position is tested here, so count must come from RunInside with a start already inside the
  // source.
  for (i32 k = 0; k < count; ++k, u += du, v += dv) {
    const i64 sx = u >> 16, sy = v >> 16;
    std::memcpy(line + k * Bpp, src + sy * srcPitch + sx * Bpp, Bpp);
    if constexpr (HasAlpha) alphaLine[k] = alpha[sy * alphaPitch + sx];
  }
}

// Every row's run of the whole draw into the kept samples, sampled as the
// rows below sample it.
template <u32 Bpp, bool HasAlpha>
void FillSamples(const TransformBltParams* p, TransformSamples* kept, const Fixed2x2* m) {
  const Rect& b = kept->m_bounds;
  const u64 sw = static_cast<u64>(p->srcWidth), sh = static_cast<u64>(p->srcHeight);
  const i64 du = m->m[0], dv = m->m[2];
  const TransformRowTable* rows = Bpp == 4 && !RowsStayLevel(m) ? GetTransformRows() : nullptr;
  auto fits = [](i64 height, i64 pitch) { return pitch > 0 && height * pitch < (i64{1} << 31); };
  const bool lanes32 = rows && rows->sampleRun32 && sw < 32768 && sh < 32768 && fits(p->srcHeight, p->srcPitch) &&
                       (!HasAlpha || fits(p->srcHeight, p->srcAlphaPitch));
  // Rows that miss the source keep a count of 0, which both the second pass and BlendSamples skip.
  kept->m_rows.assign(static_cast<size_t>(b.bottom - b.top), TransformSamples::Run{0, 0, 0});
  // First the runs, so that the pixels are allocated once.
  size_t total = 0;
  i64 ru = kept->m_u0, rv = kept->m_v0;
  for (i32 y = b.top; y < b.bottom; ++y, ru += m->m[1], rv += m->m[3]) {
    const StepRange inU = StepsInside(ru, du, sw), inV = StepsInside(rv, dv, sh);
    const i64 skip = std::max<i64>({inU.first, inV.first, 0});
    if (skip > std::min<i64>({inU.last, inV.last, static_cast<i64>(b.right - b.left) - 1})) continue;
    const i32 x = b.left + static_cast<i32>(skip);
    const i64 u = ru + skip * du, v = rv + skip * dv;
    const i32 n = static_cast<i32>(std::min<i64>({RunInside(u, du, sw), RunInside(v, dv, sh), b.right - x}));
    // total is where the run's pixels begin in the packed array, counted in pixels and not bytes,
    // so one offset serves the colour and alpha arrays.
    kept->m_rows[static_cast<size_t>(y - b.top)] = TransformSamples::Run{x, n, total};
    total += static_cast<size_t>(n);
  }
  kept->m_pixels.assign(total * Bpp + 4, 0);
  kept->m_alpha.assign(total + 1, 0);
  ru = kept->m_u0;
  rv = kept->m_v0;
  for (i32 y = b.top; y < b.bottom; ++y, ru += m->m[1], rv += m->m[3]) {
    const TransformSamples::Run& r = kept->m_rows[static_cast<size_t>(y - b.top)];
    if (r.count == 0) continue;
    const i64 k = r.x - b.left;
    const i64 u = ru + k * du, v = rv + k * dv;
    u8* line = kept->m_pixels.data() + r.first * Bpp;
    u8* alpha = kept->m_alpha.data() + r.first;
    if (lanes32)
      rows->sampleRun32(line, HasAlpha ? alpha : nullptr, p->srcBits, p->srcPitch, HasAlpha ? p->srcAlpha : nullptr,
                        p->srcAlphaPitch, static_cast<i32>(u), static_cast<i32>(v), static_cast<i32>(du),
                        static_cast<i32>(dv), r.count);
    else
      SampleRun<Bpp, HasAlpha>(line, alpha, p->srcBits, p->srcPitch, p->srcAlpha, p->srcAlphaPitch, u, v, du, dv,
                               r.count);
  }
  kept->m_state = TransformSamples::kFilled;
}

// The part b of the draw blended from the kept samples.
template <u32 Bpp>
void BlendSamples(const TransformBltParams* p, const TransformSamples* kept, const Rect* b, BlendRowFn row,
                  const Channels16& ch) {
  const Rect& whole = kept->m_bounds;
  const i32 top = std::max(b->top, whole.top), bottom = std::min(b->bottom, whole.bottom);
  for (i32 y = top; y < bottom; ++y) {
    const TransformSamples::Run& r = kept->m_rows[static_cast<size_t>(y - whole.top)];
    // b may be a part of the kept bounds, so the run is cut to it. A run at column 10 with 20
    // pixels stored from offset 100, drawn from column 15, reads from offset 105.
    const i32 from = std::max(r.x, b->left), to = std::min(r.x + r.count, b->right);
    if (from >= to) continue;
    const size_t at = r.first + static_cast<size_t>(from - r.x);
    u8* o = p->outBits + static_cast<i64>(y) * p->outPitch + static_cast<i64>(from) * Bpp;
    const u8* d = p->backBits + static_cast<i64>(y) * p->backPitch + static_cast<i64>(from) * Bpp;
    row(o, kept->m_pixels.data() + at * Bpp, d, kept->m_alpha.data() + at, to - from, p->opacity, &ch);
  }
}

// Gathers each run of sampled pixels of a row into a line and blends it with
// the row kernel: the same operation per pixel as the scalar walk.
template <u32 Bpp, bool HasAlpha>
void GatherRuns(const TransformBltParams* p, const Rect* b, i64 u0, i64 v0, const Fixed2x2* m, BlendRowFn row,
                const Channels16& ch) {
  if (TransformSamples* kept = p->samples) {
    // Samples are taken for the whole bounds even when b is one part, so that the other parts of
    // the draw can use them.
    if (kept->m_state == TransformSamples::kWanted && !Overlaps(p, &kept->m_bounds))
      FillSamples<Bpp, HasAlpha>(p, kept, m);
    // Tested again on each call, as a later draw may write to another output buffer. When it
    // fails, the rows below sample straight from the source.
    if (kept->m_state == TransformSamples::kFilled && !Overlaps(p, &kept->m_bounds)) {
      BlendSamples<Bpp>(p, kept, b, row, ch);
      return;
    }
  }
  const i32 width = b->right - b->left;
  std::vector<u8> line(static_cast<size_t>(width) * Bpp + 4), alpha(static_cast<size_t>(width) + 1);
  const u64 sw = static_cast<u64>(p->srcWidth), sh = static_cast<u64>(p->srcHeight);
  const i64 du = m->m[0], dv = m->m[2];
  // Locals, so that the byte stores below cannot force the record to be re-read.
  const u8* const srcBits = p->srcBits;
  const i64 srcPitch = p->srcPitch;
  const u8* const srcAlpha = p->srcAlpha;
  const i64 srcAlphaPitch = p->srcAlphaPitch;
  const i32 right = b->right;
  const bool level = RowsStayLevel(m);
  // The vector sampler works in 32-bit lanes: positions inside the source
  // and byte offsets into it must fit them.
  const TransformRowTable* rows = Bpp == 4 && !level ? GetTransformRows() : nullptr;
  auto fits = [](i64 height, i64 pitch) { return pitch > 0 && height * pitch < (i64{1} << 31); };
  const bool lanes32 = rows && rows->sampleRun32 && sw < 32768 && sh < 32768 && fits(p->srcHeight, srcPitch) &&
                       (!HasAlpha || fits(p->srcHeight, srcAlphaPitch));
  i64 ru = u0, rv = v0;
  for (i32 y = b->top; y < b->bottom; ++y, ru += m->m[1], rv += m->m[3]) {
    i64 u = ru, v = rv;
    u8* o = p->outBits + static_cast<i64>(y) * p->outPitch;
    const u8* d = p->backBits + static_cast<i64>(y) * p->backPitch;
    i32 x = b->left;
    if (level) {
      const u64 sy = static_cast<u64>(v >> 16);
      if (!(sy < sh)) continue;
      const u8* srcRow = srcBits + static_cast<i64>(sy) * srcPitch;
      const u8* alphaRow = HasAlpha ? srcAlpha + static_cast<i64>(sy) * srcAlphaPitch : nullptr;
      while (x < right) {
        while (x < right && !(static_cast<u64>(u >> 16) < sw)) {
          u += du;
          ++x;
        }
        const i32 start = x;
        u8* l = line.data();
        u8* a = alpha.data();
        while (x < right) {
          const u64 sx = static_cast<u64>(u >> 16);
          if (!(sx < sw)) break;
          std::memcpy(l, srcRow + sx * Bpp, Bpp);
          l += Bpp;
          if constexpr (HasAlpha) *a++ = alphaRow[sx];
          u += du;
          ++x;
        }
        const i32 n = x - start;
        if (n > 0) row(o + static_cast<i64>(start) * Bpp, line.data(), d + static_cast<i64>(start) * Bpp, alpha.data(), n, p->opacity, &ch);
      }
      continue;
    }
    // The steps before the row enters the source, worked out instead of walked.
    const StepRange inU = StepsInside(u, du, sw), inV = StepsInside(v, dv, sh);
    const i64 skip = std::max<i64>({inU.first, inV.first, 0});
    // RunInside below needs a start inside the source, so rows that never enter it within the
    // bounds are dropped first.
    if (skip > std::min<i64>({inU.last, inV.last, static_cast<i64>(right - x) - 1})) continue;
    x += static_cast<i32>(skip);
    u += skip * du;
    v += skip * dv;
    // Positions move linearly along the row, so the pixels inside the source
    // are one run, and its length can be worked out exactly.
    const i32 n = static_cast<i32>(std::min<i64>({RunInside(u, du, sw), RunInside(v, dv, sh), right - x}));
    if (lanes32)
      rows->sampleRun32(line.data(), HasAlpha ? alpha.data() : nullptr, srcBits, static_cast<i32>(srcPitch),
                        HasAlpha ? srcAlpha : nullptr, static_cast<i32>(srcAlphaPitch), static_cast<i32>(u),
                        static_cast<i32>(v), static_cast<i32>(du), static_cast<i32>(dv), n);
    else
      SampleRun<Bpp, HasAlpha>(line.data(), alpha.data(), srcBits, srcPitch, srcAlpha, srcAlphaPitch, u, v, du, dv, n);
    row(o + static_cast<i64>(x) * Bpp, line.data(), d + static_cast<i64>(x) * Bpp, alpha.data(), n, p->opacity, &ch);
  }
}

// Tries three routes in turn: a plain copy for normal blending without alpha at opacity 256, a row
// kernel if there is one for this mode and kind, and otherwise the pixel walk between Op::Begin
// and Op::End.
template <u32 Mode, u32 Bpp, bool Fast>
void BlendTransform(const TransformBltParams* p, const Rect* b, i64 u0, i64 v0, const Fixed2x2* m) {
  using Op = PixelOp<Mode, Bpp, Fast>;
  if constexpr (Mode == kBlendNormal) {
    if (!p->srcAlpha && p->opacity == 256) {
      CopyTransform<Bpp>(p, b, u0, v0, m);
      return;
    }
  }
  const Channels16 ch = Bpp == 2 ? MakeChannels16(p->redMask, p->greenMask, p->blueMask) : Channels16{};
  const i32 op = p->opacity;
  const u32 kind = p->srcAlpha ? kRowSourceAlpha : op != 256 ? kRowOpacity : kRowOpaque;
  // Row kernels are asked for only with opacity 0..256; a larger value goes to the walk.
  BlendRowFn row = op >= 0 && op <= 256 ? GetBlendRow(Fast, Mode, Bpp, kind) : nullptr;
  if (row) {
    if (p->srcAlpha) GatherRuns<Bpp, true>(p, b, u0, v0, m, row, ch);
    else GatherRuns<Bpp, false>(p, b, u0, v0, m, row, ch);
    return;
  }
  Op::Begin();
  if (p->srcAlpha) {
    TransformWalk<Bpp>(p, b, u0, v0, m, [&](u8* o, const u8* d, i64 sx, i64 sy) {
      Op::BlendWithSourceAlpha(o, p->srcBits + sy * p->srcPitch + sx * Bpp, p->srcAlpha + sy * p->srcAlphaPitch + sx,
                               d, ch, op);
    });
  } else if (op != 256) {
    TransformWalk<Bpp>(p, b, u0, v0, m, [&](u8* o, const u8* d, i64 sx, i64 sy) {
      Op::BlendWithOpacity(o, p->srcBits + sy * p->srcPitch + sx * Bpp, d, ch, op);
    });
  } else {
    TransformWalk<Bpp>(p, b, u0, v0, m, [&](u8* o, const u8* d, i64 sx, i64 sy) {
      Op::BlendOpaque(o, p->srcBits + sy * p->srcPitch + sx * Bpp, d, ch);
    });
  }
  Op::End();
}

template <u32 Id, bool Fast>
void FillTransformRow(TransformKernel (&row)[5]) {
  // An id that maps to another mode uses that mode's plain kernel even in the fast table.
  constexpr u32 mode = EffectiveMode(Id);
  constexpr bool fast = Fast && mode == Id;
  // The index is the bytes per pixel. Null entries make TransformBlit return without drawing: only
  // the copy mode accepts one-byte pixels.
  row[0] = nullptr;
  row[1] = nullptr;
  if constexpr (Id == kBlendCopy) {
    row[1] = CopyTransform<1>;
    row[2] = CopyTransform<2>;
    row[3] = CopyTransform<3>;
    row[4] = CopyTransform<4>;
  } else {
    row[2] = BlendTransform<mode, 2, fast>;
    row[3] = BlendTransform<mode, 3, fast>;
    row[4] = BlendTransform<mode, 4, fast>;
  }
}

template <bool Fast, u32... Ids>
struct TransformTableBuilder {
  TransformKernelTable table;
  TransformTableBuilder() { (FillTransformRow<Ids, Fast>(table[Ids]), ...); }
};
template <bool Fast, u32... I>
TransformTableBuilder<Fast, I...> MakeTransformBuilder(std::integer_sequence<u32, I...>);
using Ids = std::make_integer_sequence<u32, kBlendModeCount>;
const decltype(MakeTransformBuilder<false>(Ids{})) g_plainTransform;
const decltype(MakeTransformBuilder<true>(Ids{})) g_fastTransform;

const TransformKernelTable& ActiveTransform() {
  return g_activeTransform ? *g_activeTransform : g_plainTransform.table;
}

// A draw with the numbers of the last one asks for its samples to be kept;
// other numbers forget them.
void NoteDraw(TransformSamples* kept, const TransformBltParams* p, const Rect& b, i64 u0, i64 v0) {
  // Blend mode and opacity are absent because samples are taken before blending, so a fade can
  // reuse them. The source counts by address, not content.
  const TransformSamples::Key key{p->srcBits,    p->srcAlpha,   p->srcPitch,  p->srcAlphaPitch, p->srcWidth,
                                  p->srcHeight,  p->clipWidth,  p->clipHeight, p->posX,         p->posY,
                                  p->scaleX,     p->scaleY,     p->angle,     p->bytesPerPixel};
  // Samples past this many pixels are not kept (a 2048 x 2048 draw).
  constexpr i64 kMostPixels = i64{1} << 22;
  const i64 area = static_cast<i64>(b.right - b.left) * (b.bottom - b.top);
  // The parts of one draw count as one draw.
  if (!kept->m_newDraw && kept->m_key == key) return;
  kept->m_newDraw = false;
  // The first draw with new numbers is only noted as seen, the second turns to wanted, and
  // GatherRuns can then fill the samples. Draws over the size limit go back to seen each time and
  // are never filled.
  if (!(kept->m_key == key) || area > kMostPixels) {
    kept->Clear();
    kept->m_key = key;
    kept->m_state = TransformSamples::kSeen;
  } else if (kept->m_state == TransformSamples::kSeen) {
    kept->m_state = TransformSamples::kWanted;
  }
  // Filled samples keep the bounds and start they were taken with, since the run table is indexed
  // from those bounds.
  if (kept->m_state != TransformSamples::kFilled) {
    kept->m_bounds = b;
    kept->m_u0 = u0;
    kept->m_v0 = v0;
  }
}

}  // namespace

void SelectTransformBlitTable(bool fast) {
  g_activeTransform = fast ? &g_fastTransform.table : &g_plainTransform.table;
}
bool IsFastTransformTableActive() { return g_activeTransform == &g_fastTransform.table; }

// posX and posY are the 16.16 output position of the source's centre. With boundsOnly, mode and
// opacity are not looked at and a draw wholly outside the clip reports an empty rectangle; a real
// draw there returns before boundsOut is written.
void TransformBlit(TransformBltParams* p, u32 mode, Rect* boundsOut, bool boundsOnly, const Rect* limit) {
  // Widened before negation, because the lowest 32-bit value has no positive counterpart.
  auto abs32 = [](i32 v) { return v < 0 ? -static_cast<i64>(v) : static_cast<i64>(v); };
  if (abs32(p->scaleX) < 10 || abs32(p->scaleY) < 10) return;
  if (!boundsOnly && (mode >= kBlendModeCount || p->opacity <= 0)) return;
  Fixed2x2 r, s, m;
  MakeRotationMatrix(&r, p->angle);
  MakeInverseScaleMatrix(&s, p->scaleX, p->scaleY);
  // Maps one output step to a source step by dividing the turn by the scale. At scale 2.0 without
  // a turn m[0] is 32768, so each source column covers two output columns.
  MatrixMultiply(&m, &s, &r);
  // Halved in whole pixels before the shift, so a width of 5 has its centre at 2.0.
  const i64 halfW = static_cast<i64>(p->srcWidth >> 1) << 16;
  const i64 halfH = static_cast<i64>(p->srcHeight >> 1) << 16;
  Rect b{0, 0, p->srcWidth, p->srcHeight};
  GetRotatedBounds(&b, &b, p->scaleX, p->scaleY, p->angle);
  const i32 dx = static_cast<i32>((p->posX - halfW) >> 16);
  const i32 dy = static_cast<i32>((p->posY - halfH) >> 16);
  b.left += dx;
  b.right += dx;
  b.top += dy;
  b.bottom += dy;
  const Rect clip{0, 0, p->clipWidth, p->clipHeight};
  if (!ClipRect(nullptr, &clip, &b)) {
    if (!boundsOnly) return;
    b = Rect{0, 0, 0, 0};
  }
  if (boundsOut) *boundsOut = b;
  if (boundsOnly) return;

  Fixed2x2 inv;
  MatrixInverse(&inv, &r);
  const i64 i0 = inv.m[0], i1 = inv.m[1], i2 = inv.m[2], i3 = inv.m[3];
  // Kept in 32 bits as the position arithmetic wraps there.
  const i64 x0 = static_cast<i32>(static_cast<u32>(b.left) * 65536u - static_cast<u32>(p->posX));
  const i64 y0 = static_cast<i32>(static_cast<u32>(b.top) * 65536u - static_cast<u32>(p->posY));
  const i64 lowClear = ~i64{0xFFFF};
  // Turns the corner's offset from the centre back into the source and divides by the scale; the
  // second term adds a fraction of a step. Unturned at scale 1.0, with width 4, posX 2.0 and left
  // 0, this is -2.0 + 0.25 + 2.0 = 0.25, so the four output columns sample source columns 0 to 3.
  const i64 u0 = (((i0 * x0) & lowClear) + ((i2 * y0) & lowClear)) / p->scaleX +
                 ((((i0 + i2 - 0x8000) >> 1)) * 65536) / p->scaleX + halfW;
  const i64 v0 = (((i1 * x0) & lowClear) + ((i3 * y0) & lowClear)) / p->scaleY +
                 ((((i1 + i3 - 0x8000) >> 1)) * 65536) / p->scaleY + halfH;
  const u32 bpp = p->bytesPerPixel;
  if (bpp > 4) return;
  TransformKernel k = ActiveTransform()[mode][bpp];
  if (!k) return;
  // Noted with the whole bounds before limit is applied, so the parts of one draw share the same
  // samples.
  if (TransformSamples* kept = p->samples) NoteDraw(kept, p, b, u0, v0);
  if (!limit) {
    k(p, &b, u0, v0, &m);
    return;
  }
  // The walk steps by m across and down from the bounds' corner, so the
  // part's corner is reached by the same sums.
  Rect part = b;
  if (!ClipRect(nullptr, limit, &part)) return;
  // With m[0] 32768 and a limit starting 10 columns in, across adds 5.0 to u, just as ten steps of
  // the walk would.
  const i64 across = part.left - b.left, down = part.top - b.top;
  const i64 pu = u0 + across * m.m[0] + down * m.m[1];
  const i64 pv = v0 + across * m.m[2] + down * m.m[3];
  k(p, &part, pu, pv, &m);
}
