// The background planes (background objects 1 to 10, plane 1 the main
// background) as the rest of the system sets them, still copies of the
// screen shown by a task, and the freeze of the visible picture.
#pragma once
#include "LibApp/Types.h"
#include "LibDx/DDS.h"
#include "LibGame/RootObject.h"

class CObject;
class GameTask;

// The work of a snapshot task: a copy of the screen and the surface it is
// drawn onto.
class ScreenSnapshotWork : public TaskWork {
 public:
  CDDS surface;
  CDDS* target = nullptr;
};

CObject* BgGetPlaneObject(u32 plane);
CDDS* BgGetPlaneSurface(u32 plane, u32 index);
bool BgInvalidatePlane(u32 plane);
bool BgDeleteAllPlanes();
bool BgSetPicture(u32 number);
bool BgSetColor(u32 colour);
bool BgSetSurface(CDDS* surface);
bool BgCopyScreen();
bool BgCaptureScreen();
// Shows a still copy of the current screen from a task in the slot.
GameTask* BgCreateSnapshotTask(GameTask** slot);
// The same task above everything, kept in the freeze slot and surviving a root push.
GameTask* BgFreezeScreen();
void BgUnfreezeScreen();
GameTask* BgGetFreezeTask();

// One plane for the commands: plane 0 removes every plane, number 0 the
// plane; else picture number - 1. Returns 2, or -1 after "ETA_FAILED\n".
i32 BgSetPlane(u32 plane, u32 layer, u32 priority, u32 number, bool mark);
