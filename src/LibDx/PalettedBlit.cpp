/*
 * Draws 8-bit paletted images onto a surface, with a transparent index or with per-pixel alpha.
 * SelectPalettedBlitters puts a pair of functions for the display depth in the context, and
 * PalettedBlit and PalettedBlitAlpha call through it. The four blitters share Walk, which locks
 * the surface, clips, and hands each remaining pixel to a small function that converts or blends
 * it. The channel layout comes from the display format, while the pixel size comes from the locked
 * surface.
 */
#include "LibDx/PalettedBlit.h"

#include <cstring>

#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"
#include "LibDx/LibDxContext.h"

void SelectPalettedBlitters(u32 displayBits) {
  LibDxContext::PalettedBlitters& installed = LibDx().paletted;
  if (displayBits >= 24) {
    installed.blit = PalettedBlit24;
    installed.blitAlpha = PalettedBlitAlpha24;
  } else {
    installed.blit = PalettedBlit16;
    installed.blitAlpha = PalettedBlitAlpha16;
  }
}

i32 PalettedBlit(const PalettedImage* image, CDDS* surface, i32 x, i32 y, i32 transparentIndex) {
  return LibDx().paletted.blit(image, surface, x, y, transparentIndex);
}

i32 PalettedBlitAlpha(const PalettedImage* image, CDDS* surface, i32 x, i32 y) {
  return LibDx().paletted.blitAlpha(image, surface, x, y);
}

namespace {

// Cuts each channel to its width and shifts it into place. In 5-6-5, (255, 128, 8) becomes 31, 32,
// 1 and packs to 0xFC01.
u32 Pack16(const DisplayFormatInfo& f, const u8* rgb) {
  return (static_cast<u32>(rgb[0] >> f.redReduce) << f.redPos) | (static_cast<u32>(rgb[1] >> f.greenReduce) << f.greenPos) |
         (static_cast<u32>(rgb[2] >> f.blueReduce) << f.bluePos);
}

// Walks the image's pixels that lie on the surface (the image may reach past
// its edges: those pixels are skipped).
template <bool Alpha, class Pixel>
i32 Walk(const PalettedImage* image, CDDS* surface, i32 x, i32 y, Pixel pixel) {
  u8* bits;
  i32 pitch;
  u32 bitCount = 0;
  if (!image || !surface || !surface->LockAndGetBitCount(&bits, &pitch, &bitCount, nullptr)) return -1;
  const i32 bpp = static_cast<i32>(bitCount / 8);
  const i64 w = surface->GetWidth(), h = surface->GetHeight();
  for (i32 r = 0; r < image->height; ++r) {
    const i64 dy = static_cast<i64>(y) + r;
    if (dy < 0 || dy >= h) continue;
    const u8* row = image->rows[r];
    const u8* alpha = Alpha ? image->alphaRows[r] : nullptr;
    for (i32 c = 0; c < image->width; ++c) {
      const i64 dx = static_cast<i64>(x) + c;
      if (dx < 0 || dx >= w) continue;
      pixel(bits + dy * pitch + dx * bpp, row[c], alpha ? alpha[c] : 255, bpp);
    }
  }
  surface->Unlock(nullptr);
  return 0;
}

void Store(const DisplayFormatInfo& f, u8* p, const u8* rgb, i32 bpp) {
  if (bpp == 2) {
    const u16 v = static_cast<u16>(Pack16(f, rgb));
    std::memcpy(p, &v, 2);
    return;
  }
  // Bit positions become byte offsets, so red at bit 16 goes to byte 2; a fourth byte is left
  // alone.
  p[f.redPos / 8] = rgb[0];
  p[f.greenPos / 8] = rgb[1];
  p[f.bluePos / 8] = rgb[2];
}

}  // namespace

i32 PalettedBlit16(const PalettedImage* image, CDDS* surface, i32 x, i32 y, i32 transparentIndex) {
  const DisplayFormatInfo f = DisplayFormat();
  return Walk<false>(image, surface, x, y, [&](u8* p, u8 index, u8, i32 bpp) {
    // A negative transparentIndex matches no index, so every pixel is drawn.
    if (index == transparentIndex) return;
    // Only 2-byte pixels are written; on a surface of another depth nothing is drawn, though the
    // result is still 0.
    if (bpp == 2) Store(f, p, image->palette + index * 3, 2);
  });
}

i32 PalettedBlit24(const PalettedImage* image, CDDS* surface, i32 x, i32 y, i32 transparentIndex) {
  const DisplayFormatInfo f = DisplayFormat();
  return Walk<false>(image, surface, x, y, [&](u8* p, u8 index, u8, i32 bpp) {
    if (index == transparentIndex) return;
    if (bpp >= 3) Store(f, p, image->palette + index * 3, bpp);
  });
}

i32 PalettedBlitAlpha16(const PalettedImage* image, CDDS* surface, i32 x, i32 y) {
  const DisplayFormatInfo f = DisplayFormat();
  u32 masks[3];
  GetDisplayChannelMasks(&masks[0], &masks[1], &masks[2]);
  return Walk<true>(image, surface, x, y, [&](u8* p, u8 index, u8 a, i32 bpp) {
    if (a == 0 || bpp != 2) return;
    const u8* rgb = image->palette + index * 3;
    // The blend below divides by 256, so alpha 255 would stop just short of the colour; it is
    // copied instead.
    if (a == 255) {
      Store(f, p, rgb, 2);
      return;
    }
    const i32 colour = static_cast<i32>(Pack16(f, rgb));
    u16 D16;
    std::memcpy(&D16, p, 2);
    const i32 D = D16;
    u32 out = 0;
    for (u32 m : masks) {
      const i32 mi = static_cast<i32>(m);
      // Channels blend in place. Red 31 over 0 at alpha 128 gives (0xF800 * 128) >> 8 = 0x7C00,
      // which the mask cuts to 0x7800, or 15.
      out |= static_cast<u32>(((((colour & mi) - (D & mi)) * a) >> 8) + D) & m;
    }
    const u16 v = static_cast<u16>(out);
    std::memcpy(p, &v, 2);
  });
}

i32 PalettedBlitAlpha24(const PalettedImage* image, CDDS* surface, i32 x, i32 y) {
  const DisplayFormatInfo f = DisplayFormat();
  const u32 pos[3] = {f.redPos / 8u, f.greenPos / 8u, f.bluePos / 8u};
  return Walk<true>(image, surface, x, y, [&](u8* p, u8 index, u8 a, i32 bpp) {
    if (a == 0 || bpp < 3) return;
    const u8* rgb = image->palette + index * 3;
    if (a == 255) {
      Store(f, p, rgb, bpp);
      return;
    }
    for (int c = 0; c < 3; ++c) {
      const i32 b = p[pos[c]];
      // From 100 towards 200 at alpha 128: 100 + ((100 * 128) >> 8) = 150.
      p[pos[c]] = static_cast<u8>(b + (((rgb[c] - b) * a) >> 8));
    }
  });
}
