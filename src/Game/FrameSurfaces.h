// The frame compositor's surfaces as the stage draws through them.
#pragma once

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
