// Pen lines and filled rectangles through a surface's device context, and the caret and input
// method state of the headless System.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Caret.h"
#include "Platform/Display.h"
#include "Platform/Headless/HeadlessSystem.h"
#include "Platform/Surface.h"
#include "Platform/SurfaceDraw.h"
#include "Platform/Window.h"

namespace {

// Each test gets a new headless System, so a display layout set by one test does not carry over to
// the next.
class SurfaceDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::InstallHeadlessSystem(); }
  void TearDown() override { plat::ReleaseSystem(); }
};

// The surface as text, one row a line: '#' for the pen's pixel, '.' for the background.
std::string Picture(plat::Surface* s, uint32_t pen) {
  uint8_t* bits = nullptr;
  int32_t pitch = 0;
  // An ASSERT macro needs a function returning void, so a failed lock is only recorded here.
  // Callers give back their device context before asking for the picture.
  EXPECT_EQ(s->Lock(nullptr, &bits, &pitch), plat::SurfaceResult::Ok);
  std::string out;
  // Pixels take two, three or four bytes depending on the layout, and rows are a pitch apart,
  // which may be more than the width times that size.
  const uint32_t bytes = s->BytesPerPixel();
  for (int32_t y = 0; y < s->Height(); ++y) {
    for (int32_t x = 0; x < s->Width(); ++x)
      out += plat::ReadLayoutPixel(bits + y * pitch + x * bytes, bytes) == pen ? '#' : '.';
    out += '\n';
  }
  s->Unlock();
  return out;
}

// Row kernels rely on the pixels starting on a cache line and on a new
// surface reading as zero; sizes of every remainder give calloc blocks at
// many alignments, and each is released again through the allocator.
TEST_F(SurfaceDrawTest, ASurfaceStartsZeroedOnACacheLineInEveryLayout) {
  for (plat::PixelLayout layout :
       {plat::PixelLayout::Bgrx32, plat::PixelLayout::Bgr24, plat::PixelLayout::Rgb565, plat::PixelLayout::Rgb555}) {
    SCOPED_TRACE(static_cast<int>(layout));
    plat::Sys().SetDisplayLayout(layout);
    std::vector<plat::Surface*> kept;
    for (int32_t w = 1; w <= 40; ++w) {
      SCOPED_TRACE(w);
      // Heights run from 1 to 7 as the width grows: width 7 gives 1 row and width 13 gives 7. This
      // varies the block size further.
      plat::Surface* s = plat::Surface::Create(w, 1 + w % 7, true);
      ASSERT_NE(s, nullptr);
      uint8_t* bits = nullptr;
      int32_t pitch = 0;
      ASSERT_EQ(s->Lock(nullptr, &bits, &pitch), plat::SurfaceResult::Ok);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(bits) % 64, 0u);
      // The size is taken from the pitch, so the padding at the end of each row is checked for
      // zero and overwritten as well.
      const size_t bytes = static_cast<size_t>(pitch) * static_cast<size_t>(s->Height());
      EXPECT_EQ(std::count(bits, bits + bytes, uint8_t{0}), static_cast<std::ptrdiff_t>(bytes));
      // Writing every byte must stay inside the block: the sanitizer build checks it on release.
      std::fill(bits, bits + bytes, uint8_t{0xA5});
      s->Unlock();
      // Every third surface is released at once, full of 0xA5. The allocator may hand that block
      // out again, and a later surface that was not cleared would then fail the zero check. The
      // others stay alive so that new blocks keep landing at new places.
      if (w % 3) {
        kept.push_back(s);
      } else {
        s->Release();
      }
    }
    for (plat::Surface* s : kept) s->Release();
  }
}

TEST_F(SurfaceDrawTest, LinesStopBeforeTheirEndAndJoinIntoAClosedOutlineInEveryLayout) {
  for (plat::PixelLayout layout :
       {plat::PixelLayout::Bgrx32, plat::PixelLayout::Bgr24, plat::PixelLayout::Rgb565, plat::PixelLayout::Rgb555}) {
    SCOPED_TRACE(static_cast<int>(layout));
    // The layout applies to surfaces created afterwards, so it is set before Create.
    plat::Sys().SetDisplayLayout(layout);
    plat::Surface* s = plat::Surface::Create(6, 5, true);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Fill(nullptr, 0), plat::SurfaceResult::Ok);
    plat::SurfaceDC* dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), plat::SurfaceResult::Ok);
    plat::SelectSurfacePen(dc, 0x0000FF, plat::kPenSolid);
    // A rectangle (1, 1)-(5, 4) outlined by four lines; one more line runs off the surface.
    plat::SurfaceMoveTo(dc, 1, 1);
    // Draws x = 1, 2 and 3 and leaves (4, 1) to the next line. The four lines draw 3 + 2 + 3 + 2 =
    // 10 pixels, which is the whole outline with no corner missing or drawn twice.
    plat::SurfaceLineTo(dc, 4, 1);
    plat::SurfaceLineTo(dc, 4, 3);
    plat::SurfaceLineTo(dc, 1, 3);
    plat::SurfaceLineTo(dc, 1, 1);
    plat::SurfaceMoveTo(dc, 0, 4);
    // Only x = 0 to 5 exist on this surface; the rest of the line is dropped.
    plat::SurfaceLineTo(dc, 9, 4);
    ASSERT_EQ(s->ReleaseDC(dc), plat::SurfaceResult::Ok);
    const uint32_t red = plat::ColourRefToPixel(layout, 0x0000FF);
    // Pen colours hold red in the lowest byte, while RGB values hold it in the highest, so
    // 0x0000FF comes back as 0xFF0000.
    EXPECT_EQ(plat::PixelToRgb(layout, red), 0xFF0000u);
    EXPECT_EQ(Picture(s, red),
              "......\n"
              ".####.\n"
              ".#..#.\n"
              ".####.\n"
              "######\n");
    s->Release();
  }
}

