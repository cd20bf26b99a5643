// The HLS filters' rows of 32-bit pixels in vector code, with the exact
// integer results of RgbToHls and HlsToRgb.
#pragma once
#include "LibFilter/FilterImage.h"

enum HlsRowOp : u32 { kHlsHueSaturation = 0, kHlsBrightnessInvert = 1 };

// The vector forms: 32-bit lanes, 4, 8 or 16 to a register, or byte planes
// of 64 pixels.
enum HlsKernel : u32 { kHlsKernelLanes4 = 0, kHlsKernelLanes8, kHlsKernelLanes16, kHlsKernelPlanes };

bool HlsKernelAvailable(HlsKernel kernel);
// The widest form this processor has, within the blitter's vector level.
HlsKernel BestHlsKernel();

// False when the kernel is not available or the parameters are outside what
// the vector code covers (a saturation beyond -256..256).
bool RunHlsRowsWith(HlsKernel kernel, const FilterImage& im, HlsRowOp op, i32 hueShift, i32 saturation);

// False when the parameters are outside what the lanes cover (a saturation
// beyond -256..256); the caller then runs the scalar loop.
bool RunHlsRows32(const FilterImage& im, HlsRowOp op, i32 hueShift, i32 saturation);
