/*
 * Draws small pictures through TransformBlit and checks the pixels or bounds that come back.
 * Expected results come from hand-worked numbers, from the axis-aligned blend table, from the same
 * draw at the scalar level, or from a draw made whole or without kept samples. A case usually
 * builds random source and background canvases, turns them into parameters with MakeParams, draws
 * on a fresh copy of the background and compares bytes. The SIMD level and the chosen blit table
 * are shared state that outlives a call, so tests that change them set them back at the end. Fixed
 * generator seeds make the cases repeat from run to run.
 */
#include "LibDx/TransformBlt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BlitTestUtil.h"

using namespace blit_test;

namespace {

// A pixel buffer whose rows carry 4 spare bytes, so code that takes width times pixel size for the
// pitch goes wrong at the second row. Copying a Canvas copies its bits, which is how tests get a
// fresh background for each draw.
struct Canvas {
  int w, h, bpp, pitch;
  std::vector<u8> bits;
  Canvas(int w_, int h_, int bpp_, u8 fill) : w(w_), h(h_), bpp(bpp_), pitch(w_ * bpp_ + 4) {
    bits.assign(static_cast<size_t>(pitch) * h, fill);
  }
  // Does no range check. With w 6 and bpp 4 the pitch is 28, so (2, 1) is byte 28 + 8 = 36.
  u8* At(int x, int y) { return bits.data() + y * pitch + x * bpp; }
};

// The result holds raw pointers into dst, src and the alpha plane, so these must outlive it and
// their vectors must not be reallocated. The background and output pointers are the same, which
// makes every draw built here blend in place. x16, y16, sx and sy are 16.16 fixed point, and an
// opacity of 256 is full.
TransformBltParams MakeParams(Canvas& dst, const Canvas& src, const u8* srcAlpha, i32 op, i32 x16, i32 y16, i32 sx,
                              i32 sy, i32 angle) {
  TransformBltParams p{};
  p.clipWidth = dst.w;
  p.clipHeight = dst.h;
  p.bytesPerPixel = static_cast<u32>(dst.bpp);
  p.scaleX = sx;
  p.scaleY = sy;
  p.angle = angle;
  p.srcWidth = src.w;
  p.srcHeight = src.h;
  p.posX = x16;
  p.posY = y16;
  p.srcBits = src.bits.data();
  p.srcPitch = src.pitch;
  p.srcAlpha = srcAlpha;
  // The alpha plane has one byte per pixel and no row padding, unlike a Canvas.
  p.srcAlphaPitch = src.w;
  p.backBits = dst.bits.data();
  p.backPitch = dst.pitch;
  p.outBits = dst.bits.data();
  p.outPitch = dst.pitch;
  p.opacity = op;
  // Two-byte pixels get the 5-6-5 masks; other sizes get eight bits per channel with blue in byte
  // 0.
  p.redMask = dst.bpp == 2 ? kR565 : 0xFF0000;
  p.greenMask = dst.bpp == 2 ? kG565 : 0xFF00;
  p.blueMask = dst.bpp == 2 ? kB565 : 0xFF;
  return p;
}

// The padding bytes are random too, so comparing whole buffers also catches a write past the end
// of a row.
Canvas RandomCanvas(std::mt19937& rng, int w, int h, int bpp) {
  Canvas c(w, h, bpp, 0);
  for (auto& b : c.bits) b = static_cast<u8>(rng());
  return c;
}

}  // namespace

