// The in-story system commands every waiting action runs first (Story) and
// the script commands that act on the story as a whole.
#pragma once
#include "LibGame/GameTask.h"

// True when it handled this frame (*result is what the caller returns);
// false when the caller's own wait goes on. resume is the wait to come back
// to after the backlog or a screen.
bool Story(i32* result, bool suppress, GameTask* task, TaskProc resume);

// The message shown when the player asks for a screen this build lacks.
const char* UnavailableScreenText(u32 trayCode);
// Tells the player (traced, in the message dialog) that the screen of the
// tray code is not there.
void RefuseScreen(u32 trayCode);
// The backlog over the story: a short fade, the windows hidden, the backlog,
// the windows back, then the task goes on with back.
void StartBackLogFromWait(GameTask* task, TaskProc back);

i32 ScriptSetFileMark2(GameTask* task);
i32 ScriptSetFileMark1(GameTask* task);
i32 ScriptSceneTitle(GameTask* task);
i32 ScriptSceneStackPush(GameTask* task);
i32 ScriptSceneStackPop(GameTask* task);
i32 ScriptSceneStackClear(GameTask* task);
i32 ScriptSetSceneValue(GameTask* task);
i32 ScriptReturnScene(GameTask* task);
i32 ScriptReturnRootScene(GameTask* task);
i32 ScriptWaitClick(GameTask* task);
i32 ScriptGetSystemSetting(GameTask* task);
i32 ScriptEnding(GameTask* task);
i32 ScriptAskSave(GameTask* task);
i32 ScriptSetSceneFlag(GameTask* task);
i32 ScriptEndReplay(GameTask* task);
i32 ScriptIsReplay(GameTask* task);
i32 ScriptReturnToTitle(GameTask* task);
i32 ScriptPlayMovie(GameTask* task);
i32 ScriptSetClearFlag(GameTask* task);
i32 ScriptTPRecovery(GameTask* task);
i32 ScriptGetChoiceOrder(GameTask* task);

// Mode ends of the two replays (the return action is stored at the start).
i32 EndReplayAction(GameTask* task);
i32 EndExtraPlayAction(GameTask* task);
