// The vector row kernels against the scalar PixelOp loops, bit for bit, on
// random pixels, weights and row lengths.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "BlitTestUtil.h"

using namespace blit_test;

namespace {

// One set of random test input, shared unchanged by the scalar run and each vector run. Rows of
// pixels are pitch bytes apart. The alpha planes have no stored pitch: RunBlend and RunFill assume
// w + 1 bytes per row, so whoever builds a Frame must size srcA and dstA that way.
struct Frame {
  int w, h, bpp, pitch;
  std::vector<u8> src, dst, srcA, dstA;
};

Frame MakeFrame(std::mt19937& rng, int w, int h, int bpp) {
  // Three spare bytes per row make the pitch differ from the packed width. The padding is filled
  // with random bytes as well and compared with the rest, so a vector kernel that writes past a
  // row's end, where the scalar loop does not, shows up as a difference.
  Frame f{w, h, bpp, w * bpp + 3, {}, {}, {}, {}};
  auto fill = [&](std::vector<u8>& v, size_t n) {
    v.resize(n);
    for (auto& b : v) {
      // Plenty of the edge values 0 and 255.
      u32 r = rng();
      // The low three bits choose the case and bits 8 to 15 supply the value, so the choice
      // doesn't skew the byte. One draw in eight gives 0 and one in eight gives 255; r = 0x1234
      // has low bits 4 and so gives 0x12.
      b = (r & 7) == 0 ? 0 : (r & 7) == 1 ? 255 : static_cast<u8>(r >> 8);
    }
  };
  fill(f.src, static_cast<size_t>(f.pitch) * h);
  fill(f.dst, static_cast<size_t>(f.pitch) * h);
  fill(f.srcA, static_cast<size_t>(w + 1) * h);
  fill(f.dstA, static_cast<size_t>(w + 1) * h);
  return f;
}

struct Result {
  std::vector<u8> dst, dstA;
};

// Runs one blend kernel in place: backdrop and output are the same buffer. The kernel set isn't a
// parameter, as the caller picks it beforehand with SetSimdLevel.
Result RunBlend(const Frame& in, const BlendKernelTable& table, u32 mode, bool srcAlpha, bool dstAlpha, i32 op,
                const u32 masks[3]) {
  // The destination is copied out of the frame because the kernel overwrites it, so each run
  // starts from identical pixels.
  Result r{in.dst, in.dstA};
  BlendBltParams p{};
  p.width = in.w;
  p.height = in.h;
  p.bytesPerPixel = static_cast<u32>(in.bpp);
  p.srcBits = in.src.data();
  p.srcPitch = in.pitch;
  // A null plane makes the kernel work without per-pixel alpha. When dstAlpha is false, r.dstA
  // comes back as the plain copy of the input.
  p.srcAlpha = srcAlpha ? in.srcA.data() : nullptr;
  p.srcAlphaPitch = in.w + 1;
  p.backBits = r.dst.data();
  p.backPitch = in.pitch;
  p.backAlpha = dstAlpha ? r.dstA.data() : nullptr;
  p.backAlphaPitch = in.w + 1;
  p.outBits = r.dst.data();
  p.outPitch = in.pitch;
  p.outAlpha = dstAlpha ? r.dstA.data() : nullptr;
  p.outAlphaPitch = in.w + 1;
  p.opacity = op;
  p.redMask = masks[0];
  p.greenMask = masks[1];
  p.blueMask = masks[2];
  // The second index is the byte count itself, not a position counted from zero, so bpp has to be
  // 2, 3 or 4 here.
  table[mode][in.bpp](&p);
  return r;
}

// Counterpart of RunBlend for a solid colour. There is no source picture, so in.src goes unused
// and in.srcA serves as the mask, which lets one Frame feed both kinds of kernel.
Result RunFill(const Frame& in, u32 mode, bool mask, bool dstAlpha, i32 op, u32 colour, const u32 masks[3]) {
  Result r{in.dst, in.dstA};
  FillMaskParams p{};
  p.width = in.w;
  p.height = in.h;
  p.bytesPerPixel = static_cast<u32>(in.bpp);
  p.backBits = r.dst.data();
  p.backPitch = in.pitch;
  p.backAlpha = dstAlpha ? r.dstA.data() : nullptr;
  p.backAlphaPitch = in.w + 1;
  p.outBits = r.dst.data();
  p.outPitch = in.pitch;
  p.outAlpha = dstAlpha ? r.dstA.data() : nullptr;
  p.outAlphaPitch = in.w + 1;
  p.colour = colour;
  p.mask = mask ? in.srcA.data() : nullptr;
  p.maskPitch = in.w + 1;
  p.opacity = op;
  p.redMask = masks[0];
  p.greenMask = masks[1];
  p.blueMask = masks[2];
  GetFillMaskTable()[mode][in.bpp](&p);
  return r;
}

// Masks are in red, green, blue order, as RunBlend and RunFill unpack them. This set serves both
// the 24-bit and the 32-bit runs.
const u32 kMasks32[3] = {0xFF0000, 0xFF00, 0xFF};
const u32 kMasks565[3] = {kR565, kG565, kB565};
const u32 kMasks555[3] = {kR555, kG555, kB555};

}  // namespace

