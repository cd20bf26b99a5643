/*
 * Builds, finds and destroys the display objects and filter presets of a stage, and turns them
 * into a CRC-checked image and back. Whether m_controler is set decides the mode: with it, objects
 * run as tasks and images are parsed; without it, an image is only kept as bytes in m_stored. New
 * objects enter through AddObject and leave through DestroyObject, whose delete lets the
 * destructor take them off the list by way of Unlink. A live Initialize has to succeed before
 * objects or presets can be added.
 */
#include "Game/AdvObject/AdvObjectManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Game/AdvObject/ModuleFactoryTable.h"
#include "Game/TaskControler.h"
#include "Game/TaskUtility.h"
#include "LibApp/BufferIo.h"
#include "LibApp/Crc16.h"
#include "LibApp/Trace.h"
#include "LibGame/GameTask.h"
#include "LibDx/DD.h"
#include "Platform/File.h"
#include "LibApp/BoundedFile.h"

namespace {

constexpr char kPresetTag[4] = {'A', 'd', 'P', 'r'};
constexpr char kObjectTag[4] = {'A', 'd', 'v', 'O'};
constexpr char kFileTag[4] = {'A', 'd', 'v', 'M'};
constexpr u32 kObjectExecPriority = 10;

struct TypeRange {
  const char* name;
  u32 offset;
  u32 first;
  u32 end;
};
// Indexed by the kObjectType values. Local ids count from 1 and end is exclusive, so bustup 1 is
// object 11 and bustup 100 is object 110. The native range spans those of the other types as well.
constexpr TypeRange kTypes[] = {
    {"native", 0, 1, 0xFFFFFFF1u}, {"bg", 0, 1, 11},           {"bustup", 10, 11, 111},
    {"filter", 110, 111, 121},     {"environment", 120, 121, 131},
};

// Writes tag, count and CRC as ten bytes. The CRC goes out high byte first and is not fed to
// itself, which lets ReadHeader run the CRC over all ten bytes and expect zero.
bool WriteHeader(u8** cursor, u32* room, const char tag[4], u32 count) {
  u16 crc = 0;
  if (!BufferWrite(cursor, room, tag, 4, &crc) || !BufferWrite(cursor, room, &count, 4, &crc)) return false;
  const u8 tail[2] = {static_cast<u8>(crc >> 8), static_cast<u8>(crc)};
  return BufferWrite(cursor, room, tail, 2, nullptr);
}

bool ReadHeader(const u8** cursor, u32* remaining, const char tag[4], u32* count) {
  if (*remaining < CManager::kImageHeaderSize) return false;
  const u8* p = *cursor;
  if (std::memcmp(p, tag, 4) != 0 || Crc16(p, CManager::kImageHeaderSize, nullptr) != 0) return false;
  std::memcpy(count, p + 4, 4);
  *cursor += CManager::kImageHeaderSize;
  *remaining -= CManager::kImageHeaderSize;
  return true;
}

std::string TaskName(const CObject* object) {
  char name[128];
  std::snprintf(name, sizeof name, "AdvObject-%u[\"%s\"]", object->GetId(), object->GetName());
  return name;
}

}  // namespace

// ---- free helpers ----

u32 MakeObjectId(u32 type, u32 localId) {
  if (type >= std::size(kTypes)) return kInvalidObjectId;
  return localId + kTypes[type].offset;
}

bool GetObjectIdRange(u32 type, u32* first, u32* end) {
  if (!first || !end || type >= std::size(kTypes)) {
    TRACE_ERROR();
    return false;
  }
  *first = kTypes[type].first;
  *end = kTypes[type].end;
  return true;
}

const char* GetObjectTypeName(u32 type) { return type < std::size(kTypes) ? kTypes[type].name : "unknown"; }

u32 LayerPriority(u32 word, u32 defaultLayer) {
  static constexpr u32 kTop[] = {0, 0x00, 0x04, 0x06, 0xFE};
  u32 layer = word & 0xFF;
  if (layer == 0) layer = defaultLayer;
  // Tested again because the default layer may itself be 0 or out of range. Layer 1 also yields 0,
  // so that result alone does not mark an error.
  if (layer == 0 || layer >= 5) return 0;
  return kTop[layer];
}

u32 LayerFlags(u32 word, u32 defaultLayer) {
  // Layers 1 to 4 become 0x00 to 0x30, the layer number less one in bits 4 and 5.
  // LayerDrawPriority shifts them back down to index its table.
  static constexpr u32 kFlags[] = {0, 0x00, 0x10, 0x20, 0x30};
  u32 layer = word & 0xFF;
  if (layer == 0) layer = defaultLayer;
  if (layer == 0 || layer >= 5) return 0;
  return kFlags[layer];
}

