// The crisp scaler against area coverage worked out here: source pixel i
// covers [i * s, (i + 1) * s) of the output, and an output pixel is the
// average of what covers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Platform/FrameScaler.h"

namespace {

struct Frame {
  int32_t width, height;
  std::vector<uint32_t> pixels;
  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Frame Pattern(int32_t width, int32_t height) {
  Frame f{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      f.pixels[static_cast<size_t>(y) * width + x] = (x * 37 + y * 11) % 256 << 16 | (x * 5 + y * 71) % 256 << 8 |
                                                     ((x ^ y) * 29) % 256;
  return f;
}

// The weight of each source pixel over output pixel [x, x + 1).
std::vector<std::pair<int32_t, double>> Coverage(int32_t x, int32_t source, int32_t output) {
  const double s = static_cast<double>(output) / source;
  std::vector<std::pair<int32_t, double>> weights;
  for (int32_t i = 0; i < source; ++i) {
    const double overlap = std::min((i + 1) * s, x + 1.0) - std::max(i * s, static_cast<double>(x));
    if (overlap > 1e-9) weights.push_back({i, overlap});
  }
  return weights;
}

uint32_t Reference(const Frame& f, int32_t x, int32_t y, int32_t outWidth, int32_t outHeight) {
  double channel[3] = {0, 0, 0};
  for (auto [sx, wx] : Coverage(x, f.width, outWidth))
    for (auto [sy, wy] : Coverage(y, f.height, outHeight))
      for (int c = 0; c < 3; ++c) channel[c] += wx * wy * ((f.At(sx, sy) >> (8 * c)) & 0xFF);
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) out |= static_cast<uint32_t>(std::lround(channel[c])) << (8 * c);
  return out;
}

int MaxChannelDifference(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int((a >> (8 * c)) & 0xFF) - int((b >> (8 * c)) & 0xFF)));
  return worst;
}

std::vector<uint32_t> ScaleAll(const Frame& f, int32_t outWidth, int32_t outHeight,
                               plat::SharpScaler::Path path = plat::SharpScaler::Path::Avx2) {
  plat::SharpScaler scaler;
  scaler.LimitPath(path);
  scaler.Configure(f.width, f.height, outWidth, outHeight);
  std::vector<uint32_t> out(static_cast<size_t>(outWidth) * outHeight, 0xDEADBEEF);
  scaler.Scale(f.pixels.data(), f.width, out.data(), outWidth);
  return out;
}

const plat::SharpScaler::Path kPaths[] = {plat::SharpScaler::Path::Scalar, plat::SharpScaler::Path::Ssse3,
                                           plat::SharpScaler::Path::Avx2};

TEST(FrameScalerTest, WholeFactorsAreNearestAndFractionalOnesFollowTheCoverage) {
  const Frame f = Pattern(21, 7);
  const struct {
    int32_t width, height;
    int tolerance;  // 0: exact copies of source pixels
  } cases[] = {{21, 7, 0}, {42, 14, 0}, {63, 21, 0}, {38, 13, 2}, {50, 17, 2}, {76, 25, 2}, {27, 7, 2}, {84, 14, 2}};
  for (plat::SharpScaler::Path path : kPaths)
  for (const auto& c : cases) {
    const std::vector<uint32_t> out = ScaleAll(f, c.width, c.height, path);
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x) {
        const uint32_t got = out[static_cast<size_t>(y) * c.width + x] & 0xFFFFFF;
        const uint32_t want = Reference(f, x, y, c.width, c.height);
        ASSERT_LE(MaxChannelDifference(got, want), c.tolerance)
            << "path " << static_cast<int>(path) << ", " << c.width << "x" << c.height << " at (" << x << ", " << y << "): " << std::hex << got << " vs " << want;
      }
  }
}

TEST(FrameScalerTest, ACheckerboardStaysTwoLevelInTheMiddleOfEverySourcePixel) {
  Frame f{40, 30, std::vector<uint32_t>(40 * 30)};
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) f.pixels[static_cast<size_t>(y) * 40 + x] = (x + y) % 2 ? 0xFFFFFF : 0x000000;
  // 1920x1080 and 3840x2160 full screen: factors 1.8 and 3.6.
  for (double factor : {1.8, 2.4, 3.6}) {
    const int32_t w = static_cast<int32_t>(std::lround(40 * factor)), h = static_cast<int32_t>(std::lround(30 * factor));
    const std::vector<uint32_t> out = ScaleAll(f, w, h);
    for (int32_t sy = 0; sy < 30; ++sy)
      for (int32_t sx = 0; sx < 40; ++sx) {
        const int32_t x = static_cast<int32_t>((sx + 0.5) * w / 40.0), y = static_cast<int32_t>((sy + 0.5) * h / 30.0);
        ASSERT_EQ(out[static_cast<size_t>(y) * w + x] & 0xFFFFFF, f.At(sx, sy)) << factor << " at source " << sx << ", " << sy;
      }
  }
}

