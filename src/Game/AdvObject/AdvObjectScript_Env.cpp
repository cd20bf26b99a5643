// Environment effects: up to ten screen-wide objects (ids 121 to 130), each
// carrying one effect module in slot 0, added, removed and waited for by
// the script.
#include <cstdio>
#include <cstring>

#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AdvObject/AdvObjectModuleAttach.h"
#include "Game/AdvObject/AdvObjectScriptFilter.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AppMode.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"

namespace {

// Ties an effect type to the module type that draws it and to the second layer value LayerFlags
// receives beside the script's own layer. The table is indexed directly by effect type, so its
// order must follow the script's numbering.
struct EffectCreator {
  u32 module;
  u32 defaultLayer;
};
// By effect type; 0 has no creator.
const EffectCreator kCreators[8] = {{0, 0},   {118, 3}, {113, 3}, {109, 2},
                                    {114, 3}, {115, 3}, {116, 3}, {117, 3}};

constexpr u32 kStripImageBase = 5 * CObject::kBankSize;
constexpr u32 kStripVariants = 4;

// Uses only the first four bytes of the operands, as the variant number. That number picks both
// the image and the screen edge: variant 3 takes image kStripImageBase + 3 at the right edge,
// variant 2 takes kStripImageBase + 2 at x = 0.
bool CreateStrip(CManager* manager, CObject* object, const u8* params, u32 available) {
  u32 v = 0;
  if (available < 4) {
    TRACE_ERROR();
    return false;
  }
  // Copied rather than read through a cast pointer, since the operand bytes need not be aligned
  // for a u32.
  std::memcpy(&v, params, 4);
  // Only four placements exist.
  if (v >= kStripVariants) {
    TRACE_ERROR();
    return false;
  }
  const bool right = (v & 1) != 0;
  object->SetAnchor(right ? CObject::kAnchorXRight : 0);
  object->SetPosition(right ? static_cast<i32>(GetScreenWidth()) : 0, 0);
  // Type 118 is also the module entry for effect type 1 in kCreators, which this path does not
  // read; a change has to be made in both places.
  CModule* module = SetOnlyModule(manager, object, 0, 118, 0);
  if (!module) return false;
  object->SetImageId(kStripImageBase + v);
  object->SetBlend(1);
  if (!object->UpdateImage()) {
    TRACE_ERROR();
    return false;
  }
  const u32 block[4] = {0, 3000, 200, 1};
  if (!module->ReadOperands(reinterpret_cast<const u8*>(block), sizeof block) || !module->Restore()) {
    TRACE_ERROR();
    return false;
  }
  return true;
}

// Covers effect types 2 to 7. The object has no image of its own but spans the screen, and the
// script's remaining operands go to the module unchanged; success is whatever Restore returns.
bool CreateScreenEffect(CManager* manager, CObject* object, u32 moduleType, const u8* params, u32 available) {
  CModule* module = SetOnlyModule(manager, object, 0, moduleType, 0);
  if (!module) return false;
  object->SetImageId(CObject::kNoImage);
  object->SetBlend(0);
  object->SetOpacity(256);
  object->SetSize(static_cast<i32>(GetScreenWidth()), static_cast<i32>(GetScreenHeight()));
  object->UpdateImage();
  module->ReadOperands(params, available);
  return module->Restore();
}

// Polls until the module in slot 0 is no longer active. The object is looked up by id on each
// call, so deleting it during the wait also ends the wait. A skip only moves the script on: the
// module is not finished here, unlike in ModuleWaitStep.
i32 EnvironmentWaitStep(GameTask* task) {
  ScenarioState& s = GetScenarioState();
  bool finish = false;
  if (s.waitSkippable) {
    const bool input = s.waitHooks->IsWaitSkipInput();
    if (input) SetEffectSkipRequested(true);
    if (input || IsSkipMode()) finish = true;
  }
  CManager* manager = GetObjectManager();
  CObject* o = manager ? manager->FindObject(s.waitObjectId) : nullptr;
  CModule* m = o ? o->FindModule(0) : nullptr;
  if (m && m->IsActive() && !finish) return 0;
  ScriptNextCommand(task);
  return 0;
}

}  // namespace

// Effect type 0 is refused because its table entry has no module; EnvironmentAdd uses that value
// for deletion instead. Environment 3 becomes object id 123.
bool AddEnvironment(CManager* manager, u32 number, u32 layer, u32 priority, u32 effectType, const u8* params,
                    u32 available) {
  if (!manager || number < 1 || number > kEnvironmentCount || layer >= 5 || effectType >= 8 || effectType == 0 ||
      !params) {
    TRACE_ERROR();
    return false;
  }
  const EffectCreator& c = kCreators[effectType];
  char name[32];
  std::snprintf(name, sizeof name, "environment-%u", number);
  CObject* object = manager->CreateObject(number + kEnvironmentIdBase, priority,
                                          LayerFlags(layer, c.defaultLayer) | CObject::kFlagReuse, name);
  if (!object) {
    TRACE_ERROR();
    return false;
  }
  if (effectType == 1) return CreateStrip(manager, object, params, available);
  return CreateScreenEffect(manager, object, c.module, params, available);
}

bool DeleteEnvironment(CManager* manager, u32 number) {
  if (!manager || number < 1 || number > kEnvironmentCount) {
    TRACE_ERROR();
    return false;
  }
  return manager->DeleteObjectById(number + kEnvironmentIdBase);
}

bool DeleteAllEnvironments(CManager* manager) {
  if (!manager) {
    TRACE_ERROR();
    return false;
  }
  for (u32 n = 1; n <= kEnvironmentCount; ++n) manager->DeleteObjectById(n + kEnvironmentIdBase);
  return true;
}

i32 EnvironmentAdd(GameTask* task) {
  OperandReader in;
  ScriptCommand command;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) return TaskActionFailed(SRCPOS);
  // Declarators are evaluated from left to right, so the reads follow the operand order; as
  // arguments of a single call they would have no fixed order.
  const u32 number = in.U32(), word = in.U32(), effectType = in.U32();
  u32 available = 0;
  const u8* params = in.Rest(&available);
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  if (number == 0) {
    DeleteAllEnvironments(manager);
  } else if (effectType == 0) {
    // The low byte of word is the layer and the upper 24 bits the priority: 0x503 means layer 3,
    // priority 5.
    DeleteEnvironment(manager, number);
  } else if (!AddEnvironment(manager, number, word & 0xFF, word >> 8, effectType, params, available)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "環境効果の追加に失敗しました。id=%u, type=%u", number, effectType);
    return TaskActionFailed(SRCPOS);
  }
  ScriptNextCommand(task);
  return 2;
}

i32 EnvironmentWait(GameTask* task) {
  OperandReader in;
  ScriptCommand command;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) return TaskActionFailed(SRCPOS);
  const u32 number = in.U32();
  const bool skippable = in.U8() != 0;
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  // A number out of range ends up as a null object, and so counts as nothing to wait for rather
  // than as an error.
  CObject* o = manager && number >= 1 && number <= kEnvironmentCount
                   ? manager->FindObject(number + kEnvironmentIdBase)
                   : nullptr;
  if (!o || !o->FindModule(0)) {
    ScriptNextCommand(task);
    return 2;
  }
  ScenarioState& s = GetScenarioState();
  // The step function gets no arguments of its own, so the wait must be fully described in the
  // scenario state before the action is set.
  s.waitObjectId = number + kEnvironmentIdBase;
  s.waitModuleSlot = 0;
  s.waitSkippable = skippable;
  task->SetAction(EnvironmentWaitStep, 0);
  return 0;
}
