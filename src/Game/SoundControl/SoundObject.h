// One scenario sound (music track, effect or voice): its sound id, its own
// stream player, its task and its attached modules.
#pragma once
#include <memory>
#include <string>

#include "Game/SoundControl/KeyedList.h"
#include "LibApp/Types.h"
#include "LibDx/SoundOutput.h"
#include "LibGame/RootObject.h"

class GameTask;
class SoundManager;
class SoundModule;

// Shows a failure to the player.
using SoundErrorReporter = void (*)(const char* message, u32 user);

class SoundObject : public KeyedListNode, public TaskWork {
 public:
  static constexpr u32 kLoop = 0x1;
  static constexpr u32 kKeep = 0x2;      // stays after it stops
  static constexpr u32 kPlaying = 0x4;   // set by Play, cleared by Stop
  static constexpr u32 kNoFile = 0xFFFFFFFF;
  static constexpr u32 kRecordSize = 66;
  static constexpr u32 kLabelBytes = 32;

  SoundObject();
  ~SoundObject() override;

  void Reset();
  void SetFile(u32 fileId);
  void SetCharacter(u32 character);
  u32 GetFile() const { return fileId; }
  u32 GetCharacter() const { return character; }
  u32 GetId() const { return id; }
  u32 GetBank() const { return id >> 24; }
  void SetLoop(bool on);
  bool IsLoop() const { return flags & kLoop; }
  bool IsPlaying() const { return flags & kPlaying; }
  void SetVolume(i32 v);
  i32 GetVolume() const { return volume; }
  void SetPan(i32 p);
  i32 GetPan() const { return pan; }
  i32 GetAttenuation() const { return attenuation; }
  bool IsStreamRunning();
  bool IsMuted();
  void SetErrorReporter(SoundErrorReporter fn, u32 user);
  void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));

  bool ApplyVolume();
  bool Open();
  bool Play();
  bool Stop(bool wait);
  void Close();
  bool Resume();

  KeyedListNode* AttachModule(u32 moduleKey, SoundModule* module);
  SoundModule* FindModule(u32 moduleKey);
  bool DetachModule(SoundModule* module);
  void DestroyModule(SoundModule* module);
  void DeleteModule(u32 moduleKey);
  void DeleteAllModules();
  u32 GetModuleCount() { return KeyedList::Count(&modulesByKey); }

  bool Update(u32 ms);

  bool ShouldSave();
  u32 GetSaveSize();
  // The "OBJC" record and the module records after it.
  bool WriteRecord(u8** cursor, u32* room);
  // Needs an owner for the modules' factories.
  bool ReadRecord(const u8** cursor, u32* remaining);

  // The task's per-frame action and release callback.
  static i32 TaskAction(GameTask* task);
  static i32 TaskRelease(GameTask* task);

  StreamPlayer* GetPlayer() { return player.get(); }
  const std::string& GetLabel() const { return label; }
  const std::string& GetOpenedLabel() const { return openedLabel; }

  std::string label;
  SoundManager* owner = nullptr;
  KeyedListNode modulesByKey;
  KeyedListNode modulesByOrder;
  u32 mergeMark = 0;
  GameTask* task = nullptr;
  u32 id = 0;
  u32 flags = 0;

 private:
  void StopAndWait();
  void ApplyToBuffer();

  u32 fileId = kNoFile;
  u32 character = 0;
  i32 volume = 0;
  i32 pan = 0;
  std::unique_ptr<StreamPlayer> player;
  i32 attenuation = -10000;
  SoundErrorReporter reporter;
  u32 reporterUser = 0;
  std::string openedLabel;
};

// Presets are saved and merged like objects but never get a task or play.
class PresetSoundObject : public SoundObject {};