TEST(FrameScalerTest, AChangedRectangleRescalesExactlyTheOutputThatReadsIt) {
  const int32_t w = 36, h = 27;
  for (plat::SharpScaler::Path path : kPaths) {
  SCOPED_TRACE(static_cast<int>(path));
  Frame f = Pattern(20, 15);
  plat::SharpScaler scaler;
  scaler.LimitPath(path);
  scaler.Configure(f.width, f.height, w, h);
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  scaler.Scale(f.pixels.data(), f.width, out.data(), w);
  // Change a block, rescale only it, and compare with a full scale of the new frame.
  for (int32_t y = 4; y < 9; ++y)
    for (int32_t x = 6; x < 11; ++x) f.pixels[static_cast<size_t>(y) * f.width + x] = 0x123456;
  std::vector<uint32_t> partial = out;
  const plat::ScaleRect r = scaler.ScaleChanged(f.pixels.data(), f.width, partial.data(), w, {6, 4, 11, 9});
  const std::vector<uint32_t> full = ScaleAll(f, w, h, path);
  EXPECT_EQ(partial, full);
  // The reported rectangle holds every output pixel that changed, and no more than a pixel beyond.
  EXPECT_LE(r.left, static_cast<int32_t>(6 * 1.8)); EXPECT_GE(r.right, static_cast<int32_t>(std::ceil(11 * 1.8)));
  EXPECT_LE(r.top, static_cast<int32_t>(4 * 1.8)); EXPECT_GE(r.bottom, static_cast<int32_t>(std::ceil(9 * 1.8)));
  EXPECT_GE(r.left, static_cast<int32_t>(6 * 1.8) - 1); EXPECT_LE(r.right, static_cast<int32_t>(std::ceil(11 * 1.8)) + 1);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) {
        ASSERT_EQ(partial[static_cast<size_t>(y) * w + x], out[static_cast<size_t>(y) * w + x]) << x << ", " << y;
      }
  // An empty or outside rectangle draws nothing.
  const plat::ScaleRect none = scaler.ScaleChanged(f.pixels.data(), f.width, partial.data(), w, {30, 0, 40, 5});
  EXPECT_EQ(none.right - none.left, 0);
  }
}

TEST(FrameScalerTest, EveryPathGivesThePixelsOfTheScalarPathAtFullScreenSizes) {
  // 2880x2160 is large enough to be written past the caches; odd pitches and
  // a frame that is not 800 wide move the rows off the vector alignment.
  const Frame f = Pattern(800, 600);
  const struct {
    int32_t width, height, pitch;
  } cases[] = {{1440, 1080, 1440}, {2880, 2160, 2881}, {1023, 767, 1027}};
  for (const auto& c : cases) {
    std::vector<std::vector<uint32_t>> results;
    for (plat::SharpScaler::Path path : kPaths) {
      plat::SharpScaler scaler;
      scaler.LimitPath(path);
      scaler.Configure(f.width, f.height, c.width, c.height);
      std::vector<uint32_t> out(static_cast<size_t>(c.pitch) * c.height + 1, 0xDEADBEEF);
      // One pixel in, so that no row starts aligned by chance of the allocation.
      scaler.Scale(f.pixels.data(), f.width, out.data() + 1, c.pitch);
      EXPECT_EQ(out[0], 0xDEADBEEFu);
      for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = c.width; x < c.pitch; ++x) ASSERT_EQ(out[1 + static_cast<size_t>(y) * c.pitch + x], 0xDEADBEEFu);
      results.push_back(std::move(out));
    }
    for (size_t i = 1; i < results.size(); ++i)
      EXPECT_TRUE(results[i] == results[0]) << c.width << "x" << c.height << ", path " << i;
  }
}

