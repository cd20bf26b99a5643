/*
 * Keeps a keyed list of current voices and moves a position between 0 and fadeTime, from which the
 * music volume is worked out. Add and Remove change the list, Update moves the position by the
 * elapsed milliseconds, and Duck turns it into a volume. Whenever the position has changed, Update
 * asks the sound manager to apply the volumes again. List records come from a small pool that Init
 * fills, and the free functions work on the instance in the sound context.
 */
#include "Game/SoundControl/VoicePlaybackFade.h"

#include <new>

#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/SoundManager.h"
#include "Game/SoundControl/SoundSettings.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "LibApp/Trace.h"

namespace {

// The payload pointer carries a plain state word instead of an address, so it must not be
// dereferenced or freed.
u32 WordOf(const KeyedListNode* record) { return static_cast<u32>(reinterpret_cast<uintptr_t>(record->payload)); }
void SetWord(KeyedListNode* record, u32 word) { record->payload = reinterpret_cast<void*>(static_cast<uintptr_t>(word)); }

SoundSettings* Settings() {
  SoundContext* context = GetSoundContext();
  return context ? &context->Settings() : nullptr;
}

}  // namespace

VoiceFadePool::~VoiceFadePool() { FreeAll(); }

bool VoiceFadePool::Init(KeyedListNode* list, u32 n) {
  // Listed records go back first, since FreeAll reaches only the idle ones. Give unlinks the
  // record, so each pass finds a new first one.
  if (list)
    while (KeyedListNode* record = KeyedList::First(list)) Give(record);
  FreeAll();
  free.reserve(n);
  for (u32 i = 0; i < n; ++i) {
    auto* record = new (std::nothrow) KeyedListNode;
    if (!record) {
      FreeAll();
      return false;
    }
    free.push_back(record);
  }
  capacity = n;
  return true;
}

KeyedListNode* VoiceFadePool::Take() {
  // An empty pool falls back to the heap, so more than capacity records can be out. With a
  // capacity of 10 and 12 out, the first 10 given back are kept and the last 2 deleted.
  if (free.empty()) return new (std::nothrow) KeyedListNode;
  KeyedListNode* record = free.back();
  free.pop_back();
  return record;
}

void VoiceFadePool::Give(KeyedListNode* record) {
  // Must come before the record is stored or deleted, or its list would still point to it.
  record->Unlink();
  if (free.size() < capacity)
    free.push_back(record);
  else
    delete record;
}

void VoiceFadePool::FreeAll() {
  for (KeyedListNode* record : free) delete record;
  free.clear();
  free.shrink_to_fit();
  // With a capacity of 0, records given back later are deleted at once.
  capacity = 0;
}

VoicePlaybackFade::~VoicePlaybackFade() { Clear(); }

