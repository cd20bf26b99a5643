// The HLS filters' rows of 32-bit pixels, sixteen pixels a step in vector
// lanes, with the exact integer results of RgbToHls and HlsToRgb.
#pragma once
#include "LibFilter/FilterImage.h"

enum HlsRowOp : u32 { kHlsHueSaturation = 0, kHlsBrightnessInvert = 1 };

// False when the parameters are outside what the lanes cover (a saturation
// beyond -256..256); the caller then runs the scalar loop.
bool RunHlsRows32(const FilterImage& im, HlsRowOp op, i32 hueShift, i32 saturation);
