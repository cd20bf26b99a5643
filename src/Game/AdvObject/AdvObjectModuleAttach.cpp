/*
 * Fills an object's module slot by re-attaching a fitting module or making a new one through the
 * manager.
 */
#include "Game/AdvObject/AdvObjectModuleAttach.h"

#include <vector>

#include "Game/AdvObject/AdvObjectManager.h"
#include "LibApp/Trace.h"

CModule* AttachModuleOfType(CManager* manager, CObject* object, u32 slot, u32 type, u32 drawOrder) {
  if (!manager || !object) {
    TRACE_ERROR();
    return nullptr;
  }
  CModule* module = object->FindModule(slot);
  if (module && module->GetType() == type) {
    object->DetachModule(module);
  } else {
    if (module) object->DestroyModule(module);
    module = manager->CreateModule(type);
    if (!module) {
      TRACE_ERROR();
      return nullptr;
    }
  }
  module->SetDrawOrder(drawOrder);
  // A module whose attach is refused, whether detached above or newly made, has no owner left, so
  // it is destroyed here rather than lost.
  if (!object->AttachModule(slot, module)) {
    module->Destroy();
    TRACE_ERROR();
    return nullptr;
  }
  return module;
}

CModule* SetOnlyModule(CManager* manager, CObject* object, u32 slot, u32 type, u32 drawOrder) {
  if (!manager || !object) {
    TRACE_ERROR();
    return nullptr;
  }
  // Copied so that destroying modules cannot disturb the list being walked.
  const std::vector<CModule*> modules = object->GetModulesBySlot();
  for (CModule* m : modules)
    if (m->GetSlot() != slot) object->DestroyModule(m);
  return AttachModuleOfType(manager, object, slot, type, drawOrder);
}
