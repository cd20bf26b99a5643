#include "Game/BustupControl/Bustup.h"

#include <cstdio>
#include <cstring>

#include "Game/AdvObject/AdvObject.h"
#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AdvObject/AdvObjectModule.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AdvObject/Module/Aom_AnimationParts.h"
#include "Game/AdvObject/Module/Aom_Null.h"
#include "Game/AppMode.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/EngineContext.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/Scenario/ScriptTransitionCommands.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "LibApp/TraceFail.h"

namespace {

constexpr const char kTracePath[] = "Game/BustupControl/Bustup";
constexpr u32 kFirstId = 11;
constexpr u32 kBustupBank = 2;

ScriptWaitHooks& Hooks() { return *GetScenarioState().waitHooks; }

struct Record {
  u8 flags;
  u32 id;
  u32 picture;
  u32 priority;
  i32 x, y;
  char name[kBustupNameBytes + 1];  // always terminated
};

// The records of the current command: at most ten, whatever the count says.
bool ReadRecords(Record* out, u32* count, bool* visibleChange) {
  ScriptCommand command;
  OperandReader in;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) FAIL_FALSE();
  u32 n = command.small;
  if (n > kBustupRecordsPerCommand) {
    const SrcPos pos{kTracePath, __LINE__};
    Trace(&pos, 0, "bust-up records past the tenth are ignored : count=%u", n);
    n = kBustupRecordsPerCommand;
  }
  *visibleChange = false;
  for (u32 i = 0; i < n; ++i) {
    Record& r = out[i];
    r.flags = in.U8();
    in.U8();
    r.id = static_cast<u16>(in.I16());
    r.picture = static_cast<u16>(in.I16());
    r.priority = static_cast<u16>(in.I16());
    r.x = in.I16();
    r.y = in.I16();
    for (u32 k = 0; k < kBustupNameBytes; ++k) r.name[k] = static_cast<char>(in.U8());
    // A name that fills all 32 bytes has no terminator of its own.
    r.name[kBustupNameBytes] = '\0';
    if (!(r.flags & kBustupNoCrossFade)) *visibleChange = true;
  }
  if (!in.Ok()) FAIL_FALSE();
  *count = n;
  return true;
}

bool ApplyRecords(const Record* records, u32 count) {
  CManager* manager = GetObjectManager();
  if (!manager) FAIL_FALSE();
  for (u32 i = 0; i < count; ++i) {
    const Record& r = records[i];
    if (!BustupApply(manager, r.flags & kBustupShow, r.id, r.x, r.y, r.priority, r.picture, r.name,
                     r.flags & kBustupKeep))
      FAIL_FALSE();
  }
  return true;
}

// The frame after the cross-fade started: the new scene is set up under it.
i32 BustupApplyStep(GameTask* task) {
  Record records[kBustupRecordsPerCommand];
  u32 count = 0;
  bool visible = false;
  if (!ReadRecords(records, &count, &visible) || !ApplyRecords(records, count)) return TaskActionFailed(SRCPOS);
  if (Hooks().IsWaitSkipInput()) SetEffectSkipRequested(true);
  task->SetAction(WaitTransitionStep, 0);
  return 0;
}

}  // namespace

bool BustupApply(CManager* manager, bool show, u32 id, i32 x, i32 y, u32 priority, u32 picture, const char* name,
                 bool keep) {
  if (!manager) FAIL_FALSE();
  if (id == 0 || id > kBustupBuffers) {
    const SrcPos pos{kTracePath, __LINE__};
    Trace(&pos, 0, "バッファＩＤが範囲外です。:id=%u\n", id);
    FAIL_FALSE();
  }
  const u32 objectId = id + 10;
  CObject* existing = manager->FindObject(objectId);
  const bool reuse = existing && show && keep;
  if (existing && !reuse) manager->DeleteObject(existing);
  if (!show) return true;
  char objectName[32];
  std::snprintf(objectName, sizeof objectName, "bustup-%u", id);
  CObject* o = manager->CreateObject(objectId, priority, 0x10 | (reuse ? CObject::kFlagReuse : 0), objectName);
  if (!o) FAIL_FALSE();
  o->SetImageId(kBustupBank * CObject::kBankSize + picture - 1);
  if (!reuse) {
    o->SetBlend(0);
    o->SetOpacity(256);
    o->SetAnchor(GetBustupLayer());
  }
  o->SetPosition(x, y);
  o->AddState(CObject::kStateGeometry);
  if (!o->UpdateImage()) {
    manager->DeleteObject(o);
    FAIL_FALSE();
  }
  if (!o->UpdateBounds()) FAIL_FALSE();
  if (!o->IsVisible()) {
    o->SetVisible(true);
    if (o->GetTask()) SetTaskVisible(o->GetTask(), true);
  } else if (o->GetTask()) {
    InvalidateTask(o->GetTask(), nullptr);
  }
  if (name && name[0]) {
    // A kept bust-up still has the animation of its last setting in the slot.
    if (o->FindModule(kBustupPartsSlot)) o->DeleteModule(kBustupPartsSlot);
    CModule* parts = manager->CreateModule(CModule_Animation_Parts::kType);
    if (!parts) FAIL_FALSE();
    PartsParam param{};
    std::memcpy(param.name, name, strnlen(name, kBustupNameBytes));
    if (!parts->SetParam(&param, sizeof param) || !o->AttachModule(kBustupPartsSlot, parts)) {
      parts->Destroy();
      FAIL_FALSE();
    }
    if (!parts->Restore()) {
      o->DeleteModule(kBustupPartsSlot);
      FAIL_FALSE();
    }
  } else if (o->FindModule(kBustupPartsSlot)) {
    o->DeleteModule(kBustupPartsSlot);
  }
  return true;
}

