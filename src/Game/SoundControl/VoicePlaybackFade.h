// Voice ducking: the music goes down to a quieter level while a voice
// plays and back up when none plays, linearly over the duck fade time.
#pragma once
#include <vector>

#include "Game/SoundControl/KeyedList.h"
#include "LibApp/Types.h"

// Preallocated 24-byte list records.
class VoiceFadePool {
 public:
  ~VoiceFadePool();
  // Returns the listed records of `list` first, frees everything, then holds n.
  bool Init(KeyedListNode* list, u32 n);
  KeyedListNode* Take();
  void Give(KeyedListNode* record);
  void FreeAll();
  u32 GetFreeCount() const { return static_cast<u32>(free.size()); }

 private:
  std::vector<KeyedListNode*> free;
  u32 capacity = 0;
};

class VoicePlaybackFade {
 public:
  static constexpr u32 kIdle = 1;
  static constexpr u32 kFading = 2;
  static constexpr u32 kLowered = 3;
  static constexpr u32 kRegistered = 1;
  static constexpr u32 kAutoRemove = 2;
  static constexpr u32 kPoolSize = 10;
  static constexpr u32 kMaxStep = 100000;

  ~VoicePlaybackFade();
  bool Init();
  void Clear();
  void Add(u32 voiceId);
  bool SetState(u32 voiceId, u32 word);
  void Remove(u32 voiceId);
  u32 GetFadeState();
  i32 Duck(i32 volume);
  bool Update(u32 ms);

  u32 GetRawState() const { return state; }
  i32 GetPosition() const { return position; }
  i32 GetFadeTime() const { return fadeTime; }
  u32 GetRecordCount() { return KeyedList::Count(&records); }

 private:
  u32 state = kIdle;
  i32 fadeTime = 0;
  i32 position = 0;
  KeyedListNode records;
  VoiceFadePool pool;
};

bool InitVoicePlaybackFade();
void ClearVoicePlaybackFade();
void AddVoicePlayback(u32 voiceId);
bool SetVoicePlaybackState(u32 voiceId, u32 word);
void RemoveVoicePlayback(u32 voiceId);
u32 GetVoicePlaybackFadeState();
i32 DuckBgmVolume(i32 volume);
// Once per frame with the clamped elapsed time, before the tasks run.
bool UpdateVoicePlaybackFade(u32 ms);
