#include "Game/BgControl/BG.h"
#include "Game/SaveControl/GlobalSave.h"

#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AdvObject/AdvObjectScriptBg.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/EngineContext.h"
#include "Game/FrameSurfaces.h"
#include "Game/SurfaceUtility.h"
#include "Game/TaskUtility.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibGame/GameTask.h"
#include "LibDx/DD.h"

namespace {

// The freeze slot: the task clears it when it goes.
GameTask*& FreezeSlot() { return Engine().stage->freezeTask; }

i32 SnapshotAction(GameTask*) { return 0; }

i32 SnapshotDraw(GameTask* task) {
  ScreenSnapshotWork* work = static_cast<ScreenSnapshotWork*>(task->GetWork());
  if (work && work->target) CopySurface(work->target, &work->surface);
  return 0;
}

GameTask* MakeSnapshotTask(GameTask** slot, u32 drawPriority, bool freeze) {
  GameTask* task = CreateTask(slot, "");
  if (!task) {
    TRACE_ERROR();
    return nullptr;
  }
  // A task made here but not handed to the controller is deleted on failure.
  auto fail = [&]() -> GameTask* {
    ReleaseTaskWork(task);
    if (!task->IsLinked()) delete task;
    TRACE_ERROR();
    return nullptr;
  };
  ReleaseTaskWork(task);
  auto* work = new (std::nothrow) ScreenSnapshotWork;
  if (!work) return fail();
  task->SetWork(work);
  task->SetReleaseCallback(ReleaseTaskWork);
  CDDS* frame = GetCurrentFrame();
  if (!frame) return fail();
  if (!work->surface.CreateSurface(frame->GetWidth(), frame->GetHeight(), DDSCAPS_SYSTEMMEMORY, kNoColorKey))
    return fail();
  CopySurface(&work->surface, frame);
  SetTaskAlive(task, true);
  task->AddFlags(GameTask::kVisible | (freeze ? GameTask::kSurvivePush : 0));
  work->target = GetDrawTarget();
  task->SetPriority(10);
  task->SetDrawPriority(drawPriority);
  task->SetAction(SnapshotAction, 0);
  task->SetDrawAction(SnapshotDraw, 0);
  // A slot that already holds a running task keeps it with the new picture.
  if (!task->IsLinked() && !AddTask(0, task, true)) return fail();
  InvalidateTask(task, nullptr);
  return task;
}

}  // namespace

CObject* BgGetPlaneObject(u32 plane) {
  CManager* manager = GetObjectManager();
  if (plane < 1 || plane > 9 || !manager) {
    TRACE_ERROR();
    return nullptr;
  }
  return manager->FindObject(plane);
}

CDDS* BgGetPlaneSurface(u32 plane, u32 index) {
  CObject* object = BgGetPlaneObject(plane);
  if (!object || index >= object->GetPictureCount()) {
    TRACE_ERROR();
    return nullptr;
  }
  return object->GetPictureFrame(index);
}

bool BgInvalidatePlane(u32 plane) {
  CObject* object = BgGetPlaneObject(plane);
  if (!object || !object->GetTask()) {
    TRACE_ERROR();
    return false;
  }
  InvalidateTask(object->GetTask(), nullptr);
  return true;
}

bool BgDeleteAllPlanes() { return DeleteAllBgObjects(GetObjectManager()); }
bool BgSetPicture(u32 number) { return SetFirstBgObject(GetObjectManager(), kBgModePicture, number); }
bool BgSetColor(u32 colour) { return SetFirstBgObject(GetObjectManager(), kBgModeColor, colour); }

bool BgSetSurface(CDDS* surface) {
  if (!surface) {
    TRACE_ERROR();
    return false;
  }
  const u32 size = (static_cast<u32>(surface->GetHeight()) << 16) | (static_cast<u32>(surface->GetWidth()) & 0xFFFF);
  if (!SetFirstBgObject(GetObjectManager(), kBgModeEmpty, size)) {
    TRACE_ERROR();
    return false;
  }
  CDDS* picture = BgGetPlaneSurface(1, 0);
  if (!picture || !CopySurface(picture, surface)) {
    TRACE_ERROR();
    return false;
  }
  picture->FillAlpha(255);
  return true;
}

bool BgCopyScreen() { return BgSetSurface(GetCurrentFrame()); }
bool BgCaptureScreen() { return BgCopyScreen(); }

GameTask* BgCreateSnapshotTask(GameTask** slot) { return MakeSnapshotTask(slot, 0, false); }

GameTask* BgFreezeScreen() { return MakeSnapshotTask(&FreezeSlot(), 0xFFFFFFFFu, true); }

void BgUnfreezeScreen() { KillTaskAndSlot(FreezeSlot()); }

GameTask* BgGetFreezeTask() { return FreezeSlot(); }

i32 BgSetPlane(u32 plane, u32 layer, u32 priority, u32 number, bool mark) {
  CManager* manager = GetObjectManager();
  if (!manager) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "ETA_FAILED\n");
    return -1;
  }
  if (plane == 0) {
    DeleteAllBgObjects(manager);
    return 2;
  }
  if (number == 0) {
    DeleteBgObject(manager, plane);
    return 2;
  }
  if (!SetBgObject(manager, plane, layer, priority, kBgModePicture, number - 1)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "ETA_FAILED\n");
    ExitErrorReprot(&pos, 3, 0, 0);
    return -1;
  }
  if (mark) GlobalSave::SetCgOpened(number - 1);
  return 2;
}
