// The update list of the frame being drawn, as the list blitters and the
// image filters take it: a count, the bounding rectangle and the array.
#pragma once
#include "LibApp/Types.h"

// The rectangles to redraw this frame (the frame compositor builds it).
struct FrameUpdateList {
  u32 count;
  Rect bounds;
  Rect* rects;
};

using AreaList = FrameUpdateList;
