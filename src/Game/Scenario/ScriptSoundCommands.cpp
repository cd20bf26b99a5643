/*
 * Runs the script commands for music, sound effects, voices and the scene's sound stack. A handler
 * decodes the current command where it has operands, passes them to the sound calls or the scene
 * peer, then moves on through ScriptCommandNext or gives up through TaskActionFailed. The two wait
 * commands instead install a step action that is called until the sound has ended and then
 * advances the script itself. Skip mode and a held fast-forward cut music fades to nothing and
 * leave out one-shot effects and voices.
 */
#include "Game/Scenario/ScriptSoundCommands.h"

#include <algorithm>

#include "Game/AppMode.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/Scenario/StoryCommands.h"
#include "Game/Scenario/StoryPeers.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SoundControl/VoicePlaybackFade.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibGame/InputPlus.h"
#include "Game/TaskUtility.h"

namespace {

constexpr u32 kMaxFade = 30000;
constexpr u32 kSoundStackDepth = 10;

// Reads the held state of the button, which is separate from skip mode, so callers test both.
bool FastForwardHeld() { return (g_InputPlus().GetHeld() & kButtonFastForward) != 0; }

// Music fades: at most 30 s, none when skipping or fast-forwarding.
u32 FadeTime(i64 time) {
  // The i64 parameter lets a signed time keep its sign: -5 gives 0 here instead of a huge unsigned
  // fade, and 45000 is cut to 30000 below.
  if (IsSkipMode() || FastForwardHeld() || time <= 0) return 0;
  return static_cast<u32>(std::min<i64>(time, kMaxFade));
}

bool Command(ScriptCommand* c) { return GetCurrentScriptCommand(c); }

// Passes itself to Story as the resume action, so a screen opened from the tray during the wait
// comes back to this step.
i32 SoundEffectWaitStep(GameTask* task) {
  StoryPeers& peers = GetStoryPeers();
  peers.textWindow->SetWaitState(0);
  peers.waitIcon->Show(0);
  peers.tray->SetButtons(3);
  i32 result = 0;
  // True means Story has used up this call, either for a tray command or for the auto mode wait,
  // and the effect is not looked at.
  if (Story(&result, true, task, SoundEffectWaitStep)) return result;
  if (!IsSePlaying(0)) {
    ScriptNextCommand(task);
    return 0;
  }
  // Only stops the effect. The script moves on in a later call, when IsSePlaying reports silence.
  if (IsWaitSkipInput() || IsSkipMode()) SeCommand(0, 0, false, 0, 256);
  return 0;
}

// Does not call Story, so tray commands are not polled while a voice is awaited. If no voice is
// playing, as after a voice left out by skipping, the first call already advances.
i32 VoiceWaitStep(GameTask* task) {
  if (!IsVoicePlaying(0)) {
    ScriptNextCommand(task);
    return 0;
  }
  if (IsWaitSkipInput()) VoiceCommand(0, 0, 0, false, 0);
  return 0;
}

}  // namespace

// The large operand is the music number and the small one the fade time.
i32 ScriptBgmPlay(GameTask* task) {
  ScriptCommand c;
  if (!Command(&c)) return TaskActionFailed(SRCPOS);
  StopAutoSkipOnInput();
  if (!BgmCommand(1, static_cast<i32>(c.operand), true, FadeTime(c.small), 256)) return TaskActionFailed(SRCPOS);
  return ScriptCommandNext(task);
}

i32 ScriptBgmStop(GameTask* task) {
  ScriptCommand c;
  if (!Command(&c)) return TaskActionFailed(SRCPOS);
  StopAutoSkipOnInput();
  if (!BgmCommand(0, static_cast<i32>(c.operand), false, FadeTime(c.small), 256)) return TaskActionFailed(SRCPOS);
  return ScriptCommandNext(task);
}