TEST_F(SurfaceDrawTest, ADottedPenSkipsEveryOtherPixelAcrossJoinedLines) {
  plat::Surface* s = plat::Surface::Create(5, 3, true);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Fill(nullptr, 0), plat::SurfaceResult::Ok);
  plat::SurfaceDC* dc = nullptr;
  ASSERT_EQ(s->GetDC(&dc), plat::SurfaceResult::Ok);
  plat::SelectSurfacePen(dc, 0x808080, plat::kPenDotted);
  plat::SurfaceMoveTo(dc, 0, 0);
  plat::SurfaceLineTo(dc, 3, 0);  // pixels 0 and 2; the pattern goes on at (3, 0)
  // The pattern is at its fourth step here, so (3, 0) is skipped, (3, 1) is drawn and (3, 2) is
  // skipped. Starting afresh with each line would instead draw (3, 0) and (3, 2).
  plat::SurfaceLineTo(dc, 3, 3);
  ASSERT_EQ(s->ReleaseDC(dc), plat::SurfaceResult::Ok);
  EXPECT_EQ(Picture(s, plat::ColourRefToPixel(s->Layout(), 0x808080)),
            "#.#..\n"
            "...#.\n"
            ".....\n");
  s->Release();
}

// The window below needs a procedure, but the test has no interest in its messages.
intptr_t NoProc(plat::WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

TEST_F(SurfaceDrawTest, AFilledRectangleIsClippedToTheSurfaceAndLeavesThePenAlone) {
  for (plat::PixelLayout layout : {plat::PixelLayout::Bgrx32, plat::PixelLayout::Bgr24, plat::PixelLayout::Rgb565}) {
    SCOPED_TRACE(static_cast<int>(layout));
    plat::Sys().SetDisplayLayout(layout);
    // No Fill is needed for the background, because a new surface reads as zero.
    plat::Surface* s = plat::Surface::Create(5, 3, true);
    ASSERT_NE(s, nullptr);
    plat::SurfaceDC* dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), plat::SurfaceResult::Ok);
    plat::SelectSurfacePen(dc, 0x00FF00, plat::kPenSolid);
    // The right and bottom edges are not part of the rectangle. Clipped to 5 by 3 pixels, it
    // leaves columns 3 and 4 of rows 0 and 1.
    plat::SurfaceFillRect(dc, {3, -2, 9, 2}, 0x336699);
    plat::SurfaceFillRect(dc, {1, 1, 1, 3}, 0x336699);  // empty
    // The fill brings its own colour and must not leave it behind in the context's pen. This is
    // read while the context is still held.
    EXPECT_EQ(dc->penColour, 0x00FF00u);
    ASSERT_EQ(s->ReleaseDC(dc), plat::SurfaceResult::Ok);
    EXPECT_EQ(Picture(s, plat::ColourRefToPixel(layout, 0x336699)),
              "...##\n"
              "...##\n"
              ".....\n");
    s->Release();
  }
}

TEST_F(SurfaceDrawTest, TheCaretAndInputMethodKeepTheirStateAndAFreshSystemHasNone) {
  plat::WindowDesc desc;
  desc.proc = NoProc;
  plat::WindowHandle window = plat::CreateMainWindow(desc);
  ASSERT_NE(window, nullptr);
  // A caret needs both a window and a width above zero; neither refusal leaves a caret behind, as
  // the failing ShowCaret shows.
  EXPECT_FALSE(plat::CreateCaret(nullptr, 2, 10));
  EXPECT_FALSE(plat::CreateCaret(window, 0, 10));
  EXPECT_FALSE(plat::ShowCaret(true));  // no caret yet
  EXPECT_FALSE(plat::SetInputMethodOpen(nullptr, true));
  ASSERT_TRUE(plat::CreateCaret(window, 2, 18));
  // A new caret starts hidden and can be moved before it is shown.
  EXPECT_FALSE(plat::GetCaretState().shown);
  ASSERT_TRUE(plat::SetCaretPosition(40, 30));
  ASSERT_TRUE(plat::ShowCaret(true));
  ASSERT_TRUE(plat::SetInputMethodOpen(window, true));
  plat::CaretState c = plat::GetCaretState();
  EXPECT_EQ(c.window, window);
  EXPECT_EQ(c.x, 40);
  EXPECT_EQ(c.y, 30);
  EXPECT_EQ(c.width, 2);
  EXPECT_EQ(c.height, 18);
  EXPECT_TRUE(c.shown);
  EXPECT_TRUE(c.inputMethodOn);
  EXPECT_EQ(c.inputMethodWindow, window);
  plat::DestroyCaret();
  // The input method is switched off by its own call, apart from destroying the caret.
  ASSERT_TRUE(plat::SetInputMethodOpen(window, false));
  // c is a copy taken earlier, so it has to be fetched again to see the change.
  c = plat::GetCaretState();
  EXPECT_EQ(c.window, nullptr);
  EXPECT_FALSE(c.shown);
  EXPECT_FALSE(c.inputMethodOn);
  EXPECT_FALSE(plat::SetCaretPosition(1, 1));

  ASSERT_TRUE(plat::CreateCaret(window, 2, 18));
  ASSERT_TRUE(plat::SetInputMethodOpen(window, true));
  // Installed while the caret and input method are still on, with no release in between, so any
  // state kept outside the System would show up here.
  plat::InstallHeadlessSystem();
  EXPECT_EQ(plat::GetCaretState().window, nullptr);
  EXPECT_FALSE(plat::GetCaretState().inputMethodOn);
}

}  // namespace
