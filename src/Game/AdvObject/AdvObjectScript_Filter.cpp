// Filter objects, filter modules on objects and filter presets.
#include <cstdio>

#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AdvObject/AdvObjectModuleAttach.h"
#include "Game/AdvObject/AdvObjectScript.h"
#include "Game/AdvObject/AdvObjectScriptFilter.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AdvObject/Module/Aom_Filter.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"

namespace {

// Blend values 0 to 20 are accepted; only ObjectFilterPreset checks against this limit.
constexpr u32 kBlendLimit = 21;

bool Open(OperandReader& in) {
  ScriptCommand command;
  return GetCurrentScriptCommand(&command) && in.Open(command);
}

const char* const kKindNames[kFilterKindCount] = {
    "Disable", "Smooth",           "Negative",  "HueSatura", "Brightness", "GrayScale", "Monotone",
    "RotateScale", "Color", "BrightnessInvert", "LensFlare", "Mosaic",     "Zigzag",    "Replace"};

}  // namespace

// Kinds are the script's numbers 0 to 13, not module types, which lie 99 higher.
const char* GetFilterKindName(u32 kind) { return kind < kFilterKindCount ? kKindNames[kind] : "unknown"; }

// Asks the converter for the size alone by passing no buffers. Expects a module type, not a kind,
// and answers -1 for a type that has no filter information.
i32 GetFilterParamSize(u32 type) {
  u32 size = 0;
  if (!GetFilterTypeInfo(type) || !FilterArgConverter(type, nullptr, nullptr, 0, 0, 0, &size)) {
    TRACE_ERROR();
    return -1;
  }
  return static_cast<i32>(size);
}

// Takes opacity before blend, the reverse of SetFilterModule and the script operands. Both are
// u32, so the compiler will not notice if they are swapped.
bool ConvertFilterArgs(u32 type, u8* out, const u8* operands, u32 available, u32 opacity, u32 blend) {
  if (!GetFilterTypeInfo(type)) {
    TRACE_ERROR();
    return false;
  }
  // Operands cut short are refused instead of being read past their end.
  return FilterArgConverter(type, out, operands, available, static_cast<u16>(opacity), static_cast<u16>(blend),
                            nullptr);
}

// Attaches a module to the slot, converts the script operands into the module's own form, loads
// them and restores the module. The order matters: Restore has to see the loaded operands.
bool SetFilterModule(CManager* manager, CObject* object, u32 slot, u32 drawOrder, u32 kind, u32 blend, u32 opacity,
                     const u8* operands, u32 available, CModule** out) {
  // Module types follow the kinds at a fixed distance: kind 1 is type 100, kind 13 is type 112,
  // and kind 8 is type 107, the one backgrounds use for a colour fill.
  const u32 type = kind + 99;
  SrcPos pos = SRCPOS;
  CModule* module = AttachModuleOfType(manager, object, slot, type, drawOrder);
  if (!module) {
    Trace(&pos, 0, "モジュールの作成/再利用に失敗しました。 : Type=%u\n", type);
    return false;
  }
  // Zeroed because ReadOperands below is given the whole buffer, not just the converted length;
  // bytes the converter leaves alone then read as 0.
  u8 buffer[kFilterArgBufferSize] = {};
  if (!ConvertFilterArgs(type, buffer, operands, available, opacity, blend)) {
    Trace(&pos, 0, "データ変換に失敗しました。 : Type=%u\n", type);
    return false;
  }
  module->ReadOperands(buffer, sizeof buffer);
  if (!module->Restore()) {
    Trace(&pos, 0, "モジュールの初期化に失敗しました。 : Type=%u\n", type);
    return false;
  }
  // Written only on success, and callers that do not need the module may pass null.
  if (out) *out = module;
  return true;
}

// Filter 2 becomes object id 112. The object is made screen-sized and restored first, and its one
// module then goes into slot 0.
bool CreateFilterObject(CManager* manager, u32 number, u32 layer, u32 priority, u32 kind, u32 blend, u32 opacity,
                        const u8* operands, u32 available) {
  if (!manager || number < 1 || number > kFilterObjectCount || layer > 4 || kind >= kFilterKindCount || !operands) {
    TRACE_ERROR();
    return false;
  }
  char name[32];
  std::snprintf(name, sizeof name, "filter-%u", number);
  CObject* object =
      manager->CreateObject(number + kFilterObjectIdBase, priority, LayerFlags(layer, 2) | CObject::kFlagReuse, name);
  if (!object) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "オブジェクトの作成に失敗しました。 : Type=%u\n", kind);
    return false;
  }
  object->SetImageId(CObject::kNoImage);
  object->SetBlend(0);
  object->SetOpacity(256);
  object->SetSize(static_cast<i32>(GetScreenWidth()), static_cast<i32>(GetScreenHeight()));
  object->Restore();
  return SetFilterModule(manager, object, 0, 0, kind, blend, opacity, operands, available, nullptr);
}

bool DeleteFilterObject(CManager* manager, u32 number) {
  if (!manager || number < 1 || number > kFilterObjectCount) {
    TRACE_ERROR();
    return false;
  }
  return manager->DeleteObjectById(number + kFilterObjectIdBase);
}

bool DeleteAllFilterObjects(CManager* manager) {
  if (!manager) {
    TRACE_ERROR();
    return false;
  }
  for (u32 n = 1; n <= kFilterObjectCount; ++n) manager->DeleteObjectById(n + kFilterObjectIdBase);
  return true;
}

