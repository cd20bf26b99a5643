// Animated cursor files read from their layout: frames of each colour depth
// with their hot spots, rates and sequences, and the damaged files refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/AniCursor.h"
#include "Platform/Clock.h"
#include "Platform/Cursor.h"
#include "Platform/SurfaceDraw.h"
#include "Platform/Surface.h"
#include "Platform/Display.h"
#include "support/AniCursorWriter.h"

namespace {

using fixture::AnimatedCursor;
using fixture::CursorImage;
using fixture::CursorResource;

CursorImage Picture(int size, int bits, int hotX, int hotY) {
  CursorImage image = fixture::ArrowCursorImage(size, 0xFF3060C0);
  image.bits = bits;
  image.hotX = hotX;
  image.hotY = hotY;
  return image;
}

TEST(AniCursor, FramesOfEachDepthDecodeWithTheirHotSpotAndMask) {
  // At 4 and 1 bits a pixel carries no alpha, so its opacity has to come from the cursor's mask.
  for (int bits : {32, 4, 1}) {
    SCOPED_TRACE(bits);
    const CursorImage image = Picture(32, bits, 3, 5);
    plat::AnimatedCursor cursor;
    std::string why;
    // The file is built twice, once for data() and once for size(). Both temporaries hold the same
    // bytes and live until the call has finished, so the pointer stays valid during the parse.
    ASSERT_TRUE(plat::ParseAnimatedCursor(AnimatedCursor({CursorResource(image)}, {}, {}).data(),
                                          AnimatedCursor({CursorResource(image)}, {}, {}).size(), &cursor, &why))
        << why;
    ASSERT_EQ(cursor.frames.size(), 1u);
    const plat::CursorFrame& f = cursor.frames[0];
    EXPECT_EQ(f.width, 32);
    EXPECT_EQ(f.height, 32);
    EXPECT_EQ(f.hotX, 3);
    EXPECT_EQ(f.hotY, 5);
    // The arrow's inside is opaque in its colour, the rest transparent.
    EXPECT_EQ(f.argb[10 * 32 + 2] >> 24, 0xFFu);
    // Pixels are stored row by row, so 10 * 32 + 2 is column 2 of row 10.
    EXPECT_EQ(f.argb[10 * 32 + 2] & 0xFFFFFF, 0x3060C0u);
    EXPECT_EQ(f.argb[2 * 32 + 20] >> 24, 0u);
    EXPECT_TRUE(cursor.allFramesShown);
  }
}

TEST(AniCursor, RatesAndSequenceGiveTheSteps) {
  std::vector<std::vector<uint8_t>> frames;
  for (int i = 0; i < 3; ++i) frames.push_back(CursorResource(Picture(16, 32, 0, 0)));
  // Three frames play in four steps: the sequence gives a frame number for each step, and rates
  // belong to steps, not frames. Counting from 0, frame 0 is shown at step 1 with rate 6 and again
  // at step 3 with rate 8.
  const auto bytes = AnimatedCursor(frames, {5, 6, 7, 8}, {2, 0, 1, 0});
  plat::AnimatedCursor cursor;
  ASSERT_TRUE(plat::ParseAnimatedCursor(bytes.data(), bytes.size(), &cursor, nullptr));
  EXPECT_EQ(cursor.frames.size(), 3u);
  EXPECT_EQ(cursor.sequence, (std::vector<uint32_t>{2, 0, 1, 0}));
  EXPECT_EQ(cursor.rates, (std::vector<uint32_t>{5, 6, 7, 8}));
  // Without a rate chunk every step takes the header's rate.
  const auto plain = AnimatedCursor(frames, {}, {}, 9);
  // The same cursor object is filled again, so the parser must replace the four old steps with
  // three in frame order.
  ASSERT_TRUE(plat::ParseAnimatedCursor(plain.data(), plain.size(), &cursor, nullptr));
  EXPECT_EQ(cursor.rates, (std::vector<uint32_t>{9, 9, 9}));
  EXPECT_EQ(cursor.sequence, (std::vector<uint32_t>{0, 1, 2}));
}

TEST(AniCursor, AFrameThatCannotBeShownLeavesTheFirstOne) {
  std::vector<uint8_t> broken = CursorResource(Picture(16, 32, 0, 0));
  // A 6-byte resource header and a 16-byte directory entry come before the bitmap header, whose
  // bit count is at offset 14: byte 36 in all.
  broken[6 + 16 + 14] = 16;  // an unsupported depth in the second frame's bitmap
  const auto bytes = AnimatedCursor({CursorResource(Picture(16, 32, 1, 1)), broken}, {}, {});
  plat::AnimatedCursor cursor;
  ASSERT_TRUE(plat::ParseAnimatedCursor(bytes.data(), bytes.size(), &cursor, nullptr));
  EXPECT_FALSE(cursor.allFramesShown);
  // The parse succeeds, but the result is a still picture: one frame and no sequence to step
  // through.
  ASSERT_EQ(cursor.frames.size(), 1u);
  EXPECT_EQ(cursor.frames[0].hotX, 1);
  EXPECT_TRUE(cursor.sequence.empty());
}

TEST(AniCursor, DamagedFilesAreRefusedAndMakeNoCursor) {
  const std::vector<uint8_t> good = AnimatedCursor({CursorResource(Picture(32, 32, 0, 0))}, {}, {});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"truncated half way", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)});
  auto wrongForm = good;
  wrongForm[8] = 'X';
  cases.push_back({"not ACON", wrongForm});
  auto hugeChunk = good;
  // The first chunk follows the 12-byte RIFF header, with its id at 12 and its size at 16. The
  // size becomes 0x7FFFFFFF, so it has to be checked against the bytes left.
  hugeChunk[16] = 0xFF, hugeChunk[17] = 0xFF, hugeChunk[18] = 0xFF, hugeChunk[19] = 0x7F;
  cases.push_back({"header chunk past the end", hugeChunk});
  auto noFrames = good;
  // The chunk's data starts at 20 and opens with its own 4-byte size, which puts the frame count
  // at 24.
  noFrames[20 + 4] = 0, noFrames[20 + 5] = 0;  // frame count 0
  cases.push_back({"no frames", noFrames});
  std::vector<uint8_t> firstBad = CursorResource(Picture(32, 32, 0, 0));
  firstBad[6 + 12] = 0xF0;  // the image offset lies outside the resource
  cases.push_back({"first frame outside its resource", AnimatedCursor({firstBad}, {}, {})});
  std::vector<uint8_t> png = CursorResource(Picture(32, 32, 0, 0));
  // The image begins at byte 22, and these four bytes open a PNG signature in place of a bitmap
  // header.
  png[22] = 0x89, png[23] = 'P', png[24] = 'N', png[25] = 'G';
  cases.push_back({"compressed first frame", AnimatedCursor({png}, {}, {})});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::AnimatedCursor cursor;
    std::string why;
    EXPECT_FALSE(plat::ParseAnimatedCursor(c.bytes.data(), c.bytes.size(), &cursor, &why));
    EXPECT_FALSE(why.empty());
    const uint32_t before = plat::GetCursorCount();
    EXPECT_EQ(plat::CreateAnimatedCursor(c.bytes.data(), c.bytes.size(), nullptr), 0u);
    EXPECT_EQ(plat::GetCursorCount(), before);
  }
}

