// Mosaic: blocks tiled from the top-left corner, each filled with the pixel
// at its middle.
#pragma once
#include "LibDx/AreaList.h"

class CDDS;

// A block size below 1 counts as 1.
bool FilterMosaic(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, i32 blockWidth, i32 blockHeight);
