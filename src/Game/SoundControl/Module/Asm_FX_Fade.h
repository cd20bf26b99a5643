// The fade module: moves its object's volume linearly from Begin to End over
// Time milliseconds, and can stop the sound when it arrives.
#pragma once
#include "Game/SoundControl/SoundModule.h"

class FX_Fade : public SoundModule {
 public:
  static constexpr u8 kTypeId = 100;
  static constexpr u32 kStopAtEnd = 1;
  static constexpr u32 kStateBytes = 16;  // Begin, End, Time, Flags

  static SoundModule* Factory(SoundModule* existing);

  u32 GetStateSize() override { return 12; }
  bool ReadState(const u8** cursor, u32* remaining, u16* crc) override;
  bool WriteState(u8** cursor, u32* room, u16* crc) override;
  bool Start() override;
  bool Describe(std::string* text) override;
  u8 GetTypeId() override { return kTypeId; }
  const char* GetName() override { return "FX_Fade"; }
  bool StopsSoundWhenDone() override { return fadeFlags & kStopAtEnd; }
  bool IsRunning() override { return progress < time; }
  bool Update(u32 ms) override;

  i32 begin = 0;
  i32 end = 0;
  u32 time = 0;
  u32 fadeFlags = 0;
  u32 progress = 0;  // not saved
};