// Angles count 65536 to a full turn, so 16384 is 90 degrees, and matrix entries are 16.16, so
// 65536 stands for 1.0.
TEST(TransformBlt, Matrices) {
  Fixed2x2 r;
  ASSERT_TRUE(MakeRotationMatrix(&r, 16384));
  EXPECT_EQ(r.m[0], 0);
  EXPECT_EQ(r.m[1], 65536);
  EXPECT_EQ(r.m[2], -65536);
  EXPECT_EQ(r.m[3], 0);
  EXPECT_FALSE(MakeRotationMatrix(nullptr, 0));
  MakeRotationMatrix(&r, 8192);  // 45 degrees: 46340.95 truncated
  EXPECT_EQ(r.m[0], 46340);
  EXPECT_EQ(r.m[1], 46340);
  Fixed2x2 s;
  // The entries are reciprocals: a scale of 2.0 (131072) gives 0.5 (32768), and -1.0 stays -1.0.
  ASSERT_TRUE(MakeInverseScaleMatrix(&s, 131072, -65536));
  EXPECT_EQ(s.m[0], 32768);
  EXPECT_EQ(s.m[3], -65536);
  Fixed2x2 inv, id;
  MakeRotationMatrix(&r, 16384);
  // The inverse of a rotation is its transpose, so m[1] and m[2] trade their signs.
  MatrixInverse(&inv, &r);
  EXPECT_EQ(inv.m[0], 0);
  EXPECT_EQ(inv.m[1], -65536);
  EXPECT_EQ(inv.m[2], 65536);
  MatrixMultiply(&id, &inv, &r);
  EXPECT_EQ(id.m[0], 65536);
  EXPECT_EQ(id.m[1], 0);
  EXPECT_EQ(id.m[3], 65536);
  // A matrix with determinant 0 has no inverse; zeros are expected instead of a division by zero.
  const Fixed2x2 zero{{0, 0, 0, 0}};
  MatrixInverse(&inv, &zero);
  EXPECT_EQ(inv.m[0], 0);
  EXPECT_EQ(inv.m[3], 0);
}

TEST(TransformBlt, QuarterTurnBoundsAndDegenerateCases) {
  Canvas dst(20, 20, 4, 0);
  Canvas src(2, 1, 4, 0);
  TransformBltParams p = MakeParams(dst, src, nullptr, 256, 10 << 16, 10 << 16, 65536, 65536, 16384);
  // Starting with equal edges means a call that writes nothing leaves width and height 0 and fails
  // the checks. The 2x1 source on its side should measure 1 by 2.
  Rect b{-1, -1, -1, -1};
  TransformBlit(&p, 0, &b, true);
  EXPECT_EQ(b.right - b.left, 1);
  EXPECT_EQ(b.bottom - b.top, 2);
  // Far outside: empty bounds in bounds-only mode, nothing drawn otherwise.
  p.posX = 1000 << 16;
  TransformBlit(&p, 0, &b, true);
  // The OR is 0 only if all four edges are 0.
  EXPECT_EQ(b.left | b.top | b.right | b.bottom, 0);
  // Degenerate scale: bounds not written.
  p.posX = 10 << 16;
  // A scale of 9 is 9 / 65536, far below one pixel for this source. The sevens are a marker that
  // must survive the call.
  p.scaleX = 9;
  b = Rect{7, 7, 7, 7};
  TransformBlit(&p, 0, &b, true);
  EXPECT_EQ(b.left, 7);
}

