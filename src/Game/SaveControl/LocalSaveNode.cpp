/*
 * Holds one scene state and copies, stacks, clears and serialises it. Objects and Sounds decide
 * which managers a node works on, the engine's live ones or its own stored ones, and the other
 * methods go through them, so the same Copy both captures a running scene and restores it.
 * Initialize has to succeed before a node is used, because the face and the sound stack copies are
 * set up there. Write and Read share one fixed block order.
 */
#include "Game/SaveControl/LocalSaveNode.h"

#include <cstring>
#include <new>

#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/SaveControl/LocalSaveFile.h"
#include "Game/SaveControl/SaveBlockIo.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/SoundObjectScript.h"
#include "LibApp/Trace.h"

namespace {
const char kNodeTag[4] = {'L', 'S', 'N', 'p'};
}

LocalSaveNode::LocalSaveNode() {
  std::memset(&m_position, 0, sizeof m_position);
  std::memset(&m_link, 0, sizeof m_link);
  std::memcpy(m_link.label, "???", 4);
}

LocalSaveNode::~LocalSaveNode() { Release(); }

// On failure the node's own parts made so far stay until Release, another Initialize or the
// destructor frees them.
bool LocalSaveNode::Initialize(u32 width, u32 height, CTaskControler* controller, bool live, u32 rectCount) {
  Release();
  // Release clears this flag, and Objects and Sounds choose by it, so it is set after Release and
  // before the Clear at the end.
  m_liveForm = live;
  if (live) {
    // The live node works on the engine's live managers, made here when missing.
    if (!HasObjectManager() && !CreateObjectManager(width, height, controller, rectCount)) {
      TRACE_ERROR();
      return false;
    }
    SoundContext* sound = GetSoundContext();
    if (sound) {
      if (!sound->GetLiveManager() && !sound->CreateLiveManager(controller)) {
        TRACE_ERROR();
        return false;
      }
    } else {
      m_ownSounds.reset(new (std::nothrow) SoundManager);
      if (!m_ownSounds || !m_ownSounds->Init(controller, true) || !RegisterSoundTypes(m_ownSounds.get()) ||
          !RegisterSoundBanks(m_ownSounds.get())) {
        TRACE_ERROR();
        return false;
      }
    }
  } else {
    m_ownObjects.reset(new (std::nothrow) CManager);
    m_ownSounds.reset(new (std::nothrow) SoundManager);
    if (!m_ownObjects || !m_ownSounds || !m_ownObjects->Initialize(width, height, controller, false, rectCount) ||
        !m_ownSounds->Init(nullptr, false)) {
      TRACE_ERROR();
      return false;
    }
  }
  for (SoundManager& copy : m_soundStack)
    if (!copy.Init(nullptr, false)) {
      TRACE_ERROR();
      return false;
    }
  m_soundDepth = 0;
  m_face.reset(new (std::nothrow) SceneFace);
  if (!m_face || !m_face->Initialize(live)) {
    TRACE_ERROR();
    return false;
  }
  // For a live node this also empties the engine's live object and sound managers, even when they
  // existed before.
  return Clear();
}

// Looked up on each call and not kept, so a live node follows the engine's current manager;
// callers must be ready for null.
CManager* LocalSaveNode::Objects() {
  if (!m_liveForm) return m_ownObjects.get();
  return HasObjectManager() ? GetObjectManager() : nullptr;
}

SoundManager* LocalSaveNode::Sounds() {
  if (!m_liveForm) return m_ownSounds.get();
  // The sound context's live manager once there is one.
  SoundContext* sound = GetSoundContext();
  if (sound && sound->GetLiveManager()) return sound->GetLiveManager();
  return m_ownSounds.get();
}

// A live sound manager owned by the node is passed over, as it plays sounds instead of holding a
// stored image.
void LocalSaveNode::ResetStoredImages() {
  if (m_ownObjects && !m_ownObjects->IsLive()) m_ownObjects->ResetSnapshot();
  if (m_ownSounds && !m_ownSounds->IsLive()) m_ownSounds->ResetSnapshot();
}

bool LocalSaveNode::Clear() {
  std::memset(&m_position, 0, sizeof m_position);
  std::memset(&m_link, 0, sizeof m_link);
  if (CManager* objects = Objects()) {
    objects->DeleteAllObjects();
    objects->DeleteAllPresets();
  }
  if (SoundManager* sounds = Sounds()) {
    sounds->DeleteAllObjects();
    sounds->DeleteAllPresets();
  }
  // A stored node always holds a valid (empty) image.
  ResetStoredImages();
  m_textPack.Reset();
  ClearSoundStack();
  if (m_face) m_face->Reset();
  for (AdvTextInfoPack& pack : m_history) pack.Reset();
  m_historyCount = 0;
  return true;
}