TEST(AniCursor, CursorsAreMadeShownAndDestroyed) {
  const auto bytes = AnimatedCursor({CursorResource(Picture(32, 32, 0, 0))}, {}, {});
  const plat::CursorId id = plat::CreateAnimatedCursor(bytes.data(), bytes.size(), nullptr);
  ASSERT_GT(id, plat::kArrowCursor);
  EXPECT_EQ(plat::GetCursorCount(), 1u);
  plat::SetWindowCursor(nullptr, id);
  EXPECT_EQ(plat::GetShownCursor(), id);
  // Destroying the cursor on show also takes it down, leaving 0 instead of falling back to the
  // arrow.
  plat::DestroyCursor(id);
  EXPECT_EQ(plat::GetCursorCount(), 0u);
  EXPECT_EQ(plat::GetShownCursor(), 0u);
  // Asking for 0 brings back the arrow, although 0 as the shown cursor means none.
  plat::SetWindowCursor(nullptr, 0);
  EXPECT_EQ(plat::GetShownCursor(), plat::kArrowCursor);
}

// Drawn as a picture: the cursor's first frame blended by its alpha with its
// top-left at the point, the arrow in its own shape, nothing for a cursor
// that is gone.
TEST(AniCursor, ACursorIsDrawnAsAPictureOfItsFirstFrame) {
  CursorImage first;
  first.width = first.height = 4;
  first.argb.assign(16, 0);
  first.argb[0] = 0xFFFF0000;   // opaque red
  // Index 5 is row 1, column 1 of the 4 by 4 picture, so with its corner at (2, 3) the pixel lands
  // on (3, 4). Alpha 0x80 over black gives 0x80 in each channel.
  first.argb[5] = 0x80FFFFFF;   // half white
  const auto bytes = AnimatedCursor({CursorResource(first), CursorResource(Picture(4, 4, 0, 0))}, {}, {});
  const plat::CursorId id = plat::CreateAnimatedCursor(bytes.data(), bytes.size(), nullptr);
  ASSERT_GT(id, plat::kArrowCursor);
  plat::Surface* surface = plat::Surface::Create(8, 8, true);
  ASSERT_NE(surface, nullptr);
  plat::SurfaceDC* dc = nullptr;
  ASSERT_EQ(surface->GetDC(&dc), plat::SurfaceResult::Ok);
  const auto at = [&](int x, int y) {
    // The pixel is converted from the surface's own layout, so the expected colours do not depend
    // on its format.
    return plat::PixelToRgb(dc->layout, plat::ReadLayoutPixel(dc->bits + y * dc->pitch + x * plat::LayoutBytes(dc->layout), plat::LayoutBytes(dc->layout))) & 0xFFFFFFu;
  };
  plat::SurfaceFillRect(dc, {0, 0, 8, 8}, 0x000000);
  EXPECT_TRUE(plat::DrawCursorPicture(dc, 2, 3, id));
  EXPECT_EQ(at(2, 3), 0xFF0000u);
  EXPECT_EQ(at(3, 4), 0x808080u);
  EXPECT_EQ(at(4, 3), 0x000000u) << "transparent";
  // From (6, 6) the picture would reach 10 on a surface of 8; the part outside is dropped and the
  // call still reports success.
  EXPECT_TRUE(plat::DrawCursorPicture(dc, 6, 6, id)) << "clipped at the edge";

  plat::SurfaceFillRect(dc, {0, 0, 8, 8}, 0x808080);
  EXPECT_TRUE(plat::DrawCursorPicture(dc, 0, 0, plat::kArrowCursor));
  EXPECT_EQ(at(0, 0), 0x000000u);
  EXPECT_EQ(at(1, 2), 0xFFFFFFu);
  EXPECT_EQ(at(7, 0), 0x808080u);

  plat::DestroyCursor(id);
  plat::SurfaceFillRect(dc, {0, 0, 8, 8}, 0x808080);
  // A destroyed id and 0 both draw nothing; 0 does not stand for the arrow here as it does in
  // SetWindowCursor.
  EXPECT_FALSE(plat::DrawCursorPicture(dc, 0, 0, id));
  EXPECT_FALSE(plat::DrawCursorPicture(dc, 0, 0, 0));
  EXPECT_EQ(at(0, 0), 0x808080u);
  surface->ReleaseDC(dc);
  surface->Release();
}

