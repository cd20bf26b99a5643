// Brightness: an offset in 8-bit units added to every channel with clamping.
#pragma once
#include "LibDx/AreaList.h"

class CDDS;

bool FilterBrightness(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas, i32 offset);
