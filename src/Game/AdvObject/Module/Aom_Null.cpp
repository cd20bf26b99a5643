/*
 * Draws an object through a module set that belongs to the manager and is known here only by its
 * number. Every use looks the number up again, so a preset may appear, change or vanish while the
 * object lives. Update compares the new lookup with the one remembered in m_set to decide on a
 * redraw, and Draw passes its surfaces on to the set.
 */
#include "Game/AdvObject/Module/Aom_Null.h"

#include <cstdio>
#include <cstring>

#include "Game/AdvObject/AdvObjectManager.h"
#include "LibApp/BufferIo.h"
#include "LibApp/Trace.h"

// Null covers three cases alike: no object, no manager, and a number the manager does not find.
PresetModuleSet* CModule_Preset::Lookup() const {
  CManager* manager = m_object ? m_object->GetManager() : nullptr;
  return manager ? manager->FindPreset(m_number) : nullptr;
}

bool CModule_Preset::ReadData(const u8** cursor, u32* remaining, u16* crc) {
  return BufferRead(cursor, remaining, &m_number, 4, crc);
}

bool CModule_Preset::WriteData(u8** cursor, u32* room, u16* crc) { return BufferWrite(cursor, room, &m_number, 4, crc); }

bool CModule_Preset::Restore() {
  if (!m_object || !m_object->GetManager()) {
    TRACE_ERROR();
    return false;
  }
  // An absent preset is no error here; only a missing object or manager fails.
  m_set = Lookup();
  m_object->Invalidate(nullptr);
  return true;
}

bool CModule_Preset::GetInfoString(char* text, u32 size) {
  if (!text || size == 0) return false;
  std::snprintf(text, size, "Preset=%u(%s)", m_number, m_set ? "exist" : "not found");
  return true;
}

// The flags sum up the set's modules: one module that is not passive makes the whole preset not
// passive, and one backdrop module is enough for kFlagBackdrop. A missing or empty set counts as
// passive.
u32 CModule_Preset::GetFlags() {
  PresetModuleSet* set = Lookup();
  if (!set) return kFlagPassive;
  u32 flags = kFlagPassive;
  for (CModule* m : set->GetModulesBySlot()) {
    if (m->GetType() < PresetModuleSet::kFirstFilterModuleType) continue;  // never a set through itself
    const u32 f = m->GetFlags();
    if (!(f & kFlagPassive)) flags &= ~kFlagPassive;
    if (f & kFlagBackdrop) flags |= kFlagBackdrop;
  }
  return flags;
}

u32 CModule_Preset::GetDirtyRect(Rect*) { return Lookup() ? kDirtyWhole : kDirtyNone; }

bool CModule_Preset::SetParam(const void* block, u32 size) {
  if (!block || size != kParamSize) {
    TRACE_ERROR();
    return false;
  }
  std::memcpy(&m_number, block, 4);
  return true;
}

bool CModule_Preset::GetParam(void* block, u32 size) {
  if (!block || size != kParamSize) {
    TRACE_ERROR();
    return false;
  }
  std::memcpy(block, &m_number, 4);
  return true;
}

bool CModule_Preset::Update(u32) {
  if (!m_object) {
    TRACE_ERROR();
    return false;
  }
  PresetModuleSet* set = Lookup();
  // The old m_set is needed here, so it is overwritten only afterwards. A vanished set asks for
  // one redraw to remove its effect; with m_set then null, later updates stay quiet.
  if (set ? set->IsDirty() : m_set != nullptr) m_object->Invalidate(nullptr);
  m_set = set;
  return true;
}

bool CModule_Preset::Draw(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, CDDS* scratch, u8* scratchAlpha,
                          i32 scratchAlphaPitch, const Rect* bounds, const AreaList* areas) {
  if (!m_object) {
    TRACE_ERROR();
    return false;
  }
  PresetModuleSet* set = Lookup();
  m_set = set;
  // Without a preset nothing is drawn, and that counts as success.
  if (!set) return true;
  set->DrawModules(dst, dstAlpha, dstAlphaPitch, scratch, scratchAlpha, scratchAlphaPitch, bounds, areas);
  return true;
}
