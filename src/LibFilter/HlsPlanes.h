// The HLS rows of 32-bit pixels as byte planes, 64 pixels a step, on
// processors with AVX-512 byte permutes (the kSimdAvx512Vbmi level); same
// exact results as RgbToHls and HlsToRgb. Only bytes 0 to 2 of each pixel are
// written.
#pragma once
#include "LibFilter/FilterImage.h"
#include "LibFilter/HlsRows.h"

// Every row of a 4-byte image, any width; the saturation within -256..256.
void RunHlsPlanes(const FilterImage& im, HlsRowOp op, i32 hueShift, i32 saturation);
