// The six interface sounds: decoded once into players, played through three
// duplicated buffers each so that a sound can overlap itself.
#pragma once
#include <memory>
#include <vector>

#include "LibApp/Types.h"
#include "LibDx/SoundOutput.h"

// A ring of buffers with one sound in them. The owner fills copies and sets count before the first
// Play.
class SoundCopyPool {
 public:
  virtual ~SoundCopyPool() = default;
  bool Play(i32 attenuation);
  void StopAll();
  bool FillCopies();
  void ReleaseAll();
  bool IsFirstPlaying() { return !copies.empty() && copies[0] && copies[0]->IsPlaying(); }

  std::vector<std::unique_ptr<SoundBuffer>> copies;
  // Index of the copy to use next. It may equal count after the last copy; Play then wraps it to
  // 0.
  u32 next = 0;
  // Ring size that Play and FillCopies go by; at 0 Play succeeds without a sound.
  u32 count = 0;
};

class StaticSeSlot : public SoundCopyPool {
 public:
  std::unique_ptr<StreamPlayer> player;
  // 1 once player has opened its entry; StaticSe::Release closes only such players.
  u8 loaded = 0;
};

class StaticSe {
 public:
  static constexpr u32 kSlotCount = 6;
  static constexpr u32 kCopies = 3;

  ~StaticSe();
  bool Load();
  void Release();
  bool Request(i32 n);
  bool Flush();
  bool Play(u32 n, u32 playFlags);
  void Stop(i32 n);
  i32 GetPending() const { return pending; }
  bool IsLoaded() const { return !slots.empty(); }
  StaticSeSlot* GetSlot(u32 n) { return n < slots.size() ? slots[n].get() : nullptr; }

 private:
  std::vector<std::unique_ptr<StaticSeSlot>> slots;
  // -1 while nothing is requested.
  i32 pending = -1;
};

bool LoadStaticSe();
void ReleaseStaticSe();
bool PlayStaticSe(u32 n, u32 flags);
void StopStaticSe(i32 n);
