// Gray scale: every channel becomes the pixel's luma.
#pragma once
#include "LibDx/AreaList.h"

class CDDS;

// BT.601 weights in 16-bit fixed point, from 8-bit channels.
inline i32 Luma(i32 r, i32 g, i32 b) { return (19595 * r + 38469 * g + 7472 * b) >> 16; }

bool FilterGrayScale(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas);
