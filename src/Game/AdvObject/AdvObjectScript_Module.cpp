// The module commands: waits on a motion or a module, removing modules and
// putting a parts animation on an object.
#include <cstdio>
#include <cstring>

#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AdvObject/AdvObjectModuleAttach.h"
#include "Game/AdvObject/AdvObjectScript.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AppMode.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/Trace.h"
#include "Game/TaskUtility.h"

namespace {

// Opens the reader on the current command and takes the object address that these commands start
// with. The caller goes on reading from the same reader and must check Ok again for its own
// operands.
bool ReadAddress(OperandReader& in, u32* type, u32* localId) {
  ScriptCommand command;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) return false;
  *type = in.U8();
  *localId = in.U32();
  return in.Ok();
}

bool ScreenEffectsOn() { return GetSystemInf().GetScreenEffect(false) != 0; }

// Runs while a wait is in progress and, unlike EnvironmentWaitStep, finishes a module that is cut
// short. An effect skip already requested, or screen effects switched off, ends even a wait that
// is not skippable.
i32 ModuleWaitStep(GameTask* task) {
  ScenarioState& s = GetScenarioState();
  bool finish = IsEffectSkipRequested() || !ScreenEffectsOn();
  if (s.waitSkippable) {
    const bool input = s.waitHooks->IsWaitSkipInput();
    if (input || IsSkipMode()) {
      finish = true;
      // The request outlasts this wait: later module waits test the same flag and end at once
      // while it is set.
      SetEffectSkipRequested(true);
    }
  }
  CManager* manager = GetObjectManager();
  CObject* o = manager ? manager->FindObject(s.waitObjectId) : nullptr;
  // Only id and slot are stored, never pointers, so an object or module deleted in the meantime
  // simply ends the wait.
  CModule* m = o ? o->FindModule(s.waitModuleSlot) : nullptr;
  const bool running = m && m->IsActive();
  if (running && !finish) return 0;
  // Reached with a running module only when the wait is being cut short; a module that ended by
  // itself is left alone.
  if (running) m->Finish();
  return ScriptCommandNext(task);
}

// Installs the wait on the module of the slot, or moves on without one.
i32 StartModuleWait(GameTask* task, CManager* manager, u32 id, u32 slot, bool skippable) {
  CObject* o = manager->FindObject(id);
  if (!o || !o->FindModule(slot)) return ScriptCommandNext(task);
  ScenarioState& s = GetScenarioState();
  s.waitObjectId = id;
  s.waitModuleSlot = slot;
  s.waitSkippable = skippable;
  task->SetAction(ModuleWaitStep, 0);
  // In these cases the step would end on its first call, so the result is 2, which other commands
  // here return after moving on, instead of the 0 of a real wait.
  if (IsEffectSkipRequested()) return 2;
  return ScreenEffectsOn() ? 0 : 2;
}

}  // namespace

// Motion n is waited for in its module slot, so motion 3 means slot 13. Local id 0 is an error
// here, while ObjectModuleWait just moves on.
i32 ObjectMotionWait(GameTask* task) {
  OperandReader in;
  u32 type = 0, localId = 0;
  if (!ReadAddress(in, &type, &localId)) return TaskActionFailed(SRCPOS);
  const u32 n = in.U32();
  const bool skippable = in.U8() != 0;
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  if (localId == 0) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "id=0 は現在未サポートです。\n");
    return TaskActionFailed(SRCPOS);
  }
  return StartModuleWait(task, manager, MakeObjectId(type, localId), n + kMotionSlotBase, skippable);
}

i32 ObjectModuleWait(GameTask* task) {
  OperandReader in;
  u32 type = 0, localId = 0;
  if (!ReadAddress(in, &type, &localId)) return TaskActionFailed(SRCPOS);
  const u32 slot = in.U32();
  const bool skippable = in.U8() != 0;
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  if (localId == 0) return ScriptCommandNext(task);  // one object only: there is none to wait for
  return StartModuleWait(task, manager, MakeObjectId(type, localId), slot, skippable);
}

// Neither a missing object nor a failed removal stops the script; both are only reported.
i32 ObjectModuleDelete(GameTask* task) {
  OperandReader in;
  u32 type = 0, localId = 0;
  if (!ReadAddress(in, &type, &localId)) return TaskActionFailed(SRCPOS);
  const u32 slot = in.U32();
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  const u32 id = MakeObjectId(type, localId);
  CObject* o = localId ? manager->FindObject(id) : nullptr;
  if (!o) {
    ReportMissingObject(id, type, localId);
    return ScriptCommandNext(task);
  }
  if (slot == 0) {
    // Since 0 stands for all modules, this command cannot remove the module in slot 0 by itself.
    o->DeleteAllModules();
  } else if (!o->DeleteModule(slot)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "オブジェクト %u( %u, %u ) のモジュール %u の削除に失敗しました。", id, type, localId, slot);
  }
  o->AddState(CObject::kStateGeometry);
  return ScriptCommandNext(task);
}

i32 ObjectPartsCreate(GameTask* task) {
  OperandReader in;
  u32 type = 0, localId = 0;
  if (!ReadAddress(in, &type, &localId)) return TaskActionFailed(SRCPOS);
  const u32 slot = in.U32(), drawOrder = in.U32();
  // The 36-byte parts block into the 40-byte parameter block: option, then
  // the name, whose last 4 bytes stay 0.
  u8 param[40] = {};
  // The reader is checked once after the loop, so a block cut short never reaches the module.
  for (u32 i = 0; i < 36; ++i) param[i] = in.U8();
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  const u32 id = MakeObjectId(type, localId);
  CObject* o = localId ? manager->FindObject(id) : nullptr;
  if (!o) {
    ReportMissingObject(id, type, localId);
    return ScriptCommandNext(task);
  }
  // The type is fixed at 120; slot and draw order come from the script.
  CModule* module = AttachModuleOfType(manager, o, slot, 120, drawOrder);
  if (!module) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "オブジェクト %u( %u, %u ) のモジュール %u の作成に失敗しました。", id, type, localId, slot);
    return TaskActionFailed(SRCPOS);
  }
  // The parameters must be in place before Restore, which is skipped if SetParam refuses them.
  if (!module->SetParam(param, sizeof param) || !module->Restore()) return TaskActionFailed(SRCPOS);
  o->AddState(CObject::kStateGeometry);
  return ScriptCommandNext(task);
}