// The layer fills the top byte and so outweighs the priority, of which the low 24 bits survive:
// flags 0x20 with priority 5 give 0x06000005.
u32 LayerDrawPriority(u32 flags, u32 priority) {
  static constexpr u32 kTop[] = {0x00, 0x04, 0x06, 0xFE};
  return (kTop[(flags & CObject::kLayerMask) >> 4] << 24) | (priority & 0xFFFFFF);
}

// ---- preset sets ----

bool PresetModuleSet::HoldsOnlyFilters() const {
  for (CModule* m : GetModulesBySlot())
    if (m->GetType() < kFirstFilterModuleType) return false;
  return true;
}

bool PresetModuleSet::DrawModules(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, CDDS* scratch, u8* scratchAlpha,
                                  i32 scratchAlphaPitch, const Rect* bounds, const AreaList* areas) {
  bool ok = true;
  // Only filters draw here: a preset module in a set would draw the set again.
  if (!GetModulesByDrawOrder().empty() && GetModulesByDrawOrder().front()->GetType() >= kFirstFilterModuleType)
    ok = GetModulesByDrawOrder().front()->Draw(dst, dstAlpha, dstAlphaPitch, scratch, scratchAlpha, scratchAlphaPitch,
                                               bounds, areas);
  ClearState(kStateDirty | kStateWholeDirty);
  return ok;
}

// ---- manager ----

CManager::~CManager() { Release(); }

// A stored manager needs none of the other arguments. For a live one m_controler is assigned last,
// so a fresh manager does not count as live if a step fails. Registration refuses a type already
// known, so Release must come before a second live call.
bool CManager::Initialize(u32 width, u32 height, CTaskControler* controler, bool live, u32 rectCount) {
  if (!live) {
    m_controler = nullptr;
    return true;
  }
  if (width == 0 || height == 0 || !controler || rectCount == 0) {
    TRACE_ERROR();
    return false;
  }
  if (!m_work.CreateSurface(static_cast<i32>(width), static_cast<i32>(height), DDSCAPS_SYSTEMMEMORY,
                            kNoColorKey)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "作業用サーフェイスが作成できませんでした。");
    return false;
  }
  if (!m_pending.Reserve(rectCount)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "作業用 dirty rects が作成できませんでした。");
    return false;
  }
  m_rectCount = rectCount;
  u32 count = 0;
  const ModuleFactoryEntry* table = GetModuleFactoryTable(&count);
  for (u32 i = 0; i < count; ++i)
    if (!RegisterModuleFactory(table[i].type, table[i].factory)) return false;
  m_controler = controler;
  return true;
}

// Objects go before the work surface and the rectangle pool, so both still exist while the
// destroying callbacks run. The factory list can go first because CModule::Destroy uses the
// pointer kept in the module.
void CManager::Release() {
  m_factories.clear();
  DeleteAllPresets();
  DeleteAllObjects();
  m_work.Release();
  m_pending.FreeAll();
  m_stored.clear();
  m_controler = nullptr;
}

// Both lists are searched because a preset set is a CObject too. An object in neither list is
// accepted: records dropped by DeserializeLive are destroyed before they are ever listed.
void CManager::Unlink(CObject* object) {
  auto it = std::find(m_objects.begin(), m_objects.end(), object);
  if (it != m_objects.end()) m_objects.erase(it);
  auto pt = std::find(m_presets.begin(), m_presets.end(), object);
  if (pt != m_presets.end()) m_presets.erase(pt);
}

