// The HLS filters' rows of 32-bit pixels in vector code, with the exact
// integer results of RgbToHls and HlsToRgb.
#pragma once
#include "LibFilter/FilterImage.h"

enum HlsRowOp : u32 { kHlsHueSaturation = 0, kHlsBrightnessInvert = 1 };

// Runs the rows at the current vector level: 32-bit lanes, 4 to a register
// (SSE2 and SSSE3), or byte planes of 32 pixels (AVX2 and up). False at the scalar level or when the parameters are
// outside what the vector code covers (a saturation beyond -256..256); the
// caller then runs the scalar loop.
bool RunHlsRows32(const FilterImage& im, HlsRowOp op, i32 hueShift, i32 saturation);
