/*
 * Keeps the sound objects, presets and registries of one scene state and converts them to and from
 * a checked byte payload. A live manager pairs each sound object with a task on the controller;
 * one without a controller just stores such a payload. Saving writes presets and then objects, and
 * loading parses everything into a ParsedState before applying it in the same order. Loaded
 * objects stay suspended until ResumeAll. FirstObject and NextObject share one cursor, which
 * adding or deleting an object clears.
 */
#include "Game/SoundControl/SoundManager.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Game/SoundControl/Module/Asm_FX_Fade.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/SoundObject.h"
#include "Game/TaskControler.h"
#include "Game/TaskUtility.h"
#include "LibApp/BufferIo.h"
#include "LibApp/Crc16.h"
#include "LibApp/Trace.h"
#include "LibDx/SoundOutput.h"
#include "LibGame/GameTask.h"
#include "Platform/File.h"
#include "LibApp/BoundedFile.h"

namespace {

class FactoryNode : public KeyedListNode {
 public:
  // The payload points at the node's own member, so the function pointer lives exactly as long as
  // its registration.
  explicit FactoryNode(SoundModuleFactory fn) : factory(fn) { payload = &factory; }
  SoundModuleFactory factory;
};

i32 ReleaseNothing(GameTask*) { return 0; }

constexpr char kPresetTag[4] = {'A', 'd', 'P', 'r'};
constexpr char kObjectTag[4] = {'A', 'd', 'v', 'O'};
constexpr char kBlockTag[4] = {'A', 'd', 'v', 'M'};

template <typename Fn>
bool RegisterRecord(KeyedListNode* list, u32 id, const char* name, Fn fn, const char* defaultFormat) {
  // Ids stay below 256 because OpenSound takes the bank from the top byte of a file id. A taken id
  // is refused, not replaced.
  if (id >= 256 || !fn || (name && std::strlen(name) > 15) || KeyedList::Find(list, id)) {
    TRACE_ERROR();
    return false;
  }
  auto* node = new (std::nothrow) KeyedRecordNode<Fn>;
  if (!node) {
    TRACE_ERROR();
    return false;
  }
  if (name)
    std::snprintf(node->record.name, sizeof node->record.name, "%s", name);
  else
    std::snprintf(node->record.name, sizeof node->record.name, defaultFormat, id);
  node->record.function = fn;
  KeyedList::Insert(list, node, id);
  return true;
}

// Writes tag, count and CRC as 10 bytes. The CRC goes out high byte first, so that running the
// same CRC over all ten bytes gives 0, which is what ParseList tests.
bool WriteHeader(u8** cursor, u32* room, const char tag[4], u32 count) {
  u16 crc = 0;
  const u8* t = reinterpret_cast<const u8*>(tag);
  if (!BufferWrite(cursor, room, t, 4, &crc) || !BufferWrite(cursor, room, &count, 4, &crc)) return false;
  const u8 bytes[2] = {static_cast<u8>(crc >> 8), static_cast<u8>(crc)};
  return BufferWrite(cursor, room, bytes, 2, nullptr);
}

// On a 64-bit build this keeps just the low half of the address, so the key need not be unique.
// Objects are therefore looked up by id or payload, not by this key.
u32 AddressKey(const void* p) { return static_cast<u32>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

SoundManager::SoundManager() = default;

SoundManager::~SoundManager() {
  Release();
  objects.Unlink();
  moduleTypes.Unlink();
  banks.Unlink();
  volumeTypes.Unlink();
  presets.Unlink();
}

bool SoundManager::Init(CTaskControler* c, bool live) {
  cursor = nullptr;
  if (!live) {
    controller = nullptr;
    return true;
  }
  if (!c) {
    TRACE_ERROR();
    return false;
  }
  // Type 0 and the fade type are registered before the controller is stored, so a first Init that
  // fails here leaves the manager not live. A second Init without Release fails, because both
  // types are already taken.
  if (!RegisterModuleType(0, NullSoundModule::Factory) || !RegisterModuleType(FX_Fade::kTypeId, FX_Fade::Factory)) {
    TRACE_ERROR();
    return false;
  }
  controller = c;
  return true;
}

void SoundManager::Release() {
  KeyedList::DeleteAll(&volumeTypes);
  KeyedList::DeleteAll(&banks);
  KeyedList::DeleteAll(&moduleTypes);
  Reset();
}

// Leaves the snapshot with no bytes at all, which ParsePayload rejects. ResetSnapshot is the way
// to get a loadable empty state.
void SoundManager::Reset() {
  DeleteAllPresets();
  DeleteAllObjects();
  snapshot.clear();
  cursor = nullptr;
}

bool SoundManager::RegisterModuleType(u32 type, SoundModuleFactory factory) {
  if (!factory || KeyedList::Find(&moduleTypes, type)) {
    TRACE_ERROR();
    return false;
  }
  auto* node = new (std::nothrow) FactoryNode(factory);
  if (!node) {
    TRACE_ERROR();
    return false;
  }
  KeyedList::Insert(&moduleTypes, node, type);
  return true;
}

SoundModule* SoundManager::CreateModule(u32 type) {
  auto* node = static_cast<FactoryNode*>(KeyedList::Find(&moduleTypes, type));
  SoundModule* module = node ? node->factory(nullptr) : nullptr;
  if (!module) {
    TRACE_ERROR();
    return nullptr;
  }
  // The module gets its own copy of the function, so it does not depend on the registry node,
  // which Release deletes before the objects.
  module->factory = node->factory;
  return module;
}

bool SoundManager::RegisterBank(u32 id, const char* name, SoundBankOpener opener) {
  return RegisterRecord(&banks, id, name, opener, "Bank%u");
}

bool SoundManager::RegisterVolumeType(u32 id, const char* name, SoundVolumeCallback callback) {
  return RegisterRecord(&volumeTypes, id, name, callback, "Type%u");
}

NamedRecord<SoundBankOpener>* SoundManager::FindBank(u32 id) {
  KeyedListNode* n = KeyedList::Find(&banks, id);
  return n ? static_cast<NamedRecord<SoundBankOpener>*>(n->payload) : nullptr;
}

NamedRecord<SoundVolumeCallback>* SoundManager::FindVolumeType(u32 id) {
  KeyedListNode* n = KeyedList::Find(&volumeTypes, id);
  return n ? static_cast<NamedRecord<SoundVolumeCallback>*>(n->payload) : nullptr;
}

const char* SoundManager::GetBankName(u32 id) {
  auto* r = FindBank(id);
  return r ? r->name : "not registered";
}

const char* SoundManager::GetVolumeTypeName(u32 id) {
  auto* r = FindVolumeType(id);
  return r ? r->name : "not registered";
}

bool SoundManager::IsTypeMuted(u32 type) {
  auto* r = FindVolumeType(type);
  if (!r) return false;
  // An unregistered type counts as not muted even without sound output; a registered one counts as
  // muted then, and its callback is not asked.
  if (!IsSoundAvailable()) return true;
  return r->function(1, 0) != 0;
}

bool SoundManager::SetTypeMuted(u32 type, bool muted) {
  auto* r = FindVolumeType(type);
  return r && r->function(2, muted ? 1 : 0) > 0;
}

i32 SoundManager::GetTypeVolume(u32 type, i32 value) {
  auto* r = FindVolumeType(type);
  return r ? r->function(0, value) : 0;
}

SoundObject* SoundManager::CreateObject(u32 id, u32 flags, const char* label) {
  if (!IsLive()) {
    TRACE_ERROR();
    return nullptr;
  }
  if (!label) label = "unknown";
  cursor = nullptr;
  if (SoundObject* existing = FindObject(id)) {
    // An id in use is an error unless the caller passes kReplaceName. Even then just the task is
    // renamed: the object, its label and its playback stay as they are.
    if (!(flags & kReplaceName) || !existing->task) {
      TRACE_ERROR();
      return nullptr;
    }
    char name[400];
    std::snprintf(name, sizeof name, "AdvSound-%u[\"%s\"]", id, label);
    existing->task->SetName(name);
    return existing;
  }
  auto* object = new (std::nothrow) SoundObject;
  if (!object) {
    TRACE_ERROR();
    return nullptr;
  }
  object->id = id;
  object->label = label;
  if (!AddObject(object)) {
    DiscardObject(object);
    TRACE_ERROR();
    return nullptr;
  }
  return object;
}

// Gives the object a task and puts it in the list. On failure the object may or may not be in the
// list already, and it still belongs to the caller, who must pass it to DiscardObject.
bool SoundManager::AddObject(SoundObject* object) {
  if (!object || !IsLive()) {
    TRACE_ERROR();
    return false;
  }
  cursor = nullptr;
  object->owner = this;
  // The object is its own list node, and the walks cast the payload back to SoundObject, so it
  // must be set before the insert.
  object->payload = object;
  char name[400];
  std::snprintf(name, sizeof name, "AdvSound-%u[\"%s\"]", object->id, object->label.c_str());
  GameTask* task = CreateTask(&object->task, name);
  if (!task) {
    TRACE_ERROR();
    return false;
  }
  task->SetWork(object);
  task->AssignAction(SoundObject::TaskAction, 0);
  task->SetPriority(1);
  task->SetDrawPriority(0);
  task->SetReleaseCallback(SoundObject::TaskRelease);
  // Inserted before the controller accepts the task, so a failing AddTask leaves a listed object
  // with a task for DiscardObject to clear up.
  KeyedList::Insert(&objects, object, AddressKey(object));
  task->RemoveFlags(GameTask::kVisible);
  task->CallVisibleCallback(0);
  task->AddFlags(GameTask::kSurvivePush);
  if (!controller->AddTask(task, false)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// Walks the whole list because the keys are addresses, not ids. The shared cursor is not moved.
SoundObject* SoundManager::FindObject(u32 id) {
  for (KeyedListNode* n = KeyedList::First(&objects); n; n = KeyedList::Next(n)) {
    auto* object = static_cast<SoundObject*>(n->payload);
    if (object->id == id) return object;
  }
  return nullptr;
}

KeyedListNode* SoundManager::FindObjectNode(SoundObject* object) {
  return object ? KeyedList::FindByPayload(&objects, object) : nullptr;
}

SoundObject* SoundManager::FirstObject() {
  cursor = KeyedList::First(&objects);
  return cursor ? static_cast<SoundObject*>(cursor->payload) : nullptr;
}

// Returns null once the cursor has been cleared, so a loop that adds or deletes an object between
// calls ends there instead of following a dead node.
SoundObject* SoundManager::NextObject() {
  if (cursor) cursor = KeyedList::Next(cursor);
  return cursor ? static_cast<SoundObject*>(cursor->payload) : nullptr;
}

// An object that is not in this manager's list is left alone and gives false; DiscardObject relies
// on that to delete it itself.
bool SoundManager::DeleteObject(SoundObject* object) {
  if (!FindObjectNode(object)) return false;
  cursor = nullptr;
  if (GameTask* task = object->task) {
    // Releasing the task must not come back here for the same object.
    task->SetReleaseCallback(ReleaseNothing);
    // The work pointer is cleared along with the callback before the kill, so the dying task no
    // longer refers to the object deleted below.
    task->SetWork(nullptr);
    KillTaskAndSlot(task);
    object->task = nullptr;
  }
  delete object;
  return true;
}

void SoundManager::DiscardObject(SoundObject* object) {
  if (!DeleteObject(object)) delete object;
}

void SoundManager::DeleteAllObjects() {
  cursor = nullptr;
  while (KeyedListNode* n = KeyedList::First(&objects)) DeleteObject(static_cast<SoundObject*>(n->payload));
}

// Takes ownership and files the preset under its id. Duplicates are not checked here, so a caller
// replacing a preset deletes the old one first, as ApplyPresets does.
bool SoundManager::AddPreset(SoundObject* object) {
  if (!object) {
    TRACE_ERROR();
    return false;
  }
  object->owner = this;
  object->payload = object;
  KeyedList::Insert(&presets, object, object->id);
  return true;
}

SoundObject* SoundManager::FindPreset(u32 id) {
  KeyedListNode* n = KeyedList::Find(&presets, id);
  return n ? static_cast<SoundObject*>(n->payload) : nullptr;
}

bool SoundManager::DeletePreset(u32 id) {
  SoundObject* preset = FindPreset(id);
  if (!preset) return false;
  delete preset;
  return true;
}

void SoundManager::DeleteAllPresets() { KeyedList::DeleteAll(&presets); }

bool SoundManager::OpenSound(u32 fileId, StreamPlayer* player, u32 loop, char* label) {
  // Set first, so the label is readable even when the bank is unknown.
  if (label) std::snprintf(label, kSoundLabelSize, "???");
  // A running stream is stopped and waited for before the bank opens another sound in the same
  // player.
  if (player && player->IsStreamRunning()) {
    player->Buffer().Stop();
    player->WaitStreamEnd();
  }
  // The top byte selects the bank and the low 24 bits the entry: 0x02000005 is entry 5 of bank 2.
  auto* bank = FindBank(fileId >> 24);
  if (!bank) {
    TRACE_ERROR();
    return false;
  }
  if (player) player->SetLoop(loop & 0xFF);
  return bank->function(fileId & 0xFFFFFF, player, label);
}

bool SoundManager::ApplyVolumes() {
  // Stops at the first object that fails, so those after it keep their old volume.
  for (KeyedListNode* n = KeyedList::First(&objects); n; n = KeyedList::Next(n))
    if (!static_cast<SoundObject*>(n->payload)->ApplyVolume()) return false;
  return true;
}

bool SoundManager::RefreshPlayback() {
  for (KeyedListNode* n = KeyedList::First(&objects); n; n = KeyedList::Next(n)) {
    auto* object = static_cast<SoundObject*>(n->payload);
    if (object->IsPlaying() && !object->Play()) return false;
  }
  return true;
}

// Second half of a load: each object resumes first and then its task loses the suspended flag. A
// failure returns at once and leaves the remaining tasks suspended.
bool SoundManager::ResumeAll() {
  for (KeyedListNode* n = KeyedList::First(&objects); n; n = KeyedList::Next(n)) {
    auto* object = static_cast<SoundObject*>(n->payload);
    if (!object->Resume()) {
      TRACE_ERROR();
      return false;
    }
    if (object->task) object->task->RemoveFlags(GameTask::kSuspended);
  }
  return true;
}

// Measures first and writes second. Both passes must choose the same objects through ShouldSave,
// otherwise the count in the header or the buffer size would not match the records.
bool SoundManager::WritePayload(std::vector<u8>* bytes) {
  u32 size = 2 * kPayloadHeader;
  u32 presetCount = 0;
  u32 objectCount = 0;
  for (KeyedListNode* n = KeyedList::First(&presets); n; n = KeyedList::Next(n)) {
    size += static_cast<SoundObject*>(n->payload)->GetSaveSize();
    ++presetCount;
  }
  for (KeyedListNode* n = KeyedList::First(&objects); n; n = KeyedList::Next(n)) {
    auto* object = static_cast<SoundObject*>(n->payload);
    if (!object->ShouldSave()) continue;
    size += object->GetSaveSize();
    ++objectCount;
  }
  bytes->assign(size, 0);
  u8* out = bytes->data();
  u32 room = size;
  if (!WriteHeader(&out, &room, kPresetTag, presetCount)) return false;
  for (KeyedListNode* n = KeyedList::First(&presets); n; n = KeyedList::Next(n))
    if (!static_cast<SoundObject*>(n->payload)->WriteRecord(&out, &room)) return false;
  if (!WriteHeader(&out, &room, kObjectTag, objectCount)) return false;
  for (KeyedListNode* n = KeyedList::First(&objects); n; n = KeyedList::Next(n)) {
    auto* object = static_cast<SoundObject*>(n->payload);
    if (object->ShouldSave() && !object->WriteRecord(&out, &room)) return false;
  }
  // What module sizes declare beyond what they write stays as zero bytes.
  return true;
}

bool SoundManager::SaveToBuffer(std::vector<u8>* bytes) {
  if (!bytes) {
    TRACE_ERROR();
    return false;
  }
  if (!IsLive()) {
    *bytes = snapshot;
    return true;
  }
  if (!WritePayload(bytes)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool SoundManager::ParseList(const u8** in, u32* remaining, const char tag[4], bool preset,
                             std::vector<std::unique_ptr<SoundObject>>* out) {
  u8 header[kPayloadHeader];
  u16 crc = 0;
  if (!BufferRead(in, remaining, header, sizeof header, &crc) || crc != 0 || std::memcmp(header, tag, 4) != 0)
    return false;
  u32 count;
  // Copied out because the count sits at an offset in a byte array, where a direct u32 read is not
  // allowed.
  std::memcpy(&count, header + 4, 4);
  // Every record is at least 66 bytes: a larger count cannot be in the buffer.
  if (count > *remaining / SoundObject::kRecordSize) return false;
  out->reserve(count);
  for (u32 i = 0; i < count; ++i) {
    std::unique_ptr<SoundObject> object(preset ? new (std::nothrow) PresetSoundObject
                                               : new (std::nothrow) SoundObject);
    if (!object) return false;
    // The owner is set just while the record is read. Afterwards the object belongs to no manager
    // until it is applied, so a failed parse leaves this manager's lists untouched.
    object->owner = this;
    bool ok = object->ReadRecord(in, remaining);
    object->owner = nullptr;
    if (!ok) return false;
    for (const auto& earlier : *out)
      if (earlier->id == object->id) return false;  // one id twice cannot be merged
    out->push_back(std::move(object));
  }
  return true;
}

bool SoundManager::ParsePayload(const std::vector<u8>& bytes, ParsedState* state) {
  // The upper limit keeps the cast to the 32-bit `remaining` from cutting the size short.
  if (bytes.size() < kPayloadHeader || bytes.size() > 0xFFFFFFFFu) return false;
  const u8* in = bytes.data();
  u32 remaining = static_cast<u32>(bytes.size());
  return ParseList(&in, &remaining, kPresetTag, true, &state->presets) &&
         ParseList(&in, &remaining, kObjectTag, false, &state->objects);
}

// Without a filter the loaded presets replace the old ones. With one, the filter decides each id,
// and bit 0 of mergeMark records which presets have been settled. Whatever is not moved out of the
// state is freed with it.
bool SoundManager::ApplyPresets(ParsedState* state, SoundMergeFilter filter, void* user) {
  if (!filter) {
    DeleteAllPresets();
    for (auto& loaded : state->presets) AddPreset(loaded.release());
    return true;
  }
  for (KeyedListNode* n = KeyedList::First(&presets); n; n = KeyedList::Next(n))
    static_cast<SoundObject*>(n->payload)->mergeMark &= ~1u;
  for (auto& owned : state->presets) {
    SoundObject* loaded = owned.get();
    SoundObject* existing = FindPreset(loaded->id);
    // The filter may set the loaded one's volume or fade, which needs its manager.
    loaded->owner = this;
    SoundObject* kept = filter(this, 0, existing, loaded, user);
    if (kept && kept == existing) {
      owned.reset();
      existing->mergeMark |= 1;
    } else if (kept && kept == loaded) {
      // The old preset goes before the new one is inserted, so that two never share the id.
      if (existing) delete existing;
      AddPreset(owned.release());
      loaded->mergeMark |= 1;
    } else {
      owned.reset();
      if (existing) delete existing;
    }
  }
  // Second pass, over presets the loaded state did not mention: the filter gets null as the loaded
  // one, and a null answer deletes the preset. The next node is fetched beforehand because the
  // current one may be deleted.
  for (KeyedListNode* n = KeyedList::First(&presets); n;) {
    KeyedListNode* following = KeyedList::Next(n);
    auto* preset = static_cast<SoundObject*>(n->payload);
    if (!(preset->mergeMark & 1) && !filter(this, 0, preset, nullptr, user)) delete preset;
    n = following;
  }
  for (KeyedListNode* n = KeyedList::First(&presets); n; n = KeyedList::Next(n))
    static_cast<SoundObject*>(n->payload)->mergeMark &= ~1u;
  return true;
}

// Same merge as for presets, except that objects need tasks and adding one can fail. A failure is
// remembered and the rest still applied, so false can mean a partly loaded state.
bool SoundManager::ApplyObjects(ParsedState* state, SoundMergeFilter filter, void* user) {
  bool ok = true;
  if (!filter) {
    DeleteAllObjects();
    for (auto& loaded : state->objects) {
      SoundObject* object = loaded.release();
      if (!AddObject(object)) {
        DiscardObject(object);
        ok = false;
      }
    }
  } else {
    for (KeyedListNode* n = KeyedList::First(&objects); n; n = KeyedList::Next(n))
      static_cast<SoundObject*>(n->payload)->mergeMark &= ~1u;
    for (auto& owned : state->objects) {
      SoundObject* loaded = owned.get();
      SoundObject* existing = FindObject(loaded->id);
      loaded->owner = this;
      SoundObject* kept = filter(this, 1, existing, loaded, user);
      if (kept && kept == existing) {
        owned.reset();
        existing->mergeMark |= 1;
      } else if (kept && kept == loaded) {
        if (existing) DeleteObject(existing);
        // Ownership leaves the state before AddObject, because DiscardObject deletes the object on
        // failure and a second owner would free it again.
        owned.release();
        if (!AddObject(loaded)) {
          DiscardObject(loaded);
          ok = false;
          continue;
        }
        loaded->mergeMark |= 1;
      } else {
        owned.reset();
        if (existing) DeleteObject(existing);
      }
    }
    for (KeyedListNode* n = KeyedList::First(&objects); n;) {
      KeyedListNode* following = KeyedList::Next(n);
      auto* object = static_cast<SoundObject*>(n->payload);
      if (!(object->mergeMark & 1) && !filter(this, 1, object, nullptr, user)) DeleteObject(object);
      n = following;
    }
  }
  cursor = nullptr;
  // Objects kept from before the load are suspended as well, not just the loaded ones.
  for (KeyedListNode* n = KeyedList::First(&objects); n; n = KeyedList::Next(n)) {
    auto* object = static_cast<SoundObject*>(n->payload);
    object->mergeMark &= ~1u;
    // Nothing runs until ResumeAll.
    if (object->task) object->task->AddFlags(GameTask::kSuspended);
  }
  return ok;
}

bool SoundManager::LoadFromBuffer(const std::vector<u8>& bytes, SoundMergeFilter filter, void* user) {
  if (!IsLive()) {
    TRACE_ERROR();
    return false;
  }
  ParsedState state;
  // Nothing has been changed yet at this point, so damaged bytes leave the current sounds as they
  // were.
  if (!ParsePayload(bytes, &state)) {
    TRACE_ERROR();
    return false;
  }
  if (!ApplyPresets(&state, filter, user) || !ApplyObjects(&state, filter, user)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// Writes the payload of a manager that was never initialised: two headers with count 0, 20 bytes
// in all. Unlike an empty vector, this can be loaded. A live manager refuses.
bool SoundManager::ResetSnapshot() {
  if (IsLive()) return false;
  SoundManager empty;
  return empty.WritePayload(&snapshot);
}

// A holder takes the state of either kind of manager as bytes and accepts no filter. A live
// manager loads from a holder only; copying live to live is refused.
bool SoundManager::CopyState(SoundManager* other, SoundMergeFilter filter, void* user) {
  if (!other || other == this) {
    TRACE_ERROR();
    return false;
  }
  if (!IsLive()) {
    if (filter || !other->SaveToBuffer(&snapshot)) {
      TRACE_ERROR();
      return false;
    }
    return true;
  }
  if (other->IsLive()) {
    TRACE_ERROR();
    return false;
  }
  return LoadFromBuffer(other->snapshot, filter, user);
}

bool SoundManager::WriteFile(plat::File& file) {
  std::vector<u8> payload;
  if (!SaveToBuffer(&payload)) {
    TRACE_ERROR();
    return false;
  }
  u32 length = static_cast<u32>(payload.size());
  u16 crc = 0;
  u16 trailer = 0;
  // The payload's CRC starts from the block tag, though the tag is not written a second time.
  // ReadFile must seed its CRC the same way or the trailer will not match.
  Crc16(kBlockTag, 4, &trailer);
  if (!WriteFileCrc(file, kBlockTag, 4, &crc) || !WriteFileCrc(file, &length, 4, &crc) ||
      !WriteFileCrcTail(file, crc) || !WriteFileCrc(file, payload.data(), payload.size(), &trailer) ||
      !WriteFileCrcTail(file, trailer)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool SoundManager::ReadFile(BoundedFile& file, SoundMergeFilter filter, void* user) {
  if (!IsLive() && filter) {
    TRACE_ERROR();
    return false;
  }
  u8 header[8];
  u16 crc = 0;
  if (!ReadFileCrc(file, header, sizeof header, &crc) || !ReadFileCrcTail(file, &crc) ||
      std::memcmp(header, kBlockTag, 4) != 0) {
    TRACE_ERROR();
    return false;
  }
  u32 length;
  std::memcpy(&length, header + 4, 4);
  // The length comes from the file: it must fit in what the file still holds.
  int64_t left = file.Size() - file.Tell();
  // Two bytes are reserved for the trailing CRC: with 100 bytes left, a length up to 98 passes.
  // This comes before the vector is allocated, so a damaged length cannot request a huge block.
  if (left < 2 || static_cast<u64>(length) > static_cast<u64>(left - 2)) {
    TRACE_ERROR();
    return false;
  }
  std::vector<u8> payload(length);
  u16 trailer = 0;
  Crc16(kBlockTag, 4, &trailer);
  if (!ReadFileCrc(file, payload.data(), length, &trailer) || !ReadFileCrcTail(file, &trailer)) {
    TRACE_ERROR();
    return false;
  }
  if (!IsLive()) {
    // A holder stores the bytes once their CRC matches. The lists inside are parsed later, when a
    // live manager loads them.
    snapshot = std::move(payload);
    return true;
  }
  // Checked whole before the live sounds are replaced.
  ParsedState state;
  if (!ParsePayload(payload, &state)) {
    TRACE_ERROR();
    return false;
  }
  // Both lists are emptied even when a filter is given, so unlike LoadFromBuffer the merge starts
  // with no earlier sounds to keep.
  DeleteAllObjects();
  DeleteAllPresets();
  if (!ApplyPresets(&state, filter, user) || !ApplyObjects(&state, filter, user)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}