// Angle 0 and scale 1 with the centre on (x + w / 2, y + h / 2): the axis-aligned blit.
TEST(TransformBlt, AngleZeroEqualsAxisAlignedBlit) {
  std::mt19937 rng(7);
  for (int bpp : {2, 3, 4}) {
    for (u32 mode : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 8u, 11u, 19u}) {
      // Variant 0 is opaque, variant 1 uses opacity 100 and variant 2 uses the alpha plane, except
      // in copy mode, which is run without one.
      for (int variant = 0; variant < 3; ++variant) {
        const Canvas src = RandomCanvas(rng, 6, 4, bpp);
        std::vector<u8> alpha(6 * 4);
        for (auto& a : alpha) a = static_cast<u8>(rng());
        const u8* sa = variant == 2 && mode != kBlendCopy ? alpha.data() : nullptr;
        const i32 op = variant == 1 ? 100 : 256;
        Canvas a = RandomCanvas(rng, 16, 12, bpp);
        // Both blits must start from the same background, since the blend modes read it.
        Canvas b = a;
        const int x = 5, y = 3;
        // The position names the picture's centre. Half of 6x4 is (3, 2), so adding that to (5, 3)
        // puts the top left corner at (5, 3), where the reference blit starts.
        TransformBltParams p = MakeParams(a, src, sa, op, (x + 3) << 16, (y + 2) << 16, 65536, 65536, 0);
        SelectTransformBlitTable(true);
        TransformBlit(&p, mode, nullptr, false);

        BlendBltParams q{};
        q.width = 6;
        q.height = 4;
        q.bytesPerPixel = static_cast<u32>(bpp);
        q.srcBits = src.bits.data();
        q.srcPitch = src.pitch;
        q.srcAlpha = sa;
        q.srcAlphaPitch = 6;
        // These parameters are given no position, so the pointers themselves are moved to the
        // first pixel, and the pitch stays that of the whole canvas.
        q.backBits = b.At(x, y);
        q.backPitch = b.pitch;
        q.outBits = b.At(x, y);
        q.outPitch = b.pitch;
        q.opacity = op;
        q.redMask = p.redMask;
        q.greenMask = p.greenMask;
        q.blueMask = p.blueMask;
        GetFastBlendBltTable()[mode][bpp](&q);
        // Byte 3 is taken over from the transform's result in these cases alone, so a difference
        // there is excused while the other modes must still agree on it.
        if (bpp == 4 && (mode == kBlendCopy || (mode == kBlendNormal && !sa && op == 256))) {
          // The transform's copy loop stores bytes 0 to 2 only.
          for (int yy = 0; yy < 4; ++yy)
            for (int xx = 0; xx < 6; ++xx) b.At(x + xx, y + yy)[3] = a.At(x + xx, y + yy)[3];
        }
        // Comparing the whole buffers covers the pixels around the picture and the row padding as
        // well.
        ASSERT_EQ(a.bits, b.bits) << "bpp " << bpp << " mode " << mode << " variant " << variant;
      }
    }
  }
  SelectTransformBlitTable(false);
}

TEST(TransformBlt, DoublingAndMirroring) {
  Canvas src(3, 2, 4, 0);
  // Byte 0 gets the values 1 to 6, none of them 0, so a drawn pixel can be told from the black
  // background. Pixel (2, 1) holds 1 + 2 + 3 = 6.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) src.At(x, y)[0] = static_cast<u8>(1 + x + 3 * y);
  Canvas dst(20, 20, 4, 0);
  TransformBltParams p = MakeParams(dst, src, nullptr, 256, 10 << 16, 10 << 16, 131072, 131072, 0);
  TransformBlit(&p, kBlendCopy, nullptr, false);
  // 3x2 doubled is 6x4; its centre (the source's half size, 1 and 1, scaled) lands on (10, 10).
  int changed = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) changed += dst.At(x, y)[0] != 0;
  // Exactly 6 x 4 pixels: fewer would mean holes, more would mean an edge drawn too far.
  EXPECT_EQ(changed, 24);
  // Each source pixel fills a 2x2 block. At (11, 10), x is 3 and y is 2, so the value is 1 + 1 + 3
  // = 5.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.At(8 + x, 8 + y)[0], 1 + x / 2 + 3 * (y / 2)) << x << "," << y;

  // Mirrored: an even-width source maps pixel for pixel.
  Canvas wide(4, 2, 4, 0);
  // Only source row 1 is marked. Half the height is 1, so that row lands on y = 10, the row read
  // back below.
  for (int x = 0; x < 4; ++x) wide.At(x, 1)[0] = static_cast<u8>(1 + x);
  Canvas m(20, 20, 4, 0);
  TransformBltParams q = MakeParams(m, wide, nullptr, 256, 10 << 16, 10 << 16, -65536, 65536, 0);
  TransformBlit(&q, kBlendCopy, nullptr, false);
  int row[20] = {};
  int n = 0;
  // Collecting the marked pixels from left to right checks their order and number without fixing
  // the column where the picture starts.
  for (int x = 0; x < 20; ++x)
    if (m.At(x, 10)[0]) row[n++] = m.At(x, 10)[0];
  ASSERT_EQ(n, 4);
  EXPECT_EQ(row[0], 4);
  EXPECT_EQ(row[1], 3);
  EXPECT_EQ(row[2], 2);
  EXPECT_EQ(row[3], 1);
}