TEST(FrameScalerTest, RowsStartingAnywhereInAVectorGiveThePixelsOfTheScalarPath) {
  // The vector paths store wherever a row starts: every start within 32
  // bytes, and pitches that move it from row to row.
  const Frame f = Pattern(800, 600);
  const struct {
    int32_t width, height, pitch;
  } cases[] = {{1440, 1080, 1440}, {1440, 1080, 1444}, {1000, 750, 1003}};
  for (const auto& c : cases) {
    const size_t size = static_cast<size_t>(c.pitch) * c.height;
    std::vector<uint32_t> reference(size, 0);
    {
      plat::SharpScaler scaler;
      scaler.LimitPath(plat::SharpScaler::Path::Scalar);
      scaler.Configure(f.width, f.height, c.width, c.height);
      scaler.Scale(f.pixels.data(), f.width, reference.data(), c.pitch);
    }
    std::vector<uint32_t> buffer(size + 16, 0);
    uint32_t* aligned = buffer.data();
    while (reinterpret_cast<uintptr_t>(aligned) % 32) ++aligned;
    for (plat::SharpScaler::Path path : {plat::SharpScaler::Path::Ssse3, plat::SharpScaler::Path::Avx2})
      for (int32_t start = 0; start < 8; ++start) {
        plat::SharpScaler scaler;
        scaler.LimitPath(path);
        scaler.Configure(f.width, f.height, c.width, c.height);
        uint32_t* out = aligned + start;
        std::fill(out, out + size, 0u);
        scaler.Scale(f.pixels.data(), f.width, out, c.pitch);
        EXPECT_TRUE(std::equal(out, out + size, reference.begin()))
            << c.width << "x" << c.height << " pitch " << c.pitch << ", start " << start << ", path "
            << static_cast<int>(path);
      }
  }
}

TEST(FrameScalerTest, EveryPathGivesThePixelsOfTheScalarPathAtAnyFactorAreaAndFill) {
  // Noise with many black and white pixels (the blends' extremes) and an X
  // byte that is not 0, as a toolkit's 24-bit image may hold: the output's X
  // is 0 or the fill on every path. Factors 1.5 (half weights), 1.8 and 3.6
  // (weights above and below a half), 2 (no blend), 1.25 (groups too wide for
  // one load), 2.4, 5.5 (more copies of a row than a band of rows holds) and
  // 0.75 (rows that no output row copies), over the whole output and over an
  // area inside it (which starts on a blended row at 1.8).
  std::mt19937 random(7);
  Frame f{160, 120, std::vector<uint32_t>(160 * 120)};
  for (uint32_t& p : f.pixels) {
    const uint32_t kind = random() % 4;
    p = (random() & 0xFF000000u) | (kind == 0 ? 0u : kind == 1 ? 0xFFFFFFu : random() & 0xFFFFFFu);
  }
  const struct {
    int32_t width, height;
  } sizes[] = {{240, 180}, {288, 216}, {576, 432}, {320, 240}, {200, 150}, {384, 288}, {880, 660}, {120, 90}};
  for (const auto& size : sizes)
    for (const plat::ScaleRect area : {plat::ScaleRect{0, 0, size.width, size.height},
                                       plat::ScaleRect{13, 7, size.width - 21, size.height - 5}})
      for (const uint32_t fill : {0u, 0xFF000000u}) {
        std::vector<uint32_t> results[3];
        for (plat::SharpScaler::Path path : kPaths) {
          plat::SharpScaler scaler;
          scaler.LimitPath(path);
          scaler.Configure(f.width, f.height, size.width, size.height);
          std::vector<uint32_t>& out = results[static_cast<int>(path)];
          out.assign(static_cast<size_t>(size.width + 3) * size.height, 0x5A5A5A5Au);
          scaler.ScaleOutput(f.pixels.data(), f.width, out.data(), size.width + 3, area, fill);
        }
        for (int32_t y = 0; y < size.height; ++y)
          for (int32_t x = 0; x < size.width; ++x) {
            const uint32_t got = results[0][static_cast<size_t>(y) * (size.width + 3) + x];
            const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
            if (inside) ASSERT_EQ(got >> 24, fill >> 24) << x << ", " << y;
            else ASSERT_EQ(got, 0x5A5A5A5Au) << x << ", " << y;
          }
        for (int path = 1; path < 3; ++path)
          EXPECT_TRUE(results[path] == results[0])
              << size.width << "x" << size.height << ", area from " << area.left << ", fill " << fill << ", path " << path;
      }
}

}  // namespace
