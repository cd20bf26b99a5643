// The HLS rows of 32-bit pixels as byte planes, 64 pixels a step, on
// processors with AVX-512 byte permutes; same exact results as RgbToHls and
// HlsToRgb. Only bytes 0 to 2 of each pixel are written.
#pragma once
#include "LibFilter/FilterImage.h"
#include "LibFilter/HlsRows.h"

// True when this processor runs the planes.
bool HlsPlanesAvailable();

// Every row of a 4-byte image, any width; the saturation within -256..256.
void RunHlsPlanes(const FilterImage& im, HlsRowOp op, i32 hueShift, i32 saturation);
