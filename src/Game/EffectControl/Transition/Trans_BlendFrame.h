// Whole-frame blends of the cross-fades and the dissolve, drawn with one
// kernel call when the frames' rows follow each other without a gap.
#pragma once
#include "LibApp/Types.h"

class CDDS;

namespace transition_detail {

// out = src blended over back by opacity (kBlendSwapBit: back over src), for
// three frames of one size and pixel size: in place (out == back) as BlendBlt
// of the whole frame gives it, into another surface as BlendOnto gives it.
// False, with nothing drawn, when the frames do not qualify (other sizes or
// depths, alpha planes on a drawn-into-another-surface call, Copy or an
// unknown mode); the caller then takes the general path.
bool BlendFrames(CDDS* out, CDDS* back, CDDS* src, u32 opacity, u32 mode);

}  // namespace transition_detail
