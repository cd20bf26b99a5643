/*
 * Shows backgrounds as display objects whose manager id is the background number itself. Setting
 * one gets the object from the manager, strips its modules, fills it according to the mode and
 * updates its bounds last, once image and size are settled. The manager passed in holds the
 * objects; nothing is kept here between calls.
 */
#include "Game/AdvObject/AdvObjectScriptBg.h"

#include <cstdio>

#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AdvObject/AdvObjectModuleAttach.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"

bool SetBgObject(CManager* manager, u32 n, u32 layerWord, u32 priority, u32 mode, u32 value) {
  if (!manager || n < 1 || n > kBgObjectCount || mode > kBgModeEmpty) {
    TRACE_ERROR();
    return false;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%s-%u", GetObjectTypeName(kObjectTypeBg), n);
  CObject* object = manager->CreateObject(n, priority, LayerFlags(layerWord, 1) | CObject::kFlagReuse, name);
  if (!object) {
    TRACE_ERROR();
    return false;
  }
  // Modules go before the mode is applied, so a background that changes from colour to picture
  // does not keep its colour filter.
  object->DeleteAllModules();
  switch (mode) {
    case kBgModePicture:
      object->SetImageId(CObject::kBankSize + value);
      object->SetBlend(0);
      object->SetOpacity(256);
      if (!object->UpdateImage()) {
        manager->DeleteObject(object);
        return false;
      }
      break;
    case kBgModeColor: {
      CModule* module = SetOnlyModule(manager, object, 0, kColorFilterModuleType, 0);
      if (!module) return false;
      object->SetImageId(6 * CObject::kBankSize);
      object->SetBlend(0);
      object->SetSize(static_cast<i32>(GetScreenWidth()), static_cast<i32>(GetScreenHeight()));
      object->SetOpacity(256);
      if (!object->UpdateImage()) return false;
      // Opacity 256, blend 0, the colour: the saved form of the colour filter.
      const u8 block[7] = {0x00, 0x01, 0x00, static_cast<u8>(value), static_cast<u8>(value >> 8),
                           static_cast<u8>(value >> 16), static_cast<u8>(value >> 24)};
      // The colour lies low byte first: value 0x11223344 ends the block as 44 33 22 11.
      if (!module->ReadOperands(block, sizeof block) || !module->Restore()) return false;
      break;
    }
    case kBgModeEmpty:
      object->SetImageId(0);
      // Width is the low half of value and height the high half: 0x02580320 gives 800 by 600.
      object->SetSize(static_cast<i32>(value & 0xFFFF), static_cast<i32>(value >> 16));
      object->SetBlend(0);
      object->SetOpacity(256);
      if (!object->UpdateImage()) return false;
      break;
  }
  if (!object->UpdateBounds()) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

bool SetFirstBgObject(CManager* manager, u32 mode, u32 value) { return SetBgObject(manager, 1, 1, 0, mode, value); }

bool DeleteBgObject(CManager* manager, u32 n) {
  if (!manager || n < 1 || n > kBgObjectCount) {
    TRACE_ERROR();
    return false;
  }
  return manager->DeleteObjectById(n);
}

bool DeleteAllBgObjects(CManager* manager) {
  if (!manager) {
    TRACE_ERROR();
    return false;
  }
  // Numbers without an object are tried as well; the single results are ignored, so only a null
  // manager makes this fail.
  for (u32 n = 1; n <= kBgObjectCount; ++n) manager->DeleteObjectById(n);
  return true;
}
