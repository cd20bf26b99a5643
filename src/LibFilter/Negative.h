// Negative: every colour channel complemented.
#pragma once
#include "LibDx/AreaList.h"

class CDDS;

bool FilterNegative(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas);
