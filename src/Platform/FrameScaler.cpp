#include "Platform/FrameScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#endif

namespace plat {
namespace {

// Per channel a + (b - a) * w / 256 on packed pixels; the X byte becomes 0.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t rb = (((a & 0xFF00FFu) * (256 - w) + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
  const uint32_t g = (((a & 0x00FF00u) * (256 - w) + (b & 0x00FF00u) * w) >> 8) & 0x00FF00u;
  return rb | g;
}

#if defined(__x86_64__) || defined(__i386__)
// The same blend eight pixels at a time.
__attribute__((target("avx2"))) int32_t BlendRowsAvx2(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out,
                                                      int32_t count) {
  const __m256i zero = _mm256_setzero_si256(), mask = _mm256_set1_epi32(0xFFFFFF);
  const __m256i wb = _mm256_set1_epi16(static_cast<short>(w)), wa = _mm256_set1_epi16(static_cast<short>(256 - w));
  int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
    const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(va, zero), wa),
                                                          _mm256_mullo_epi16(_mm256_unpacklo_epi8(vb, zero), wb)), 8);
    const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(va, zero), wa),
                                                          _mm256_mullo_epi16(_mm256_unpackhi_epi8(vb, zero), wb)), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_and_si256(_mm256_packus_epi16(lo, hi), mask));
  }
  return x;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// Two rows blended by w/256, four pixels at a time in 16-bit lanes (SSE2 is
// in every x86-64 processor).
void BlendRows(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, int32_t count, bool avx2) {
  int32_t x = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (avx2) x = BlendRowsAvx2(a, b, w, out, count);
  const __m128i zero = _mm_setzero_si128();
  const __m128i wb = _mm_set1_epi16(static_cast<short>(w)), wa = _mm_set1_epi16(static_cast<short>(256 - w));
  for (; x + 4 <= count; x += 4) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    // a * (256 - w) + b * w never passes 255 * 256, so 16 bits hold it.
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), wa),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), wb)), 8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), wa),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), wb)), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0xFFFFFF)));
  }
#endif
  for (; x < count; ++x) out[x] = Lerp(a[x], b[x], w);
}

// Across a row, one output pixel: its two source pixels blended (the same
// one twice inside a block), with no branch to mispredict.
template <typename Tap>
inline uint32_t ScalePixel(const uint32_t* source, const Tap& t) {
  return Lerp(source[t.first], source[t.second], t.weight);
}

#if defined(__x86_64__) || defined(__i386__)
#define KELMAR_SCALER_SSSE3 1
// Four output pixels from one 16-byte load of four source pixels: byte
// shuffles pick each pixel's two sources, then one blend in 16-bit lanes.
template <typename Group>
__attribute__((target("ssse3"))) void ScaleGroupsSsse3(const uint32_t* source, const Group* groups, size_t count,
                                                        uint32_t* out) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256), mask = _mm_set1_epi32(0xFFFFFF);
  for (size_t g = 0; g < count; ++g, out += 4) {
    const Group& group = groups[g];
    const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + group.base));
    const __m128i a = _mm_shuffle_epi8(window, _mm_load_si128(reinterpret_cast<const __m128i*>(group.firstBytes)));
    const __m128i b = _mm_shuffle_epi8(window, _mm_load_si128(reinterpret_cast<const __m128i*>(group.secondBytes)));
    const __m128i wlo = _mm_load_si128(reinterpret_cast<const __m128i*>(group.weights));
    const __m128i whi = _mm_load_si128(reinterpret_cast<const __m128i*>(group.weights + 8));
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_sub_epi16(full, wlo)),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wlo)), 8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_sub_epi16(full, whi)),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), whi)), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(_mm_packus_epi16(lo, hi), mask));
  }
}

// Eight output pixels: two groups, one in each 128-bit lane.
template <typename Pair>
__attribute__((target("avx2"))) void ScalePairsAvx2(const uint32_t* source, const Pair* pairs, size_t count,
                                                     uint32_t* out) {
  const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(256), mask = _mm256_set1_epi32(0xFFFFFF);
  for (size_t p = 0; p < count; ++p, out += 8) {
    const Pair& pair = pairs[p];
    const __m256i window = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + pair.base[0]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + pair.base[1])), 1);
    const __m256i a = _mm256_shuffle_epi8(window, _mm256_load_si256(reinterpret_cast<const __m256i*>(pair.firstBytes)));
    const __m256i b = _mm256_shuffle_epi8(window, _mm256_load_si256(reinterpret_cast<const __m256i*>(pair.secondBytes)));
    const __m256i wlo = _mm256_load_si256(reinterpret_cast<const __m256i*>(pair.weightsLow));
    const __m256i whi = _mm256_load_si256(reinterpret_cast<const __m256i*>(pair.weightsHigh));
    const __m256i lo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_sub_epi16(full, wlo)),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), wlo)), 8);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_sub_epi16(full, whi)),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), whi)), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_and_si256(_mm256_packus_epi16(lo, hi), mask));
  }
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

}  // namespace