// Block: i32 time, then the 16-bit numbers of the old and the next music.
i32 ScriptBgmChange(GameTask* task) {
  ScriptCommand c;
  OperandReader r;
  if (!Command(&c) || !r.Open(c)) return TaskActionFailed(SRCPOS);
  const i32 time = r.I32();
  // The casts drop the sign of the 16-bit reads, so a number of 0x8000 or more does not turn
  // negative when widened.
  const u16 old = static_cast<u16>(r.I16()), next = static_cast<u16>(r.I16());
  if (!r.Ok()) return TaskActionFailed(SRCPOS);
  StopAutoSkipOnInput();
  const u32 fade = FadeTime(time);
  // The next music starts before the old one is stopped, with the same fade for both, so the two
  // overlap.
  if (!BgmCommand(1, next, true, fade, 256)) return TaskActionFailed(SRCPOS);
  if (old != 0) {
    if (!BgmCommand(0, old, false, fade, 256)) return TaskActionFailed(SRCPOS);
  } else {
    // With no old number given, numbers 1 to 16 are stopped except the new one: for next = 3 that
    // is 1, 2 and 4 to 16.
    for (i32 n = 1; n <= 16; ++n)
      if (n != next && !BgmCommand(0, n, false, fade, 256)) return TaskActionFailed(SRCPOS);
  }
  return ScriptCommandNext(task);
}

namespace {

// Block: u32 time, 16-bit number, 16-bit volume. Music and effects share the decoding, and the
// flag only picks which sound call gets the values.
i32 VolumeCommand(GameTask* task, bool bgm) {
  ScriptCommand c;
  OperandReader r;
  if (!Command(&c) || !r.Open(c)) return TaskActionFailed(SRCPOS);
  const u32 time = r.U32();
  const u16 number = static_cast<u16>(r.I16());
  const i16 volume = r.I16();
  if (!r.Ok()) return TaskActionFailed(SRCPOS);
  StopAutoSkipOnInput();
  const u32 fade = IsSkipMode() || FastForwardHeld() ? 0 : std::min(time, kMaxFade);
  const bool ok = bgm ? BgmCommand(2, number, true, fade, volume) : SeCommand(2, number, true, fade, volume);
  return ok ? ScriptCommandNext(task) : TaskActionFailed(SRCPOS);
}

}  // namespace

i32 ScriptBgmVolume(GameTask* task) { return VolumeCommand(task, true); }
i32 ScriptSeVolume(GameTask* task) { return VolumeCommand(task, false); }

// Block: u32 fade, u8 loop flag, u32 effect number. The fade is not capped here, unlike the music
// fades.
i32 ScriptSePlay(GameTask* task) {
  ScriptCommand c;
  OperandReader r;
  if (!Command(&c) || !r.Open(c)) return TaskActionFailed(SRCPOS);
  u32 fade = r.U32();
  const u8 loop = r.U8();
  const u32 number = r.U32();
  if (!r.Ok()) return TaskActionFailed(SRCPOS);
  StopAutoSkipOnInput();
  if (FastForwardHeld() || IsSkipMode()) {
    if (!loop) return ScriptCommandNext(task);  // a one-shot effect is not worth hearing while skipping
    // A looping effect must still start, since it goes on sounding after the skip ends; only its
    // fade is dropped.
    fade = 0;
  }
  if (!SeCommand(1, static_cast<i32>(number), loop != 0, fade, 256)) return TaskActionFailed(SRCPOS);
  return ScriptCommandNext(task);
}

// The fade is passed on unchanged, even while skipping, and input does not stop auto or skip here.
i32 ScriptSeStop(GameTask* task) {
  ScriptCommand c;
  if (!Command(&c)) return TaskActionFailed(SRCPOS);
  if (!SeCommand(0, static_cast<i32>(c.operand), false, c.small, 256)) return TaskActionFailed(SRCPOS);
  return ScriptCommandNext(task);
}