TEST(AniCursor, TheShownCursorStepsThroughItsSequenceAtItsRates) {
  std::vector<std::vector<uint8_t>> frames;
  for (int i = 0; i < 3; ++i) frames.push_back(CursorResource(Picture(16, 32, 0, 0)));
  // Steps of 100, 200, 50 and 500 ms: 850 ms a round.
  const auto bytes = AnimatedCursor(frames, {6, 12, 3, 30}, {0, 2, 1, 2});
  const plat::CursorId id = plat::CreateAnimatedCursor(bytes.data(), bytes.size(), nullptr);
  ASSERT_GT(id, plat::kArrowCursor);
  // Animation time runs from the moment the cursor is set, so the clock is fixed first.
  plat::SetVirtualTime(10'000);
  plat::SetWindowCursor(nullptr, id);
  // The end of a step belongs to the next one: at 99 frame 0 has 1 ms left, at 100 frame 2 has
  // begun. The last row is seven rounds of 850 ms plus 120, so it falls 20 ms into the second
  // step, with 180 of its 200 ms left.
  struct Case {
    uint32_t at;  // ms after the cursor was set
    uint32_t frame, untilNext;
  } cases[] = {
      {0, 0, 100},   {99, 0, 1},    {100, 2, 200}, {299, 2, 1},   {300, 1, 50},
      {349, 1, 1},   {350, 2, 500}, {849, 2, 1},   {850, 0, 100}, {850 * 7 + 120, 2, 180},
  };
  for (const Case& c : cases) {
    plat::SetVirtualTime(10'000 + c.at);
    uint32_t untilNext = 99999;
    EXPECT_EQ(plat::GetShownCursorFrame(&untilNext), c.frame) << c.at;
    EXPECT_EQ(untilNext, c.untilNext) << c.at;
  }
  // Set again it goes on; set after another it starts over.
  plat::SetVirtualTime(10'000 + 120);
  // A restart at 120 ms would show frame 0, so frame 2 proves that the start time was kept.
  plat::SetWindowCursor(nullptr, id);
  EXPECT_EQ(plat::GetShownCursorFrame(), 2u);
  plat::SetWindowCursor(nullptr, plat::kArrowCursor);
  EXPECT_EQ(plat::GetShownCursorFrame(), 0u);
  plat::SetWindowCursor(nullptr, id);
  EXPECT_EQ(plat::GetShownCursorFrame(), 0u);
  plat::AdvanceVirtualTime(100);
  EXPECT_EQ(plat::GetShownCursorFrame(), 2u);
}

TEST(AniCursor, StillCursorsStayOnTheirFirstFrame) {
  std::vector<uint8_t> broken = CursorResource(Picture(16, 32, 0, 0));
  broken[6 + 16 + 14] = 16;
  const std::vector<std::vector<uint8_t>> files[] = {
      {CursorResource(Picture(16, 32, 0, 0))},                    // one frame
      {CursorResource(Picture(16, 32, 0, 0)), broken},            // a frame that cannot be shown
  };
  for (const auto& frames : files) {
    // The rates are 100 ms each, so the later checks come well after a moving cursor would have
    // changed frame.
    const auto bytes = AnimatedCursor(frames, {6, 6}, {});
    const plat::CursorId id = plat::CreateAnimatedCursor(bytes.data(), bytes.size(), nullptr);
    ASSERT_GT(id, plat::kArrowCursor);
    plat::SetWindowCursor(nullptr, id);
    for (uint32_t ms : {0u, 100u, 150u, 5000u}) {
      plat::AdvanceVirtualTime(ms);
      uint32_t untilNext = 99999;
      EXPECT_EQ(plat::GetShownCursorFrame(&untilNext), 0u);
      EXPECT_EQ(untilNext, 0u);
    }
  }
  // An animation without any time shows its first step.
  EXPECT_EQ(plat::CursorFrameAt({0, 1}, {0, 0}, 0, nullptr), 0u);
  uint32_t untilNext = 0;
  // The result is the sequence entry, 5, not the step number. Two steps of 16.7 ms end at 33.3,
  // which leaves 13.3 after 20 ms; rounding up keeps a caller that waits this long from waking
  // before the change.
  EXPECT_EQ(plat::CursorFrameAt({4, 5}, {1, 1}, 20, &untilNext), 5u);
  EXPECT_EQ(untilNext, 14u);  // 33.3 ms after the start, rounded up
}

}  // namespace
