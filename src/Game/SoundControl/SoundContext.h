// The one owner of the game-side sound state: the output the players come
// from, the settings the volume types read, the live sound manager, voice
// ducking and the system sound effects. Start-up creates it after the sound
// output and releases it before; every sound service reaches it here.
#pragma once
#include <memory>

#include "LibApp/Types.h"

class CTaskControler;
class SoundManager;
class SoundOutput;
class SoundSettings;
class StreamPlayer;
class SoundBuffer;
class VoicePlaybackFade;
class StaticSe;

class SoundContext {
 public:
  // output null: no player can be made (every open fails). available: sound
  // output started (1) or not (0).
  SoundContext(SoundOutput* output, SoundSettings* settings, u32 available);
  ~SoundContext();
  SoundContext(const SoundContext&) = delete;
  SoundContext& operator=(const SoundContext&) = delete;

  u32 IsAvailable() const { return available; }
  SoundSettings& Settings() { return *settings; }
  std::unique_ptr<StreamPlayer> CreatePlayer();
  std::unique_ptr<SoundBuffer> CreateBuffer();

  // The live manager with its banks and volume types registered.
  bool CreateLiveManager(CTaskControler* controller);
  void ReleaseLiveManager();
  SoundManager* GetLiveManager() { return liveManager.get(); }

  VoicePlaybackFade& Ducking() { return *ducking; }
  StaticSe& SystemSe() { return *systemSe; }

 private:
  SoundOutput* output;
  SoundSettings* settings;
  u32 available;
  std::unique_ptr<SoundManager> liveManager;
  std::unique_ptr<VoicePlaybackFade> ducking;
  std::unique_ptr<StaticSe> systemSe;
};

// The engine context's slot for the program's one sound context.
struct SoundState {
  std::unique_ptr<SoundContext> context;
};

// The program's one context; Create fails while one exists.
bool CreateSoundContext(SoundOutput* output, SoundSettings* settings, u32 available);
void ReleaseSoundContext();
SoundContext* GetSoundContext();

// Sound output started (0 without a context).
u32 IsSoundAvailable();
// The live scene state's sound manager, or null.
SoundManager* GetSoundManager();
