#include "Platform/FrameScaler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numeric>

namespace plat {
namespace {

// Output pixels from which a scale streams its writes: above what the caches
// hold (16 MB), where writing past them saves reading every line first.
constexpr int64_t kStreamPixels = 4 << 20;

// Per channel a + round((b - a) * w / 256) on packed pixels, as the vector
// kernels do; the X byte becomes 0.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) {
  // a * (256 - w) + b * w + 128 never passes 16 bits a channel.
  const uint32_t rb = (((a & 0xFF00FFu) * (256 - w) + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
  const uint32_t g = (((a & 0x00FF00u) * (256 - w) + (b & 0x00FF00u) * w + 0x008000u) >> 8) & 0x00FF00u;
  return rb | g;
}

#if defined(__x86_64__) || defined(__i386__)
#define KELMAR_SCALER_SSSE3 1
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

// Pixels before out reaches the vector width's alignment (for streamed writes).
int32_t AlignHead(const uint32_t* out, int32_t count, SharpScaler::Path path) {
  const uintptr_t bytes = path == SharpScaler::Path::Avx2 ? 32 : 16;
  const auto at = reinterpret_cast<uintptr_t>(out);
  if (at % 4) return count;  // never for pixel rows
  return std::min(count, static_cast<int32_t>(((bytes - at % bytes) % bytes) / 4));
}

// Two rows blended by w/256, the widest path first.
void BlendRows(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, int32_t count, SharpScaler::Path path,
               bool stream) {
  int32_t x = 0;
#if KELMAR_SCALER_SSSE3
  if (stream && path != SharpScaler::Path::Scalar)
    for (const int32_t head = AlignHead(out, count, path); x < head; ++x) out[x] = Lerp(a[x], b[x], w);
  if (path == SharpScaler::Path::Avx2) x += scaler::BlendRowsAvx2(a + x, b + x, w, out + x, count - x, stream);
  if (path != SharpScaler::Path::Scalar) x += scaler::BlendRowsSsse3(a + x, b + x, w, out + x, count - x, stream);
#else
  (void)path;
  (void)stream;
#endif
  for (; x < count; ++x) out[x] = Lerp(a[x], b[x], w);
}

void CopyRow(const uint32_t* in, uint32_t* out, int32_t count, SharpScaler::Path path, bool stream) {
  int32_t x = 0;
#if KELMAR_SCALER_SSSE3
  if (stream && path != SharpScaler::Path::Scalar) x = AlignHead(out, count, path);
  if (x) std::memcpy(out, in, static_cast<size_t>(x) * 4);
  if (path == SharpScaler::Path::Avx2) x += scaler::CopyRowAvx2(in + x, out + x, count - x, stream);
  if (path != SharpScaler::Path::Scalar) x += scaler::CopyRowSsse3(in + x, out + x, count - x, stream);
#else
  (void)path;
  (void)stream;
#endif
  if (x < count) std::memcpy(out + x, in + x, static_cast<size_t>(count - x) * 4);
}

// Across a row, one output pixel: its two source pixels blended (the same
// one twice inside a block), with no branch to mispredict.
template <typename Tap>
inline uint32_t ScalePixel(const uint32_t* source, const Tap& t) {
  return Lerp(source[t.first], source[t.second], t.weight);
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
  m_blocks.assign(m_groups.size(), scaler::Block16{});
  for (size_t g = 0; g < m_groups.size(); ++g) {
    Group& group = m_groups[g];
    scaler::Block16& block = m_blocks[g];
    const Tap* taps = &m_columns[g * 4];
    // At the right edge the load starts early enough to stay inside the row.
    block.base[0] = std::max(std::min(taps[0].first, m_sourceWidth - 4), 0);
    // A group whose sources do not fit one load of four pixels (scales below
    // 1.5) is done pixel by pixel.
    group.vector = block.base[0] + 4 <= m_sourceWidth;
    for (int k = 0; k < 4; ++k) {
      const int32_t first = taps[k].first - block.base[0], second = taps[k].second - block.base[0];
      if (first < 0 || second > 3) group.vector = false;
      uint8_t* pairs = k < 2 ? block.pairsLo : block.pairsHi;
      uint8_t* weights = k < 2 ? block.weightsLo : block.weightsHi;
      const uint32_t w = taps[k].weight;
      for (int c = 0; c < 4; ++c) {
        const int at = ((k % 2) * 4 + c) * 2;
        // Each channel's two source bytes side by side; X reads 0 and weighs nothing.
        pairs[at] = c < 3 ? static_cast<uint8_t>(std::clamp(first, 0, 3) * 4 + c) : 0x80;
        pairs[at + 1] = c < 3 ? static_cast<uint8_t>(std::clamp(second, 0, 3) * 4 + c) : 0x80;
        weights[at] = c < 3 ? static_cast<uint8_t>(w ? 256 - w : 128) : 0;
        weights[at + 1] = c < 3 ? static_cast<uint8_t>(w ? w : 128) : 0;
      }
    }
  }
  for (size_t g = m_groups.size(); g-- > 0;)
    m_groups[g].vectorRun = m_groups[g].vector ? 1 + (g + 1 < m_groups.size() ? m_groups[g + 1].vectorRun : 0) : 0;
  // Pair p holds groups 2p and 2p + 1, one in each 128-bit lane.
  m_pairs.assign(m_groups.size() / 2, scaler::Block32{});
  for (size_t p = 0; p < m_pairs.size(); ++p) {
    scaler::Block32& pair = m_pairs[p];
    for (int half = 0; half < 2; ++half) {
      const scaler::Block16& block = m_blocks[2 * p + static_cast<size_t>(half)];
      pair.base[half] = block.base[0];
      std::memcpy(pair.pairsLo + 16 * half, block.pairsLo, 16);
      std::memcpy(pair.pairsHi + 16 * half, block.pairsHi, 16);
      std::memcpy(pair.weightsLo + 16 * half, block.weightsLo, 16);
      std::memcpy(pair.weightsHi + 16 * half, block.weightsHi, 16);
    }
  }
  BuildPairTemplates();
}

void SharpScaler::BuildPairTemplates() {
  const size_t count = m_pairs.size();
  m_pairTemplate.resize(count);
  m_pairShift.assign(count, 0);
  m_pairRun.resize(count);
  m_periodRun.resize(count);
  m_period = std::max<size_t>(count, 1);
  m_periodShift = 0;
  for (size_t p = 0; p < count; ++p) m_pairTemplate[p] = static_cast<uint32_t>(p);
  // The output repeats every `whole` pixels, num output pixels to den source ones.
  const int32_t out = OutputWidth(), in = m_sourceWidth;
  const int32_t g = std::gcd(out, in);
  if (g > 0) {
    const int64_t num = out / g, den = in / g;
    const int64_t whole = std::lcm<int64_t>(num, 8);
    const size_t period = static_cast<size_t>(whole / 8);
    const int32_t shift = static_cast<int32_t>(den * (whole / num));
    if (period < count && period <= 64) {
      m_period = period;
      m_periodShift = shift;
      for (size_t p = period; p < count; ++p) {
        const scaler::Block32& a = m_pairs[p];
        const scaler::Block32& b = m_pairs[p - period];
        if (a.base[0] != b.base[0] + shift || a.base[1] != b.base[1] + shift ||
            std::memcmp(a.pairsLo, b.pairsLo, sizeof a - offsetof(scaler::Block32, pairsLo)) != 0)
          continue;
        m_pairTemplate[p] = m_pairTemplate[p - period];
        m_pairShift[p] = m_pairShift[p - period] + shift;
      }
    }
  }
  for (size_t p = count; p-- > 0;) {
    const bool follows = p + 1 < count && m_pairTemplate[p + 1] == m_pairTemplate[p] + 1 &&
                         m_pairShift[p + 1] == m_pairShift[p];
    m_pairRun[p] = follows ? m_pairRun[p + 1] + 1 : 1;
    const bool periodic = m_pairTemplate[p] == p % m_period &&
                          m_pairShift[p] == static_cast<int32_t>(p / m_period) * m_periodShift;
    m_periodRun[p] = periodic ? 1 + (p + 1 < count ? m_periodRun[p + 1] : 0) : 0;
  }
}

void SharpScaler::ScaleRow(const uint32_t* source, int32_t begin, int32_t end, uint32_t* out,
                           const RowBlend* blend) const {
  // Output columns [from, to) of the row between, once the row is scaled there.
  auto blendPart = [&](int32_t from, int32_t to) {
    if (blend && to > from)
      BlendRows(blend->above + (from - begin), out + (from - begin), blend->weight, blend->out + (from - begin),
                to - from, m_path, false);
  };
  int32_t x = begin;
  for (; x < end && (x & 3); ++x) out[x - begin] = ScalePixel(source, m_columns[static_cast<size_t>(x)]);
  blendPart(begin, x);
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
        if (lead) {
          scaler::ScaleBlocksSsse3(source, &m_blocks[g], 1, at);
          blendPart(x, x + 4);
        }
        for (size_t p = (g + lead) / 2, left = pairs, o = 4 * lead; left;) {
          // Along the period in one call, else a run of pairs that follow their templates.
          const size_t period = m_periodRun[p] ? m_period : 0;
          const size_t n = std::min<size_t>(period ? m_periodRun[p] : m_pairRun[p], left);
          const scaler::Block32* blocks = period ? m_pairs.data() : &m_pairs[m_pairTemplate[p]];
          const size_t first = period ? p % period : 0;
          const ptrdiff_t shift = period ? m_periodShift : 0;
          const size_t column = static_cast<size_t>(x - begin) + o;
          if (blend)
            scaler::ScaleBlendAvx2(source + m_pairShift[p], blocks, first, period ? period : n, shift, n, at + o,
                                   blend->above + column, blend->weight, blend->out + column);
          else
            scaler::ScaleBlocksAvx2(source + m_pairShift[p], blocks, first, period ? period : n, shift, n, at + o);
          p += n, left -= n, o += 8 * n;
        }
        const size_t done = lead + 2 * pairs;
        if (done < run) {
          scaler::ScaleBlocksSsse3(source, &m_blocks[g + done], run - done, at + 4 * done);
          blendPart(x + 4 * static_cast<int32_t>(done), x + 4 * static_cast<int32_t>(run));
        }
        x += 4 * static_cast<int32_t>(run);
        continue;
      }
      for (int k = 0; k < 4; ++k, ++x) out[x - begin] = ScalePixel(source, m_columns[static_cast<size_t>(x)]);
      blendPart(x - 4, x);
    }
  }
#endif
  const int32_t tail = x;
  for (; x < end; ++x) out[x - begin] = ScalePixel(source, m_columns[static_cast<size_t>(x)]);
  blendPart(tail, end);
}

