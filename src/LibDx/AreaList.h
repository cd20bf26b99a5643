// The update list of the frame being drawn, as the list blitters and the
// image filters take it: a count and an array of rectangles.
#pragma once
#include "Game/FrameCompositor.h"

using AreaList = FrameUpdateList;
