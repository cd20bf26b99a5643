// Colour-table toning's vector rows against the luma taken from its
// definition: every 24-bit colour, rows long enough for several blocks of the
// row kernel and a short tail, separate and in-place outputs.
#include <cstring>
#include <utility>
#include <vector>

#include "LibDx/CpuFeatures.h"
#include "LibFilter/FilterTestKit.h"
#include "LibFilter/Monotone.h"

using namespace filter_test;

namespace {

// Table shapes: entries unlike each other in every byte; straight ramps;
// ramps from black through a colour to white (a bend at the middle); such a
// ramp with one entry moved by three; descending channels. Byte 3 is set so a
// kernel that copies it shows.
enum class Shape { Scattered, Linear, Bent, BentOneOff, Descending };

void FillTable(Shape shape, u8* t) {
  const i32 mid[3] = {160, 112, 64};
  for (i32 i = 0; i < 256; ++i) {
    u8* e = t + 4 * i;
    e[3] = 0x77;
    for (i32 c = 0; c < 3; ++c) {
      i32 v = 0;
      switch (shape) {
        case Shape::Scattered: v = c == 0 ? i * 97 + 13 : c == 1 ? 255 - i * 5 : i ^ 0xA5; break;
        case Shape::Linear: v = i * (4 - c) / 4; break;
        case Shape::Bent:
        case Shape::BentOneOff:
          v = i < 128 ? mid[c] * i / 127 : mid[c] + (255 - mid[c]) * (i - 128) / 127;
          if (shape == Shape::BentOneOff && c == 1 && i == 77) v += 3;
          break;
        case Shape::Descending: v = 240 - (i * (c + 3) + 5) / 7; break;
      }
      e[c] = static_cast<u8>(v);
    }
  }
}

constexpr Shape kShapes[] = {Shape::Scattered, Shape::Linear, Shape::Bent, Shape::BentOneOff, Shape::Descending};

class MonotoneLanesTest : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    Use(plat::PixelLayout::Bgrx32);
    FillTable(Shape::Scattered, m_table);
  }

  static i32 OracleLuma(u32 px) {
    const i64 r = (px >> 16) & 255, g = (px >> 8) & 255, b = px & 255;
    return static_cast<i32>((19595 * r + 38469 * g + 7472 * b) / 65536);
  }
  // The table's colour at byte 0 to 2 (blue, green, red), byte 3 from keep.
  u32 Want(u32 px, u32 keep) const {
    const u8* e = m_table + 4 * OracleLuma(px);
    return static_cast<u32>(e[2] | (e[1] << 8) | (e[0] << 16)) | (keep & 0xFF000000u);
  }

  static void Write(CDDS& s, const std::vector<u32>& v) {
    u8* bits;
    i32 pitch;
    ASSERT_TRUE(s.Lock(&bits, &pitch, nullptr));
    for (i32 y = 0; y < s.GetHeight(); ++y)
      std::memcpy(bits + static_cast<std::ptrdiff_t>(y) * pitch, v.data() + static_cast<size_t>(y) * s.GetWidth(),
                  static_cast<size_t>(s.GetWidth()) * 4);
    s.Unlock(nullptr);
  }
  static std::vector<u32> Read(CDDS& s) {
    std::vector<u32> v(static_cast<size_t>(s.GetWidth()) * s.GetHeight());
    u8* bits;
    i32 pitch;
    EXPECT_TRUE(s.Lock(&bits, &pitch, nullptr));
    for (i32 y = 0; y < s.GetHeight(); ++y)
      std::memcpy(v.data() + static_cast<size_t>(y) * s.GetWidth(), bits + static_cast<std::ptrdiff_t>(y) * pitch,
                  static_cast<size_t>(s.GetWidth()) * 4);
    s.Unlock(nullptr);
    return v;
  }

  u8 m_table[1024];
};

