/*
 * Checks the rectangle, colour mask and memory block helpers against small values worked out by
 * hand. Rectangles are half-open, with right and bottom just outside. The copy and move tests fill
 * memory with known bytes first, so that both wrong data and writes outside the block can be told
 * apart.
 */
#include "LibDx/RectHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool Same(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST(RectHelpers, ClipRectMovesEdgesAndReportsDeltas) {
  const Rect clip{0, 0, 100, 100};
  Rect r{-10, 5, 50, 500};
  i32 d[4];
  EXPECT_TRUE(ClipRect(d, &clip, &r));
  EXPECT_TRUE(Same(r, Rect{0, 5, 50, 100}));
  // Deltas come in the order left, top, right, bottom, each the new edge minus the old: 0 - (-10)
  // = 10 and 100 - 500 = -400.
  EXPECT_EQ(d[0], 10);
  EXPECT_EQ(d[1], 0);
  EXPECT_EQ(d[2], 0);
  EXPECT_EQ(d[3], -400);
  Rect out{200, 0, 300, 10};
  // The deltas are optional. A rectangle with nothing inside the clip area returns false.
  EXPECT_FALSE(ClipRect(nullptr, &clip, &out));
  Rect edge{99, 99, 101, 101};
  EXPECT_TRUE(ClipRect(nullptr, &clip, &edge));
  EXPECT_TRUE(Same(edge, Rect{99, 99, 100, 100}));
}

TEST(RectHelpers, UnionAndSubtract) {
  Rect u;
  const Rect a{0, 0, 10, 10};
  const Rect b{5, -3, 20, 8};
  RectUnion(&u, &a, &b);
  EXPECT_TRUE(Same(u, Rect{0, -3, 20, 10}));

  Rect out[4];
  const Rect hole{3, 3, 6, 6};
  // A hole in the middle leaves a top and a bottom strip of full width, then left and right pieces
  // only as high as the hole. The areas 30 + 40 + 9 + 12 make 91, which is 100 less the 9 of the
  // hole, so nothing overlaps.
  ASSERT_EQ(RectSubtract(out, &a, &hole), 4u);
  EXPECT_TRUE(Same(out[0], Rect{0, 0, 10, 3}));
  EXPECT_TRUE(Same(out[1], Rect{0, 6, 10, 10}));
  EXPECT_TRUE(Same(out[2], Rect{0, 3, 3, 6}));
  EXPECT_TRUE(Same(out[3], Rect{6, 3, 10, 6}));
  const Rect far{20, 20, 30, 30};
  ASSERT_EQ(RectSubtract(out, &a, &far), 1u);
  EXPECT_TRUE(Same(out[0], a));
  const Rect cover{-5, -5, 15, 15};
  EXPECT_EQ(RectSubtract(out, &a, &cover), 0u);
  const Rect leftPart{-5, -5, 4, 15};
  // The hole reaches past three sides, so the empty strips are dropped and one piece remains.
  ASSERT_EQ(RectSubtract(out, &a, &leftPart), 1u);
  EXPECT_TRUE(Same(out[0], Rect{4, 0, 10, 10}));
}

TEST(RectHelpers, MaskShifts) {
  // For masks up to 8 bits wide, rs is 8 minus the bit count and ls the position of the lowest
  // bit: 0x07E0 has 6 bits from bit 5, giving 2 and 5. The 12-bit mask gets 0 for both.
  struct Case {
    u32 mask, bytes;
    u8 rs, ls, count;
  } cases[] = {
      {0xF800, 2, 3, 11, 5}, {0x07E0, 2, 2, 5, 6}, {0x001F, 2, 3, 0, 5},
      {0x7C00, 2, 3, 10, 5}, {0xFF0000, 4, 0, 16, 8}, {0xFF, 3, 0, 0, 8},
      {0xFFF0, 2, 0, 0, 12},
  };
  for (const Case& c : cases) {
    // No case expects 99, so an output left unwritten is noticed.
    u8 rs = 99, ls = 99, n = 99;
    GetMaskShifts(c.mask, c.bytes, &rs, &ls, &n);
    EXPECT_EQ(rs, c.rs) << std::hex << c.mask;
    EXPECT_EQ(ls, c.ls) << std::hex << c.mask;
    EXPECT_EQ(n, c.count) << std::hex << c.mask;
  }
  GetMaskShifts(0xF800, 2, nullptr, nullptr, nullptr);
}

TEST(RectHelpers, CopyBytePlaneCopiesOnlyTheBlock) {
  std::vector<u8> src(6 * 4), dst(8 * 4, 0xAA);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<u8>(i);
  // Copies 3 x 2 bytes from row 1 of the source to column 1, row 1 of the target, so source byte 6
  // lands at 8 + 1 = 9 and byte 12 one row further at 17.
  CopyBytePlane(dst.data() + 8 + 1, 8, src.data() + 6, 6, 3, 2);
  EXPECT_EQ(dst[8], 0xAA);
  EXPECT_EQ(dst[9], 6);
  EXPECT_EQ(dst[11], 8);
  EXPECT_EQ(dst[12], 0xAA);
  EXPECT_EQ(dst[17], 12);
  EXPECT_EQ(dst[25], 0xAA);
  CopyBytePlane(dst.data(), 8, src.data(), 6, 0, 2);
  EXPECT_EQ(dst[0], 0xAA);
}

// Overlapping moves in every direction keep every pixel of the block.
TEST(RectHelpers, MoversAreOverlapSafe) {
  struct Mover {
    void (*fn)(u8*, i32, i32, i32, i32, i32, i32, i32);
    int bpp;
  } movers[] = {{MoveRect16, 2}, {MoveRect24, 3}, {MoveRect32, 4}};
  const int dirs[][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {2, 1}, {-1, -2}};
  for (const Mover& m : movers) {
    for (const auto& d : dirs) {
      // Four spare bytes per row make the pitch differ from the width in bytes.
      const int w = 8, h = 6, pitch = w * m.bpp + 4;
      std::vector<u8> bits(static_cast<size_t>(pitch) * h);
      // At most 36 x 6 = 216 bytes are filled, and a step of 7 does not repeat within 256, so each
      // byte is unique and a misplaced one cannot match by chance.
      for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<u8>(i * 7 + 1);
      const std::vector<u8> before = bits;
      const int sx = 2, sy = 2, bw = 4, bh = 3;
      m.fn(bits.data(), pitch, sx, sy, sx + d[0], sy + d[1], bw, bh);
      for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
          for (int b = 0; b < m.bpp; ++b)
            ASSERT_EQ(bits[(sy + d[1] + y) * pitch + (sx + d[0] + x) * m.bpp + b],
                      before[(sy + y) * pitch + (sx + x) * m.bpp + b])
                << m.bpp << " " << d[0] << "," << d[1];
    }
  }
}
