// Owns every scenario-controlled sound of one scene state: the objects, the
// presets and the registries of module types, banks and volume types. A
// live manager has the task controller and plays; a snapshot holder only
// keeps a serialised state.
#pragma once
#include <memory>
#include <vector>

#include "Game/SoundControl/KeyedList.h"
#include "Game/SoundControl/SoundModule.h"
#include "LibApp/Types.h"

class BoundedFile;
class CTaskControler;
class SoundObject;
class StreamPlayer;

namespace plat {
class File;
}

// Opens entry `number` of the bank's pack in the player; writes "%s(%u)" into
// label when one is given (at least kSoundLabelSize bytes).
using SoundBankOpener = bool (*)(u32 number, StreamPlayer* player, char* label);
// Command 0 volume 0..255 for the value, 1 muted, 2 set muted (value).
using SoundVolumeCallback = i32 (*)(u32 command, i32 value);
inline constexpr u32 kSoundLabelSize = 300;

class SoundManager;
// Phase 0 presets, 1 objects; returns existing, loaded or null (neither).
using SoundMergeFilter = SoundObject* (*)(SoundManager* manager, u32 phase, SoundObject* existing,
                                          SoundObject* loaded, void* user);

class SoundManager {
 public:
  static constexpr u32 kReplaceName = 0x200;  // CreateObject flag: an existing object is returned
  static constexpr u32 kPayloadHeader = 10;   // tag, count, CRC
  static constexpr u32 kEmptyStateSize = 20;

  SoundManager();
  virtual ~SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  bool Init(CTaskControler* controller, bool live);
  void Release();
  void Reset();
  bool IsLive() const { return controller != nullptr; }

  bool RegisterModuleType(u32 type, SoundModuleFactory factory);
  SoundModule* CreateModule(u32 type);
  bool RegisterBank(u32 id, const char* name, SoundBankOpener opener);
  bool RegisterVolumeType(u32 id, const char* name, SoundVolumeCallback callback);
  NamedRecord<SoundBankOpener>* FindBank(u32 id);
  NamedRecord<SoundVolumeCallback>* FindVolumeType(u32 id);
  const char* GetBankName(u32 id);
  const char* GetVolumeTypeName(u32 id);
  bool IsTypeMuted(u32 type);
  bool SetTypeMuted(u32 type, bool muted);
  i32 GetTypeVolume(u32 type, i32 value);

  SoundObject* CreateObject(u32 id, u32 flags, const char* label);
  bool AddObject(SoundObject* object);
  SoundObject* FindObject(u32 id);
  KeyedListNode* FindObjectNode(SoundObject* object);
  SoundObject* FirstObject();
  SoundObject* NextObject();
  bool DeleteObject(SoundObject* object);
  void DeleteAllObjects();
  u32 GetObjectCount() { return KeyedList::Count(&objects); }
  // The list head, for walks that must not move the iteration cursor.
  KeyedListNode* GetObjectList() { return &objects; }

  bool AddPreset(SoundObject* object);
  SoundObject* FindPreset(u32 id);
  bool DeletePreset(u32 id);
  void DeleteAllPresets();
  u32 GetPresetCount() { return KeyedList::Count(&presets); }

  bool OpenSound(u32 fileId, StreamPlayer* player, u32 loop, char* label);
  bool ApplyVolumes();
  bool RefreshPlayback();
  bool ResumeAll();

  bool SaveToBuffer(std::vector<u8>* bytes);
  bool LoadFromBuffer(const std::vector<u8>& bytes, SoundMergeFilter filter, void* user);
  bool ResetSnapshot();
  bool CopyState(SoundManager* other, SoundMergeFilter filter, void* user);
  bool ReadFile(BoundedFile& file, SoundMergeFilter filter, void* user);
  bool WriteFile(plat::File& file);
  const std::vector<u8>& GetSnapshot() const { return snapshot; }

 private:
  // A payload read and checked whole, before anything live is touched.
  struct ParsedState {
    std::vector<std::unique_ptr<SoundObject>> presets;
    std::vector<std::unique_ptr<SoundObject>> objects;
  };
  bool ParsePayload(const std::vector<u8>& bytes, ParsedState* state);
  bool ParseList(const u8** cursor, u32* remaining, const char tag[4], bool preset,
                 std::vector<std::unique_ptr<SoundObject>>* out);
  bool ApplyPresets(ParsedState* state, SoundMergeFilter filter, void* user);
  bool ApplyObjects(ParsedState* state, SoundMergeFilter filter, void* user);
  bool WritePayload(std::vector<u8>* bytes);
  // An object that failed to be added: deleted whether or not it got into the list.
  void DiscardObject(SoundObject* object);

  CTaskControler* controller = nullptr;
  KeyedListNode objects;
  KeyedListNode moduleTypes;
  KeyedListNode banks;
  KeyedListNode volumeTypes;
  std::vector<u8> snapshot;
  KeyedListNode presets;
  KeyedListNode* cursor = nullptr;
};