TEST(BlendRows, VectorKernelsMatchScalarBitForBit) {
  const u32 top = GetSupportedSimdLevel();
  if (top == kSimdNone) GTEST_SKIP() << "no vector kernels on this processor";
  // A fixed seed gives the same pixels on each run, so a failure can be reproduced.
  std::mt19937 rng(12345);
  const i32 opacities[] = {256, 255, 128, 1, 0, 77};
  int compared = 0;
  for (int bppIndex = 0; bppIndex < 4; ++bppIndex) {
    // Indexes 0 to 3 give 2, 3, 4 and 2 bytes: the 16-bit size comes up twice, first with the 565
    // masks and last with the 555 ones.
    const int bpp = bppIndex == 3 ? 2 : bppIndex + 2;
    const u32* masks = bppIndex == 3 ? kMasks555 : bpp == 2 ? kMasks565 : kMasks32;
    for (u32 mode = 0; mode < kBlendModeCount; ++mode) {
      // Widths run from 1 to 37, so some rows are shorter than a vector and others end in a
      // partial one.
      const int w = 1 + static_cast<int>(rng() % 37);
      const Frame f = MakeFrame(rng, w, 3, bpp);
      for (int fast = 0; fast < 2; ++fast) {
        const BlendKernelTable& table = fast ? GetFastBlendBltTable() : GetPlainBlendBltTable();
        // 0 uses no alpha plane, 1 the source plane only, 2 both source and destination planes.
        for (int alpha = 0; alpha < 3; ++alpha) {
          for (i32 op : opacities) {
            SetSimdLevel(kSimdNone);
            const Result want = RunBlend(f, table, mode, alpha > 0, alpha > 1, op, masks);
            // The loop relies on the levels being consecutive numbers, from kSimdSse2 up to the
            // highest one supported.
            for (u32 level = kSimdSse2; level <= top; ++level) {
              SetSimdLevel(level);
              const Result got = RunBlend(f, table, mode, alpha > 0, alpha > 1, op, masks);
              ASSERT_EQ(got.dst, want.dst) << "mode " << mode << " bpp " << bpp << " fast " << fast << " alpha "
                                           << alpha << " op " << op << " level " << level << " w " << w;
              ASSERT_EQ(got.dstA, want.dstA);
              ++compared;
            }
          }
        }
      }
      // The masked fill shares the row kernels.
      const u32 colour = rng() & (bpp == 2 ? 0xFFFF : 0xFFFFFF);
      // 0 fills without a mask, 1 with a mask, 2 with a mask and a destination alpha plane.
      for (int mask = 0; mask < 3; ++mask) {
        for (i32 op : opacities) {
          SetSimdLevel(kSimdNone);
          const Result want = RunFill(f, mode, mask > 0, mask > 1, op, colour, masks);
          for (u32 level = kSimdSse2; level <= top; ++level) {
            SetSimdLevel(level);
            const Result got = RunFill(f, mode, mask > 0, mask > 1, op, colour, masks);
            ASSERT_EQ(got.dst, want.dst) << "fill mode " << mode << " bpp " << bpp << " mask " << mask << " op " << op;
            ASSERT_EQ(got.dstA, want.dstA);
          }
        }
      }
    }
  }
  SetSimdLevel(top);
  // Guards against a hollow pass: if the level loop never ran, no ASSERT could fail.
  EXPECT_GT(compared, 0);
}

