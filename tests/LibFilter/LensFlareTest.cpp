// Lens flare elements added along the light's line, with missing frames left out.
#include "LibFilter/LensFlare.h"
#include "LibGame/Picture004.h"
#include "LibFilter/FilterTestKit.h"
#include "support/TraceCapture.h"

using namespace filter_test;

namespace {

class LensFlareTest : public FilterTest {
 protected:
  // Frames 0..count-1; frame i is a w x h square of (value, value, value) with alpha 255.
  void Frames(u32 count, i32 size, i32 value) {
    Picture004& p = GetLensFlarePicture();
    ASSERT_TRUE(p.Allocate(count));
    for (u32 i = 0; i < count; ++i) {
      CDDS* f = p.GetFrame(i);
      Make(*f, size, size);
      Fill(*f, Rgb{value, value, value});
      ASSERT_TRUE(f->CreateAlpha(0));
      f->FillAlpha(255);
    }
  }
};

TEST_F(LensFlareTest, TheCentreElementAloneWhenOnlyFrameZeroExists) {
  for (auto layout : kLayouts) {
    SCOPED_TRACE(LayoutName(layout));
    Use(layout);
    Frames(1, 3, 96);
    CDDS s;
    Make(s, 20, 20);
    const Point light{10, 10}, target{17, 3};
    for (auto [opacity, want] : {std::pair{256, 95}, std::pair{128, 47}, std::pair{0, 0}}) {
      SCOPED_TRACE(opacity);
      Fill(s, Rgb{0, 0, 0});
      Rect out{};
      fixture::TraceCapture trace;  // the missing frames are traced by the picture
      ASSERT_TRUE(FilterLensFlareDraw(nullptr, &out, &s, nullptr, nullptr, &light, &target, opacity));
      EXPECT_EQ(out.right, 20);
      // Element 3: frame 0 at strength 256, centred on the light: weight (255 x a) >> 8.
      for (i32 y = 0; y < 20; ++y)
        for (i32 x = 0; x < 20; ++x) {
          const bool inside = x >= 9 && x <= 11 && y >= 9 && y <= 11;
          EXPECT_EQ(Get(s, x, y), Stored(s, inside ? Rgb{want, want, want} : Rgb{0, 0, 0})) << x << "," << y;
        }
    }
    ReleaseLensFlarePicture();
  }
}

TEST_F(LensFlareTest, ElementsLieAlongTheLineAndTheAreaListClips) {
  Use(plat::PixelLayout::Bgrx32);
  Frames(14, 1, 200);
  CDDS s;
  Make(s, 64, 64);
  Fill(s, Rgb{0, 0, 0});
  const Point light{10, 20}, target{30, 20};
  ASSERT_TRUE(FilterLensFlareDraw(&s, nullptr, &s, nullptr, nullptr, &light, &target, 256));
  // One-pixel frames at x = 10 + trunc(20 x factor): strength 50 gives weight (255 x 50) >> 8 = 49.
  auto added = [](i32 strength) { return (200 * ((255 * strength) >> 8)) >> 8; };
  EXPECT_EQ(added(50), 38);
  EXPECT_EQ(Get(s, 25, 20).r, 38);  // 0.78 -> 15
  EXPECT_EQ(Get(s, 55, 20).r, 38);  // 2.27 -> 45
  EXPECT_EQ(Get(s, 1, 20).r, added(12));  // -0.49 -> -9
  EXPECT_EQ(Get(s, 5, 20).r, 38);   // -0.27 -> -5
  EXPECT_EQ(Get(s, 38, 20).r, 76);  // 1.41 and 1.44 both -> 28
  EXPECT_EQ(Get(s, 9, 20).r, 0);
  EXPECT_EQ(Get(s, 10, 19).r, 0);
  // Three elements on the light at 256, 75 and 100: 199, then 215, then 230.
  EXPECT_EQ(Get(s, 10, 20).r, 230);

  // With light and target together every element is on the light; an empty area list draws nothing.
  Fill(s, Rgb{0, 0, 0});
  const AreaList none{0, {0, 0, 0, 0}, nullptr};
  ASSERT_TRUE(FilterLensFlareDraw(nullptr, nullptr, &s, nullptr, &none, &light, &target, 256));
  EXPECT_EQ(Snapshot(s), std::vector<u32>(64 * 64, GetRaw(s, 0, 0)));
  Rect only[1] = {{20, 15, 30, 25}};
  const AreaList one{1, only[0], only};
  ASSERT_TRUE(FilterLensFlareDraw(nullptr, nullptr, &s, nullptr, &one, &light, &target, 256));
  EXPECT_EQ(Get(s, 25, 20).r, 38);
  EXPECT_EQ(Get(s, 10, 20).r, 0);
  EXPECT_EQ(Get(s, 38, 20).r, 0);
  Fill(s, Rgb{0, 0, 0});
  ASSERT_TRUE(FilterLensFlareDraw(nullptr, nullptr, &s, nullptr, nullptr, &light, &light, 20));
  for (i32 y = 0; y < 64; ++y)
    for (i32 x = 0; x < 64; ++x)
      if (x != 10 || y != 20) { ASSERT_EQ(Get(s, x, y).r, 0) << x << "," << y; }
  EXPECT_GT(Get(s, 10, 20).r, 0);

  fixture::TraceCapture trace;
  EXPECT_FALSE(FilterLensFlareDraw(nullptr, nullptr, nullptr, nullptr, nullptr, &light, &target, 256));
  EXPECT_TRUE(trace.Contains(u8"LensFlare.cpp"));
}

}  // namespace
