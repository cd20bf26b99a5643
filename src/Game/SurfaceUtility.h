// Whole-surface helpers of the utility layer: copying a frame with its alpha
// plane and mosaic areas, and darkening what lies behind a modal screen.
#pragma once
#include "LibDx/DDS.h"

// Nothing when dst is src; else src onto dst at (0, 0) with both alpha planes
// (Copy), then dst's mosaic areas become a copy of src's.
bool CopySurface(CDDS* dst, CDDS* src);
// Multiplies the whole surface by the colour 0xC8C8C8.
bool DimSurface(CDDS* surface);