// Long rows with every byte value pair: the vector arithmetic has no overflow corner.
TEST(BlendRows, ExhaustiveChannelPairsAt24Bits) {
  const u32 top = GetSupportedSimdLevel();
  if (top == kSimdNone) GTEST_SKIP() << "no vector kernels on this processor";
  // The pixel rows are packed without padding, but the alpha planes still need 257 bytes per row
  // to suit RunBlend.
  Frame f{256, 256, 3, 256 * 3, {}, {}, {}, {}};
  f.src.resize(256 * 256 * 3);
  f.dst.resize(256 * 256 * 3);
  f.srcA.resize(257 * 256);
  f.dstA.resize(257 * 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      for (int c = 0; c < 3; ++c) {
        // Source follows the column and destination the row, so the 65536 pixels hold each pair of
        // channel values exactly once.
        f.src[(y * 256 + x) * 3 + c] = static_cast<u8>(x);
        f.dst[(y * 256 + x) * 3 + c] = static_cast<u8>(y);
      }
      // The exclusive or takes each weight once per row and once per column. At x = 200, y = 100
      // the kernel blends 200 over 100 with weight 172.
      f.srcA[y * 257 + x] = static_cast<u8>(x ^ y);
    }
  for (u32 mode = 0; mode < kBlendModeCount; ++mode) {
    for (int fast = 0; fast < 2; ++fast) {
      const BlendKernelTable& table = fast ? GetFastBlendBltTable() : GetPlainBlendBltTable();
      for (int alpha = 0; alpha < 2; ++alpha) {
        for (i32 op : {256, 200}) {
          SetSimdLevel(kSimdNone);
          const Result want = RunBlend(f, table, mode, alpha, false, op, kMasks32);
          for (u32 level = kSimdSse2; level <= top; ++level) {
            SetSimdLevel(level);
            const Result got = RunBlend(f, table, mode, alpha, false, op, kMasks32);
            ASSERT_EQ(got.dst, want.dst) << "mode " << mode << " fast " << fast << " alpha " << alpha << " op " << op
                                         << " level " << SimdLevelName(level);
          }
        }
      }
    }
  }
  SetSimdLevel(top);
}

// Pictures' alpha comes in runs of 0 and 255 with soft edges between: the
// vector rows take whole runs by a shortcut, which must give the weighted
// result exactly, at run edges on and off the vector width.
TEST(BlendRows, AlphaRunsMatchScalar) {
  const u32 top = GetSupportedSimdLevel();
  if (top == kSimdNone) GTEST_SKIP() << "no vector kernels on this processor";
  std::mt19937 rng(777);
  for (int bppIndex = 0; bppIndex < 4; ++bppIndex) {
    const int bpp = bppIndex == 3 ? 2 : bppIndex + 2;
    const u32* masks = bppIndex == 3 ? kMasks555 : bpp == 2 ? kMasks565 : kMasks32;
    Frame f = MakeFrame(rng, 150, 4, bpp);
    // Row y: runs of 0, 255 and soft values, the run length and start shifted by row.
    for (int y = 0; y < f.h; ++y) {
      // Runs are 16, 23, 30 and 37 pixels long in rows 0 to 3.
      const int run = 16 + 7 * y;
      for (int x = 0; x < f.w; ++x) {
        // Adding 3 * y cuts the first run short. Row 0 changes at 16, 32 and 48, all multiples of
        // 16; row 1 changes at 20, 43 and 66, since (20 + 3) / 23 is the first quotient to reach
        // 1.
        const int k = ((x + 3 * y) / run) % 3;
        f.srcA[static_cast<size_t>(y) * (f.w + 1) + x] = k == 0 ? 0 : k == 1 ? 255 : static_cast<u8>(rng());
      }
    }
    for (int fast = 0; fast < 2; ++fast) {
      const BlendKernelTable& table = fast ? GetFastBlendBltTable() : GetPlainBlendBltTable();
      for (u32 mode : {u32{kBlendNormal}, u32{kBlendAdd}, u32{kBlendMultiply}}) {
        for (i32 op : {256, 255, 100}) {
          SetSimdLevel(kSimdNone);
          const Result want = RunBlend(f, table, mode, true, false, op, masks);
          // The same alpha runs act as the fill's mask. For 16-bit pixels the colour is cut down
          // to 0x3456.
          const Result wantFill = RunFill(f, mode, true, false, op, 0x123456 & (bpp == 2 ? 0xFFFF : 0xFFFFFF), masks);
          for (u32 level = kSimdSse2; level <= top; ++level) {
            SetSimdLevel(level);
            ASSERT_EQ(RunBlend(f, table, mode, true, false, op, masks).dst, want.dst)
                << "mode " << mode << " bpp " << bpp << " fast " << fast << " op " << op << " level " << level;
            ASSERT_EQ(RunFill(f, mode, true, false, op, 0x123456 & (bpp == 2 ? 0xFFFF : 0xFFFFFF), masks).dst,
                      wantFill.dst)
                << "fill mode " << mode << " bpp " << bpp << " op " << op << " level " << level;
          }
        }
      }
    }
  }
  SetSimdLevel(top);
}

