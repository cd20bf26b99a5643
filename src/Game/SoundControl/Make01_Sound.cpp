/*
 * Turns numbered script commands for music, sound effects and voices into calls on the live sound
 * manager, and answers whether such a sound is active. The bank wrappers all go through
 * SoundCommand, which joins bank and number into one sound id and then stops, plays or changes the
 * volume. The queries find the same objects again by that id. Without a live manager, commands
 * fail with a trace and status queries give 0.
 */
#include "Game/SoundControl/Make01_Sound.h"

#include "Game/AppGlobals.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/SoundManager.h"
#include "Game/SoundControl/SoundObject.h"
#include "Game/SoundControl/SoundObjectScript.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"

bool SoundCommand(u32 op, i32 number, u32 character, bool loop, u32 time, i32 volume, u32 bank) {
  SoundManager* manager = GetSoundManager();
  if (!manager) {
    TRACE_ERROR();
    return false;
  }
  u32 id = MakeSoundId(bank, static_cast<u32>(number));
  switch (op) {
    case 0:
      // A number of 0 or below names no single sound here, so the stop applies to the whole bank.
      // Play and volume commands refuse such numbers and end in the trace at the bottom.
      if (number > 0) return StopSound(manager, id, time);
      return StopBank(manager, bank, time);
    case 1:
      if (number <= 0) break;
      return PlaySound(manager, id, id, character, time, loop, false);
    case 2: {
      if (number <= 0) break;
      SoundObject* object = manager->FindObject(id);
      if (!object) {
        SrcPos pos = SRCPOS;
        TraceMessageBox(&pos, MainWindow(), plat::MB_ICONWARNING, nullptr,
                        "SoundObject %u は存在していません。コマンドを無視します。", id);
        // A volume command for a sound that does not exist counts as handled: the user sees a
        // warning, but the caller gets true.
        return true;
      }
      if (time > 0) return StartFade(manager, object, time, volume, false);
      object->SetVolume(volume);
      return true;
    }
    default:
      break;
  }
  TRACE_ERROR();
  return false;
}

bool BgmCommand(u32 op, i32 number, bool loop, u32 time, i32 volume) {
  return SoundCommand(op, number, 0, loop, time, volume, kBankBgm);
}

bool SeCommand(u32 op, i32 number, bool loop, u32 time, i32 volume) {
  return SoundCommand(op, number, 0, loop, time, volume, kBankSe);
}

bool VoiceCommand(u32 op, i32 number, u32 character, bool loop, u32 time) {
  // The volume matters to op 2 alone, so that command on a voice leads to 256, the top of the
  // range.
  return SoundCommand(op, number, character, loop, time, 256, kBankVoice);
}

i32 GetSoundStatus(i32 number, u32 bank) {
  SoundManager* manager = GetSoundManager();
  if (number < 0 || !manager) return 0;
  if (number > 0) {
    SoundObject* object = manager->FindObject(MakeSoundId(bank, static_cast<u32>(number)));
    if (!object) return 0;
    // Tested before IsPlaying, so an object holding a fade module reports 3 whatever its playback
    // state.
    if (object->FindModule(kFadeModuleKey)) return 3;
    return object->IsPlaying() ? 2 : 1;
  }
  // Number 0 asks about the bank as a whole: one playing object is enough for 2, and 3 is not
  // reported.
  for (KeyedListNode* n = KeyedList::First(manager->GetObjectList()); n; n = KeyedList::Next(n)) {
    auto* object = static_cast<SoundObject*>(n->payload);
    if (object->GetBank() == bank && object->IsPlaying()) return 2;
  }
  return 1;
}

namespace {
bool IsBankPlaying(i32 number, u32 bank) {
  i32 status = GetSoundStatus(number, bank);
  return status == 2 || status == 3;
}
}  // namespace

bool IsBgmPlaying(i32 number) { return IsBankPlaying(number, kBankBgm); }
bool IsSePlaying(i32 number) { return IsBankPlaying(number, kBankSe); }
bool IsVoicePlaying(i32 number) { return IsBankPlaying(number, kBankVoice); }

bool StopOtherVoices(u32 keep, u32 time) {
  SoundManager* manager = GetSoundManager();
  if (!manager) {
    TRACE_ERROR();
    return false;
  }
  // Voices are compared by their number (low 24 bits + 1), so that `keep`
  // names the voice that goes on; other banks are left alone.
  for (SoundObject* object = manager->FirstObject(); object; object = manager->NextObject()) {
    if (object->GetBank() != kBankVoice) continue;
    // Low bits of 4 give number 5. The result is at least 1, so the stop below reaches a single
    // sound and not the bank, and a `keep` of 0 spares no voice.
    u32 number = (object->GetId() & 0xFFFFFF) + 1;
    if (number != keep && !VoiceCommand(0, static_cast<i32>(number), 0, false, time)) return false;
  }
  return true;
}