std::vector<SharpScaler::Tap> SharpScaler::BuildTaps(int32_t sourceSize, int32_t outputSize) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(outputSize, 0)));
  if (sourceSize <= 0) return taps;
  const double scale = static_cast<double>(outputSize) / sourceSize;
  // Within a source pixel, the part that maps to its own colour alone.
  const double flat = scale > 1 ? 0.5 - 0.5 / scale : 0;
  for (int32_t x = 0; x < outputSize; ++x) {
    const double texel = (x + 0.5) / scale;
    const double whole = std::floor(texel);
    const double offset = texel - whole - 0.5;
    const double moved = (offset - std::clamp(offset, -flat, flat)) * std::max(scale, 1.0) + 0.5;
    const double position = whole + moved - 0.5;  // in pixel-centre coordinates
    int32_t first = static_cast<int32_t>(std::floor(position));
    int32_t weight = static_cast<int32_t>(std::lround((position - first) * 256));
    if (weight >= 256) ++first, weight = 0;
    if (first < 0) first = 0, weight = 0;
    if (first >= sourceSize - 1) first = sourceSize - 1, weight = 0;
    taps[static_cast<size_t>(x)] = Tap{first, weight ? first + 1 : first, static_cast<uint32_t>(weight)};
  }
  return taps;
}

SharpScaler::SharpScaler() {
#if KELMAR_SCALER_SSSE3
  m_path = HasAvx2() ? Path::Avx2 : HasSsse3() ? Path::Ssse3 : Path::Scalar;
#endif
}

void SharpScaler::LimitPath(Path path) { m_path = std::min(m_path, path); }

void SharpScaler::Configure(int32_t sourceWidth, int32_t sourceHeight, int32_t outputWidth, int32_t outputHeight) {
  if (sourceWidth == m_sourceWidth && sourceHeight == m_sourceHeight && outputWidth == OutputWidth() &&
      outputHeight == OutputHeight())
    return;
  m_sourceWidth = sourceWidth;
  m_sourceHeight = sourceHeight;
  m_columns = BuildTaps(sourceWidth, outputWidth);
  m_rows = BuildTaps(sourceHeight, outputHeight);
  BuildGroups();
  for (auto& row : m_scratch) row.assign(m_columns.size(), 0);
  m_scratchRow[0] = m_scratchRow[1] = -1;
}

void SharpScaler::BuildGroups() {
  m_groups.assign(m_columns.size() / 4, Group{});
  for (size_t g = 0; g < m_groups.size(); ++g) {
    Group& group = m_groups[g];
    const Tap* taps = &m_columns[g * 4];
    group.base = taps[0].first;
    // A group whose sources do not fit one load of four pixels (scales below
    // 1.5, or the right edge) is done pixel by pixel.
    group.vector = group.base + 4 <= m_sourceWidth;
    for (int k = 0; k < 4; ++k) {
      const int32_t first = taps[k].first - group.base, second = taps[k].second - group.base;
      if (first < 0 || second > 3) group.vector = false;
      for (int c = 0; c < 4; ++c) {
        group.firstBytes[k * 4 + c] = static_cast<uint8_t>(std::clamp(first, 0, 3) * 4 + c);
        group.secondBytes[k * 4 + c] = static_cast<uint8_t>(std::clamp(second, 0, 3) * 4 + c);
        group.weights[k * 4 + c] = static_cast<uint16_t>(taps[k].weight);
      }
    }
  }
  for (size_t g = m_groups.size(); g-- > 0;)
    m_groups[g].vectorRun = m_groups[g].vector ? 1 + (g + 1 < m_groups.size() ? m_groups[g + 1].vectorRun : 0) : 0;
  // Pair p holds groups 2p and 2p + 1, laid out for one 256-bit register each.
  m_pairs.assign(m_groups.size() / 2, Pair{});
  for (size_t p = 0; p < m_pairs.size(); ++p) {
    Pair& pair = m_pairs[p];
    for (int half = 0; half < 2; ++half) {
      const Group& group = m_groups[2 * p + static_cast<size_t>(half)];
      pair.base[half] = group.base;
      std::memcpy(pair.firstBytes + 16 * half, group.firstBytes, 16);
      std::memcpy(pair.secondBytes + 16 * half, group.secondBytes, 16);
      std::memcpy(pair.weightsLow + 8 * half, group.weights, 16);
      std::memcpy(pair.weightsHigh + 8 * half, group.weights + 8, 16);
    }
  }
}

