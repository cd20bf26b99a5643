// The HLS rows of 32-bit pixels at the kSimdAvx2 level and above: byte
// planes of 32 pixels, widened to words for the ramps and to floats for the
// two divisions only; same exact results as RgbToHls and HlsToRgb. Only bytes
// 0 to 2 of each pixel are written.
#pragma once
#include "LibFilter/FilterImage.h"
#include "LibFilter/HlsRows.h"

// Every row of a 4-byte image, any width; the saturation within -256..256.
void RunHlsWords(const FilterImage& im, HlsRowOp op, i32 hueShift, i32 saturation);