TEST(TransformBlt, BoundsContainEveryChangedPixel) {
  std::mt19937 rng(99);
  for (int i = 0; i < 60; ++i) {
    const int bpp = 2 + static_cast<int>(rng() % 3);
    const Canvas src = RandomCanvas(rng, 1 + static_cast<int>(rng() % 9), 1 + static_cast<int>(rng() % 9), bpp);
    Canvas dst(24, 24, bpp, 0x55);
    const i32 angle = static_cast<i32>(rng() % 65536);
    // Scales run from about -1.5 to 1.5 and may come close to 0, so mirrored and nearly vanished
    // pictures are included.
    const i32 sx = static_cast<i32>(rng() % 200000) - 100000;
    const i32 sy = static_cast<i32>(rng() % 200000) - 100000;
    // Centres from -3 up to 27 on a 24-pixel canvas make pictures cross the edges.
    const i32 x16 = static_cast<i32>(rng() % (30 << 16)) - (3 << 16);
    const i32 y16 = static_cast<i32>(rng() % (30 << 16)) - (3 << 16);
    const Canvas before = dst;
    TransformBltParams p = MakeParams(dst, src, nullptr, 256, x16, y16, sx, sy, angle);
    // If the bounds call writes nothing, the rectangle stays empty and any changed pixel then
    // fails the test.
    Rect b{0, 0, 0, 0};
    TransformBltParams q = p;
    TransformBlit(&q, 0, &b, true);
    TransformBlit(&p, kBlendCopy, nullptr, false);
    // A source pixel equal to the background counts as unchanged, so it can hide a drawn pixel but
    // cannot cause a false failure. The right and bottom edges are exclusive.
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x)
        if (std::memcmp(dst.At(x, y), const_cast<Canvas&>(before).At(x, y), bpp) != 0) {
          ASSERT_TRUE(x >= b.left && x < b.right && y >= b.top && y < b.bottom)
              << "pixel " << x << "," << y << " outside bounds, angle " << angle;
        }
  }
}

TEST(TransformBlt, NothingDrawnForBadOpacityOrMode) {
  Canvas src(4, 4, 4, 200);
  Canvas dst(10, 10, 4, 1);
  const Canvas before = dst;
  // The last value is negative as an i32 although its low byte is 128, so it must be refused by
  // its sign and not masked down to a usable opacity.
  for (i32 op : {0, -5, static_cast<i32>(0x80000080u)}) {
    TransformBltParams p = MakeParams(dst, src, nullptr, op, 5 << 16, 5 << 16, 65536, 65536, 0);
    TransformBlit(&p, 0, nullptr, false);
  }
  TransformBltParams p = MakeParams(dst, src, nullptr, 256, 5 << 16, 5 << 16, 65536, 65536, 0);
  // The opacity is valid here, so the mode alone has to stop the draw.
  TransformBlit(&p, 21, nullptr, false);
  EXPECT_EQ(dst.bits, before.bits);
}