// The whole-vector kernels of the cross-fades (Normal and Dissolve at an
// opacity, Add and Dissolve opaque):
// rows long enough for several vectors and a tail, a separate backdrop, and
// 16-bit formats with narrow channels and one with a channel too wide for
// 16-bit lanes (which takes the general kernel).
TEST(BlendRows, OpacityRowsMatchScalarWithSeparateBackdrop) {
  const u32 top = GetSupportedSimdLevel();
  if (top == kSimdNone) GTEST_SKIP() << "no vector kernels on this processor";
  std::mt19937 rng(777);
  // Red has eight bits here and green and blue four each, against the five or six of the other
  // 16-bit layouts.
  const u32 kMasksWide[3] = {0xFF00, 0xF0, 0x0F};
  struct Format {
    int bpp;
    const u32* masks;
  } formats[] = {{4, kMasks32}, {3, kMasks32}, {2, kMasks565}, {2, kMasks555}, {2, kMasksWide}};
  for (const Format& fm : formats) {
    // At 2 bytes per pixel, 7 pixels make 14 bytes, less than one 16-byte vector; 16 pixels fill
    // whole ones, and 37 leave 10 bytes over.
    for (int w : {7, 16, 37, 70}) {
      const Frame f = MakeFrame(rng, w, 2, fm.bpp);
      // This takes the place of f.dst, which lends only its size.
      std::vector<u8> back(f.dst.size());
      for (auto& b : back) b = static_cast<u8>(rng());
      for (u32 mode : {static_cast<u32>(kBlendNormal), static_cast<u32>(kBlendAdd), static_cast<u32>(kBlendDissolve)}) {
        for (int fast = 0; fast < 2; ++fast) {
          const BlendKernelTable& table = fast ? GetFastBlendBltTable() : GetPlainBlendBltTable();
          for (i32 op : {0, 1, 77, 128, 254, 255, 256}) {
            auto run = [&]() {
              // The known fill value exposes pixels left unwritten and writes into the row padding
              // wherever the scalar run doesn't do the same. No alpha planes are set below, so
              // opacity alone is the weight.
              std::vector<u8> out(f.dst.size(), 0xA5);
              BlendBltParams p{};
              p.width = f.w;
              p.height = f.h;
              p.bytesPerPixel = static_cast<u32>(f.bpp);
              p.srcBits = f.src.data();
              p.srcPitch = f.pitch;
              p.backBits = back.data();
              p.backPitch = f.pitch;
              p.outBits = out.data();
              p.outPitch = f.pitch;
              p.opacity = op;
              p.redMask = fm.masks[0];
              p.greenMask = fm.masks[1];
              p.blueMask = fm.masks[2];
              table[mode][f.bpp](&p);
              return out;
            };
            SetSimdLevel(kSimdNone);
            const std::vector<u8> want = run();
            for (u32 level = kSimdSse2; level <= top; ++level) {
              SetSimdLevel(level);
              ASSERT_EQ(run(), want) << "mode " << mode << " bpp " << fm.bpp << " masks " << fm.masks[0] << " fast "
                                     << fast << " op " << op << " w " << w << " level " << level;
            }
          }
        }
      }
    }
  }
  SetSimdLevel(top);
}

