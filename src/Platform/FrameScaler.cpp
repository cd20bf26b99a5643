#include "Platform/FrameScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {
namespace {

// Per channel a + (b - a) * w / 256 on packed pixels; the X byte becomes 0.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t rb = (((a & 0xFF00FFu) * (256 - w) + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
  const uint32_t g = (((a & 0x00FF00u) * (256 - w) + (b & 0x00FF00u) * w) >> 8) & 0x00FF00u;
  return rb | g;
}

// The two row loops are compiled for AVX2 as well where the compiler can pick
// the variant at load time; both are plain loops it vectorises.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define KELMAR_SCALER_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KELMAR_SCALER_CLONES
#endif

KELMAR_SCALER_CLONES
void BlendRows(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, int32_t count) {
  for (int32_t x = 0; x < count; ++x) out[x] = Lerp(a[x], b[x], w);
}

template <typename Tap>
void ScaleRow(const uint32_t* source, const Tap* taps, uint32_t* out, int32_t count) {
  for (int32_t x = 0; x < count; ++x) {
    const Tap t = taps[x];
    const uint32_t s = source[t.first];
    out[x] = t.weight ? Lerp(s, source[t.first + 1], t.weight) : s;
  }
}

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
    taps[static_cast<size_t>(x)] = Tap{first, static_cast<uint32_t>(weight)};
  }
  return taps;
}

void SharpScaler::Configure(int32_t sourceWidth, int32_t sourceHeight, int32_t outputWidth, int32_t outputHeight) {
  if (sourceWidth == m_sourceWidth && sourceHeight == m_sourceHeight && outputWidth == OutputWidth() &&
      outputHeight == OutputHeight())
    return;
  m_sourceWidth = sourceWidth;
  m_sourceHeight = sourceHeight;
  m_columns = BuildTaps(sourceWidth, outputWidth);
  m_rows = BuildTaps(sourceHeight, outputHeight);
  for (auto& row : m_scratch) row.assign(m_columns.size(), 0);
  m_scratchRow[0] = m_scratchRow[1] = -1;
}

void SharpScaler::AffectedRange(const std::vector<Tap>& taps, int32_t low, int32_t high, int32_t* begin, int32_t* end) {
  // Taps never go backwards, so the pixels reading [low, high) are one run.
  auto first = std::partition_point(taps.begin(), taps.end(),
                                    [&](const Tap& t) { return t.first + (t.weight ? 1 : 0) < low; });
  auto last = std::partition_point(first, taps.end(), [&](const Tap& t) { return t.first < high; });
  *begin = static_cast<int32_t>(first - taps.begin());
  *end = static_cast<int32_t>(last - taps.begin());
}

const uint32_t* SharpScaler::ScaledRow(const uint32_t* source, int32_t sourcePitch, int32_t row, int32_t keep,
                                       int32_t begin, int32_t end) {
  for (int i = 0; i < 2; ++i)
    if (m_scratchRow[i] == row) return m_scratch[i].data();
  // Never overwrite the row the caller is still blending with.
  int slot = m_nextScratch;
  if (m_scratchRow[slot] == keep && keep >= 0) slot ^= 1;
  m_nextScratch = slot ^ 1;
  ScaleRow(source + static_cast<int64_t>(row) * sourcePitch, m_columns.data() + begin, m_scratch[slot].data() + begin,
           end - begin);
  m_scratchRow[slot] = row;
  return m_scratch[slot].data();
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
  // The scratch rows hold only this call's columns.
  m_scratchRow[0] = m_scratchRow[1] = -1;
  const uint32_t* previous = nullptr;  // the last output row that is one source row unblended
  int32_t previousRow = -1;
  for (int32_t y = out.top; y < out.bottom; ++y) {
    const Tap t = m_rows[static_cast<size_t>(y)];
    uint32_t* line = output + static_cast<int64_t>(y) * outputPitch + out.left;
    if (t.weight == 0) {
      if (previous && previousRow == t.first) {
        std::memcpy(line, previous, static_cast<size_t>(count) * 4);
      } else {
        ScaleRow(source + static_cast<int64_t>(t.first) * sourcePitch, m_columns.data() + out.left, line, count);
      }
      previous = line;
      previousRow = t.first;
      continue;
    }
    const uint32_t* a = ScaledRow(source, sourcePitch, t.first, -1, out.left, out.right) + out.left;
    const uint32_t* b = ScaledRow(source, sourcePitch, t.first + 1, t.first, out.left, out.right) + out.left;
    BlendRows(a, b, t.weight, line, count);
  }
  return out;
}

}  // namespace plat
