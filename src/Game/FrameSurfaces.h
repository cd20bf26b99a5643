// The frame compositor's surfaces as the stage draws through them.
#pragma once
#include "LibDx/AreaList.h"

class CDDS;

// The surface the current draw layer draws into (the same object every time).
CDDS* GetDrawTarget();
// The one full-screen work surface.
CDDS* GetWorkSurface();
// The current frame: the picture shown last.
CDDS* GetCurrentFrame();
// For a task that covers its layer (GameTask::kCoversLayer), while it draws:
// the frame below when the compositor left the copy of it to the task; null
// when the draw target already holds what lies below.
CDDS* GetLayerBelow();
// For a task whose drawing on its layer is over in some rows: the next frame
// up, to copy those rows into ahead of the layer change (null: none), and the
// note of what was copied (FrameStack::GetFrameAhead, NoteCopiedAhead).
CDDS* GetFrameAhead();
void NoteCopiedAhead(const AreaList* areas);