// The operand packs character and voice number, which two helpers take apart. Id 0, skip mode and
// fast-forward bypass the whole block, so nothing is marked or recorded then.
i32 ScriptVoicePlay(GameTask* task) {
  ScriptCommand c;
  if (!Command(&c)) return TaskActionFailed(SRCPOS);
  const u32 id = c.operand;
  if (!FastForwardHeld() && !IsSkipMode() && id != 0) {
    const u32 character = GetVoiceCharacter(id);
    GetStoryPeers().scene->MarkVoiceCharacter(character);
    // A character switched off in the settings only loses the sound; the marking above and the
    // playback record below still happen.
    if (GetSystemInf().IsCharaVoiceOn(character) &&
        !VoiceCommand(1, static_cast<i32>(GetVoiceNumber(id)), character, false, 0))
      return TaskActionFailed(SRCPOS);
    AddVoicePlayback(id);
    SetVoicePlaybackState(id, 2);
  }
  return ScriptCommandNext(task);
}

i32 ScriptVoiceStop(GameTask* task) {
  if (!VoiceCommand(0, 0, 0, false, 0)) return TaskActionFailed(SRCPOS);
  return ScriptCommandNext(task);
}

i32 ScriptSoundPush(GameTask* task) {
  ScenePeer& scene = *GetStoryPeers().scene;
  if (!scene.HasSceneState()) return TaskActionFailed(SRCPOS);
  // Depths 0 to 9 may push. At 10 the player gets a message and the script goes on with the stack
  // unchanged.
  if (scene.GetSoundStackDepth() >= kSoundStackDepth) {
    SrcPos pos = SRCPOS;
    TraceMessageBox(&pos, nullptr, 0, "script SoundPush", "%s",
                    "サウンドスタックが満杯です。これ以上サウンドを退避することはできません。");
    return ScriptCommandNext(task);
  }
  if (!scene.PushSound()) return TaskActionFailed(SRCPOS);
  return ScriptCommandNext(task);
}

i32 ScriptSoundPop(GameTask* task) {
  ScriptCommand c;
  if (!Command(&c)) return TaskActionFailed(SRCPOS);
  ScenePeer& scene = *GetStoryPeers().scene;
  if (!scene.HasSceneState()) return TaskActionFailed(SRCPOS);
  // Popping an empty stack is reported but does not fail the command.
  if (scene.GetSoundStackDepth() == 0) {
    SrcPos pos = SRCPOS;
    TraceMessageBox(&pos, nullptr, 0, "script SoundPop", "%s",
                    "サウンドスタックが空です。これ以上サウンドを戻すことはできません。");
    return ScriptCommandNext(task);
  }
  if (!scene.PopSound(c.operand, c.small)) return TaskActionFailed(SRCPOS);
  return ScriptCommandNext(task);
}

i32 ScriptSoundStackClear(GameTask* task) {
  ScenePeer& scene = *GetStoryPeers().scene;
  if (!scene.HasSceneState()) return TaskActionFailed(SRCPOS);
  scene.ClearSoundStack();
  return ScriptCommandNext(task);
}

i32 ScriptWaitSoundEffect(GameTask* task) {
  StoryPeers& peers = GetStoryPeers();
  HideMessageWindows();
  HideWindows();
  SetEffectSkipRequested(false);
  peers.waitIcon->SetVisible(true);
  // In auto mode Story holds the step while the tray has this wait or a voice plays, unless an
  // advance is requested, so the wait is set before the step takes over.
  if (IsAutoMode()) peers.tray->SetAutoWait(GetSystemInf().GetAutoWait());
  peers.gui->RemoveAll();
  task->SetAction(SoundEffectWaitStep, 0);
  return 2;
}

// Leaves the windows as they are, unlike the effect wait.
i32 ScriptWaitVoice(GameTask* task) {
  SetEffectSkipRequested(false);
  task->SetAction(VoiceWaitStep, 0);
  return 2;
}
