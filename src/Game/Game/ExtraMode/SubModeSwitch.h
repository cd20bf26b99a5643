// The task action that starts the sub-mode the shared object names next.
#pragma once
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"

// 0 the extra menu on its first page, 1 the scene replay mode, 2 the music
// room, 5 the title with its opening skipped; the draw pass is off until the
// started screen turns it on. No shared object or another mode: -1.
i32 SubModeSwitchAction(GameTask* task);

// The gallery choice of the switch: a new extra menu on its first page.
i32 StartCgGalleryAction(GameTask* task);
