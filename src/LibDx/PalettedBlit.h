// Blitters for 8-bit paletted images, installed for the display depth.
#pragma once
#include "LibApp/Types.h"

class CDDS;

struct PalettedImage {
  i32 width;
  i32 height;
  const u8* const* rows;       // palette indices, one pointer per row
  const u8* const* alphaRows;  // alpha values (the alpha variant only)
  const u8* palette;           // 3 bytes per entry: red, green, blue
};

// -1 when the surface cannot be locked, else 0.
using PalettedBlitFn = i32 (*)(const PalettedImage* image, CDDS* surface, i32 x, i32 y, i32 transparentIndex);
using PalettedAlphaBlitFn = i32 (*)(const PalettedImage* image, CDDS* surface, i32 x, i32 y);

// The pair installed in the live LibDx context: the 24/32-bit pair until
// SelectPalettedBlitters is called.
i32 PalettedBlit(const PalettedImage* image, CDDS* surface, i32 x, i32 y, i32 transparentIndex);
i32 PalettedBlitAlpha(const PalettedImage* image, CDDS* surface, i32 x, i32 y);

// Installs the 24/32-bit pair for 24 bits and more, else the 16-bit pair.
void SelectPalettedBlitters(u32 displayBits);

i32 PalettedBlit16(const PalettedImage* image, CDDS* surface, i32 x, i32 y, i32 transparentIndex);
i32 PalettedBlit24(const PalettedImage* image, CDDS* surface, i32 x, i32 y, i32 transparentIndex);
i32 PalettedBlitAlpha16(const PalettedImage* image, CDDS* surface, i32 x, i32 y);
i32 PalettedBlitAlpha24(const PalettedImage* image, CDDS* surface, i32 x, i32 y);
