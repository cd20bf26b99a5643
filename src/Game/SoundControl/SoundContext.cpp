/*
 * Builds, hands out and tears down the single sound context kept in the engine's slot.
 * CreateSoundContext must come first, then CreateLiveManager; until both have succeeded
 * GetSoundManager returns null, which callers have to expect.
 */
#include "Game/SoundControl/SoundContext.h"

#include <new>

#include "Game/EngineContext.h"
#include "Game/SoundControl/SoundManager.h"
#include "Game/SoundControl/SoundObjectScript.h"
#include "Game/SoundControl/StaticSe.h"
#include "Game/SoundControl/VoicePlaybackFade.h"
#include "LibApp/Trace.h"
#include "LibDx/SoundOutput.h"

namespace {
// Engine().sound is dereferenced unchecked, so it must exist before any function here that uses
// the slot is called.
std::unique_ptr<SoundContext>& Slot() { return Engine().sound->context; }
}

SoundContext::SoundContext(SoundOutput* out, SoundSettings* s, u32 avail)
    : output(out),
      settings(s),
      available(avail ? 1 : 0),
      ducking(std::make_unique<VoicePlaybackFade>()),
      systemSe(std::make_unique<StaticSe>()) {}

SoundContext::~SoundContext() {
  // Objects and system sounds hold players of the output: they go first.
  liveManager.reset();
  systemSe.reset();
  ducking.reset();
}

std::unique_ptr<StreamPlayer> SoundContext::CreatePlayer() {
  return output ? output->CreatePlayer() : nullptr;
}

std::unique_ptr<SoundBuffer> SoundContext::CreateBuffer() {
  return output ? output->CreateBuffer() : nullptr;
}

bool SoundContext::CreateLiveManager(CTaskControler* controller) {
  auto manager = std::unique_ptr<SoundManager>(new (std::nothrow) SoundManager);
  // The new manager is filled completely before it is published. If a step fails, it is deleted
  // and the previous live manager stays in place.
  if (!manager || !manager->Init(controller, true) || !RegisterSoundBanks(manager.get()) ||
      !RegisterSoundTypes(manager.get())) {
    TRACE_ERROR();
    return false;
  }
  liveManager = std::move(manager);
  return true;
}

void SoundContext::ReleaseLiveManager() { liveManager.reset(); }

bool CreateSoundContext(SoundOutput* output, SoundSettings* settings, u32 available) {
  // Settings are required because Settings() dereferences the pointer; a null output is accepted,
  // since the Create methods check for it.
  if (Slot() || !settings) {
    TRACE_ERROR();
    return false;
  }
  Slot().reset(new (std::nothrow) SoundContext(output, settings, available));
  if (!Slot()) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// unique_ptr::reset empties the slot before running the destructor, so GetSoundContext and
// GetSoundManager already return null during teardown.
void ReleaseSoundContext() { Slot().reset(); }

SoundContext* GetSoundContext() { return Slot().get(); }

u32 IsSoundAvailable() { return Slot() ? Slot()->IsAvailable() : 0; }

SoundManager* GetSoundManager() { return Slot() ? Slot()->GetLiveManager() : nullptr; }
