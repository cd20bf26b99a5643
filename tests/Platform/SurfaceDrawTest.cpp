// Pen lines through a surface's device context, and the caret and input
// method state of the headless System.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Caret.h"
#include "Platform/Display.h"
#include "Platform/Headless/HeadlessSystem.h"
#include "Platform/Surface.h"
#include "Platform/SurfaceDraw.h"
#include "Platform/Window.h"

namespace {

class SurfaceDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::InstallHeadlessSystem(); }
  void TearDown() override { plat::ReleaseSystem(); }
};

// The surface as text, one row a line: '#' for the pen's pixel, '.' for the background.
std::string Picture(plat::Surface* s, uint32_t pen) {
  uint8_t* bits = nullptr;
  int32_t pitch = 0;
  EXPECT_EQ(s->Lock(nullptr, &bits, &pitch), plat::SurfaceResult::Ok);
  std::string out;
  const uint32_t bytes = s->BytesPerPixel();
  for (int32_t y = 0; y < s->Height(); ++y) {
    for (int32_t x = 0; x < s->Width(); ++x)
      out += plat::ReadLayoutPixel(bits + y * pitch + x * bytes, bytes) == pen ? '#' : '.';
    out += '\n';
  }
  s->Unlock();
  return out;
}

TEST_F(SurfaceDrawTest, LinesStopBeforeTheirEndAndJoinIntoAClosedOutlineInEveryLayout) {
  for (plat::PixelLayout layout :
       {plat::PixelLayout::Bgrx32, plat::PixelLayout::Bgr24, plat::PixelLayout::Rgb565, plat::PixelLayout::Rgb555}) {
    SCOPED_TRACE(static_cast<int>(layout));
    plat::Sys().SetDisplayLayout(layout);
    plat::Surface* s = plat::Surface::Create(6, 5, true);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Fill(nullptr, 0), plat::SurfaceResult::Ok);
    plat::SurfaceDC* dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), plat::SurfaceResult::Ok);
    plat::SelectSurfacePen(dc, 0x0000FF, plat::kPenSolid);
    // A rectangle (1, 1)-(5, 4) outlined by four lines; one more line runs off the surface.
    plat::SurfaceMoveTo(dc, 1, 1);
    plat::SurfaceLineTo(dc, 4, 1);
    plat::SurfaceLineTo(dc, 4, 3);
    plat::SurfaceLineTo(dc, 1, 3);
    plat::SurfaceLineTo(dc, 1, 1);
    plat::SurfaceMoveTo(dc, 0, 4);
    plat::SurfaceLineTo(dc, 9, 4);
    ASSERT_EQ(s->ReleaseDC(dc), plat::SurfaceResult::Ok);
    const uint32_t red = plat::ColourRefToPixel(layout, 0x0000FF);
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
  plat::SurfaceLineTo(dc, 3, 3);
  ASSERT_EQ(s->ReleaseDC(dc), plat::SurfaceResult::Ok);
  EXPECT_EQ(Picture(s, plat::ColourRefToPixel(s->Layout(), 0x808080)),
            "#.#..\n"
            "...#.\n"
            ".....\n");
  s->Release();
}

intptr_t NoProc(plat::WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

TEST_F(SurfaceDrawTest, TheCaretAndInputMethodKeepTheirStateAndAFreshSystemHasNone) {
  plat::WindowDesc desc;
  desc.proc = NoProc;
  plat::WindowHandle window = plat::CreateMainWindow(desc);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(plat::CreateCaret(nullptr, 2, 10));
  EXPECT_FALSE(plat::CreateCaret(window, 0, 10));
  EXPECT_FALSE(plat::ShowCaret(true));  // no caret yet
  EXPECT_FALSE(plat::SetInputMethodOpen(nullptr, true));
  ASSERT_TRUE(plat::CreateCaret(window, 2, 18));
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
  ASSERT_TRUE(plat::SetInputMethodOpen(window, false));
  c = plat::GetCaretState();
  EXPECT_EQ(c.window, nullptr);
  EXPECT_FALSE(c.shown);
  EXPECT_FALSE(c.inputMethodOn);
  EXPECT_FALSE(plat::SetCaretPosition(1, 1));

  ASSERT_TRUE(plat::CreateCaret(window, 2, 18));
  ASSERT_TRUE(plat::SetInputMethodOpen(window, true));
  plat::InstallHeadlessSystem();
  EXPECT_EQ(plat::GetCaretState().window, nullptr);
  EXPECT_FALSE(plat::GetCaretState().inputMethodOn);
}

}  // namespace