// Normal and Dissolve at every weight, on 32 bits and on 16-bit formats of
// several layouts (565 and 555 either way round, wide and narrow channels):
// each lane's multiply and carry corner against the scalar loop.
TEST(BlendRows, WeightedRowsMatchScalarAtEveryOpacity) {
  const u32 top = GetSupportedSimdLevel();
  if (top == kSimdNone) GTEST_SKIP() << "no vector kernels on this processor";
  struct Format {
    int bpp;
    u32 masks[3];
  } formats[] = {{4, {0xFF0000, 0xFF00, 0xFF}}, {2, {kR565, kG565, kB565}}, {2, {kR555, kG555, kB555}},
                 {2, {kB565, kG565, kR565}},    {2, {0xFF00, 0xF0, 0x0F}},   {2, {0x0F00, 0xF0, 0x0F}},
                 {2, {0xFE00, 0x01F8, 0x07}}};
  std::mt19937 rng(2323);
  // An odd width leaves a tail after vectors of any even number of pixels.
  const i32 w = 1029, h = 2;
  // Pixels of channel extremes beside random ones.
  const u16 edges[] = {0x0000, 0xFFFF, 0x0820, 0xF7DF, 0x8410, 0x7BEF, 0x001F, 0xF800, 0x07E0};
  for (const Format& f : formats) {
    // Six spare bytes keep the pitch even, so 16-bit pixels stay aligned in both rows.
    const i32 pitch = w * f.bpp + 6;
    std::vector<u8> src(static_cast<size_t>(pitch * h)), back(src.size());
    // Buffers are filled in 16-bit units whatever the format, so a 32-bit pixel is made of two
    // separate draws.
    for (size_t i = 0; i + 1 < src.size(); i += 2) {
      const u32 r = rng();
      // About a quarter of the values come from the table, and the destination tests other bits of
      // r, so extremes also meet each other. With r = 0x50 the source takes entry 2, 0x0820, and
      // the destination entry 5, 0x7BEF.
      const u16 s = (r & 3) == 0 ? edges[(r >> 2) % 9] : static_cast<u16>(r >> 8);
      const u16 d = (r & 12) == 0 ? edges[(r >> 4) % 9] : static_cast<u16>(rng());
      std::memcpy(&src[i], &s, 2);
      std::memcpy(&back[i], &d, 2);
    }
    for (u32 mode : {static_cast<u32>(kBlendNormal), static_cast<u32>(kBlendDissolve)}) {
      for (int fast = 0; fast < 2; ++fast) {
        const BlendKernelTable& table = fast ? GetFastBlendBltTable() : GetPlainBlendBltTable();
        for (i32 op = 0; op <= 256; ++op) {
          // In place, the kernel overwrites the backdrop it is reading, so it must load pixels
          // before storing over them; the separate output covers the other case.
          for (bool inPlace : {true, false}) {
            auto run = [&]() {
              // A fresh copy of the backdrop is needed on each call, as the in-place run destroys
              // it.
              std::vector<u8> b = back, out(back.size(), 0xA5);
              BlendBltParams p{};
              p.width = w;
              p.height = h;
              p.bytesPerPixel = static_cast<u32>(f.bpp);
              p.srcBits = src.data();
              p.srcPitch = pitch;
              p.backBits = b.data();
              p.backPitch = pitch;
              p.outBits = inPlace ? b.data() : out.data();
              p.outPitch = pitch;
              p.opacity = op;
              p.redMask = f.masks[0];
              p.greenMask = f.masks[1];
              p.blueMask = f.masks[2];
              table[mode][f.bpp](&p);
              return inPlace ? b : out;
            };
            SetSimdLevel(kSimdNone);
            const std::vector<u8> want = run();
            for (u32 level = kSimdSse2; level <= top; ++level) {
              SetSimdLevel(level);
              ASSERT_EQ(run(), want) << "mode " << mode << " bpp " << f.bpp << " masks " << f.masks[0] << "/"
                                     << f.masks[1] << "/" << f.masks[2] << " fast " << fast << " op " << op
                                     << " in place " << inPlace << " level " << level;
            }
          }
        }
      }
    }
  }
  SetSimdLevel(top);
}