void SharpScaler::ScaleBand(const scaler::BandPlan& plan, int32_t begin, int32_t end) const {
#if KELMAR_SCALER_SSSE3
  // Columns [from, to) row by row: each source row into its first copy, then
  // the blended rows from those.
  auto rowByRow = [&](int32_t from, int32_t to, auto&& scaleInto) {
    if (to <= from) return;
    const int32_t at = from - begin, n = to - from;
    for (int k = 0; k < plan.rows; ++k) scaleInto(plan.source[k], plan.copies[k][0] + at);
    if (plan.aboveOut)
      BlendRows(plan.above + at, plan.copies[0][0] + at, plan.aboveWeight, plan.aboveOut + at, n, m_path, false);
    for (int k = 0; k + 1 < plan.rows; ++k)
      if (plan.between[k])
        BlendRows(plan.copies[k][0] + at, plan.copies[k + 1][0] + at, plan.betweenWeight[k], plan.between[k] + at, n,
                  m_path, false);
  };
  auto pixels = [&](int32_t from, int32_t to) {
    rowByRow(from, to, [&](const uint32_t* source, uint32_t* out) {
      for (int32_t x = from; x < to; ++x) out[x - from] = ScalePixel(source, m_columns[static_cast<size_t>(x)]);
    });
  };
  auto groups = [&](int32_t from, size_t g, size_t count) {
    rowByRow(from, from + 4 * static_cast<int32_t>(count), [&](const uint32_t* source, uint32_t* out) {
      scaler::ScaleBlocksSsse3(source, &m_blocks[g], count, out);
    });
  };
  int32_t x = std::min(end, (begin + 3) & ~3);
  pixels(begin, x);
  while (x + 4 <= end) {
    const size_t g = static_cast<size_t>(x / 4);
    const size_t run = std::min<size_t>(m_groups[g].vectorRun, static_cast<size_t>((end - x) / 4));
    if (!run) {
      pixels(x, x + 4);
      x += 4;
      continue;
    }
    // Whole pairs through the band kernel (a group first if the run starts inside a pair).
    size_t lead = g % 2;
    size_t pairs = run > lead ? (run - lead) / 2 : 0;
    if (!pairs) lead = 0;
    if (lead) groups(x, g, 1);
    for (size_t p = (g + lead) / 2, left = pairs, o = 4 * lead; left;) {
      const size_t period = m_periodRun[p] ? m_period : 0;
      const size_t n = std::min<size_t>(period ? m_periodRun[p] : m_pairRun[p], left);
      const scaler::Block32* blocks = period ? m_pairs.data() : &m_pairs[m_pairTemplate[p]];
      scaler::ScaleBandAvx2(plan, static_cast<size_t>(x - begin) + o, m_pairShift[p], blocks, period ? p % period : 0,
                            period ? period : n, period ? m_periodShift : 0, n);
      p += n, left -= n, o += 8 * n;
    }
    const size_t done = lead + 2 * pairs;
    if (done < run) groups(x + 4 * static_cast<int32_t>(done), g + done, run - done);
    x += 4 * static_cast<int32_t>(run);
  }
  pixels(x, end);
  for (int k = 0; k < plan.rows; ++k)
    for (int c = 1; c < plan.copyCount[k]; ++c) CopyRow(plan.copies[k][0], plan.copies[k][c], end - begin, m_path, false);
#else
  (void)plan;
  (void)begin;
  (void)end;
#endif
}

