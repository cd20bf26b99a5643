// Radial ripple: pixels displaced along the axes by a sine of their distance
// from a centre.
#pragma once
#include "LibDx/AreaList.h"

class CDDS;

// Centre relative to the processed rectangle; amplitudes in 16.16 pixels;
// frequency in table steps per pixel of distance x 65536; phase 65536 = a turn.
bool FilterZigzag(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, i32 centreX, i32 centreY,
                  i32 amplitudeX, i32 amplitudeY, i32 frequency, u32 phase);
