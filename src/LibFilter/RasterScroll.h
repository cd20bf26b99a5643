// Raster scroll: each row moved sideways by its own offset, the uncovered end
// filled with the row's edge pixel; and the sine table of offsets the modules pass.
#pragma once
#include "LibDx/AreaList.h"

class CDDS;

// rowOffsets: one per source row, indexed by the source row number; positive moves right.
bool FilterRasterScroll(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const i32* rowOffsets);

// out[i] = (SineTable[(p_i >> 6) & 1023] x amplitude) >> 30, p_0 = phase, p_(i+1) = p_i + step.
bool MakeRasterScrollOffsets(i32* out, i32 count, u32 phase, u32 step, i32 amplitude);
