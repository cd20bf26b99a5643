/*
 * Checks reading mosaic area files from memory, the limits on adding areas, and the bounds worked
 * out for each kind. Files are built in memory by the fixture writer and, for the fault cases,
 * damaged in one chosen place, so that the reader's result code can be matched to the fault. The
 * last test carries the areas on into a list, where size, clip and transformation decide what
 * remains.
 */
#include "LibDx/MosaicAreaFile.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/MozWriter.h"
#include "support/VarcWriter.h"

using fixture::BuildMoz0;
using fixture::MozArea;

namespace {

TEST(MosaicAreaFile, ReadsAreasInFileOrder) {
  const std::vector<MozArea> areas = {{0, 100, 50, 10, 5}, {1, -3, 4, 20, 30}, {0, 7, 8, 1, 1}};
  const std::vector<u8> data = BuildMoz0(areas);
  MosaicAreaFile file;
  ASSERT_EQ(file.ReadFromMemory(data.data(), static_cast<u32>(data.size())), 0);
  ASSERT_EQ(file.GetCount(), 3u);
  for (u32 i = 0; i < 3; ++i) {
    MosaicArea r;
    ASSERT_TRUE(file.GetArea(&r, i));
    EXPECT_EQ(r.kind, areas[i].kind);
    EXPECT_EQ(r.a, areas[i].a);
    EXPECT_EQ(r.b, areas[i].b);
    EXPECT_EQ(r.c, areas[i].c);
    EXPECT_EQ(r.d, areas[i].d);
  }
  const std::vector<u8> empty = BuildMoz0({});
  EXPECT_EQ(empty.size(), 10u);
  // The same object is read into again: a valid file without areas succeeds and replaces the three
  // from before.
  EXPECT_EQ(file.ReadFromMemory(empty.data(), 10), 0);
  EXPECT_EQ(file.GetCount(), 0u);
}

// Each case damages a file in one way and names the code expected for it: 5 for the magic, 6 for
// bad counts, kinds, sizes and checksums, 7 for data that ends too soon, 12 for a record offset
// outside the data.
TEST(MosaicAreaFile, FaultsLeaveNoAreas) {
  const std::vector<MozArea> areas = {{0, 1, 2, 3, 4}, {1, 5, 6, 7, 8}};
  struct Case {
    const char* what;
    // Builds the bytes when the case runs; the lambdas that capture by reference use `areas`,
    // which outlives the table.
    std::function<std::vector<u8>()> make;
    int code;
  };
  const Case cases[] = {
      {"bad magic", [&] { auto d = BuildMoz0(areas); d[3] = '1'; return d; }, 5},
      {"count 1025", [] { return BuildMoz0({}, 1025); }, 6},
      {"count beyond the data", [] { return BuildMoz0({}, 3); }, 7},
      {"kind 2", [&] { auto d = BuildMoz0(areas); d[fixture::MozIndexEntryOffset(1)] = 2; return d; }, 6},
      {"header CRC", [&] { auto d = BuildMoz0(areas); d[5] ^= 1; return d; }, 6},
      {"record CRC bytes swapped",
       [&] {
         auto d = BuildMoz0(areas);
         std::swap(d[fixture::MozIndexEntryOffset(0) + 5], d[fixture::MozIndexEntryOffset(0) + 6]);
         return d;
       },
       6},
      {"record byte flipped", [&] { auto d = BuildMoz0(areas); d[fixture::MozRecordOffset(areas, 1)] ^= 4; return d; }, 6},
      {"kind 1 of width 0", [] { return BuildMoz0({{0, 1, 1, 1, 1}, {1, 0, 0, 0, 5}}); }, 6},
      {"record offset at the end",
       [&] {
         auto d = BuildMoz0({{0, 1, 1, 1, 1}});
         // Point the record at the data size, fixing the header CRC after it.
         const u32 size = static_cast<u32>(d.size());
         std::vector<u8> head(d.begin(), d.begin() + 15);
         // The offset is stored in four bytes, lowest first. Without a fresh checksum the reader
         // would stop at the header with code 6 and never get to the offset.
         for (int i = 0; i < 4; ++i) head[9 + i] = static_cast<u8>(size >> (8 * i));
         fixture::PutCrc(head, 0);
         std::copy(head.begin(), head.end(), d.begin());
         return d;
       },
       12},
      {"truncated record", [&] { auto d = BuildMoz0(areas); d.pop_back(); return d; }, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MosaicAreaFile file;
    const std::vector<u8> good = BuildMoz0(areas);
    // A good file goes in first, so the object holds two areas and the count of 0 below shows that
    // the failed read removed them.
    ASSERT_EQ(file.ReadFromMemory(good.data(), static_cast<u32>(good.size())), 0);
    const std::vector<u8> data = c.make();
    EXPECT_EQ(file.ReadFromMemory(data.data(), static_cast<u32>(data.size())), c.code);
    EXPECT_EQ(file.GetCount(), 0u);
  }
  MosaicAreaFile file;
  EXPECT_EQ(file.ReadFromMemory(nullptr, 10), 3);
}

TEST(MosaicAreaFile, AddAreaAndBounds) {
  MosaicAreaFile file;
  const i32 ok[4] = {1, 2, 3, 4}, flat[4] = {1, 2, 3, 0};
  EXPECT_EQ(file.AddArea(2, ok), 3);
  EXPECT_EQ(file.AddArea(0, nullptr), 3);
  // A height of 0 is refused just like an unknown kind or missing values; none of the three uses
  // up a place.
  EXPECT_EQ(file.AddArea(1, flat), 3);
  for (u32 i = 0; i < kMosaicMaxAreas; ++i) ASSERT_EQ(file.AddArea(0, ok), 0);
  // The table is full, which has its own code, 15, apart from the 3 for bad arguments.
  EXPECT_EQ(file.AddArea(0, ok), 15);

  Rect r;
  const Point offset{20, 0};
  // Kind 0 spreads from its centre: 100 + 20 - 10 = 110 to 100 + 20 + 10 = 130 across, and 50 - 5
  // to 50 + 5 down.
  GetMosaicAreaBounds(&r, MosaicArea{0, 100, 50, 10, 5}, &offset);
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 45);
  EXPECT_EQ(r.right, 130);
  EXPECT_EQ(r.bottom, 55);
  // Kind 1 starts at its corner, so the same numbers end at 100 + 10 and 50 + 5.
  GetMosaicAreaBounds(&r, MosaicArea{1, 100, 50, 10, 5}, nullptr);
  EXPECT_EQ(r.right, 110);
  EXPECT_EQ(r.bottom, 55);
  GetMosaicAreaBounds(&r, MosaicArea{3, 100, 50, 10, 5}, nullptr);
  // The OR is 0 only if all four edges are 0. The rectangle still held the previous bounds, so an
  // unknown kind has to overwrite them.
  EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);
}

}  // namespace

