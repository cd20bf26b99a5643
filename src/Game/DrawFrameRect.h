// The outline of a rectangle drawn with a device context's current pen.
#pragma once
#include "LibApp/Types.h"

namespace plat {
struct SurfaceDC;
}

// From (left, top) through (right - 1, top), (right - 1, bottom - 1) and
// (left, bottom - 1) back to (left, top): the rectangle's own edge pixels.
// A null rectangle or context traces and gives false.
bool DrawFrameRect(const Rect* rect, plat::SurfaceDC* dc);
