// One-pixel lines drawn with a pen through a surface's device context (the
// outlines of debug drawing and of owner-drawn buttons), and filled
// rectangles. A line runs from the current position up to,
// but not including, its end point, which becomes the current position;
// pixels outside the surface are skipped.
#pragma once
#include <cstdint>

#include "Platform/Surface.h"

namespace plat {

enum SurfacePenStyle : uint8_t {
  kPenSolid = 0,
  kPenDotted = 1,  // every other pixel, the pattern running on over joined lines
};

// colour is a COLORREF (0x00BBGGRR).
void SelectSurfacePen(SurfaceDC* dc, uint32_t colour, SurfacePenStyle style);
void SurfaceMoveTo(SurfaceDC* dc, int32_t x, int32_t y);
void SurfaceLineTo(SurfaceDC* dc, int32_t x, int32_t y);
// Fills the rectangle (clipped to the surface) with a COLORREF, as a brush
// would; the pen stays as it is.
void SurfaceFillRect(SurfaceDC* dc, const PixelRect& rect, uint32_t colour);
// The layout's pixel value of a COLORREF.
uint32_t ColourRefToPixel(PixelLayout layout, uint32_t colour);

}  // namespace plat
