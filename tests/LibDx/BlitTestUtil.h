// Small helpers for driving the blit kernels on hand-made pixels.
#pragma once
#include <cstring>
#include <vector>

#include "LibDx/BlendParams.h"
#include "LibDx/BlendRows.h"
#include "LibDx/BlitLoops.h"

namespace blit_test {

constexpr u32 kR565 = 0xF800, kG565 = 0x07E0, kB565 = 0x001F;
constexpr u32 kR555 = 0x7C00, kG555 = 0x03E0, kB555 = 0x001F;

// One pixel through the axis-aligned kernel of a set. Alpha -1 means no plane.
struct PixelRun {
  u8 src[4] = {};
  u8 dst[4] = {};
  int srcAlpha = -1;
  int dstAlpha = -1;
  u8 outAlpha = 0xEE;
  u32 masks[3] = {0xFF0000, 0xFF00, 0xFF};

  void Run(const BlendKernelTable& table, u32 mode, u32 bpp, i32 opacity) {
    u8 sa = static_cast<u8>(srcAlpha), da = static_cast<u8>(dstAlpha);
    BlendBltParams p{};
    p.width = 1;
    p.height = 1;
    p.bytesPerPixel = bpp;
    p.srcBits = src;
    p.srcPitch = 4;
    p.srcAlpha = srcAlpha >= 0 ? &sa : nullptr;
    p.srcAlphaPitch = 1;
    p.backBits = dst;
    p.backPitch = 4;
    p.backAlpha = dstAlpha >= 0 ? &da : nullptr;
    p.backAlphaPitch = 1;
    p.outBits = dst;
    p.outPitch = 4;
    outAlpha = dstAlpha >= 0 ? da : 0xEE;
    p.outAlpha = dstAlpha >= 0 ? &outAlpha : nullptr;
    p.outAlphaPitch = 1;
    p.opacity = opacity;
    p.redMask = masks[0];
    p.greenMask = masks[1];
    p.blueMask = masks[2];
    table[mode][bpp](&p);
  }
  void Set16(u32 s, u32 d) {
    src[0] = static_cast<u8>(s);
    src[1] = static_cast<u8>(s >> 8);
    dst[0] = static_cast<u8>(d);
    dst[1] = static_cast<u8>(d >> 8);
    masks[0] = kR565;
    masks[1] = kG565;
    masks[2] = kB565;
  }
  u32 Out16() const { return dst[0] | (dst[1] << 8); }
};

// Runs a check once per vector level the processor supports, plus scalar.
template <class F>
void ForEachSimdLevel(F f) {
  const u32 top = GetSupportedSimdLevel();
  for (u32 level = 0; level <= top; ++level) {
    SetSimdLevel(level);
    f(level);
  }
  SetSimdLevel(top);
}

}  // namespace blit_test