int32_t SharpScaler::PlanBand(const uint32_t* source, int32_t sourcePitch, uint32_t* output, int32_t outputPitch,
                              const ScaleRect& area, int32_t y, scaler::BandPlan* plan) const {
  scaler::BandPlan& p = *plan;
  p = scaler::BandPlan{};
  auto line = [&](int32_t r) { return output + static_cast<int64_t>(r) * outputPitch + area.left; };
  auto tap = [&](int32_t r) { return m_rows[static_cast<size_t>(r)]; };
  int32_t row = y, s = tap(y).first, end = y;
  if (tap(y).weight) {
    // A blended first row needs its upper source row already scaled, in an output row.
    if (m_cachedOutputRow != s || !m_cachedOutput) return y;
    p.above = m_cachedOutput;
    p.aboveOut = line(y);
    p.aboveWeight = tap(y).weight;
    ++row, ++s;
  }
  for (int k = 0; k < scaler::kBandRows; ++k, ++s) {
    auto copyOf = [&](int32_t r) { return r < area.bottom && tap(r).weight == 0 && tap(r).first == s; };
    int32_t r = row;
    int c = 0;
    while (c < scaler::kBandCopies && copyOf(r)) p.copies[k][c++] = line(r++);
    if (!c || copyOf(r)) break;  // a source row with no copy, or with more than the band holds
    p.copyCount[k] = c;
    p.source[k] = source + static_cast<int64_t>(s) * sourcePitch;
    p.rows = k + 1;
    end = r;
    row = r;
    if (r < area.bottom && tap(r).weight && tap(r).first == s) {
      p.between[k] = line(r);
      p.betweenWeight[k] = tap(r).weight;
      ++row;
    }
  }
  if (!p.rows) return y;
  // A blended row after the band's last row is left to the next band.
  p.between[p.rows - 1] = nullptr;
  return end;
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

ScaleRect SharpScaler::OutputOf(const ScaleRect& changed) const {
  ScaleRect out{0, 0, 0, 0};
  const ScaleRect c{std::max(changed.left, 0), std::max(changed.top, 0), std::min(changed.right, m_sourceWidth),
                    std::min(changed.bottom, m_sourceHeight)};
  if (c.left >= c.right || c.top >= c.bottom || m_columns.empty() || m_rows.empty()) return out;
  AffectedRange(m_columns, c.left, c.right, &out.left, &out.right);
  AffectedRange(m_rows, c.top, c.bottom, &out.top, &out.bottom);
  return out;
}

ScaleRect SharpScaler::ScaleChanged(const uint32_t* source, int32_t sourcePitch, uint32_t* output, int32_t outputPitch,
                                    const ScaleRect& changed) {
  const ScaleRect out = OutputOf(changed);
  ScaleOutput(source, sourcePitch, output, outputPitch, out);
  return out;
}

void SharpScaler::ScaleOutput(const uint32_t* source, int32_t sourcePitch, uint32_t* output, int32_t outputPitch,
                              const ScaleRect& area, uint32_t fill) {
  const ScaleRect out{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, OutputWidth()),
                      std::min(area.bottom, OutputHeight())};
  if (out.left >= out.right || out.top >= out.bottom) return;
  const int32_t count = out.right - out.left;
  // Rows already scaled across in this call: two scratch rows, or output rows
  // that are one source row unblended.
  m_scratchRow[0] = m_scratchRow[1] = -1;
  m_cachedOutput = nullptr;
  m_cachedOutputRow = -1;
  // A large part of the frame is written past the caches: nothing reads it
  // back before the display does, and it saves reading every line first.
  const bool stream = m_path != Path::Scalar && !fill && static_cast<int64_t>(count) * (out.bottom - out.top) >= kStreamPixels;
  int32_t written = -1;  // an output row below the current one already written
  // Rows are filled once finished (a row blended from them reads its colour
  // channels only, which the fill leaves alone).
  auto finish = [&](uint32_t* line) {
    if (fill)
      for (int32_t x = 0; x < count; ++x) line[x] |= fill;
  };
  for (int32_t y = out.top; y < out.bottom; ++y) {
    if (y == written) continue;
#if KELMAR_SCALER_SSSE3
    if (m_path == Path::Avx2 && !stream) {
      scaler::BandPlan plan;
      const int32_t next = PlanBand(source, sourcePitch, output, outputPitch, out, y, &plan);
      if (next > y) {
        ScaleBand(plan, out.left, out.right);
        for (int32_t r = y; r < next; ++r) finish(output + static_cast<int64_t>(r) * outputPitch + out.left);
        m_cachedOutput = plan.copies[plan.rows - 1][0];
        m_cachedOutputRow = m_rows[static_cast<size_t>(next) - 1].first;
        y = next - 1;
        continue;
      }
    }
#endif
    const Tap t = m_rows[static_cast<size_t>(y)];
    uint32_t* line = output + static_cast<int64_t>(y) * outputPitch + out.left;
    if (t.weight == 0 && stream) {
      // Streamed rows are not read back: copy from the scratch row.
      CopyRow(ScaledRow(source, sourcePitch, t.first, -1, out.left, out.right), line, count, m_path, true);
      finish(line);
      continue;
    }
    if (t.weight == 0) {
      if (m_cachedOutputRow == t.first) {
        CopyRow(m_cachedOutput, line, count, m_path, false);
      } else if (const uint32_t* cached = CachedScratch(t.first)) {
        CopyRow(cached + out.left, line, count, m_path, false);
      } else {
        ScaleRow(source + static_cast<int64_t>(t.first) * sourcePitch, out.left, out.right, line);
      }
      finish(line);
      m_cachedOutput = line;
      m_cachedOutputRow = t.first;
      continue;
    }
    const uint32_t* a = ScaledRow(source, sourcePitch, t.first, -1, out.left, out.right);
    const int32_t next = t.first + 1;
    if (!stream && y + 1 < out.bottom && m_rows[static_cast<size_t>(y) + 1].weight == 0 &&
        m_rows[static_cast<size_t>(y) + 1].first == next && !CachedScratch(next)) {
      // The next output row is the second source row unblended: scale it
      // there and blend from it in the same pass, so no scratch row is
      // written and copied.
      uint32_t* below = line + outputPitch;
      const RowBlend blend{a, t.weight, line};
      ScaleRow(source + static_cast<int64_t>(next) * sourcePitch, out.left, out.right, below, &blend);
      written = y + 1;
      finish(line);
      finish(below);
      m_cachedOutput = below;
      m_cachedOutputRow = next;
      continue;
    }
    const uint32_t* b = ScaledRow(source, sourcePitch, next, t.first, out.left, out.right);
    BlendRows(a, b, t.weight, line, count, m_path, stream);
    finish(line);
  }
#if KELMAR_SCALER_SSSE3
  if (stream) scaler::Fence();
#endif
}

}  // namespace plat
