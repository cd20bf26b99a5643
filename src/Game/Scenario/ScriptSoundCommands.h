// The sound script commands: music, sound effects, voices, the scene
// state's sound stack and the waits for an effect or a voice to end.
#pragma once
#include "LibGame/GameTask.h"

i32 ScriptBgmPlay(GameTask* task);
i32 ScriptBgmStop(GameTask* task);
i32 ScriptBgmChange(GameTask* task);
i32 ScriptBgmVolume(GameTask* task);
i32 ScriptSePlay(GameTask* task);
i32 ScriptSeStop(GameTask* task);
i32 ScriptSeVolume(GameTask* task);
i32 ScriptVoicePlay(GameTask* task);
i32 ScriptVoiceStop(GameTask* task);
i32 ScriptSoundPush(GameTask* task);
i32 ScriptSoundPop(GameTask* task);
i32 ScriptSoundStackClear(GameTask* task);
i32 ScriptWaitSoundEffect(GameTask* task);
i32 ScriptWaitVoice(GameTask* task);
