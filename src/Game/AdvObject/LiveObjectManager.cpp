/*
 * Keeps the one display-object manager in the engine context's stage slot: creation builds and
 * initialises a new manager before moving it into the slot, so the other functions find either a
 * ready manager or an empty slot.
 */
#include "Game/AdvObject/LiveObjectManager.h"

#include <memory>

#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/EngineContext.h"
#include "LibGame/GameTask.h"
#include "LibApp/Trace.h"

StageState::StageState() = default;
// The controller releases its tasks after the stage: they must not clear
// slots that are gone by then.
StageState::~StageState() {
  for (GameTask* task : {freezeTask, transitionTask, fadeTask})
    if (task) task->SetOwnerSlot(nullptr, -1);
}

namespace {
std::unique_ptr<CManager>& Slot() { return Engine().stage->manager; }
}

bool CreateObjectManager(u32 width, u32 height, CTaskControler* controler, u32 rectCount) {
  ReleaseObjectManager();
  auto manager = std::make_unique<CManager>();
  if (!manager->Initialize(width, height, controler, true, rectCount)) {
    TRACE_ERROR();
    return false;
  }
  // The slot is filled only after Initialize succeeds, so it is still empty while Initialize runs.
  Slot() = std::move(manager);
  return true;
}

void ReleaseObjectManager() { Slot().reset(); }

CManager* GetObjectManager() {
  if (!Slot()) TRACE_ERROR();
  return Slot().get();
}

bool HasObjectManager() { return Slot() != nullptr; }
