/*
 * Runs one scenario sound: volume, pan and flags are kept here and passed on to a stream player,
 * while attached modules act on the sound frame by frame. Play sets kPlaying, applies the levels
 * and opens the file through the owning manager; the task then calls Update, which runs the
 * modules and lets the task end once the sound is over. A module sits in two lists, one by key for
 * lookup and saving, one by order for starting and updating. The player is null when there was no
 * sound context, and without an owner nothing can be opened.
 */
#include "Game/SoundControl/SoundObject.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "Game/AppGlobals.h"
#include "Game/ProgramStrings.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/SoundManager.h"
#include "Game/SoundControl/SoundModule.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/TaskUtility.h"
#include "Game/FrameClock.h"
#include "LibApp/BufferIo.h"
#include "LibApp/Crc16.h"
#include "LibApp/Log.h"
#include "LibApp/Trace.h"
#include "LibGame/GameTask.h"

namespace {

void DefaultReporter(const char* message, u32) {
  LogWriteRecord(__FILE__, __LINE__, 0, "%s\n", message);
  char caption[128];
  std::snprintf(caption, sizeof caption, "%s : adv sound", ProgramStrings[PS_GameTitle]);
  // Report cuts its message at 1023 characters, so the added newline fits here.
  char text[1100];
  std::snprintf(text, sizeof text, "%s\n", message);
  plat::ShowMessageBox(MainWindow(), text, caption, plat::MB_OK);
}

bool WriteCrc(u8** cursor, u32* room, u16 crc) {
  // High byte first: running the CRC on over these two bytes must end at 0, which is what the
  // readers test.
  const u8 bytes[2] = {static_cast<u8>(crc >> 8), static_cast<u8>(crc)};
  return BufferWrite(cursor, room, bytes, 2, nullptr);
}

// Reads the two stored CRC bytes through crc; true when the block checks out.
bool CheckCrc(const u8** cursor, u32* remaining, u16* crc) {
  u8 bytes[2];
  return BufferRead(cursor, remaining, bytes, 2, crc) && *crc == 0;
}

constexpr char kObjcTag[4] = {'O', 'B', 'J', 'C'};
constexpr char kOmodTag[4] = {'O', 'M', 'o', 'd'};
constexpr char kModlTag[4] = {'M', 'o', 'd', 'l'};
// 7 + 14 = 21 bytes, a module with no state of its own. With 50 bytes left, a count of 2 is
// accepted and 3 is refused.
constexpr u32 kMinModuleBytes = SoundModule::kHeaderSize + SoundModule::kRecordOverhead;
constexpr u8 kModuleTypeLimit = 101;

}  // namespace

SoundObject::SoundObject() : reporter(DefaultReporter) {
  // The object is itself a list node, so its payload points back to the object.
  payload = this;
  if (SoundContext* context = GetSoundContext()) player = context->CreatePlayer();
  Reset();
}

SoundObject::~SoundObject() {
  // Modules go first, while the object they point to is still whole. The stream is then stopped
  // and waited for before the player is closed and freed.
  DeleteAllModules();
  if (player) {
    player->Buffer().Stop();
    player->WaitStreamEnd();
    player->Close();
  }
}

void SoundObject::StopAndWait() {
  if (!player) return;
  player->Buffer().Stop();
  player->WaitStreamEnd();
}

void SoundObject::Reset() {
  StopAndWait();
  fileId = kNoFile;
  character = 0;
  volume = 0;
  pan = 0;
}

// Stops the stream but leaves kPlaying and kLoop as they are; the new file is opened by the next
// Play.
void SoundObject::SetFile(u32 file) {
  StopAndWait();
  fileId = file;
}

void SoundObject::SetCharacter(u32 c) {
  StopAndWait();
  character = c;
}

void SoundObject::SetLoop(bool on) {
  // The loop flag is handed over when the file is opened, so the old stream has to go. Close also
  // clears kPlaying, and the caller must call Play again.
  Close();
  if (on)
    flags |= kLoop;
  else
    flags &= ~kLoop;
}

void SoundObject::SetVolume(i32 v) {
  // 256 is full volume: -5 becomes 0 and 300 becomes 256.
  volume = v < 0 ? 0 : v > 256 ? 256 : v;
  ApplyVolume();
}

void SoundObject::SetPan(i32 p) {
  pan = p;
  // While the sound is not playing the value is only stored; Play passes it on through
  // ApplyToBuffer.
  if (IsPlaying() && player) player->Buffer().SetPan(pan);
}

