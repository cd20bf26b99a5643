// Hue turn and saturation scaling through the integer HLS model.
#pragma once
#include "LibDx/AreaList.h"

class CDDS;

// hueShift is added modulo 256; saturation -256 (gray) .. 0 (unchanged) .. 256 (full), not clamped.
bool FilterHueSaturation(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas,
                         i32 hueShift, i32 saturation);