// The transform's vector path (gathered runs through the row kernels) gives
// the scalar walk's pixels.
TEST(TransformBlt, VectorPathMatchesScalarWalk) {
  const u32 top = GetSupportedSimdLevel();
  if (top == kSimdNone) GTEST_SKIP() << "no vector kernels on this processor";
  std::mt19937 rng(5);
  for (int i = 0; i < 120; ++i) {
    const int bpp = 2 + static_cast<int>(rng() % 3);
    const u32 mode = rng() % kBlendModeCount;
    const Canvas src = RandomCanvas(rng, 1 + static_cast<int>(rng() % 40), 1 + static_cast<int>(rng() % 30), bpp);
    std::vector<u8> alpha(static_cast<size_t>(src.w) * src.h);
    for (auto& a : alpha) a = static_cast<u8>(rng());
    const Canvas start = RandomCanvas(rng, 48, 40, bpp);
    const i32 ops[] = {256, 128, 255, 1};
    const i32 op = ops[rng() % 4];
    const bool useAlpha = rng() & 1;
    // Every third case unturned or half turned, where each row samples one source row.
    const i32 angle = i % 3 == 0 ? 0 : i % 3 == 1 && i % 2 ? 32768 : static_cast<i32>(rng() % 65536);
    // The horizontal scale stays positive, from 20000 to 169999, while the vertical one may be
    // negative. A vertical scale of exactly 0 is replaced by 1000 when the parameters are built.
    const i32 sx = static_cast<i32>(rng() % 150000) + 20000, sy = static_cast<i32>(rng() % 150000) - 75000;
    const i32 x16 = static_cast<i32>(rng() % (48 << 16)), y16 = static_cast<i32>(rng() % (40 << 16));
    std::vector<u8> scalar;
    // Drawn once per case, outside the level loop, so that every level uses the same table.
    const bool fast = rng() & 1;
    // The scalar level must come first, because its pixels are the reference for the later levels.
    for (u32 level = kSimdNone; level <= top; ++level) {
      SetSimdLevel(level);
      SelectTransformBlitTable(fast);
      Canvas dst = start;
      TransformBltParams p = MakeParams(dst, src, useAlpha ? alpha.data() : nullptr, op, x16, y16, sx, sy ? sy : 1000, angle);
      TransformBlit(&p, mode, nullptr, false);
      SelectTransformBlitTable(false);
      if (level == kSimdNone)
        scalar = dst.bits;
      else
        ASSERT_EQ(dst.bits, scalar) << "mode " << mode << " bpp " << bpp << " op " << op << " alpha " << useAlpha
                                    << " level " << SimdLevelName(level);
    }
  }
  // The level applies to whatever runs next, so the highest supported one is put back.
  SetSimdLevel(top);
}

// A draw limited to parts gives the whole draw's pixels inside them and
// leaves the rest: a picture turned across a frame's update rectangles
// draws the same whether the frame is redrawn whole or in pieces.
TEST(TransformBlt, LimitedDrawMatchesTheWholeDrawInsideAndKeepsTheRest) {
  std::mt19937 rng(9);
  for (int i = 0; i < 60; ++i) {
    const int bpp = i % 2 ? 2 : 4;
    const Canvas src = RandomCanvas(rng, 5 + static_cast<int>(rng() % 40), 5 + static_cast<int>(rng() % 30), bpp);
    std::vector<u8> alpha(static_cast<size_t>(src.w) * src.h);
    for (auto& a : alpha) a = static_cast<u8>(rng());
    const Canvas start = RandomCanvas(rng, 64, 48, bpp);
    const i32 angle = static_cast<i32>(rng() % 65536);
    const i32 scale = static_cast<i32>(rng() % 100000) + 40000;
    const i32 x16 = static_cast<i32>(rng() % (64 << 16)), y16 = static_cast<i32>(rng() % (48 << 16));
    const i32 op = (i & 3) == 0 ? 256 : 200;
    // The whole draw and the pieces start from equal copies, because blending depends on what is
    // already there.
    Canvas whole = start;
    TransformBltParams pw = MakeParams(whole, src, alpha.data(), op, x16, y16, scale, scale, angle);
    TransformBlit(&pw, kBlendNormal, nullptr, false);
    // Three parts that do not overlap, one of them outside the picture's bounds.
    const Rect parts[3] = {{0, 0, 64, 11}, {5 + static_cast<i32>(rng() % 20), 11, 50, 40}, {60, 44, 64, 48}};
    Canvas pieces = start;
    TransformBltParams pp = MakeParams(pieces, src, alpha.data(), op, x16, y16, scale, scale, angle);
    // The last argument limits the draw while the placement stays the same. The parts must not
    // overlap: with opacity 200 or partial alpha, a pixel drawn twice would be blended twice.
    for (const Rect& r : parts) TransformBlit(&pp, kBlendNormal, nullptr, false, &r);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        bool inside = false;
        for (const Rect& r : parts) inside |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        // Inside a part the whole draw is the reference; elsewhere the untouched background is.
        const Canvas& want = inside ? whole : start;
        ASSERT_EQ(0, std::memcmp(pieces.bits.data() + y * pieces.pitch + x * bpp,
                                 want.bits.data() + y * want.pitch + x * bpp, bpp))
            << "case " << i << " at " << x << "," << y << (inside ? " inside" : " outside");
      }
  }
}