bool SoundObject::IsStreamRunning() { return player && player->IsStreamRunning(); }

// A sound without an owner counts as muted, so Play marks it as playing but opens nothing.
bool SoundObject::IsMuted() { return !owner || owner->IsTypeMuted(GetBank()); }

void SoundObject::SetErrorReporter(SoundErrorReporter fn, u32 user) {
  reporter = fn ? fn : DefaultReporter;
  reporterUser = user;
}

void SoundObject::Report(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  reporter(message, reporterUser);
}

void SoundObject::ApplyToBuffer() {
  if (!player) return;
  player->Buffer().SetVolume(attenuation);
  player->Buffer().SetPan(pan);
}

bool SoundObject::ApplyVolume() {
  if (!owner) {
    TRACE_ERROR();
    return false;
  }
  i32 typeVolume = owner->GetTypeVolume(GetBank(), static_cast<i32>(character));
  // Volume 128 with a type volume of 200 gives 128 * 200 >> 8 = 100. The product is formed in 64
  // bits so that it cannot overflow. The result is stored even when the sound is not playing,
  // ready for ApplyToBuffer.
  attenuation = VolumeToAttenuation(static_cast<i32>((static_cast<i64>(volume) * typeVolume) >> 8));
  if (IsPlaying() && player) player->Buffer().SetVolume(attenuation);
  return true;
}

bool SoundObject::Open() {
  if (fileId == kNoFile || !owner) {
    TRACE_ERROR();
    return false;
  }
  char opened[kSoundLabelSize] = "";
  bool ok = owner->OpenSound(fileId, player.get(), flags & kLoop, opened);
  // Taken over even when opening failed, because the report below needs the name.
  openedLabel = opened;
  if (!ok) Report("ファイル \"%s\" を開けませんでした。", openedLabel.c_str());
  return ok;
}

// Returns false only when no file is set. A muted type or a failed start still returns true with
// kPlaying set, so a loop keeps its task and modules and a later Play can start the stream.
bool SoundObject::Play() {
  if (fileId == kNoFile) {
    TRACE_ERROR();
    return false;
  }
  flags |= kPlaying;
  ApplyVolume();
  ApplyToBuffer();
  if (IsMuted()) {
    if (IsStreamRunning()) player->Buffer().Stop();
    return true;
  }
  // Already streaming: the new levels were applied above and the sound goes on from where it is.
  if (IsStreamRunning()) return true;
  // The previous stream must have ended before the player is opened again.
  if (player) player->WaitStreamEnd();
  bool opened = Open();
  if (opened) {
    // Volume and pan are set once more on the opened stream, before playback starts.
    ApplyToBuffer();
    if (player && player->Play() >= 0) return true;
    Report("ファイル \"%s\" の再生を開始できませんでした。", openedLabel.c_str());
  }
  // The whole volume type goes silent, so the player is told only once.
  TRACE_ERROR();
  if (owner) {
    Report("%s をミュートにします。", owner->GetVolumeTypeName(GetBank()));
    owner->SetTypeMuted(GetBank(), true);
  }
  return true;
}

bool SoundObject::Stop(bool wait) {
  // Cleared before the buffer is touched, so the sound counts as stopped even if stopping the
  // buffer fails.
  flags &= ~kPlaying;
  if (player && !player->Buffer().Stop()) {
    TRACE_ERROR();
    return false;
  }
  if (wait && player) player->WaitStreamEnd();
  return true;
}

void SoundObject::Close() {
  Stop(true);
  if (player) player->Close();
}

// Starts the modules in their order and gives up at the first failure. Only a loop that was marked
// as playing is started again; a one-shot sound stays silent.
bool SoundObject::Resume() {
  for (KeyedListNode* n = KeyedList::First(&modulesByOrder); n; n = KeyedList::Next(n)) {
    if (!static_cast<SoundModule*>(n->payload)->Start()) {
      TRACE_ERROR();
      return false;
    }
  }
  if ((flags & kLoop) && (flags & kPlaying)) return Play();
  return true;
}

