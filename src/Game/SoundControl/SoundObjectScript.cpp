/*
 * Gives the scenario its play, stop and fade calls on top of the sound manager. The top byte of a
 * sound id is its bank, which selects both the function that opens the file and the handler that
 * answers for volume and mute. Fades are modules under one fixed key, so an object has at most
 * one, and a new fade replaces the old one from the volume reached so far. When a scene is
 * restored, the filter at the end decides for each sound whether the running or the loaded object
 * is kept. Banks and types must be registered before sounds are played.
 */
#include "Game/SoundControl/SoundObjectScript.h"

#include <cstdio>

#include "Game/AppGlobals.h"
#include "Game/SoundControl/Module/Asm_FX_Fade.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/SoundManager.h"
#include "Game/SoundControl/SoundObject.h"
#include "Game/SoundControl/SoundSettings.h"
#include "Game/SoundControl/VoicePlaybackFade.h"
#include "LibApp/BufferIo.h"
#include "LibApp/Trace.h"
#include "LibDx/SoundOutput.h"

namespace {

constexpr u32 kPathSize = kFolderBufferSize + 32;

bool OpenEntry(StreamPlayer* player, const char* path, u32 entry, char* label, u32 labelNumber) {
  // Written before the open, so that a failure can still be reported by name.
  if (label) std::snprintf(label, kSoundLabelSize, "%s(%u)", path, labelNumber);
  if (!player || player->Open(path, entry) < 0) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool OpenBgm(u32 n, StreamPlayer* player, char* label) {
  char path[kPathSize];
  std::snprintf(path, sizeof path, "%sBM0000.bin", DataFolder());
  return OpenEntry(player, path, n, label, n);
}

bool OpenSe(u32 n, StreamPlayer* player, char* label) {
  char path[kPathSize];
  // The low byte is the entry and the rest picks the file: 0x0305 opens entry 5 of K0003.bin.
  std::snprintf(path, sizeof path, "%sK%04d.bin", DataFolder(), static_cast<int>(n >> 8));
  return OpenEntry(player, path, n & 255, label, n >> 8);
}

bool OpenVoice(u32 n, StreamPlayer* player, char* label) {
  char path[kPathSize];
  std::snprintf(path, sizeof path, "%sBV%04d.bin", DiscFolder(), static_cast<int>(n >> 8));
  return OpenEntry(player, path, n & 255, label, n >> 8);
}

bool OpenCgVoice(u32 n, StreamPlayer* player, char* label) {
  char path[kPathSize];
  std::snprintf(path, sizeof path, "%s%s", DataFolder(), "cgv.bin");
  return OpenEntry(player, path, n, label, n);
}

SoundSettings* Settings() {
  SoundContext* context = GetSoundContext();
  // With no context the type handlers answer volume 0 and muted.
  return context ? &context->Settings() : nullptr;
}

// Commands 1 and 2 of a type switched by one settings bit.
i32 SwitchCommand(u32 bit, u32 command, i32 value) {
  SoundSettings* s = Settings();
  if (!s) return command == 1 ? 1 : 0;
  // Command 1 returns the mute state, the inverse of the settings bit. Command 2 sets it, so a
  // value of 1 switches the bit off. Other commands return 0.
  if (command == 1) return s->IsSoundOn(bit) ? 0 : 1;
  if (command == 2) {
    s->SetSoundOn(bit, value == 0);
    return 1;
  }
  return 0;
}

i32 BgmType(u32 command, i32 value) {
  SoundSettings* s = Settings();
  if (command == 0) return s ? DuckBgmVolume(s->GetVolume(SoundSettings::kBgmVolume)) : 0;
  return SwitchCommand(SoundSettings::kBgm, command, value);
}

i32 SeType(u32 command, i32 value) {
  SoundSettings* s = Settings();
  if (command == 0) return s ? s->GetVolume(SoundSettings::kSeVolume) : 0;
  return SwitchCommand(SoundSettings::kSe, command, value);
}

i32 VoiceType(u32 command, i32 value) {
  SoundSettings* s = Settings();
  if (command == 0) {
    // For the volume, value is the sound's character category, and a category switched off gives
    // 0. Otherwise the two volumes are multiplied: 200 and 128 give 200 * 128 / 255 = 100.
    u32 category = static_cast<u32>(value);
    if (!s || !s->IsCharaVoiceOn(category)) return 0;
    return s->GetVolume(SoundSettings::kVoiceVolume) * s->GetCharaVoiceVolume(category) / 255;
  }
  return SwitchCommand(SoundSettings::kVoice, command, value);
}

i32 CgVoiceType(u32 command, i32 value) {
  SoundSettings* s = Settings();
  if (command == 0) return s ? s->GetVolume(SoundSettings::kVoiceVolume) : 0;
  // The same switch as the Voice type, so muting either bank turns off both.
  return SwitchCommand(SoundSettings::kVoice, command, value);
}

// A fade needs a time; with none the sound takes its end state at once.
SoundObject* Merge(SoundManager* manager, SoundObject* existing, SoundObject* loaded, bool keep, u32 time) {
  // Only the loaded scene has this sound: it comes in at full volume, or from 0 when there is a
  // time.
  if (!existing) {
    if (time == 0) {
      loaded->SetVolume(256);
    } else {
      // StartFade begins at the object's current volume, so this must come first.
      loaded->SetVolume(0);
      StartFade(manager, loaded, time, 256, false);
    }
    return loaded;
  }
  // Both scenes have the sound: the running one goes on undisturbed.
  if (loaded) return existing;
  // Only the running scene has it: unless it is to be kept, it is stopped or faded out. It is
  // returned either way.
  if (!keep) {
    if (time == 0)
      existing->Stop(false);
    else
      StartFade(manager, existing, time, 0, true);
  }
  return existing;
}

}  // namespace

bool RegisterSoundBanks(SoundManager* manager) {
  // Registration stops at the first failure, and banks registered before it stay registered.
  if (!manager || !manager->RegisterBank(kBankBgm, "BGM", OpenBgm) || !manager->RegisterBank(kBankSe, "SE", OpenSe) ||
      !manager->RegisterBank(kBankVoice, "Voice", OpenVoice) ||
      !manager->RegisterBank(kBankCgVoice, "CgVoice", OpenCgVoice)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool RegisterSoundTypes(SoundManager* manager) {
  if (!manager || !manager->RegisterVolumeType(kBankBgm, "BGM", BgmType) ||
      !manager->RegisterVolumeType(kBankSe, "SE", SeType) ||
      !manager->RegisterVolumeType(kBankVoice, "Voice", VoiceType) ||
      !manager->RegisterVolumeType(kBankCgVoice, "CgVoice", CgVoiceType)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool PlaySound(SoundManager* manager, u32 id, u32 file, u32 character, u32 time, bool loop, bool force) {
  if (!manager) {
    TRACE_ERROR();
    return false;
  }
  SoundObject* object = manager->FindObject(id);
  if (!object) {
    char label[64];
    // Bank 1 with number 5 has the id 0x01000004, so the number in the label is 4, one less than
    // the scenario's.
    std::snprintf(label, sizeof label, "%s-%u", manager->GetBankName(id >> 24), id & 0xFFFFFF);
    object = manager->CreateObject(id, 0, label);
    if (!object) {
      TRACE_ERROR();
      return false;
    }
    object->SetFile(file);
    object->SetCharacter(character);
    object->SetLoop(loop);
    // A new sound starts silent; the fade or the full volume further down raises it.
    object->SetVolume(0);
    object->SetPan(0);
    if (!object->Resume()) {
      TRACE_ERROR();
      return false;
    }
  } else {
    // Set only on a change, since these setters stop the stream. A repeated call with the same
    // values lets the sound play on.
    if (object->GetFile() != file) object->SetFile(file);
    if (object->GetCharacter() != character) object->SetCharacter(character);
    // Played again from the beginning.
    if ((force || object->IsLoop() != loop) && object->IsPlaying()) object->Stop(true);
  }
  if (time > 0) {
    // Fades from the current volume, so a sound that was fading out turns round without a jump.
    if (!StartFade(manager, object, time, 256, false)) {
      TRACE_ERROR();
      return false;
    }
  } else {
    // A fade left in place would go on changing the volume, or stop the sound at its end.
    object->DeleteModule(kFadeModuleKey);
    object->SetVolume(256);
  }
  return object->Play();
}

bool StopSound(SoundManager* manager, u32 id, u32 time) {
  if (!manager) {
    TRACE_ERROR();
    return false;
  }
  SoundObject* object = manager->FindObject(id);
  // A sound that does not exist counts as stopped.
  if (!object) return true;
  if (time == 0) return object->Stop(false);
  return StartFade(manager, object, time, 0, true);
}

bool StopBank(SoundManager* manager, u32 bank, u32 time) {
  if (!manager) {
    TRACE_ERROR();
    return false;
  }
  // NextObject takes no argument: the manager holds the position, so the loop body must not start
  // another walk. If a fade fails, the objects after it are left as they are.
  for (SoundObject* object = manager->FirstObject(); object; object = manager->NextObject()) {
    if (object->GetBank() != bank) continue;
    if (time == 0) {
      object->Stop(false);
    } else if (!StartFade(manager, object, time, 0, true)) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

bool StartFade(SoundManager* manager, SoundObject* object, u32 time, i32 end, bool stopAtEnd) {
  if (!manager || !object || time == 0) {
    TRACE_ERROR();
    return false;
  }
  // AttachModule refuses a key in use, so the old fade has to go first. It stays gone even if a
  // later step fails.
  object->DeleteModule(kFadeModuleKey);
  SoundModule* module = manager->CreateModule(FX_Fade::kTypeId);
  if (!module) {
    TRACE_ERROR();
    return false;
  }
  if (!object->AttachModule(kFadeModuleKey, module)) {
    module->Destroy();
    TRACE_ERROR();
    return false;
  }
  // The fade is set up through ReadState, as if it came from a save, so these fields must match
  // its saved layout. Fading out from volume 100 over 500 passes 100, 0, 500 and the stop flag.
  struct {
    i32 begin;
    i32 end;
    u32 time;
    u32 flags;
  } state{object->GetVolume(), end, time, stopAtEnd ? FX_Fade::kStopAtEnd : 0u};
  const u8* cursor = reinterpret_cast<const u8*>(&state);
  u32 remaining = FX_Fade::kStateBytes;
  if (!module->ReadState(&cursor, &remaining, nullptr) || !module->Start()) {
    // Attached by now, so it must also be taken off the object's lists.
    object->DestroyModule(module);
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool FadeInObject(SoundObject* object, u32 time) {
  // An object without an owner uses the global manager.
  return object && StartFade(object->owner ? object->owner : GetSoundManager(), object, time, 256, false);
}

bool FadeOutObject(SoundObject* object, u32 time) {
  return object && StartFade(object->owner ? object->owner : GetSoundManager(), object, time, 0, true);
}

bool IsFading(SoundManager* manager, SoundObject* object) {
  // Update destroys a finished module, so finding one under the key means the fade is still in
  // place.
  return manager && object && object->FindModule(kFadeModuleKey) != nullptr;
}

SoundObject* RestoreSoundObjectFilter(SoundManager* manager, u32 phase, SoundObject* existing, SoundObject* loaded,
                                      void* user) {
  if (!existing && !loaded) {
    TRACE_ERROR();
    return nullptr;
  }
  if (phase == 0) return nullptr;
  const auto* param = static_cast<const RestoreFilterParam*>(user);
  // Without parameters the mask is 0 and no bank matches.
  u32 mask = param ? param->mask : 0;
  u32 time = param ? param->time : 0;
  u32 bank = (existing ? existing : loaded)->GetBank();
  // Bit 0x1 selects BGM, 0x2 SE and 0x4 both; 0x10, 0x20 and 0x40 likewise keep running sounds
  // that the loaded scene lacks. A mask of 0x11 merges BGM, keeps its running sounds and returns
  // null for SE.
  if (bank == kBankBgm && (mask & 0x5)) return Merge(manager, existing, loaded, mask & 0x50, time);
  if (bank == kBankSe && (mask & 0x6)) return Merge(manager, existing, loaded, mask & 0x60, time);
  if (mask & 0x4) TRACE_ERROR();
  return nullptr;
}