// Number 0 removes every filter object and kind 0 removes the numbered one; anything else creates
// or changes it. As in EnvironmentAdd, word packs the layer in its low byte and the priority above
// it.
i32 AddFilterObject(GameTask* task) {
  OperandReader in;
  if (!Open(in)) return TaskActionFailed(SRCPOS);
  const u32 number = in.U32(), word = in.U32(), kind = in.U32();
  // Going through u16 keeps a negative operand within 16 bits: -1 becomes 65535 instead of
  // 0xFFFFFFFF.
  const u32 blend = static_cast<u16>(in.I16()), opacity = static_cast<u16>(in.I16());
  u32 available = 0;
  const u8* operands = in.Rest(&available);
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  if (number == 0) {
    DeleteAllFilterObjects(manager);
  } else if (kind == 0) {
    DeleteFilterObject(manager, number);
  } else if (!CreateFilterObject(manager, number, word & 0xFF, word >> 8, kind, blend, opacity, operands,
                                 available)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "フィルタの追加に失敗しました。id=%u, type=%u", number, kind);
    return TaskActionFailed(SRCPOS);
  }
  return ScriptCommandNext(task);
}

// Puts a filter on an object that exists already, in a slot and draw order chosen by the script. A
// missing object, or local id 0, is reported and the script goes on; a failure to set up the
// module fails the command.
i32 ObjMod_Filter(GameTask* task) {
  OperandReader in;
  if (!Open(in)) return TaskActionFailed(SRCPOS);
  const u32 type = in.U8(), localId = in.U32();
  const u32 slot = in.U32(), drawOrder = in.U32(), kind = in.U32();
  const u32 blend = static_cast<u16>(in.I16()), opacity = static_cast<u16>(in.I16());
  u32 available = 0;
  const u8* operands = in.Rest(&available);
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  const u32 id = MakeObjectId(type, localId);
  CObject* object = localId ? manager->FindObject(id) : nullptr;
  if (!object) {
    ReportMissingObject(id, type, localId);
    return ScriptCommandNext(task);
  }
  CModule* module = nullptr;
  if (!SetFilterModule(manager, object, slot, drawOrder, kind, blend, opacity, operands, available, &module))
    return TaskActionFailed(SRCPOS);
  if (!module->Restore()) return TaskActionFailed(SRCPOS);
  object->Invalidate(nullptr);
  return ScriptCommandNext(task);
}

// Edits numbered module sets kept by the manager. Number 0 deletes all presets, slot number 0
// deletes one preset, and kind 0 empties one slot; otherwise the slot gets a new module.
i32 ObjectFilterPreset(GameTask* task) {
  OperandReader in;
  if (!Open(in)) return TaskActionFailed(SRCPOS);
  const u32 number = in.U32(), slotNumber = in.U32(), drawOrder = in.U32(), kind = in.U32();
  const u32 blend = static_cast<u16>(in.I16()), opacity = static_cast<u16>(in.I16());
  u32 available = 0;
  const u8* operands = in.Rest(&available);
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  SrcPos pos = SRCPOS;
  if (number == 0) {
    manager->DeleteAllPresets();
    return ScriptCommandNext(task);
  }
  // The script counts presets and slots from 1, with 0 reserved for deletion, while the manager
  // counts from 0: preset 1, slot 1 is preset 0, slot 0 here.
  const u32 p = number - 1;
  PresetModuleSet* set = manager->FindPreset(p);
  if (!set) {
    // Deleting a preset that does not exist is done already; leaving here avoids creating one just
    // to remove it.
    if (slotNumber == 0) return ScriptCommandNext(task);
    set = manager->AddPreset(p);
    if (!set) {
      Trace(&pos, 0, "プリセットの新規作成に失敗しました。\n");
      return TaskActionFailed(SRCPOS);
    }
  }
  if (slotNumber == 0) {
    manager->DeletePreset(p);
    return ScriptCommandNext(task);
  }
  // Kind and blend are checked before the old module is deleted, so a bad value leaves the slot as
  // it was.
  if (kind >= kFilterKindCount) {
    Trace(&pos, 0, "効果内容が無効な値です。 : Type=%u\n", kind);
    return TaskActionFailed(SRCPOS);
  }
  if (blend >= kBlendLimit) {
    Trace(&pos, 0, "合成方法が無効な値です。 : Type=%u\n", kind);
    return TaskActionFailed(SRCPOS);
  }
  const u32 s = slotNumber - 1;
  // The slot is cleared before kind is looked at, which is how kind 0 empties it.
  if (set->FindModule(s)) set->DeleteModule(s);
  set->AddState(CObject::kStateDirty);
  if (kind != 0) {
    const u32 type = kind + 99;
    CModule* module = manager->CreateModule(type);
    if (!module) {
      Trace(&pos, 0, "モジュールの作成に失敗しました。 : Type=%u\n", type);
      return -1;
    }
    module->SetDrawOrder(drawOrder);
    module->SetUpdateOrder(0);
    // Until AttachModule succeeds the module belongs to this function, so a refusal must destroy
    // it. The type test comes first, so a module below the filter range is never offered to the
    // set.
    if (type < PresetModuleSet::kFirstFilterModuleType || !set->AttachModule(s, module)) {
      module->Destroy();
      Trace(&pos, 0, "モジュールの追加に失敗しました。 : Type=%u\n", type);
      return -1;
    }
    u8 buffer[kFilterArgBufferSize] = {};
    if (!ConvertFilterArgs(type, buffer, operands, available, opacity, blend)) {
      Trace(&pos, 0, "データ変換に失敗しました。 : Type=%u\n", type);
      return -1;
    }
    module->ReadOperands(buffer, sizeof buffer);
    if (!module->Restore()) {
      Trace(&pos, 0, "モジュールの初期化に失敗しました。 : Type=%u\n", type);
      return -1;
    }
  }
  return ScriptCommandNext(task);
}