KeyedListNode* SoundObject::AttachModule(u32 moduleKey, SoundModule* module) {
  // A key can be used once per object and a module can have one owner. On a null result the caller
  // still owns the module and must destroy it.
  if (!module || FindModule(moduleKey) || module->owner || KeyedList::FindByPayload(&modulesByKey, module)) {
    TRACE_ERROR();
    return nullptr;
  }
  auto* byKey = new (std::nothrow) KeyedListNode(module);
  auto* byOrder = new (std::nothrow) KeyedListNode(module);
  // Both nodes must exist before either is inserted, so a failed allocation leaves the two lists
  // in step.
  if (!byKey || !byOrder) {
    delete byKey;
    delete byOrder;
    TRACE_ERROR();
    return nullptr;
  }
  KeyedList::Insert(&modulesByKey, byKey, moduleKey);
  // The position is taken from order at this moment, so order must be set before attaching.
  KeyedList::Insert(&modulesByOrder, byOrder, module->order);
  module->key = moduleKey;
  module->owner = this;
  return byKey;
}

SoundModule* SoundObject::FindModule(u32 moduleKey) {
  KeyedListNode* n = KeyedList::Find(&modulesByKey, moduleKey);
  return n ? static_cast<SoundModule*>(n->payload) : nullptr;
}

bool SoundObject::DetachModule(SoundModule* module) {
  KeyedListNode* byKey = module ? KeyedList::FindByPayload(&modulesByKey, module) : nullptr;
  KeyedListNode* byOrder = module ? KeyedList::FindByPayload(&modulesByOrder, module) : nullptr;
  if (!byKey && !byOrder) return false;
  delete byKey;
  delete byOrder;
  module->owner = nullptr;
  return true;
}

void SoundObject::DestroyModule(SoundModule* module) {
  if (!module) return;
  // Detached first, so that neither list keeps a node pointing to a deleted module.
  DetachModule(module);
  module->Destroy();
}

void SoundObject::DeleteModule(u32 moduleKey) { DestroyModule(FindModule(moduleKey)); }

void SoundObject::DeleteAllModules() {
  // Modules are destroyed only in the walk over the second list, so each goes once although it was
  // listed twice. That loop takes the first node again every time and relies on a deleted node
  // leaving the list.
  KeyedList::DeleteAll(&modulesByKey);
  while (KeyedListNode* n = KeyedList::First(&modulesByOrder)) {
    auto* module = static_cast<SoundModule*>(n->payload);
    delete n;
    module->owner = nullptr;
    module->Destroy();
  }
}

bool SoundObject::Update(u32 ms) {
  // A one-shot ends its task as soon as its stream ends. A loop marked as playing goes on without
  // a stream, for example while its type is muted, so its fades still advance.
  if ((!(flags & kPlaying) && !(flags & kKeep)) || (!IsStreamRunning() && !(flags & kLoop))) {
    if (task) SetTaskAlive(task, false);
    return true;
  }
  for (KeyedListNode* n = KeyedList::First(&modulesByOrder); n;) {
    // Fetched before the module runs, because a finished module is destroyed together with its
    // list node.
    KeyedListNode* following = KeyedList::Next(n);
    auto* module = static_cast<SoundModule*>(n->payload);
    module->Update(ms);
    if (module->flags & SoundModule::kFinished) DestroyModule(module);
    n = following;
  }
  return true;
}

i32 SoundObject::TaskAction(GameTask* t) {
  if (auto* object = static_cast<SoundObject*>(t->GetWork())) object->Update(GetFrameElapsed());
  return 0;
}

i32 SoundObject::TaskRelease(GameTask* t) {
  auto* object = static_cast<SoundObject*>(t->GetWork());
  // The manager deletes the object. If it cannot, the task keeps its work pointer and -1 is
  // returned; a task without an object is released normally.
  if (object && (!object->owner || !object->owner->DeleteObject(object))) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "ETA_FAILED\n");
    return -1;
  }
  t->SetWork(nullptr);
  return 0;
}

bool SoundObject::ShouldSave() {
  if (!(flags & (kLoop | kKeep))) return false;
  for (KeyedListNode* n = KeyedList::First(&modulesByKey); n; n = KeyedList::Next(n))
    if (static_cast<SoundModule*>(n->payload)->StopsSoundWhenDone()) return false;
  return true;
}

u32 SoundObject::GetSaveSize() {
  u32 size = kRecordSize;
  for (KeyedListNode* n = KeyedList::First(&modulesByKey); n; n = KeyedList::Next(n))
    size += static_cast<SoundModule*>(n->payload)->GetSaveSize() + SoundModule::kHeaderSize;
  return size;
}

