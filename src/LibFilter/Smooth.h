// Box blur with separate horizontal and vertical radii (0..6), the window cut
// to the processed rectangle.
#pragma once
#include "LibDx/AreaList.h"

class CDDS;

constexpr i32 kSmoothMaxRadius = 6;

// A radius of 0 (after clamping) is traced and leaves the image as it was.
bool FilterSmooth(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, i32 radiusX, i32 radiusY);