// m_history is left alone as well; a later Copy into this node empties it in any case.
void LocalSaveNode::ClearForSmoothExchange() {
  m_textPack.Reset();
  if (CManager* objects = Objects()) {
    objects->DeleteAllObjects();
    objects->DeleteAllPresets();
  }
  ClearSoundStack();
  std::memset(&m_position, 0, sizeof m_position);
  std::memset(&m_link, 0, sizeof m_link);
}

void LocalSaveNode::Release() {
  // The engine's live managers stay with their owners.
  if (m_ownSounds) m_ownSounds->Release();
  m_ownSounds.reset();
  if (m_ownObjects) m_ownObjects->Release();
  m_ownObjects.reset();
  m_textPack.Clear();
  for (SoundManager& copy : m_soundStack) copy.Release();
  m_soundDepth = 0;
  if (m_face) m_face->Release();
  m_face.reset();
  for (AdvTextInfoPack& pack : m_history) pack.Clear();
  m_historyCount = 0;
  m_liveForm = false;
}

bool LocalSaveNode::IsLive() {
  CManager* objects = Objects();
  SoundManager* sounds = Sounds();
  return objects && objects->IsLive() && sounds && sounds->IsLive() && m_face && m_face->IsLive();
}

// Live to stored takes a snapshot, stored to live restores one. The parts are replaced in turn
// with no way back, so a failure leaves the earlier ones already changed. Objects, sounds and face
// are passed over without an error when either node lacks them.
bool LocalSaveNode::Copy(LocalSaveNode* source, u32 parts) {
  if (!source || source == this) {
    TRACE_ERROR();
    return false;
  }
  if (parts & kCopyPosition) m_position = source->m_position;
  if (parts & kCopyLink) m_link = source->m_link;
  if (parts & kCopyObjects) {
    CManager* mine = Objects();
    CManager* theirs = source->Objects();
    if (mine && theirs && !mine->CopyState(theirs)) {
      TRACE_ERROR();
      return false;
    }
  }
  if (parts & kCopySounds) {
    SoundManager* mine = Sounds();
    SoundManager* theirs = source->Sounds();
    if (mine && theirs) {
      bool ok;
      if (mine->IsLive() && m_smoothRestore) {
        // These are the two values PopSound receives as mask and timeMs, fixed here. A stored
        // destination, or m_smoothRestore at 0, takes the sounds without the filter.
        RestoreFilterParam param{4, 1000};
        ok = mine->CopyState(theirs, RestoreSoundObjectFilter, &param);
      } else {
        ok = mine->CopyState(theirs, nullptr, nullptr);
      }
      if (!ok) {
        TRACE_ERROR();
        return false;
      }
    }
    for (u32 i = 0; i < source->m_soundDepth; ++i)
      if (!m_soundStack[i].CopyState(&source->m_soundStack[i], nullptr, nullptr)) {
        TRACE_ERROR();
        return false;
      }
    // Set after the copies, so a failed one keeps the old depth. With a source depth of 2, slots 0
    // and 1 are copied and 2 to 9 are reset.
    m_soundDepth = source->m_soundDepth;
    for (u32 i = m_soundDepth; i < kSoundStackSize; ++i) m_soundStack[i].Reset();
  }
  if (parts & kCopyText) {
    m_textPack.Reset();
    if (!m_textPack.Copy(&source->m_textPack)) {
      TRACE_ERROR();
      return false;
    }
  }
  // The page history is emptied whatever parts says and filled again only with kCopyText.
  for (AdvTextInfoPack& pack : m_history) pack.Reset();
  m_historyCount = 0;
  if (parts & kCopyText) {
    const u32 count = source->m_historyCount < kTextHistorySlots ? source->m_historyCount : kTextHistorySlots;
    for (u32 i = 0; i < count; ++i) m_history[i].Copy(&source->m_history[i]);
    m_historyCount = count;
  }
  if ((parts & kCopyFace) && m_face && source->m_face && !m_face->CopyState(source->m_face.get())) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// Uses the link up: its target becomes the script position and the pending link becomes the
// arrival link. The target is then set back to its empty values, so a second call without a new
// target would move those into the position.
bool LocalSaveNode::ApplyLink() {
  m_position.scenarioFile = m_link.targetFile;
  m_position.scriptOffset = m_link.targetOffset;
  m_position.fileId = m_link.targetFileId;
  m_link.targetFile = 0xFFFFFFFFu;
  m_link.targetOffset = 0xFFFFFFFFu;
  m_link.targetFileId = 0;
  m_link.labelId = 0xFFFFFFFFu;
  m_link.arrivalLink = m_link.pendingLink;
  m_link.pendingLink = 0;
  return true;
}

bool LocalSaveNode::PushSound() {
  SoundManager* sounds = Sounds();
  if (m_soundDepth >= kSoundStackSize || !sounds) {
    TRACE_ERROR();
    return false;
  }
  if (!m_soundStack[m_soundDepth].CopyState(sounds, nullptr, nullptr)) {
    TRACE_ERROR();
    return false;
  }
  // Counted only after the copy succeeded, so a failed push leaves the depth unchanged.
  ++m_soundDepth;
  return true;
}

bool LocalSaveNode::PopSound(u32 mask, u32 timeMs) {
  SoundManager* sounds = Sounds();
  if (m_soundDepth == 0 || !sounds) {
    TRACE_ERROR();
    return false;
  }
  RestoreFilterParam param{mask, timeMs};
  const bool ok = sounds->CopyState(&m_soundStack[m_soundDepth - 1], RestoreSoundObjectFilter, &param);
  // The entry is used up even when the restore failed. From depth 3, slot 2 is restored and reset,
  // and the depth becomes 2.
  --m_soundDepth;
  m_soundStack[m_soundDepth].Reset();
  if (sounds->IsLive()) sounds->ResumeAll();
  if (!ok) TRACE_ERROR();
  return ok;
}

void LocalSaveNode::ClearSoundStack() {
  m_soundDepth = 0;
  for (SoundManager& copy : m_soundStack) copy.Reset();
}

// The order of the blocks is the file format: Read takes them in the same sequence, so a change
// here needs its match there. The first failed write or refused step ends the chain, and nothing
// after it is written.
bool LocalSaveNode::Write(plat::File& file) {
  CManager* objects = Objects();
  SoundManager* sounds = Sounds();
  if (!objects || !sounds || !m_face) {
    TRACE_ERROR();
    return false;
  }
  bool ok = file.Write(kNodeTag, 4) && WritePositionBlock(file, &m_position) && SaveWriteStep() &&
            WriteLinkBlock(file, &m_link) && SaveWriteStep() && objects->WriteFile(file) && SaveWriteStep() &&
            sounds->WriteFile(file) && SaveWriteStep() && m_textPack.Save(file) && SaveWriteStep() &&
            WriteCountBlock(file, m_historyCount);
  // Every pack that is counted is written: a pack missing from the file
  // would make the rest of it unreadable.
  for (u32 i = 0; ok && i < m_historyCount; ++i) ok = m_history[i].Save(file);
  ok = ok && SaveWriteStep() && WriteCountBlock(file, m_soundDepth);
  for (u32 i = 0; ok && i < m_soundDepth; ++i) ok = m_soundStack[i].WriteFile(file);
  ok = ok && SaveWriteStep() && m_face->WriteFile(file) && SaveWriteStep();
  if (!ok) TRACE_ERROR();
  return ok;
}

bool LocalSaveNode::Read(BoundedFile& file) {
  // The old state goes before the tag is checked, so a failed read leaves the node empty or partly
  // loaded.
  Clear();
  CManager* objects = Objects();
  SoundManager* sounds = Sounds();
  char tag[4];
  if (!objects || !sounds || !m_face || !file.Read(tag, 4) || std::memcmp(tag, kNodeTag, 4) != 0 ||
      !ReadPositionBlock(file, &m_position) || !ReadLinkBlock(file, &m_link) || !objects->ReadFile(file) ||
      !sounds->ReadFile(file, nullptr, nullptr) || !m_textPack.Load(file)) {
    TRACE_ERROR();
    return false;
  }
  u32 count = 0;
  if (!ReadCountBlock(file, &count)) {
    TRACE_ERROR();
    return false;
  }
  const u32 kept = count < kTextHistorySlots ? count : kTextHistorySlots;
  for (u32 i = 0; i < kept; ++i)
    if (!m_history[i].Load(file)) {
      TRACE_ERROR();
      return false;
    }
  m_historyCount = kept;
  // A depth above the ten slots fails the read, because the loop below would run past
  // m_soundStack.
  u32 depth = 0;
  if (!ReadCountBlock(file, &depth) || depth > kSoundStackSize) {
    TRACE_ERROR();
    return false;
  }
  for (u32 i = 0; i < depth; ++i)
    if (!m_soundStack[i].ReadFile(file, nullptr, nullptr)) {
      TRACE_ERROR();
      return false;
    }
  // Like m_historyCount, set only once its entries are loaded; an earlier failure leaves the 0
  // from Clear.
  m_soundDepth = depth;
  if (!m_face->ReadFile(file)) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

LocalSaveNode* GetCurrentSaveNode() { return GetSaveState().liveNode; }
