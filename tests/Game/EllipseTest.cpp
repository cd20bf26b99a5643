// Filled circles and the pixel plotters against hand-worked pixel sets.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "Game/EffectControl/Geometric/Ellipse.h"
#include "LibGame/AlphaSurface.h"

namespace {

using Cells = std::set<std::pair<int, int>>;  // (x, y)

// The pixels of a plane that hold value.
Cells Written(const AlphaSurface& plane, u8 value) {
  // GetRow counts y from the top in either storage order, so one expected set serves both.
  Cells out;
  for (u32 y = 0; y < plane.GetHeight(); ++y)
    for (u32 x = 0; x < plane.GetWidth(); ++x)
      if (plane.GetRow(y)[x] == value) out.insert({static_cast<int>(x), static_cast<int>(y)});
  return out;
}
// The view borrows the plane's pixels, so the plane must outlive it and must not be created anew
// while the view is in use.
EllipseView PlaneView(AlphaSurface& plane) {
  EllipseView v;
  v.width = static_cast<i32>(plane.GetWidth());
  v.height = static_cast<i32>(plane.GetHeight());
  v.plane = plane.GetTopRow();
  v.planePitch = plane.GetPitch();
  v.bytesPerPixel = 1;
  return v;
}
Cells Row(int y, int from, int to) {
  Cells c;
  for (int x = from; x <= to; ++x) c.insert({x, y});
  return c;
}
Cells Union(std::initializer_list<Cells> parts) {
  Cells c;
  for (const Cells& p : parts) c.insert(p.begin(), p.end());
  return c;
}

TEST(EllipseTest, SpanTablesOfSmallCircles) {
  struct Case {
    i32 radius;
    std::vector<i32> spans;
  } cases[] = {{0, {0}}, {1, {1, 0}}, {2, {2, 2, 1}}, {3, {3, 3, 2, 1}}, {5, {5, 5, 5, 4, 3, 2}}};
  for (const Case& c : cases) {
    // MakeCircleSpans is given no length, so the caller must size the table to radius + 1 entries.
    std::vector<i32> spans(c.spans.size(), 0);
    MakeCircleSpans(c.radius, spans.data());
    EXPECT_EQ(spans, c.spans) << c.radius;
  }
}

TEST(EllipseTest, CirclesInAPlaneAreCutAtItsEdges) {
  // The expected rows pair up around the line between cy - 1 and cy: rows cy - k and cy + k - 1
  // reach spans[k] pixels to either side, for k from 1 to the radius. Radius 2 at (4, 4) gives x
  // 2..6 on rows 3 and 4, and x 3..5 on rows 2 and 5. Radius 1 has spans[1] = 0, which draws
  // nothing rather than one pixel.
  struct Case {
    const char* what;
    i32 cx, cy, radius;
    Cells cells;
  } cases[] = {
      {"radius 1 draws nothing", 4, 4, 1, {}},
      {"radius 2", 4, 4, 2, Union({Row(3, 2, 6), Row(4, 2, 6), Row(2, 3, 5), Row(5, 3, 5)})},
      {"a negative radius is its size", 4, 4, -2, Union({Row(3, 2, 6), Row(4, 2, 6), Row(2, 3, 5), Row(5, 3, 5)})},
      {"top-left corner", 0, 0, 2, Union({Row(0, 0, 2), Row(1, 0, 1)})},
      {"bottom-right corner", 9, 7, 2, Union({Row(6, 7, 9), Row(7, 7, 9), Row(5, 8, 9)})},
      {"wholly outside", 30, 30, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool bottomUp : {false, true}) {
      AlphaSurface plane;
      ASSERT_TRUE(plane.Create(10, 8, 4, bottomUp));
      plane.Fill(9);
      EllipseView v = PlaneView(plane);
      ASSERT_TRUE(EllipseFill(&v, c.cx, c.cy, c.radius, 200, 256, 5, nullptr));
      EXPECT_EQ(Written(plane, 200), c.cells) << "bottom-up " << bottomUp;
      // The plane has 10 * 8 = 80 pixels, so the untouched ones and the expected cells must add up
      // to that; a stray write of another value breaks the sum.
      EXPECT_EQ(Written(plane, 9).size() + c.cells.size(), 80u) << "nothing else written";
    }
  }
}

TEST(EllipseTest, OnlyTheFirstSevenModesHaveFills) {
  AlphaSurface plane;
  ASSERT_TRUE(plane.Create(8, 8, 4, false));
  ASSERT_TRUE(plane.Fill(0));
  EllipseView v = PlaneView(plane);
  for (u32 mode : {7u, 20u, 21u, 100u}) EXPECT_FALSE(EllipseFill(&v, 4, 4, 3, 1, 256, mode, nullptr)) << mode;
  EXPECT_FALSE(EllipseFill(nullptr, 4, 4, 3, 1, 256, 0, nullptr));
  // A plane takes only the Copy fill; the others leave it alone.
  ASSERT_TRUE(EllipseFill(&v, 4, 4, 3, 1, 256, 0, nullptr));
  EXPECT_TRUE(Written(plane, 1).empty());
}

// Opacity 256 is full strength. Mode 0 mixes: 100 + ((200 - 100) * 128 >> 8) = 150. Mode 1 adds
// and stops at 255. Mode 2 multiplies, 200 * 128 >> 8 = 100, and half opacity then lands midway at
// 150. In mode 4 a source of 127 changes nothing, while 200 gives 100 + 2 * (200 - 127) = 246.
// Mode 5 takes the source whole even at opacity 1.
TEST(EllipseTest, PlottersOfEachMode) {
  struct Case {
    u32 mode;
    u8 d, s;
    i32 o;
    u8 expected;
  } cases[] = {
      {0, 100, 200, 128, 150}, {0, 200, 100, 128, 150}, {0, 10, 250, 0, 10},
      {1, 100, 200, 256, 255}, {1, 100, 50, 128, 125},
      {2, 200, 128, 256, 100}, {2, 200, 128, 128, 150},
      {3, 100, 100, 256, 162},  // u = 255 - (155 * 155 >> 8) - 100 = 62
      {4, 100, 127, 256, 100}, {4, 100, 200, 256, 246}, {4, 10, 0, 256, 0},
      {5, 100, 7, 256, 7},     {5, 100, 7, 1, 7},       {5, 100, 7, 0, 100},
      {6, 200, 100, 256, 255}, {6, 100, 100, 128, 150},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlotChannel(c.mode, c.d, c.s, c.o), c.expected)
        << "mode " << c.mode << " d " << int(c.d) << " s " << int(c.s) << " o " << c.o;
  }
}

