/*
 * Exercises drawing surfaces on the headless display: creation, locking, fills, keyed and
 * stretched copies, flipping, clipping to a window, recovery of lost surfaces and the separate
 * alpha plane. The fixture sets up a 32-bit display before each test and undoes padding and forced
 * failures afterwards. Tests write pixels through fills or a lock, draw from one surface to
 * another, and read the result back through PixelAt or from the last captured frame. A surface
 * must be unlocked before it can be filled, so locks are kept short.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/System.h"
#include "Platform/Window.h"
#include "SurfaceFixture.h"

namespace {

using plat::PixelLayout;

// Writes a distinct value into every pixel through one whole-surface lock.
void Pattern(CDDS& s, u32 bytes) {
  // Only the lowest byte carries the value x + 16y + 1; the others are cleared. Pixel (2, 1) gets
  // 19. Values stay distinct for surfaces up to 16 wide while the result fits a byte, which the
  // small ones used here do.
  u8* bits;
  i32 pitch;
  ASSERT_TRUE(s.Lock(&bits, &pitch, nullptr));
  for (i32 y = 0; y < s.GetHeight(); ++y)
    for (i32 x = 0; x < s.GetWidth(); ++x)
      for (u32 i = 0; i < bytes; ++i) bits[y * pitch + x * static_cast<i32>(bytes) + static_cast<i32>(i)] = static_cast<u8>(i == 0 ? x + 16 * y + 1 : 0);
  ASSERT_TRUE(s.Unlock(nullptr));
}

TEST_F(SurfaceTest, CreateRefusesEmptySizes) {
  CDDS s;
  EXPECT_FALSE(s.CreateSurface(0, 0, 0, kNoColorKey));
  EXPECT_EQ(s.GetSurface(), nullptr);
  EXPECT_FALSE(s.CreateSurface(5, 0, 0, kNoColorKey));
  EXPECT_FALSE(s.CreateSurface(0, 5, 0, kNoColorKey));
  EXPECT_FALSE(s.CreateSurface(-3, 5, 0, kNoColorKey));
  DDPixelFormat pf{};
  // Fails because the refused sizes above have left the object without a surface.
  EXPECT_FALSE(s.GetPixelFormat(&pf));  // empty object
  ASSERT_TRUE(s.CreateSurface(5, 3, 0, kNoColorKey));
  EXPECT_EQ(s.GetWidth(), 5);
  EXPECT_EQ(s.GetHeight(), 3);
  EXPECT_FALSE(s.GetPixelFormat(nullptr));
  // Re-creating replaces the old surface; Release empties but keeps the key.
  ASSERT_TRUE(s.CreateSurface(2, 2, 0, 0x123));
  EXPECT_TRUE(s.HasColorKey());
  s.Release();
  EXPECT_EQ(s.GetSurface(), nullptr);
  EXPECT_EQ(s.GetWidth(), 0);
  // The key no longer counts once the surface is gone, although its value can still be read.
  EXPECT_FALSE(s.HasColorKey());
  EXPECT_EQ(s.GetColorKey(), 0x123u);
}

struct PitchCase {
  PixelLayout layout;
  u32 bytes;
};

class PitchTest : public SurfaceTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(PitchTest, PitchIsRoundedAndPaddedAndLocksFollowIt) {
  // SetUp has already built a 32-bit device, which must go before the display can be set up in the
  // layout under test.
  CDD::ReleaseDevice();
  UseLayout(GetParam().layout);
  const u32 bytes = GetParam().bytes;
  for (u32 pad : {0u, 12u}) {
    // Padding is set before the surfaces are created, as it becomes part of their pitch.
    plat::Sys().SetPitchPadding(pad);
    for (i32 w = 1; w <= 5; ++w) {
      CDDS s;
      ASSERT_TRUE(s.CreateSurface(w, 3, 0, kNoColorKey));
      u8* bits;
      i32 pitch;
      ASSERT_TRUE(s.Lock(&bits, &pitch, nullptr));
      ASSERT_TRUE(s.Unlock(nullptr));
      // Rows are rounded up to 4 bytes and then padded: 3 pixels of 3 bytes are 9, rounded to 12,
      // and 24 with padding 12.
      EXPECT_EQ(pitch, static_cast<i32>(((w * bytes + 3) & ~3u) + pad)) << "width " << w;
      EXPECT_EQ(pitch % 4, 0);
    }
    // A rectangle lock points at its top-left with the padded pitch, and what
    // is written there lands on the right pixels.
    CDDS s;
    ASSERT_TRUE(s.CreateSurface(7, 5, 0, kNoColorKey));
    ASSERT_TRUE(s.Cls(0, nullptr));
    u8* whole;
    i32 pitch;
    // Locked just to learn the base address and pitch. The pointer is later compared but not
    // written through, since the surface is unlocked again.
    ASSERT_TRUE(s.Lock(&whole, &pitch, nullptr));
    ASSERT_TRUE(s.Unlock(nullptr));
    Rect r{2, 1, 6, 4};
    u8* bits;
    ASSERT_TRUE(s.Lock(&bits, &pitch, &r));
    EXPECT_EQ(bits, whole + 1 * pitch + 2 * static_cast<i32>(bytes));
    for (i32 y = 0; y < 3; ++y)
      for (i32 x = 0; x < 4; ++x) bits[y * pitch + x * static_cast<i32>(bytes)] = static_cast<u8>(0x10 * y + x + 1);
    ASSERT_TRUE(s.Unlock(&r));
    // The fill set the pixels to 0 and only the first byte of each was written, so the low byte
    // identifies it. Pixel (5, 3) is column 3, row 2 of the block: 0x20 + 3 + 1 = 0x24.
    EXPECT_EQ(PixelAt(s, 2, 1) & 0xFF, 0x01u);
    EXPECT_EQ(PixelAt(s, 5, 3) & 0xFF, 0x24u);
    // The right and bottom edges are exclusive, so the neighbours at x = 6 and y = 4 keep the
    // fill.
    EXPECT_EQ(PixelAt(s, 6, 3), 0u);
    EXPECT_EQ(PixelAt(s, 2, 4), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, PitchTest,
                         ::testing::Values(PitchCase{PixelLayout::Rgb565, 2}, PitchCase{PixelLayout::Rgb555, 2},
                                           PitchCase{PixelLayout::Bgr24, 3}, PitchCase{PixelLayout::Bgrx32, 4}));

TEST_F(SurfaceTest, LockRefusesRectanglesOutsideTheSurface) {
  CDDS s;
  ASSERT_TRUE(s.CreateSurface(8, 6, 0, kNoColorKey));
  // In order: left and top below zero, right and bottom one too far, left beyond right, top beyond
  // bottom, and a rectangle wholly outside. None is trimmed to fit; the lock is simply refused.
  const Rect refused[] = {{-1, 0, 4, 4}, {0, -1, 4, 4}, {0, 0, 9, 6}, {0, 0, 8, 7}, {5, 0, 4, 4}, {0, 5, 4, 4}, {8, 6, 9, 7}};
  for (const Rect& r : refused) {
    u8* bits = nullptr;
    i32 pitch = 0;
    EXPECT_FALSE(s.Lock(&bits, &pitch, &r)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  // A refused lock leaves the surface unlocked: fills still work.
  EXPECT_TRUE(s.Cls(1, nullptr));
  u8* bits;
  i32 pitch;
  // The last pixel of the surface, the furthest rectangle that is still allowed.
  Rect edge{7, 5, 8, 6};
  EXPECT_TRUE(s.Lock(&bits, &pitch, &edge));
  // Locked surfaces refuse device copies until unlocked.
  EXPECT_FALSE(s.Cls(2, nullptr));
  EXPECT_TRUE(s.Unlock(&edge));
  // The lock has been given back already, so a second unlock fails.
  EXPECT_FALSE(s.Unlock(nullptr));
}

TEST_F(SurfaceTest, ClsFillsAndWholeFillRemovesMosaicAreas) {
  CDDS s;
  ASSERT_TRUE(s.CreateSurface(6, 4, 0, kNoColorKey));
  MosaicArea area{1, 1, 1, 2, 2};
  ASSERT_EQ(s.GetMosaicAreas().AddArea(&area), 0u);
  ASSERT_TRUE(s.Cls(0x00112233, nullptr));
  EXPECT_EQ(s.GetMosaicAreas().GetCount(), 0u);
  ASSERT_EQ(s.GetMosaicAreas().AddArea(&area), 0u);
  // Covers only pixels (1, 1) and (2, 1). As a partial fill it leaves the mosaic area in place,
  // unlike the whole fill above.
  Rect r{1, 1, 3, 2};
  ASSERT_TRUE(s.ClsColor(RGB(0xAA, 0xBB, 0xCC), &r));
  EXPECT_EQ(s.GetMosaicAreas().GetCount(), 1u);
  EXPECT_EQ(PixelAt(s, 1, 1), 0xAABBCCu);
  EXPECT_EQ(PixelAt(s, 2, 1), 0xAABBCCu);
  EXPECT_EQ(PixelAt(s, 3, 1), 0x112233u);
  EXPECT_EQ(PixelAt(s, 1, 2), 0x112233u);
  EXPECT_EQ(PixelAt(s, 0, 0), 0x112233u);
  // Right edge 7 on a surface 6 wide: fills refuse such a rectangle instead of clipping it.
  Rect outside{4, 2, 7, 3};
  EXPECT_FALSE(s.Cls(0, &outside));
}

TEST_F(SurfaceTest, DrawHonoursTheSourceColourKey) {
  for (u32 key : {kNoColorKey, 0x000007u}) {
    CDDS src, dst;
    ASSERT_TRUE(src.CreateSurface(4, 2, 0, key));
    EXPECT_EQ(src.HasColorKey(), key != kNoColorKey);
    ASSERT_TRUE(dst.CreateSurface(6, 4, 0, kNoColorKey));
    ASSERT_TRUE(dst.Cls(0x555555, nullptr));
    Pattern(src, 4);  // values 1..4 and 17..20; 7 is absent, so key 7 draws all
    Rect keyed{1, 0, 3, 1};
    // Puts the value 7 into the two middle pixels of the top row. With key 7 they are skipped and
    // the backdrop shows; without a key they are drawn like any other.
    ASSERT_TRUE(src.Cls(7, &keyed));
    Rect from{0, 0, 4, 2};
    ASSERT_TRUE(src.Draw(dst.GetSurface(), 2, 1, &from));
    EXPECT_EQ(PixelAt(dst, 2, 1), 1u);
    EXPECT_EQ(PixelAt(dst, 3, 1), key == kNoColorKey ? 7u : 0x555555u);
    EXPECT_EQ(PixelAt(dst, 4, 1), key == kNoColorKey ? 7u : 0x555555u);
    EXPECT_EQ(PixelAt(dst, 5, 1), 4u);
    EXPECT_EQ(PixelAt(dst, 5, 2), 20u);
    EXPECT_EQ(PixelAt(dst, 1, 1), 0x555555u);
    // A destination reaching past the surface is refused.
    EXPECT_FALSE(src.Draw(dst.GetSurface(), 3, 1, &from));
  }
}

TEST_F(SurfaceTest, BltStretchesWithNearestPixels) {
  CDDS src, dst;
  ASSERT_TRUE(src.CreateSurface(2, 2, 0, kNoColorKey));
  ASSERT_TRUE(dst.CreateSurface(5, 4, 0, kNoColorKey));
  Pattern(src, 4);  // 1 2 / 17 18
  ASSERT_TRUE(dst.Cls(0, nullptr));
  // The target is 4 x 4 at column 1, so each source pixel covers a 2 x 2 block and column 0 must
  // stay untouched.
  Rect to{1, 0, 5, 4};
  ASSERT_TRUE(dst.Blt(&to, &src, nullptr, DDBLT_WAIT));
  const u32 expected[4][5] = {{0, 1, 1, 2, 2}, {0, 1, 1, 2, 2}, {0, 17, 17, 18, 18}, {0, 17, 17, 18, 18}};
  for (i32 y = 0; y < 4; ++y)
    for (i32 x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(dst, x, y), expected[y][x]) << x << "," << y;
  // Shrinking picks every other pixel.
  CDDS small;
  ASSERT_TRUE(small.CreateSurface(2, 2, 0, kNoColorKey));
  // A null target means the whole surface; the source is the block just stretched, which brings
  // back the original four values.
  ASSERT_TRUE(small.Blt(nullptr, &dst, &to, DDBLT_WAIT));
  EXPECT_EQ(PixelAt(small, 0, 0), 1u);
  EXPECT_EQ(PixelAt(small, 1, 0), 2u);
  EXPECT_EQ(PixelAt(small, 0, 1), 17u);
  EXPECT_EQ(PixelAt(small, 1, 1), 18u);
}

TEST_F(SurfaceTest, FlipShowsTheBackBuffer) {
  CDDS primary, back;
  ASSERT_TRUE(primary.CreatePrimarySurface(1));
  // The back surface belongs to the primary's flip chain, so the primary with one back buffer has
  // to exist first.
  ASSERT_TRUE(back.CreateBackSurface());
  EXPECT_EQ(CDD::GetPrimary(), primary.GetSurface());
  EXPECT_EQ(back.GetWidth(), 0);  // the screen surfaces record no size
  ASSERT_TRUE(back.Cls(0x00FF00, nullptr));
  // Copied as a number before flipping, because the frame itself is replaced by the next one
  // shown.
  const u32 serial = plat::GetLastFrame().serial;
  ASSERT_TRUE(CDDS::Flip());
  const plat::CapturedFrame& frame = plat::GetLastFrame();
  EXPECT_EQ(frame.serial, serial + 1);
  ASSERT_EQ(frame.width, plat::kScreenWidth);
  EXPECT_EQ(frame.rgb[0], 0x00FF00u);
  EXPECT_EQ(frame.rgb[frame.rgb.size() - 1], 0x00FF00u);
  // Without a flip chain there is nothing to flip.
  CDDS windowed;
  ASSERT_TRUE(windowed.CreatePrimarySurface(0));
  EXPECT_FALSE(CDDS::Flip());
  windowed.Release();
  // Releasing the primary also clears the device's record of it, so Flip has to cope with having
  // no primary at all.
  EXPECT_EQ(CDD::GetPrimary(), nullptr);
  EXPECT_FALSE(CDDS::Flip());
}

TEST_F(SurfaceTest, WindowedDrawIsInScreenCoordinatesAndClipped) {
  // A window without a menu bar whose client area starts at (100, 50) of the screen.
  plat::WindowDesc desc;
  desc.proc = [](plat::WindowHandle, u32, uintptr_t, intptr_t) -> intptr_t { return 0; };
  plat::WindowHandle window = plat::CreateMainWindow(desc);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(plat::SetWindowStyle(window, false, 100, 50));
  CDDS primary, back;
  ASSERT_TRUE(primary.CreatePrimarySurface(0));
  // Clipping to the window is what lets the later draw overhang; a plain surface refuses a target
  // reaching past its edge.
  primary.GetSurface()->ClipToWindow(window);
  ASSERT_TRUE(back.CreateSurface(800, 600, 0, kNoColorKey));
  ASSERT_TRUE(back.Cls(0x0000FF, nullptr));
  // One red row above a blue body makes a vertical shift of a single line visible.
  Rect top{0, 0, 800, 1};
  ASSERT_TRUE(back.Cls(0xFF0000, &top));
  Rect all{0, 0, 800, 600};
  // The target is given in screen coordinates, so (100, 50) is the client area's corner and lands
  // at frame pixel 0.
  ASSERT_TRUE(back.Draw(primary.GetSurface(), 100, 50, &all));
  const plat::CapturedFrame& frame = plat::GetLastFrame();
  EXPECT_EQ(frame.rgb[0], 0xFF0000u);
  EXPECT_EQ(frame.rgb[800], 0x0000FFu);
  // Drawn half off the client area: only the part inside arrives.
  ASSERT_TRUE(primary.Cls(0, nullptr));
  // (500, 350) on the screen is (400, 300) in the client area, so the red row begins at index 300
  // x 800 + 400 and the pixel before it stays black.
  ASSERT_TRUE(back.Draw(primary.GetSurface(), 500, 350, &all));
  EXPECT_EQ(frame.rgb[0], 0u);
  EXPECT_EQ(frame.rgb[300 * 800 + 399], 0u);
  EXPECT_EQ(frame.rgb[300 * 800 + 400], 0xFF0000u);
  EXPECT_EQ(frame.rgb[301 * 800 + 400], 0x0000FFu);
  plat::DestroyWindow(window);
}

TEST_F(SurfaceTest, LostSurfacesAreRestoredAndRetried) {
  CDDS a, b;
  ASSERT_TRUE(a.CreateSurface(4, 4, 0, kNoColorKey));
  ASSERT_TRUE(b.CreateSurface(4, 4, 0, kNoColorKey));
  Rect all{0, 0, 4, 4};
  // Kept in step by hand: each recovered operation below must cost exactly one restore.
  u32 restores = plat::Sys().RestoreCount();

  a.GetSurface()->SetLost(true);
  EXPECT_TRUE(a.Cls(9, nullptr));
  EXPECT_EQ(plat::Sys().RestoreCount(), ++restores);
  EXPECT_EQ(PixelAt(a, 3, 3), 9u);

  a.GetSurface()->SetLost(true);
  EXPECT_TRUE(a.Draw(b.GetSurface(), 0, 0, &all));
  EXPECT_EQ(plat::Sys().RestoreCount(), ++restores);
  // The 9 was filled in before the surface was lost, so restoring on this platform keeps the
  // pixels.
  EXPECT_EQ(PixelAt(b, 0, 0), 9u);

  // This time the target is lost and the source intact, the opposite of the draw above.
  b.GetSurface()->SetLost(true);
  ASSERT_TRUE(a.Cls(3, nullptr));
  EXPECT_TRUE(b.Blt(nullptr, &a, nullptr, DDBLT_WAIT));
  EXPECT_EQ(plat::Sys().RestoreCount(), ++restores);
  EXPECT_EQ(PixelAt(b, 1, 1), 3u);

  a.GetSurface()->SetLost(true);
  plat::SurfaceDC* dc = nullptr;
  // GetDC reports success as 1, while ReleaseDC returns DD_OK.
  EXPECT_EQ(a.GetDC(&dc), 1);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->width, 4);
  EXPECT_EQ(a.ReleaseDC(dc), DD_OK);
  EXPECT_EQ(plat::Sys().RestoreCount(), ++restores);

  CDDS primary, back;
  ASSERT_TRUE(primary.CreatePrimarySurface(1));
  ASSERT_TRUE(back.CreateBackSurface());
  primary.GetSurface()->SetLost(true);
  EXPECT_TRUE(CDDS::Flip());
  EXPECT_EQ(plat::Sys().RestoreCount(), ++restores);

  // A surface that cannot be restored fails the operation with its text.
  plat::Sys().SetRestoreFailure(true);
  // Each row names the message expected on the error output, the operation to run and the surface
  // to lose first. The text is matched literally, spelling included. The lambdas capture nothing,
  // so they fit a plain function pointer and receive the surfaces as arguments.
  struct Case {
    const char* text;
    bool (*run)(CDDS& a, CDDS& b);
    CDDS* lost;
  } cases[] = {
      {"CDDS::Cls()\n", [](CDDS& a, CDDS&) { return a.Cls(1, nullptr); }, &a},
      {"CDDS::Draw( surface )\n", [](CDDS& a, CDDS& b) { Rect r{0, 0, 4, 4}; return a.Draw(b.GetSurface(), 0, 0, &r); }, &a},
      {"CDDS::Blt( Source )\n", [](CDDS& a, CDDS& b) { return b.Blt(nullptr, &a, nullptr, DDBLT_WAIT); }, &a},
      {"CDDS::GetDC() : surface lost\n", [](CDDS& a, CDDS&) { plat::SurfaceDC* d; return a.GetDC(&d) == 1; }, &a},
      {"CDDS::Flip( praimary surface. )\n", [](CDDS&, CDDS&) { return CDDS::Flip(); }, &primary},
  };
  for (const Case& c : cases) {
    c.lost->GetSurface()->SetLost(true);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(c.run(a, b)) << c.text;
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find(c.text), std::string::npos) << c.text << " in: " << out;
    // The failed restore leaves the surface lost, so the mark is removed by hand or it would upset
    // the next case.
    c.lost->GetSurface()->SetLost(false);
  }
  // Attempts that failed are not counted as restores.
  EXPECT_EQ(plat::Sys().RestoreCount(), restores);
}

TEST_F(SurfaceTest, AlphaPlaneRowsAndFill) {
  CDDS s;
  EXPECT_FALSE(s.CreateAlpha(4));  // no size yet
  ASSERT_TRUE(s.CreateSurface(5, 3, 0, kNoColorKey));
  s.FillAlpha(7);  // no plane: nothing happens
  EXPECT_EQ(s.GetAlpha(), nullptr);
  // The pitch is the width rounded up to the alignment, where 0 and 1 mean no rounding: 5 stays 5,
  // or becomes 8 for 4 and 8. Each call replaces the previous plane, and the last leaves the pitch
  // of 8 that the checks below depend on.
  for (auto [alignment, pitch] : {std::pair{0u, 5u}, {1u, 5u}, {4u, 8u}, {8u, 8u}}) {
    ASSERT_TRUE(s.CreateAlpha(alignment));
    EXPECT_EQ(s.GetAlphaPitch(), pitch) << alignment;
  }
  // Marks the whole plane, including the 3 padding bytes of each row, so that a fill running into
  // them would be seen.
  std::fill(s.GetAlpha(), s.GetAlpha() + 8 * 3, u8{0xEE});
  // Only the low byte is used, so 0x1FF fills with 0xFF.
  s.FillAlpha(0x1FF);
  for (u32 y = 0; y < 3; ++y)
    for (u32 x = 0; x < 8; ++x) EXPECT_EQ(s.GetAlpha()[y * 8 + x], x < 5 ? 0xFF : 0xEE) << x << "," << y;
  s.FreeAlpha();
  EXPECT_EQ(s.GetAlpha(), nullptr);
  EXPECT_EQ(s.GetAlphaPitch(), 0u);
  ASSERT_TRUE(s.CreateAlpha(1));
  // The alpha plane goes together with the surface, without a separate FreeAlpha.
  s.Release();
  EXPECT_EQ(s.GetAlpha(), nullptr);
}

}  // namespace
