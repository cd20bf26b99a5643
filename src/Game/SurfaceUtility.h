// Whole-surface helpers of the utility layer: copying a frame with its alpha
// plane and mosaic areas, darkening what lies behind a modal screen, and the
// area copy the compositor recomposes frames with.
#pragma once
#include "LibDx/DDS.h"

// Nothing when dst is src; else src onto dst at (0, 0) with both alpha planes
// (Copy), then dst's mosaic areas become a copy of src's.
bool CopySurface(CDDS* dst, CDDS* src);
// Multiplies the whole surface by the colour 0xC8C8C8.
bool DimSurface(CDDS* surface);
// Copies the pixels of each rectangle from src to the same place of dst,
// clipped to both surfaces; null rects copy everything. Alpha planes are left.
bool CopySurfaceRects(CDDS* dst, CDDS* src, const Rect* rects, u32 count);
