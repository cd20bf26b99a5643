// Row converters of the PNG reader: one template per source layout and
// destination pixel size, chosen once per target.
#pragma once
#include "LibGaf/Codec.h"

enum PngSourceLayout : u32 { kSrcGray, kSrcGrayAlpha, kSrcRgb, kSrcRgba, kSrcPalette, kSrcLayoutCount };

using PngPalette = u8[256][3];
using PngRowConverter = int (*)(const u8* src, u8* dst, u32 width, const PngTarget& t, const PngPalette& palette);

// [layout][converter index 0..5]; index 1..4 convert to pixels of that many bytes.
extern const PngRowConverter kPngRowConverters[kSrcLayoutCount][6];
// The converter of a prepared target: the table's, or an equivalent one that
// stores whole bytes when every channel mask is one byte of the pixel.
PngRowConverter PngSelectRowConverter(u32 layout, const PngTarget& t);
// Palette table fillers (kind 8) by bytes per pixel (index 0: nothing).
int PngConvertPalette(u8* dst, const PngTarget& t, const PngPalette& palette, u32 count);