// On false the caller still owns the object and must destroy it, as CreateObject and
// DeserializeLive do. Nothing is rolled back here: if the controller refuses the task, the object
// is already in m_objects and its destructor has to unlink it.
bool CManager::AddObject(CObject* object) {
  if (!object || !m_controler) {
    TRACE_ERROR();
    return false;
  }
  object->SetManager(this);
  if (!object->InitDirtyStorage(m_rectCount)) return false;
  const std::string name = TaskName(object);
  if (!object->CreateTask(LayerDrawPriority(object->GetFlags(), object->GetPriority()), kObjectExecPriority,
                          name.c_str())) {
    TRACE_ERROR();
    return false;
  }
  Size size;
  object->GetSize(&size);
  object->SetSize(&size);
  m_objects.push_back(object);
  GameTask* task = object->GetTask();
  task->AddFlags(GameTask::kAlive | GameTask::kVisible);
  task->CallVisibleCallback(1);
  if (!m_controler->AddTask(task, true)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// A free id gives a new object. A taken one gives back the existing object, provided kFlagReuse is
// set and the object has a task; its layer bits and priority are replaced, while it keeps its
// name, modules and other flags.
CObject* CManager::CreateObject(u32 id, u32 priority, u32 flags, const char* name) {
  if (!IsLive()) {
    TRACE_ERROR();
    return nullptr;
  }
  CObject* object = FindObject(id);
  if (object) {
    if (!(flags & CObject::kFlagReuse) || !object->GetTask()) {
      TRACE_ERROR();
      return nullptr;
    }
    const std::string taskName = TaskName(object);
    object->GetTask()->SetName(taskName.c_str());
    object->SetFlags((object->GetFlags() & ~CObject::kLayerMask) | (flags & CObject::kLayerMask));
    object->SetPriority(priority);
    SetTaskDrawPriority(object->GetTask(), LayerDrawPriority(object->GetFlags(), object->GetPriority()));
  } else {
    object = new (std::nothrow) CObject;
    if (!object) {
      TRACE_ERROR();
      return nullptr;
    }
    object->SetId(id);
    object->SetName(name);
    object->SetFlags(flags & kCreateFlagMask);
    object->SetPriority(priority);
    if (!AddObject(object)) {
      DestroyObject(object);
      TRACE_ERROR();
      return nullptr;
    }
  }
  object->SetVisible(true);
  object->CallCallback(CObject::kCallbackCreated);
  return object;
}

CObject* CManager::FindObject(u32 id) const {
  for (CObject* o : m_objects)
    if (o->GetId() == id) return o;
  return nullptr;
}

// The callback runs first, while the object and its task still exist, and the task is killed
// before the memory goes. The object need not be listed, so one that failed in AddObject can be
// destroyed here too.
bool CManager::DestroyObject(CObject* object) {
  if (!object) {
    TRACE_ERROR();
    return false;
  }
  object->CallCallback(CObject::kCallbackDestroying);
  KillObjectTask(object);
  delete object;
  return true;
}

bool CManager::DeleteObject(CObject* object) {
  if (!object || std::find(m_objects.begin(), m_objects.end(), object) == m_objects.end()) {
    TRACE_ERROR();
    return false;
  }
  return DestroyObject(object);
}

bool CManager::DeleteObjectById(u32 id) {
  CObject* object = FindObject(id);
  if (!object) return false;
  return DestroyObject(object);
}

bool CManager::DeleteObjectRange(u32 first, u32 end) {
  if (first >= end) {
    TRACE_ERROR();
    return false;
  }
  // DestroyObject shrinks m_objects through Unlink, so the loop walks a copy. The range is
  // half-open: an object with id end stays.
  const std::vector<CObject*> objects = m_objects;
  for (CObject* o : objects)
    if (o->GetId() >= first && o->GetId() < end) DestroyObject(o);
  return true;
}

// The loop ends only because each destroyed object unlinks itself from m_objects; DeleteAllPresets
// relies on the same for m_presets.
void CManager::DeleteAllObjects() {
  while (!m_objects.empty()) DestroyObject(m_objects.back());
}

// ---- factories ----

bool CManager::RegisterModuleFactory(u32 type, ModuleFactory factory) {
  if (!factory || FindModuleFactory(type)) {
    TRACE_ERROR();
    return false;
  }
  auto at = std::upper_bound(m_factories.begin(), m_factories.end(), type,
                             [](u32 t, const Factory& f) { return t < f.type; });
  m_factories.insert(at, Factory{type, factory});
  return true;
}

ModuleFactory CManager::FindModuleFactory(u32 type) const {
  for (const Factory& f : m_factories)
    if (f.type == type) return f.fn;
  return nullptr;
}

CModule* CManager::CreateModule(u32 type) {
  ModuleFactory factory = FindModuleFactory(type);
  if (!factory) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "指定されたモジュールは登録されていません。: Type=%u", type);
    return nullptr;
  }
  CModule* module = factory(nullptr);
  if (!module) {
    TRACE_ERROR();
    return nullptr;
  }
  // CModule::Destroy deletes through this pointer and does nothing without it, so it must be set
  // before the module is handed out.
  module->SetFactory(factory);
  return module;
}

// ---- presets ----

