// Lightness inversion that keeps the hue.
#pragma once
#include "LibDx/AreaList.h"

class CDDS;

bool FilterBrightnessInvert(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas);