bool VoicePlaybackFade::Init() {
  SoundSettings* settings = Settings();
  // A fade time of 0 makes Duck return the volume unchanged.
  fadeTime = settings ? static_cast<i32>(settings->GetVoiceFadeTime()) : 0;
  position = 0;
  state = kIdle;
  if (!pool.Init(&records, kPoolSize)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

void VoicePlaybackFade::Clear() {
  // 0 is none of the named states. Add leaves it alone, so no fade starts until Init or Update has
  // set a state.
  state = 0;
  position = 0;
  while (KeyedListNode* record = KeyedList::First(&records)) pool.Give(record);
  pool.FreeAll();
}

void VoicePlaybackFade::Add(u32 voiceId) {
  SoundSettings* settings = Settings();
  // With voices switched off nothing is listed, so the music is not lowered.
  if (!settings || !settings->IsSoundOn(SoundSettings::kVoice)) return;
  if (KeyedList::Find(&records, voiceId)) {
    TRACE_ERROR();
    return;
  }
  if (KeyedListNode* record = pool.Take()) {
    // A record with this word stays until Remove. Only SetState with kAutoRemove lets Update drop
    // it once the voice has ended.
    SetWord(record, kRegistered);
    KeyedList::Insert(&records, record, voiceId);
  }
  if (state == kIdle) state = kFading;
}

bool VoicePlaybackFade::SetState(u32 voiceId, u32 word) {
  KeyedListNode* record = KeyedList::Find(&records, voiceId);
  if (!record) {
    TRACE_ERROR();
    return false;
  }
  SetWord(record, word);
  return true;
}

void VoicePlaybackFade::Remove(u32 voiceId) {
  KeyedListNode* record = KeyedList::Find(&records, voiceId);
  if (!record) {
    TRACE_ERROR();
    return;
  }
  pool.Give(record);
  // Only the state changes here; the position starts to fall at the next Update.
  if (KeyedList::First(&records) == nullptr && state == kLowered) state = kFading;
}

u32 VoicePlaybackFade::GetFadeState() {
  SoundSettings* settings = Settings();
  if (!IsSoundAvailable() || !settings || !settings->IsSoundOn(SoundSettings::kVoiceBgmFade) ||
      !settings->IsSoundOn(SoundSettings::kBgm) || !IsBgmPlaying(0))
    return 0;
  return state;
}

i32 VoicePlaybackFade::Duck(i32 volume) {
  SoundSettings* settings = Settings();
  if (!settings || !settings->IsSoundOn(SoundSettings::kVoiceBgmFade) || fadeTime < 1) return volume;
  // The factor runs from 0 to 1024 for the full fade. Volume 200, ducked volume 100 and position
  // 500 of 1000 give 512, then 200 + (-100 * 512 >> 10) = 150. The 64-bit product keeps long fade
  // times from overflowing.
  i64 factor = (static_cast<i64>(position) * 1024) / fadeTime;
  i64 ducked = settings->GetVolume(SoundSettings::kDuckedBgmVolume);
  return static_cast<i32>(volume + (((ducked - volume) * factor) >> 10));
}

bool VoicePlaybackFade::Update(u32 ms) {
  SoundSettings* settings = Settings();
  if (!IsSoundAvailable() || !settings) return true;
  i32 setting = static_cast<i32>(settings->GetVoiceFadeTime());
  if (setting < 1) return true;
  // The cap keeps the step well within i32 for the casts below.
  if (ms > kMaxStep) ms = kMaxStep;
  // Taken before the rescaling, so a position changed by a new fade time also leads to
  // ApplyVolumes.
  i32 before = position;
  // For example, position 250 of 500 becomes 500 when the setting goes to 1000.
  if (setting != fadeTime) {
    // The level stays where it is under the new time. Without an old time
    // (before the first init, or after a time of 0) there is nothing to scale.
    position = fadeTime >= 1 ? static_cast<i32>(static_cast<double>(position) * setting / fadeTime) : 0;
    fadeTime = setting;
  }
  for (KeyedListNode* record = KeyedList::First(&records); record;) {
    // Fetched now because Give unlinks the record and may delete it.
    KeyedListNode* following = KeyedList::Next(record);
    // The key is the whole voice id, but IsVoicePlaying is asked by the number alone: 300012
    // becomes 12.
    if (WordOf(record) == kAutoRemove && !IsVoicePlaying(static_cast<i32>(GetVoiceNumber(record->key))))
      pool.Give(record);
    record = following;
  }
  // An empty list lets the position fall to 0, any record lets it rise to fadeTime. A voice that
  // starts halfway through the rise of the music turns it round from the current level, without a
  // jump.
  if (KeyedList::First(&records) == nullptr) {
    position -= static_cast<i32>(ms);
    if (position < 1) {
      position = 0;
      state = kIdle;
    } else {
      state = kFading;
    }
  } else {
    position += static_cast<i32>(ms);
    if (position >= fadeTime) {
      position = fadeTime;
      state = kLowered;
    } else {
      state = kFading;
    }
  }
  if (position != before) {
    SoundManager* manager = GetSoundManager();
    if (!manager || !manager->ApplyVolumes()) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

namespace {
VoicePlaybackFade* Ducking() {
  SoundContext* context = GetSoundContext();
  return context ? &context->Ducking() : nullptr;
}
}  // namespace

bool InitVoicePlaybackFade() {
  VoicePlaybackFade* d = Ducking();
  // This call and SetVoicePlaybackState report a missing context as an error; the other wrappers
  // do nothing or return a neutral value.
  if (!d) {
    TRACE_ERROR();
    return false;
  }
  return d->Init();
}

void ClearVoicePlaybackFade() {
  if (VoicePlaybackFade* d = Ducking()) d->Clear();
}

void AddVoicePlayback(u32 voiceId) {
  if (VoicePlaybackFade* d = Ducking()) d->Add(voiceId);
}

bool SetVoicePlaybackState(u32 voiceId, u32 word) {
  VoicePlaybackFade* d = Ducking();
  if (!d) {
    TRACE_ERROR();
    return false;
  }
  return d->SetState(voiceId, word);
}

void RemoveVoicePlayback(u32 voiceId) {
  if (VoicePlaybackFade* d = Ducking()) d->Remove(voiceId);
}

u32 GetVoicePlaybackFadeState() {
  VoicePlaybackFade* d = Ducking();
  return d ? d->GetFadeState() : 0;
}

i32 DuckBgmVolume(i32 volume) {
  VoicePlaybackFade* d = Ducking();
  return d ? d->Duck(volume) : volume;
}

bool UpdateVoicePlaybackFade(u32 ms) {
  VoicePlaybackFade* d = Ducking();
  return d ? d->Update(ms) : true;
}
