// Colour-table toning's vector rows against the luma taken from its
// definition: every 24-bit colour, rows long enough for several blocks of the
// row kernel and a short tail, separate and in-place outputs.
#include <cstring>
#include <vector>

#include "LibDx/CpuFeatures.h"
#include "LibFilter/FilterTestKit.h"
#include "LibFilter/Monotone.h"

using namespace filter_test;

namespace {

class MonotoneLanesTest : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    Use(plat::PixelLayout::Bgrx32);
    // Entries unlike each other in every byte, byte 3 set so a kernel that copies it shows.
    for (u32 i = 0; i < 256; ++i) {
      m_table[4 * i] = static_cast<u8>(i * 97 + 13);
      m_table[4 * i + 1] = static_cast<u8>(255 - i * 5);
      m_table[4 * i + 2] = static_cast<u8>(i ^ 0xA5);
      m_table[4 * i + 3] = 0x77;
    }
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
  for (u32 level = kSimdNone; level <= GetSupportedSimdLevel(); ++level) {
    SetSimdLevel(level);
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
            << std::hex << (src[i] & 0xFFFFFF) << std::dec << " level " << SimdLevelName(level);
    }
  }
  SetSimdLevel(GetSupportedSimdLevel());
}

// Widths around the kernel's block and step sizes, a cut source rectangle
// (rows not starting on a block), and the picture filtered in place.
TEST_F(MonotoneLanesTest, RowLengthsRectanglesAndInPlace) {
  for (u32 level = kSimdNone; level <= GetSupportedSimdLevel(); ++level)
    for (i32 w : {1, 7, 31, 32, 33, 255, 256, 257, 289, 300, 547}) {
      SCOPED_TRACE(::testing::Message() << "width " << w << " level " << SimdLevelName(level));
      SetSimdLevel(level);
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
