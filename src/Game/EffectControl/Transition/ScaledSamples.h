// Which source column each target column and which source row each target
// row samples in an unturned scaled draw (BlendBltTransform at angle 0), as
// the transform blitter itself gives them: it is run on a one-row and a
// one-column probe whose pixels hold their own positions. A transition that
// redraws such a picture row by row uses these to stay pixel for pixel with
// the whole draw.
#pragma once
#include <vector>

#include "LibApp/Types.h"

class CDDS;

struct ScaledSamples {
  Rect bounds{0, 0, 0, 0};
  std::vector<i32> cols;  // by target column; -1 where nothing is drawn
  std::vector<i32> rows;  // by target row
};

// False when the draw samples nothing or the probe cannot tell.
bool ProbeScaledSamples(ScaledSamples* out, i32 targetWidth, i32 targetHeight, i32 srcWidth, i32 srcHeight, i32 x16,
                        i32 y16, i32 scaleX, i32 scaleY);

namespace transition_detail {

// The growing roll flip: the old frame over the target (which holds the new
// scene), then the scene, copied to scene first, scaled by scale across or
// down about the centre.
void FlipGrowWhole(CDDS* target, CDDS* old, CDDS* scene, bool horizontal, i32 scale);
// The same across, row by row: each row is its own old row with the scene's
// row scaled over it, so the scene needs no copy of the whole frame. False
// (nothing drawn) when that does not apply.
bool FlipGrowAcrossInRows(CDDS* target, CDDS* old, i32 scale);

}  // namespace transition_detail
