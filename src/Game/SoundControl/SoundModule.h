// Behaviours attached to a sound object that run every frame and are saved
// with it. Type 0 is the null module; the fade is in Module/.
#pragma once
#include <string>

#include "LibApp/Types.h"

class SoundObject;
class SoundModule;

// With null: a new module of the factory's type (null when out of memory).
// With a module: destroys it; the result is then null.
using SoundModuleFactory = SoundModule* (*)(SoundModule* existing);

class SoundModule {
 public:
  static constexpr u32 kFinished = 16;  // the owner detaches and destroys it
  static constexpr u32 kHeaderSize = 7;  // "OMod", type, CRC
  static constexpr u32 kRecordOverhead = 14;  // "Modl", key, order, CRC

  SoundModule() = default;
  virtual ~SoundModule() = default;
  SoundModule(const SoundModule&) = delete;
  SoundModule& operator=(const SoundModule&) = delete;

  virtual u32 GetStateSize() = 0;
  virtual bool ReadState(const u8** cursor, u32* remaining, u16* crc) = 0;
  virtual bool WriteState(u8** cursor, u32* room, u16* crc) = 0;
  virtual bool Start() = 0;
  virtual bool Describe(std::string* text) = 0;
  virtual u8 GetTypeId() = 0;
  virtual const char* GetName() = 0;
  virtual bool StopsSoundWhenDone() = 0;
  virtual bool IsRunning() = 0;
  virtual bool Update(u32 ms) = 0;

  u32 GetSaveSize() { return GetStateSize() + 18; }
  // Key and order, then the type's state.
  bool ReadSaved(const u8** cursor, u32* remaining, u16* crc);
  bool WriteSaved(u8** cursor, u32* room, u16* crc);
  // Hands the module to the factory that made it (which deletes it).
  void Destroy();

  u32 flags = 0;
  u32 key = 0;
  u32 order = 0;
  SoundModuleFactory factory = nullptr;
  SoundObject* owner = nullptr;
};

// Type 0: does nothing, so that type 0 is always registered.
class NullSoundModule : public SoundModule {
 public:
  static SoundModule* Factory(SoundModule* existing);

  u32 GetStateSize() override { return 0; }
  bool ReadState(const u8**, u32*, u16*) override { return true; }
  bool WriteState(u8**, u32*, u16*) override { return true; }
  bool Start() override { return true; }
  bool Describe(std::string*) override { return true; }
  u8 GetTypeId() override { return 0; }
  const char* GetName() override { return "null"; }
  bool StopsSoundWhenDone() override { return false; }
  bool IsRunning() override { return false; }
  bool Update(u32) override { return true; }
};