bool BustupDeleteAll(CManager* manager) {
  if (manager) manager->DeleteObjectRange(kFirstId, kFirstId + kBustupBuffers);
  return true;
}

bool BustupHideAll() { return BustupDeleteAll(HasObjectManager() ? GetObjectManager() : nullptr); }

i32 ScriptBustupSet(GameTask* task) {
  Hooks().StopAutoSkipOnInput();
  Record records[kBustupRecordsPerCommand];
  u32 count = 0;
  bool visible = false;
  if (!ReadRecords(records, &count, &visible)) return TaskActionFailed(SRCPOS);
  if (visible && !IsTransitionRunning()) {
    if (GetSystemInf().GetScreenEffect(false) != 0 && !IsSkipMode() && CrossFade(kBustupCrossFadeMs, 0xFFFFFFFFu)) {
      task->SetAction(BustupApplyStep, 0);
      return 0;
    }
    if (!ApplyRecords(records, count)) return TaskActionFailed(SRCPOS);
    ScriptNextCommand(task);
    return 0;
  }
  if (!ApplyRecords(records, count)) return TaskActionFailed(SRCPOS);
  ScriptNextCommand(task);
  return 2;
}

i32 ScriptBustupClearAll(GameTask* task) {
  Hooks().StopAutoSkipOnInput();
  if (!HasObjectManager()) return TaskActionFailed(SRCPOS);
  BustupDeleteAll(GetObjectManager());
  ScriptNextCommand(task);
  return 2;
}

i32 ScriptBustupModule(GameTask* task) {
  ScriptCommand command;
  OperandReader in;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) return TaskActionFailed(SRCPOS);
  const u32 id = static_cast<u16>(in.I16());
  in.I16();
  const u32 order = in.U32(), preset = in.U32();
  if (!in.Ok() || !HasObjectManager()) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  CObject* o = manager->FindObject(id + 10);
  if (o && preset != 0) {
    CModule* m = o->FindModule(0);
    if (!m || m->GetType() != CModule_Preset::kType) {
      if (o->FindModule(0)) o->DeleteModule(0);
      m = manager->CreateModule(CModule_Preset::kType);
      if (!m) return TaskActionFailed(SRCPOS);
      m->SetDrawOrder(order);
      if (!o->AttachModule(0, m)) {
        m->Destroy();
        return TaskActionFailed(SRCPOS);
      }
    }
    u8 block[10] = {};
    const u32 number = preset - 1;
    std::memcpy(block, &number, 4);
    m->ReadOperands(block, sizeof block);
    if (!m->Restore()) return TaskActionFailed(SRCPOS);
    o->Invalidate(nullptr);
  } else if (o) {
    if (o->FindModule(0)) o->DeleteModule(0);
  }
  ScriptNextCommand(task);
  return 2;
}

i32 ScriptBustupDisplayMode(GameTask* task) {
  ScriptCommand command;
  OperandReader in;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) return TaskActionFailed(SRCPOS);
  const u32 h = in.U8(), v = in.U8();
  if (!in.Ok() || h >= 3 || v >= 3) return TaskActionFailed(SRCPOS);
  SetBustupLayer(h | (v << 2));
  ScriptNextCommand(task);
  return 2;
}