void SharpScaler::ScaleRow(const uint32_t* source, int32_t begin, int32_t end, uint32_t* out) const {
  int32_t x = begin;
  for (; x < end && (x & 3); ++x) out[x - begin] = ScalePixel(source, m_columns[static_cast<size_t>(x)]);
#if KELMAR_SCALER_SSSE3
  if (m_path != Path::Scalar) {
    while (x + 4 <= end) {
      // The run of groups from here that the vector path can do.
      const size_t g = static_cast<size_t>(x / 4);
      const size_t run = std::min<size_t>(m_groups[g].vectorRun, static_cast<size_t>((end - x) / 4));
      if (run) {
        // Whole pairs through AVX2 (a group first if the run starts inside a pair).
        size_t lead = 0, pairs = 0;
        if (m_path == Path::Avx2) {
          lead = g % 2;
          pairs = run > lead ? (run - lead) / 2 : 0;
          if (!pairs) lead = 0;
        }
        uint32_t* at = out + (x - begin);
        if (lead) ScaleGroupsSsse3(source, &m_groups[g], 1, at);
        if (pairs) ScalePairsAvx2(source, &m_pairs[(g + lead) / 2], pairs, at + 4 * lead);
        const size_t done = lead + 2 * pairs;
        if (done < run) ScaleGroupsSsse3(source, &m_groups[g + done], run - done, at + 4 * done);
        x += 4 * static_cast<int32_t>(run);
        continue;
      }
      for (int k = 0; k < 4; ++k, ++x) out[x - begin] = ScalePixel(source, m_columns[static_cast<size_t>(x)]);
    }
  }
#endif
  for (; x < end; ++x) out[x - begin] = ScalePixel(source, m_columns[static_cast<size_t>(x)]);
}

void SharpScaler::AffectedRange(const std::vector<Tap>& taps, int32_t low, int32_t high, int32_t* begin, int32_t* end) {
  // Taps never go backwards, so the pixels reading [low, high) are one run.
  auto first = std::partition_point(taps.begin(), taps.end(),
                                    [&](const Tap& t) { return t.first + (t.weight ? 1 : 0) < low; });
  auto last = std::partition_point(first, taps.end(), [&](const Tap& t) { return t.first < high; });
  *begin = static_cast<int32_t>(first - taps.begin());
  *end = static_cast<int32_t>(last - taps.begin());
}

const uint32_t* SharpScaler::CachedScratch(int32_t row) const {
  for (int i = 0; i < 2; ++i)
    if (m_scratchRow[i] == row) return m_scratch[i].data();
  return nullptr;
}

const uint32_t* SharpScaler::ScaledRow(const uint32_t* source, int32_t sourcePitch, int32_t row, int32_t keep,
                                       int32_t begin, int32_t end) {
  // The row sits in the output already: point at it (columns from begin).
  if (row == m_cachedOutputRow) return m_cachedOutput;
  if (const uint32_t* cached = CachedScratch(row)) return cached + begin;
  // Never overwrite the row the caller is still blending with.
  int slot = m_nextScratch;
  if (m_scratchRow[slot] == keep && keep >= 0) slot ^= 1;
  m_nextScratch = slot ^ 1;
  ScaleRow(source + static_cast<int64_t>(row) * sourcePitch, begin, end, m_scratch[slot].data() + begin);
  m_scratchRow[slot] = row;
  return m_scratch[slot].data() + begin;
}

void SharpScaler::Scale(const uint32_t* source, int32_t sourcePitch, uint32_t* output, int32_t outputPitch) {
  ScaleChanged(source, sourcePitch, output, outputPitch, ScaleRect{0, 0, m_sourceWidth, m_sourceHeight});
}

ScaleRect SharpScaler::ScaleChanged(const uint32_t* source, int32_t sourcePitch, uint32_t* output, int32_t outputPitch,
                                    const ScaleRect& changed) {
  ScaleRect out{0, 0, 0, 0};
  const ScaleRect c{std::max(changed.left, 0), std::max(changed.top, 0), std::min(changed.right, m_sourceWidth),
                    std::min(changed.bottom, m_sourceHeight)};
  if (c.left >= c.right || c.top >= c.bottom || m_columns.empty() || m_rows.empty()) return out;
  AffectedRange(m_columns, c.left, c.right, &out.left, &out.right);
  AffectedRange(m_rows, c.top, c.bottom, &out.top, &out.bottom);
  const int32_t count = out.right - out.left;
  // Rows already scaled across in this call: two scratch rows, or output rows
  // that are one source row unblended.
  m_scratchRow[0] = m_scratchRow[1] = -1;
  m_cachedOutput = nullptr;
  m_cachedOutputRow = -1;
  for (int32_t y = out.top; y < out.bottom; ++y) {
    const Tap t = m_rows[static_cast<size_t>(y)];
    uint32_t* line = output + static_cast<int64_t>(y) * outputPitch + out.left;
    if (t.weight == 0) {
      if (m_cachedOutputRow == t.first) {
        std::memcpy(line, m_cachedOutput, static_cast<size_t>(count) * 4);
      } else if (const uint32_t* cached = CachedScratch(t.first)) {
        std::memcpy(line, cached + out.left, static_cast<size_t>(count) * 4);
      } else {
        ScaleRow(source + static_cast<int64_t>(t.first) * sourcePitch, out.left, out.right, line);
      }
      m_cachedOutput = line;
      m_cachedOutputRow = t.first;
      continue;
    }
    const uint32_t* a = ScaledRow(source, sourcePitch, t.first, -1, out.left, out.right);
    const uint32_t* b = ScaledRow(source, sourcePitch, t.first + 1, t.first, out.left, out.right);
    BlendRows(a, b, t.weight, line, count, m_path == Path::Avx2);
  }
  return out;
}

}  // namespace plat