// Unturned copies at every level against the scalar level: unit steps, zooms
// in and out past the sixteen-pixel span, mirrored, at each pixel size, with
// the source a tight buffer so that a read past its end shows under the
// sanitizers.
TEST(TransformBlt, UnturnedCopyRowsMatchTheScalarLevelAtEveryLevel) {
  const u32 top = GetSupportedSimdLevel();
  std::mt19937 rng(21);
  const i32 scales[] = {65536, 65536 * 3, 167772, 52000, 40000, 30000, 9000, -65536, -47000};
  for (int i = 0; i < 90; ++i) {
    const int bpp = 1 + i % 4;
    // Odd cases keep the vertical scale at 1.0. Even cases step through the list every nine cases,
    // so case 20 has 167772 for both.
    const i32 sx = scales[i % 9], sy = i % 2 ? 65536 : scales[(i / 9) % 9];
    const int w = 1 + static_cast<int>(rng() % 70), h = 1 + static_cast<int>(rng() % 20);
    std::vector<u8> tight(static_cast<size_t>(w) * h * bpp);
    for (auto& b : tight) b = static_cast<u8>(rng());
    Canvas src(w, h, bpp, 0);
    // The pitch and the buffer have to change together, and before MakeParams copies them: rows
    // now follow each other without the 4 spare bytes.
    src.pitch = w * bpp;
    src.bits = tight;
    const Canvas start = RandomCanvas(rng, 90, 30, bpp);
    const i32 x16 = static_cast<i32>(rng() % (90 << 16)), y16 = static_cast<i32>(rng() % (30 << 16));
    const u32 mode = i % 3 ? kBlendCopy : kBlendNormal;
    std::vector<u8> scalar;
    for (u32 level = kSimdNone; level <= top; ++level) {
      SetSimdLevel(level);
      Canvas dst = start;
      TransformBltParams p = MakeParams(dst, src, nullptr, 256, x16, y16, sx, sy, 0);
      TransformBlit(&p, mode, nullptr, false);
      if (level == kSimdNone)
        scalar = dst.bits;
      else
        ASSERT_EQ(dst.bits, scalar) << "case " << i << " bpp " << bpp << " scale " << sx << "," << sy << " level "
                                    << SimdLevelName(level);
    }
    // Only cases 27 and 63 meet this condition. Their centre is on the canvas at full size, so
    // something must be drawn; a strongly shrunk picture may cover no pixel at all.
    if (bpp == 4 && sx == 65536 && sy == 65536) EXPECT_NE(scalar, start.bits) << "case " << i << " drew nothing";
  }
  SetSimdLevel(top);
}