bool SoundObject::WriteRecord(u8** cursor, u32* room) {
  // Shorter labels are padded with zeros and longer ones cut. A label of 32 bytes or more is
  // stored without a terminator.
  char labelBytes[kLabelBytes] = {};
  std::memcpy(labelBytes, label.data(), label.size() < kLabelBytes ? label.size() : kLabelBytes);
  u32 moduleCount = KeyedList::Count(&modulesByKey);
  u16 crc = 0;
  // 4 tag bytes, six 4-byte fields, 32 label bytes and a 4-byte count make 64; the CRC brings the
  // record to kRecordSize, 66.
  const BufferItem items[] = {{const_cast<char*>(kObjcTag), 4}, {&id, 4},        {&flags, 4},
                              {&fileId, 4},                     {&character, 4}, {&volume, 4},
                              {&pan, 4},                        {labelBytes, kLabelBytes}, {&moduleCount, 4}};
  if (!BufferWriteList(items, 9, cursor, room, &crc) || !WriteCrc(cursor, room, crc)) {
    TRACE_ERROR();
    return false;
  }
  for (KeyedListNode* n = KeyedList::First(&modulesByKey); n; n = KeyedList::Next(n)) {
    auto* module = static_cast<SoundModule*>(n->payload);
    u8 type = module->GetTypeId();
    // Two separate CRCs: one covers the tag and type, the other the second tag, key, order and
    // state.
    u16 headerCrc = 0;
    u16 recordCrc = 0;
    if (!BufferWrite(cursor, room, kOmodTag, 4, &headerCrc) || !BufferWrite(cursor, room, &type, 1, &headerCrc) ||
        !WriteCrc(cursor, room, headerCrc) || !BufferWrite(cursor, room, kModlTag, 4, &recordCrc) ||
        !module->WriteSaved(cursor, room, &recordCrc) || !WriteCrc(cursor, room, recordCrc)) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

bool SoundObject::ReadRecord(const u8** cursor, u32* remaining) {
  // The CRC runs over all 66 bytes including the stored one, so an intact record gives 0. Nothing
  // in the object changes until these checks pass.
  if (!cursor || !*cursor || !remaining || *remaining < kRecordSize || Crc16(*cursor, kRecordSize, nullptr) != 0 ||
      std::memcmp(*cursor, kObjcTag, 4) != 0) {
    TRACE_ERROR();
    return false;
  }
  const u8* p = *cursor + 4;
  auto take = [&p](void* dst, u32 size) {
    std::memcpy(dst, p, size);
    p += size;
  };
  u32 newFile, newCharacter, moduleCount;
  i32 newVolume, newPan;
  // The extra byte keeps a full 32-byte label terminated.
  char labelBytes[kLabelBytes + 1] = {};
  take(&id, 4);
  take(&flags, 4);
  take(&newFile, 4);
  take(&newCharacter, 4);
  take(&newVolume, 4);
  take(&newPan, 4);
  take(labelBytes, kLabelBytes);
  take(&moduleCount, 4);
  // Set directly, since the setters would stop the stream or touch the buffer. From here on a
  // false return leaves the new fields and the modules attached so far in place.
  fileId = newFile;
  character = newCharacter;
  volume = newVolume;
  pan = newPan;
  label = labelBytes;
  *cursor += kRecordSize;
  *remaining -= kRecordSize;

  DeleteAllModules();
  // A count that cannot fit in what is left is refused before anything is made.
  if (moduleCount > *remaining / kMinModuleBytes) {
    TRACE_ERROR();
    return false;
  }
  for (u32 i = 0; i < moduleCount; ++i) {
    u8 header[SoundModule::kHeaderSize];
    u16 crc = 0;
    if (!BufferRead(cursor, remaining, header, sizeof header, &crc) || crc != 0 ||
        std::memcmp(header, kOmodTag, 4) != 0 || header[4] >= kModuleTypeLimit || !owner) {
      TRACE_ERROR();
      return false;
    }
    SoundModule* module = owner->CreateModule(header[4]);
    if (!module) {
      TRACE_ERROR();
      return false;
    }
    u8 tag[4];
    crc = 0;
    // ReadSaved fills in key and order, which AttachModule then uses. A key that occurs twice is
    // refused there and fails the whole record.
    if (!BufferRead(cursor, remaining, tag, 4, &crc) || std::memcmp(tag, kModlTag, 4) != 0 ||
        !module->ReadSaved(cursor, remaining, &crc) || !CheckCrc(cursor, remaining, &crc) ||
        !AttachModule(module->key, module)) {
      // Not attached at this point, so it is destroyed directly.
      module->Destroy();
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}
