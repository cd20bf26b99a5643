// The music room: fourteen tracks inside the common sub-mode frame. Choosing a
// track fades the old music out and plays the new one looped; the frame's
// buttons switch to another sub-mode or leave the family.
#pragma once
#include "LibApp/Types.h"

class GameTask;

// Task actions on the root task: start returns 2 (the step runs in the same
// frame), the step 0 or -1, the leave hands the task to the sub-mode switch.
i32 StartMusicRoomAction(GameTask* task);
i32 MusicRoomStepAction(GameTask* task);
i32 LeaveMusicRoomAction(GameTask* task);