namespace {

TEST(MosaicAreaList, TakesAreasFromAFileAndTransformsThem) {
  const std::vector<u8> data = BuildMoz0({{0, 10, 10, 2, 2}, {1, 500, 10, 5, 5}, {0, -50, 10, 2, 2}, {0, 90, 40, 3, 3}});
  MosaicAreaFile file;
  ASSERT_EQ(file.ReadFromMemory(data.data(), static_cast<u32>(data.size())), 0);
  MosaicAreaEs list;
  EXPECT_EQ(list.AddFromFile(&file, nullptr), MosaicAreaEs::kNotCreated);
  ASSERT_EQ(list.Create(0, 100, 100), 0u);
  const MosaicArea stale{0, 5, 5, 1, 1};
  list.AddArea(&stale);
  // For a size of 100 by 100, the area at 500 starts too far right and the one at -50 ends at -48,
  // which leaves those at 10 and 90.
  ASSERT_EQ(list.SetFromFile(&file, nullptr), 0u);
  EXPECT_EQ(list.GetCount(), 2u);  // the old area went; two lie outside the size
  const Rect clip{0, 0, 50, 50};
  // The clip ends at 50, and the area centred on 90 starts at 87, so one area remains.
  ASSERT_EQ(list.SetFromFile(&file, &clip), 0u);
  ASSERT_EQ(list.GetCount(), 1u);
  EXPECT_EQ(list.First()->area.a, 10);
  EXPECT_EQ(list.AddFromFile(nullptr, nullptr), MosaicAreaEs::kBadArgument);

  MosaicAreaEs src, dst;
  ASSERT_EQ(src.Create(0, 800, 600), 0u);
  ASSERT_EQ(dst.Create(0, 800, 600), 0u);
  const MosaicArea centre{0, 400, 300, 16, 8}, corner{1, 10, 10, 5, 5};
  src.AddArea(&centre);
  src.AddArea(&corner);
  // The position factor is given as a difference from 65536: 8192 - 65536 stands for one eighth.
  // The centre 400,300 becomes 50,37, with 37.5 cut down, while the extents 16 and 8 stay. The
  // kind 1 area is not carried over.
  ASSERT_TRUE(MosaicAreaEs::AddTransformed(&dst, &src, nullptr, 0, 0, 0, 0, 65536 / 8 - 65536, -65536, 0));
  ASSERT_EQ(dst.GetCount(), 1u);
  const MosaicArea& a = dst.First()->area;
  EXPECT_EQ(a.a, 50);
  EXPECT_EQ(a.b, 37);
  EXPECT_EQ(a.c, 16);
  EXPECT_EQ(a.d, 8);
  // Scale 0 leaves a point where it was; a quarter turn moves it about the centre.
  EXPECT_EQ(RotateMosaicPoint({30, 40}, {10, 10}, {0, 0}, 12345).x, 30);
  const Point turned = RotateMosaicPoint({20, 10}, {10, 10}, {65536, 65536}, 16384);
  EXPECT_EQ(turned.x, 20);
  EXPECT_EQ(turned.y, 20);
}

}  // namespace