// Turned draws at 32 bits (the vector sampling of turned rows) against the
// scalar level: pictures wider than the vector span, steps near one pixel,
// mirrored and near the quarter turns, with and without alpha, whole and in
// parts, from tight buffers so that a read past a plane's end shows under the
// sanitizers.
TEST(TransformBlt, TurnedRowsMatchTheScalarLevelAtEveryLevel) {
  const u32 top = GetSupportedSimdLevel();
  std::mt19937 rng(33);
  struct Case {
    i32 angle, scaleX, scaleY, op;
  };
  // The angles include exact quarter turns, 16380 just short of one, and 1 and 65535 on either
  // side of no turn. 5461 is about 30 degrees, and a scale of 78643 is 1.2.
  const Case cases[] = {
      {5461, 78643, 78643, 200},  {5461, 65536, 65536, 256},   {16384, 65536, 65536, 256}, {16380, 70000, 60000, 128},
      {32768, 65536, 65536, 255}, {49152, 40000, 90000, 200},  {1, 65536, 65536, 256},     {65535, 131072, 131072, 77},
      {9000, -65536, 65536, 200}, {30000, 65536, -52000, 256}, {20000, 20000, 20000, 256}, {45000, 300000, 250000, 190},
  };
  for (int i = 0; i < 48; ++i) {
    // The choices of alpha, parts and mode below depend on i modulo 4, 2 and 6, which all divide
    // 12. A row therefore keeps the same choices in its four rounds, and only sizes, pixels and
    // positions vary. Changing the number of rows changes these pairings.
    const Case& c = cases[i % 12];
    const int w = 9 + static_cast<int>(rng() % 70), h = 9 + static_cast<int>(rng() % 60);
    Canvas src(w, h, 4, 0);
    src.pitch = w * 4;
    src.bits.assign(static_cast<size_t>(w) * h * 4, 0);
    for (auto& b : src.bits) b = static_cast<u8>(rng());
    std::vector<u8> alpha(static_cast<size_t>(w) * h);
    // At least a third or so of the alpha values are forced to 255, mixing fully opaque pixels
    // with partial ones.
    for (auto& a : alpha) a = static_cast<u8>(rng() % 3 == 0 ? 255 : rng());
    const bool useAlpha = i % 4 != 3;
    const Canvas start = RandomCanvas(rng, 120, 100, 4);
    const i32 x16 = static_cast<i32>(rng() % (120 << 16)), y16 = static_cast<i32>(rng() % (100 << 16));
    const bool parts = i % 2 == 1;
    // The two parts meet at row 37 without overlapping. Pixels left of the second part may stay as
    // they were.
    const Rect pieces[2] = {{0, 0, 120, 37}, {static_cast<i32>(rng() % 60), 37, 120, 100}};
    const u32 mode = i % 6 == 5 ? kBlendAdd : kBlendNormal;
    std::vector<u8> scalar;
    for (u32 level = kSimdNone; level <= top; ++level) {
      SetSimdLevel(level);
      Canvas dst = start;
      TransformBltParams p = MakeParams(dst, src, useAlpha ? alpha.data() : nullptr, c.op, x16, y16, c.scaleX,
                                        c.scaleY, c.angle);
      if (parts)
        for (const Rect& r : pieces) TransformBlit(&p, mode, nullptr, false, &r);
      else
        TransformBlit(&p, mode, nullptr, false);
      if (level == kSimdNone)
        scalar = dst.bits;
      else
        ASSERT_EQ(dst.bits, scalar) << "case " << i << " angle " << c.angle << " level " << SimdLevelName(level);
    }
    // Guards against a case that passes only because no level drew anything.
    EXPECT_NE(scalar, start.bits) << "case " << i << " drew nothing";
  }
  SetSimdLevel(top);
}