// 4096 x 16 pixels a picture, 256 pictures: every colour once.
TEST_F(MonotoneLanesTest, EveryColourAtEveryLevel) {
  constexpr i32 kW = 4096, kH = 16;
  CDDS s, d;
  Make(s, kW, kH);
  Make(d, kW, kH);
  std::vector<u32> src(kW * kH), old(src.size());
  for (Shape shape : kShapes)
  for (u32 level = kSimdNone; level <= GetSupportedSimdLevel(); ++level) {
    SetSimdLevel(level);
    FillTable(shape, m_table);
    for (u32 part = 0; part < 256; ++part) {
      for (u32 i = 0; i < src.size(); ++i) {
        src[i] = (part << 16 | i) | (i * 2654435761u & 0xFF000000u);
        old[i] = (i * 40503u) << 16;
      }
      Write(s, src);
      Write(d, old);
      ASSERT_TRUE(FilterMonotone(&d, nullptr, &s, nullptr, nullptr, m_table));
      const std::vector<u32> out = Read(d);
      for (u32 i = 0; i < src.size(); ++i)
        ASSERT_EQ(out[i], Want(src[i], old[i]))
            << std::hex << (src[i] & 0xFFFFFF) << std::dec << " level " << SimdLevelName(level) << " shape "
            << static_cast<int>(shape);
    }
  }
  SetSimdLevel(GetSupportedSimdLevel());
}

// The shapes the shuffle lookup takes, and one entry off such a shape refused.
TEST_F(MonotoneLanesTest, RampsSplitByNibblesAndOthersDoNot) {
  const std::pair<Shape, bool> cases[] = {{Shape::Scattered, false},
                                          {Shape::Linear, true},
                                          {Shape::Bent, true},
                                          {Shape::BentOneOff, false},
                                          {Shape::Descending, true}};
  for (const auto& [shape, splits] : cases) {
    FillTable(shape, m_table);
    EXPECT_EQ(MonotoneTableSplitsByNibbles(m_table), splits) << static_cast<int>(shape);
  }
}

// Widths around the kernel's block, step and group sizes (groups of 512
// pixels in the nibble rows), a cut source rectangle (rows not starting on a
// block), and the picture filtered in place.
TEST_F(MonotoneLanesTest, RowLengthsRectanglesAndInPlace) {
  for (Shape shape : {Shape::Scattered, Shape::Linear, Shape::Bent})
  for (u32 level = kSimdNone; level <= GetSupportedSimdLevel(); ++level)
    for (i32 w : {1, 7, 31, 32, 33, 39, 63, 64, 65, 255, 256, 257, 289, 300, 512, 547, 1100}) {
      SCOPED_TRACE(::testing::Message() << "width " << w << " level " << SimdLevelName(level) << " shape "
                                        << static_cast<int>(shape));
      SetSimdLevel(level);
      FillTable(shape, m_table);
      constexpr i32 kH = 3;
      CDDS s, d;
      Make(s, w, kH);
      Make(d, w, kH);
      Pattern(s, static_cast<u32>(w));
      Pattern(d, static_cast<u32>(w) + 7);
      const std::vector<u32> src = Read(s), old = Read(d);
      ASSERT_TRUE(FilterMonotone(&d, nullptr, &s, nullptr, nullptr, m_table));
      std::vector<u32> out = Read(d);
      for (size_t i = 0; i < src.size(); ++i) ASSERT_EQ(out[i], Want(src[i], old[i])) << i;

      // The right part from x = 1: the output rectangle starts at the surface's corner.
      if (w > 1) {
        Write(d, old);
        const Rect r{1, 1, w, kH};
        ASSERT_TRUE(FilterMonotone(&d, nullptr, &s, &r, nullptr, m_table));
        out = Read(d);
        for (i32 y = 0; y < kH; ++y)
          for (i32 x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const bool inside = x < w - 1 && y < kH - 1;
            ASSERT_EQ(out[i], inside ? Want(src[(y + 1) * w + x + 1], old[i]) : old[i]) << x << "," << y;
          }
      }

      ASSERT_TRUE(FilterMonotone(nullptr, nullptr, &s, nullptr, nullptr, m_table));
      out = Read(s);
      for (size_t i = 0; i < src.size(); ++i) ASSERT_EQ(out[i], Want(src[i], src[i])) << "in place " << i;
    }
  SetSimdLevel(GetSupportedSimdLevel());
}

}  // namespace
