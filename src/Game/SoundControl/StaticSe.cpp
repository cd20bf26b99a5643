/*
 * Keeps short system sounds ready in slots, each with a stream player as source and a ring of
 * buffer copies to play from. Load fills the slots; Play then starts a sound at once, while
 * Request only notes one that the next Flush plays. The free functions at the end work on the
 * instance held by the sound context. Without an available context, loading and playing a valid
 * number report success, so a machine without sound is no error.
 */
#include "Game/SoundControl/StaticSe.h"

#include <cstdio>
#include <new>

#include "Game/AppGlobals.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/SoundSettings.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "LibApp/Trace.h"

bool SoundCopyPool::Play(i32 attenuation) {
  // A lone copy that still plays is left to finish. With more copies the ring restarts the one
  // used longest ago: with three, a fourth overlapping call comes back to copies[0] and rewinds
  // it.
  if (count == 1 && copies[0]->IsPlaying()) return true;
  if (count == 0) return true;
  if (next >= count) next = 0;
  SoundBuffer& copy = *copies[next++];
  if (copy.IsPlaying()) copy.Rewind();
  copy.SetVolume(attenuation);
  copy.PlayOnce();
  return true;
}

void SoundCopyPool::StopAll() {
  for (auto& copy : copies)
    if (copy) copy->Rewind();
}

bool SoundCopyPool::FillCopies() {
  // copies[0] must already hold the sound. When copy i fails, the duplicates before it are
  // released again, while copies[0] is left to the caller.
  for (u32 i = 1; i < count; ++i) {
    if (!copies[i]->DuplicateFrom(*copies[0])) {
      for (u32 j = 1; j < i; ++j) copies[j]->Release();
      return false;
    }
  }
  return true;
}

void SoundCopyPool::ReleaseAll() {
  StopAll();
  // Going backward releases the duplicates before copies[0], from which they were made.
  for (size_t i = copies.size(); i-- > 0;)
    if (copies[i]) copies[i]->Release();
  copies.clear();
  count = 0;
  next = 0;
}

StaticSe::~StaticSe() { Release(); }

bool StaticSe::Load() {
  SoundContext* context = GetSoundContext();
  if (!context || !context->IsAvailable()) return true;
  // Loading again must start from no slots, or push_back would grow the list past kSlotCount.
  Release();
  for (u32 k = 0; k < kSlotCount; ++k) {
    auto slot = std::unique_ptr<StaticSeSlot>(new (std::nothrow) StaticSeSlot);
    if (!slot) {
      Release();
      TRACE_ERROR();
      return false;
    }
    slots.push_back(std::move(slot));
  }
  char path[kFolderBufferSize + 16];
  std::snprintf(path, sizeof path, "%sk0000.bin", DataFolder());
  for (u32 k = 0; k < kSlotCount; ++k) {
    StaticSeSlot& slot = *slots[k];
    bool ok = true;
    for (u32 c = 0; c < kCopies && ok; ++c) {
      slot.copies.push_back(context->CreateBuffer());
      ok = slot.copies.back() != nullptr;
    }
    // Set even when a buffer could not be made: the Release below goes by the vector and checks
    // each pointer.
    slot.count = kCopies;
    if (ok && slot.loaded && slot.player) slot.player->Close();
    slot.loaded = 0;
    if (ok) {
      slot.player = context->CreatePlayer();
      // Slot k opens entry k of the pack, so the order of the entries decides the sound numbers.
      ok = slot.player && slot.player->Open(path, k) >= 0;
    }
    if (ok) {
      slot.loaded = 1;
      ok = slot.copies[0]->DuplicateFrom(slot.player->Buffer()) && slot.FillCopies();
    }
    if (!ok) {
      Release();
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

void StaticSe::Release() {
  for (auto& slot : slots) {
    slot->StopAll();
    slot->ReleaseAll();
    // The player is closed last because copies[0] was duplicated from its buffer.
    if (slot->loaded && slot->player) slot->player->Close();
  }
  slots.clear();
}

bool StaticSe::Request(i32 n) {
  if (n < 0 || n > 5) {
    TRACE_ERROR();
    return false;
  }
  // A later request is dropped but still returns true, so the caller cannot tell.
  if (pending == -1) pending = n;
  return true;
}

bool StaticSe::Flush() {
  if (pending != -1) {
    if (!Play(static_cast<u32>(pending), 0)) TRACE_ERROR();
    // Cleared after a failed Play too, so a bad sound is not tried again at every Flush.
    pending = -1;
  }
  return true;
}

bool StaticSe::Play(u32 n, u32 playFlags) {
  if (n >= kSlotCount) {
    TRACE_ERROR();
    return false;
  }
  SoundContext* context = GetSoundContext();
  if (!context || !context->IsAvailable() || !context->Settings().IsSoundOn(SoundSettings::kSystemSe)) return true;
  // Without the pack the game runs on with no system sounds.
  if (n >= slots.size()) return true;
  // Bit 0 silences the other slots first; slot n itself may still overlap.
  if (playFlags & 1) {
    for (u32 k = 0; k < slots.size(); ++k)
      if (k != n && slots[k]->IsFirstPlaying()) slots[k]->StopAll();
  }
  return slots[n]->Play(VolumeToAttenuation(context->Settings().GetVolume(SoundSettings::kSystemSeVolume)));
}

void StaticSe::Stop(i32 n) {
  SoundContext* context = GetSoundContext();
  if (!context || !context->IsAvailable()) return;
  if (n == -1) {
    for (auto& slot : slots)
      if (slot->IsFirstPlaying()) slot->StopAll();
    return;
  }
  // -1 was handled above, so other negative numbers are errors.
  if (n < 0 || n >= static_cast<i32>(kSlotCount)) {
    TRACE_ERROR();
    return;
  }
  if (static_cast<u32>(n) < slots.size() && slots[n]->IsFirstPlaying()) slots[n]->StopAll();
}

bool LoadStaticSe() {
  SoundContext* context = GetSoundContext();
  return context ? context->SystemSe().Load() : true;
}

void ReleaseStaticSe() {
  if (SoundContext* context = GetSoundContext()) context->SystemSe().Release();
}

bool PlayStaticSe(u32 n, u32 flags) {
  if (n >= StaticSe::kSlotCount) {
    TRACE_ERROR();
    return false;
  }
  SoundContext* context = GetSoundContext();
  return context ? context->SystemSe().Play(n, flags) : true;
}

void StopStaticSe(i32 n) {
  if (SoundContext* context = GetSoundContext()) context->SystemSe().Stop(n);
}