// A draw repeated with kept samples gives what sampling the source gives, at
// every level and pixel size: turned, scaled only and mirrored, with and
// without alpha, whole and in parts (other parts on later draws than on the
// one that kept them). A changed source cleared from them, and a draw moved
// by a pixel, draw the new pixels.
TEST(TransformBlt, KeptSamplesDrawWhatSamplingDraws) {
  const u32 top = GetSupportedSimdLevel();
  std::mt19937 rng(57);
  struct Case {
    int bpp;
    i32 angle, scaleX, scaleY, op;
    bool alpha;
    u32 mode;
  };
  const Case cases[] = {
      {4, 5461, 78643, 78643, 200, true, kBlendNormal}, {4, 5461, 78643, 78643, 256, true, kBlendNormal},
      {4, 0, 98304, 70000, 256, true, kBlendNormal},    {4, 30000, -65536, 65536, 190, false, kBlendNormal},
      {4, 49152, 40000, 90000, 256, true, kBlendAdd},   {3, 9000, 65536, 65536, 200, true, kBlendNormal},
      {2, 12000, 90000, 90000, 256, true, kBlendNormal}, {2, 0, -70000, 50000, 160, false, kBlendMultiply},
  };
  // The generator runs on across levels, so each level sees different pictures. The reference is a
  // draw at the same level without kept samples, not the scalar level's result.
  for (u32 level = kSimdNone; level <= top; ++level) {
    SetSimdLevel(level);
    for (int i = 0; i < 16; ++i) {
      const Case& c = cases[i % 8];
      const int w = 9 + static_cast<int>(rng() % 60), h = 9 + static_cast<int>(rng() % 50);
      Canvas src = RandomCanvas(rng, w, h, c.bpp);
      std::vector<u8> alpha(static_cast<size_t>(w) * h);
      for (auto& a : alpha) a = static_cast<u8>(rng() % 3 == 0 ? 255 : rng());
      const u8* sa = c.alpha ? alpha.data() : nullptr;
      const Canvas start = RandomCanvas(rng, 110, 90, c.bpp);
      i32 x16 = static_cast<i32>((20 + rng() % 70) << 16), y16 = static_cast<i32>((15 + rng() % 60) << 16);
      const Rect split[2] = {{0, 0, 110, 31}, {static_cast<i32>(rng() % 50), 31, 110, 90}};
      // These cut the canvas at other rows and columns than split does, so samples kept by one
      // division are used by another.
      const Rect other[2] = {{20, 10, 90, 60}, {0, 60, 110, 90}};
      TransformSamples kept;
      // Captures by reference, so later changes to the source bytes and to x16 take effect in the
      // next call. Each call starts from the same background and returns the finished bytes.
      auto draw = [&](const Rect* parts, int count, TransformSamples* samples) {
        Canvas dst = start;
        TransformBltParams p = MakeParams(dst, src, sa, c.op, x16, y16, c.scaleX, c.scaleY, c.angle);
        p.samples = samples;
        // Called once per draw and before its first part, not once per part, so all parts belong
        // to one draw.
        if (samples) samples->StartDraw();
        if (count == 0) TransformBlit(&p, c.mode, nullptr, false);
        for (int k = 0; k < count; ++k) TransformBlit(&p, c.mode, nullptr, false, &parts[k]);
        return dst.bits;
      };
      const int parts = i % 2 ? 2 : 0;
      const std::string what = "case " + std::to_string(i) + " level " + SimdLevelName(level);
      const std::vector<u8> sampled = draw(split, parts, nullptr);
      ASSERT_NE(sampled, start.bits) << what << " drew nothing";
      // Repeating the draw compares both the draws that sample the source and those that can use
      // what was kept.
      for (int n = 0; n < 3; ++n) ASSERT_EQ(draw(split, parts, &kept), sampled) << what << " draw " << n;
      // Only the vector rows keep samples; the scalar walk is the reference.
      EXPECT_EQ(kept.IsFilled(), level != kSimdNone) << what;
      ASSERT_EQ(draw(other, 2, &kept), draw(other, 2, nullptr)) << what << " other parts";
      // Multiplying by 7 and adding 1 changes every byte value, since 6b + 1 is odd and so never a
      // multiple of 256.
      for (auto& b : src.bits) b = static_cast<u8>(b * 7 + 1);
      // The source was rewritten in place, so its address, size and placement look the same as
      // before. The caller has to clear the samples itself.
      kept.Clear();
      ASSERT_EQ(draw(split, parts, &kept), draw(split, parts, nullptr)) << what << " new source";
      ASSERT_EQ(draw(split, parts, &kept), draw(split, parts, nullptr)) << what << " new source kept";
      // One pixel to the right, this time without Clear: the samples must notice the new position
      // themselves, and one draw there must not leave them filled.
      x16 += 1 << 16;
      ASSERT_EQ(draw(split, parts, &kept), draw(split, parts, nullptr)) << what << " moved";
      EXPECT_FALSE(kept.IsFilled()) << what;
    }
  }
  SetSimdLevel(top);
}