PresetModuleSet* CManager::AddPreset(u32 number) {
  if (!IsLive() || FindPreset(number)) {
    TRACE_ERROR();
    return nullptr;
  }
  PresetModuleSet* set = new (std::nothrow) PresetModuleSet;
  if (!set) {
    TRACE_ERROR();
    return nullptr;
  }
  set->SetId(number);
  set->SetManager(this);
  auto at = std::upper_bound(m_presets.begin(), m_presets.end(), number,
                             [](u32 n, const PresetModuleSet* p) { return n < p->GetId(); });
  m_presets.insert(at, set);
  return set;
}

PresetModuleSet* CManager::FindPreset(u32 number) const {
  for (PresetModuleSet* p : m_presets)
    if (p->GetId() == number) return p;
  return nullptr;
}

bool CManager::DeletePreset(u32 number) {
  PresetModuleSet* set = FindPreset(number);
  if (!set) return false;
  delete set;
  return true;
}

void CManager::DeleteAllPresets() {
  while (!m_presets.empty()) delete m_presets.back();
}

// ---- image ----

bool CManager::Serialize(std::vector<u8>& out) {
  // A live image is a preset header and its records, then an object header and its records.
  // Unsaved objects are left out of size, count and data alike; an empty stage takes just the 20
  // header bytes.
  if (!IsLive()) {
    out = m_stored;
    return true;
  }
  u32 size = 2 * kImageHeaderSize;
  u32 saved = 0;
  for (PresetModuleSet* p : m_presets) size += p->GetRecordSize();
  for (CObject* o : m_objects)
    if (o->IsSaved()) {
      size += o->GetRecordSize();
      ++saved;
    }
  out.assign(size, 0);
  u8* cursor = out.data();
  u32 room = size;
  if (!WriteHeader(&cursor, &room, kPresetTag, static_cast<u32>(m_presets.size()))) {
    TRACE_ERROR();
    return false;
  }
  for (PresetModuleSet* p : m_presets)
    if (!p->WriteObjc(&cursor, &room) || !p->WriteModules(&cursor, &room)) {
      TRACE_ERROR();
      return false;
    }
  if (!WriteHeader(&cursor, &room, kObjectTag, saved)) {
    TRACE_ERROR();
    return false;
  }
  for (CObject* o : m_objects)
    if (o->IsSaved() && (!o->WriteObjc(&cursor, &room) || !o->WriteModules(&cursor, &room))) {
      TRACE_ERROR();
      return false;
    }
  // Anything left over means that GetRecordSize and the writers disagree about a size.
  return room == 0;
}

bool CManager::Deserialize(const std::vector<u8>& in) {
  if (!IsLive()) {
    m_stored = in;
    return true;
  }
  return DeserializeLive(in.data(), static_cast<u32>(in.size()));
}