TEST(EllipseTest, ColourFillsWriteTheThreeColourBytes) {
  for (u32 bpp : {3u, 4u}) {
    SCOPED_TRACE(bpp);
    // The pitch stays 24 for both depths, so at 3 bytes per pixel each row ends in 6 spare bytes
    // and the fill has to step by pitch, not by width.
    const i32 w = 6, h = 6, pitch = 6 * 4;
    std::vector<u8> bits(static_cast<size_t>(pitch) * h, 0x40);
    EllipseView v;
    v.width = w;
    v.height = h;
    v.bits = bits.data();
    v.pitch = pitch;
    v.bytesPerPixel = bpp;
    std::vector<i32> spans(3, 77);  // cleared by the fill
    // Normal at half strength: B, G, R of COLORREF 0x0000C0FF (R 0xFF, G 0xC0, B 0).
    ASSERT_TRUE(EllipseFill(&v, 2, 2, 2, 0x0000C0FF, 128, 0, spans.data()));
    // Half strength over 0x40 (64): blue 64 - 32 = 32, green 64 + (128 >> 1) = 128, red 64 + (191
    // * 128 >> 8) = 159.
    const u8* centre = bits.data() + 2 * pitch + 2 * bpp;
    EXPECT_EQ(centre[0], 0x20);
    EXPECT_EQ(centre[1], 0x80);
    EXPECT_EQ(centre[2], 0x9F);
    // At 3 bytes per pixel, centre[3] is already the next pixel's blue.
    if (bpp == 4) EXPECT_EQ(centre[3], 0x40) << "the fourth byte stays";
    const u8* outside = bits.data() + 0 * pitch + 0 * bpp;  // row 0 is cy - 2: x 1..3 only
    EXPECT_EQ(outside[0], 0x40);
    EXPECT_EQ(bits[0 * pitch + 1 * bpp], 0x20);
    // Copy at opacity 0 writes nothing.
    std::vector<u8> before = bits;
    ASSERT_TRUE(EllipseFill(&v, 3, 3, 3, 0xFFFFFF, 0, 5, nullptr));
    EXPECT_EQ(bits, before);
  }
}

TEST(EllipseTest, FilledCirclesInPlanes) {
  AlphaSurface plane;
  ASSERT_TRUE(plane.Create(12, 10, 4, true));
  plane.Fill(255);
  // Clipped to a window: the circle is placed relative to its corner.
  const Rect clip{4, 2, 9, 7};
  Rect area{};
  // With no target given, the circle goes into plane itself, and area receives the clipped
  // rectangle in plane coordinates.
  ASSERT_TRUE(DrawFilledCircle(nullptr, &area, &plane, &clip, 2, 2, 2, 0, nullptr));
  EXPECT_EQ(area.left, 4);
  EXPECT_EQ(area.bottom, 7);
  // Relative rows 1 and 2 five wide, 0 and 3 three wide, from the corner (4, 2).
  const Cells expected = Union({Row(3, 4, 8), Row(4, 4, 8), Row(2, 5, 7), Row(5, 5, 7)});
  EXPECT_EQ(Written(plane, 0), expected);
  // Into a smaller target: cut to its size.
  AlphaSurface small;
  ASSERT_TRUE(small.Create(3, 3, 4, false));
  small.Fill(255);
  // Uncut, rows 0 and 1 would span x -1..3 and rows -1 and 2 x 0..2; the 3 x 3 target keeps all
  // nine of its pixels.
  ASSERT_TRUE(DrawFilledCircle(&small, &area, &plane, nullptr, 1, 1, 2, 7, nullptr));
  EXPECT_EQ(area.right, 3);
  EXPECT_EQ(Written(small, 7), Union({Row(0, 0, 2), Row(1, 0, 2), Row(2, 0, 2)}));
  // An empty area draws nothing and succeeds.
  const Rect none{20, 20, 30, 30};
  EXPECT_TRUE(DrawFilledCircle(nullptr, &area, &plane, &none, 2, 2, 2, 9, nullptr));
  EXPECT_TRUE(Written(plane, 9).empty());
  EXPECT_FALSE(DrawFilledCircle(nullptr, nullptr, nullptr, nullptr, 0, 0, 2, 0, nullptr));
}

}  // namespace