// Every record is rebuilt aside first; only a wholly valid image replaces
// the presets and objects, so a bad image leaves the stage as it was.
bool CManager::DeserializeLive(const u8* data, u32 size) {
  if (!data || size < 2 * kImageHeaderSize) {
    TRACE_ERROR();
    return false;
  }
  const u8* cursor = data;
  u32 remaining = size;
  u32 presetCount = 0, objectCount = 0;
  std::vector<std::unique_ptr<PresetModuleSet>> presets;
  std::vector<std::unique_ptr<CObject>> objects;
  auto readRecord = [&](CObject* object) {
    object->SetManager(this);
    // ReadObjc yields the module count, or a negative value on failure. The sign is tested before
    // the cast, which would turn -1 into 4294967295 modules.
    const i64 modules = object->ReadObjc(&cursor, &remaining);
    return modules >= 0 && object->ReadModules(&cursor, &remaining, static_cast<u32>(modules));
  };
  if (!ReadHeader(&cursor, &remaining, kPresetTag, &presetCount)) {
    TRACE_ERROR();
    return false;
  }
  for (u32 i = 0; i < presetCount; ++i) {
    auto set = std::make_unique<PresetModuleSet>();
    if (!readRecord(set.get()) || !set->HoldsOnlyFilters()) {
      TRACE_ERROR();
      return false;
    }
    // FindPreset returns the first match, so a second record with the same number could not be
    // reached. The objects below get the same test.
    for (auto& p : presets)
      if (p->GetId() == set->GetId()) {
        TRACE_ERROR();
        return false;
      }
    presets.push_back(std::move(set));
  }
  if (!ReadHeader(&cursor, &remaining, kObjectTag, &objectCount)) {
    TRACE_ERROR();
    return false;
  }
  for (u32 i = 0; i < objectCount; ++i) {
    auto object = std::make_unique<CObject>();
    if (!readRecord(object.get())) {
      TRACE_ERROR();
      return false;
    }
    for (auto& o : objects)
      if (o->GetId() == object->GetId()) {
        TRACE_ERROR();
        return false;
      }
    objects.push_back(std::move(object));
  }
  // The rebuilt sets and objects are not in the member lists yet, so the two delete calls remove
  // only old content. From here on there is no way back: if AddObject fails, the new presets and
  // the objects added so far stay, and the remaining ones are freed by their unique_ptr.
  DeleteAllPresets();
  for (auto& p : presets) {
    PresetModuleSet* set = p.release();
    auto at = std::upper_bound(m_presets.begin(), m_presets.end(), set->GetId(),
                               [](u32 n, const PresetModuleSet* s) { return n < s->GetId(); });
    m_presets.insert(at, set);
  }
  DeleteAllObjects();
  for (auto& o : objects) {
    CObject* object = o.release();
    if (!AddObject(object)) {
      DestroyObject(object);
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

bool CManager::RestoreAll() {
  // Walks a copy, so a Restore that changes m_objects does not upset the loop. The first failure
  // ends it and leaves the later objects unrestored.
  const std::vector<CObject*> objects = m_objects;
  for (CObject* o : objects)
    if (!o->Restore()) {
      TRACE_ERROR();
      return false;
    }
  return true;
}

// A stored manager takes the serialised image of a source in either mode. A live one can load only
// from a stored one, and two live managers are refused.
bool CManager::CopyState(CManager* other) {
  if (!other || other == this) {
    TRACE_ERROR();
    return false;
  }
  if (!IsLive()) {
    std::vector<u8> image;
    if (!other->Serialize(image)) return false;
    m_stored.swap(image);
    return true;
  }
  if (!other->IsLive()) return Deserialize(other->m_stored);
  TRACE_ERROR();
  return false;
}

bool CManager::ResetSnapshot() {
  if (IsLive()) return false;
  // Twenty bytes with two zero counts form a valid image of an empty stage. An empty vector would
  // not do, since DeserializeLive refuses anything shorter than two headers.
  m_stored.assign(2 * kImageHeaderSize, 0);
  u8* cursor = m_stored.data();
  u32 room = static_cast<u32>(m_stored.size());
  return WriteHeader(&cursor, &room, kPresetTag, 0) && WriteHeader(&cursor, &room, kObjectTag, 0);
}

bool CManager::WriteFile(plat::File& file) {
  std::vector<u8> image;
  if (!Serialize(image)) return false;
  const u32 length = static_cast<u32>(image.size());
  u16 crc = 0;
  if (!WriteFileCrc(file, kFileTag, 4, &crc) || !WriteFileCrc(file, &length, 4, &crc) ||
      !WriteFileCrcTail(file, crc)) {
    TRACE_ERROR();
    return false;
  }
  // The second CRC starts from the tag although the tag is not written again. ReadFile seeds its
  // own in the same way, and the two must stay alike.
  crc = 0;
  Crc16(kFileTag, 4, &crc);
  if (!WriteFileCrc(file, image.data(), image.size(), &crc) || !WriteFileCrcTail(file, crc)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool CManager::ReadFile(BoundedFile& file) {
  u16 crc = 0;
  u32 length = 0;
  if (!ReadFileTag(file, kFileTag, &crc) || !ReadFileCrc(file, &length, 4, &crc) || !ReadFileCrcTail(file, &crc)) {
    TRACE_ERROR();
    return false;
  }
  std::vector<u8> image;
  // The image cannot be longer than what is left of the file (and its CRC).
  const int64_t left = file.Size() - file.Tell();
  // Tested before the resize, so a damaged length cannot ask for a huge buffer. With 30 bytes left
  // the image may take at most 28, the last two being its CRC.
  if (left < 2 || static_cast<int64_t>(length) > left - 2) {
    TRACE_ERROR();
    return false;
  }
  image.resize(length);
  crc = 0;
  Crc16(kFileTag, 4, &crc);
  if (!ReadFileCrc(file, image.data(), length, &crc) || !ReadFileCrcTail(file, &crc)) {
    TRACE_ERROR();
    return false;
  }
  if (!IsLive()) {
    DeleteAllObjects();
    DeleteAllPresets();
    m_stored.swap(image);
    return true;
  }
  return DeserializeLive(image.data(), length);
}
