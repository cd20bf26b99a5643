// The face window: the framed area beside the message window in which the
// speaker's face (the face controller's display object) is shown, placed by
// the skin's face-window settings. Its script commands hand face actions to
// the face controller by name.
#pragma once
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"
#include "LibGame/RootObject.h"

class CAdvFace;
class DDSWindowB;

inline constexpr u32 kFaceWindowPriority = 10090;
inline constexpr u32 kFaceWindowDraw = (6u << 24) | 10080u;

class FaceWork : public TaskWork {
 public:
  i32 x = 0, y = 0;
  bool refresh = false;
  bool shown = false;
  DDSWindowB* frame = nullptr;
  u16 opacityUsed = 65535;
};

// Clears the face's registry and registers the twelve actions in order.
bool FaceRegisterActions(CAdvFace* face);
// Creates or refreshes the face window task of window index (only 0) in slot.
GameTask* Face(GameTask** slot, u32 index);
bool FaceOpen();
// Kills the face window task; its release deletes the face object.
void FaceClose();
bool FaceUpdateWindow();
// Mode 0 starts and 1 stops the face's actions.
bool FaceSetHidden(u32 mode, u32 immediate);
void FaceRequestRefresh();
bool FaceApplyAction(const char* name, const u8* data, u32 size);
bool FacePlaceObject(CAdvFace* face, u32 index);
bool FaceRefreshPlacement();
bool FaceSetObjectVisible(bool shown);
bool FaceSetupFrame(FaceWork* work, bool force);
GameTask* GetFaceWindowTask();

i32 FaceAction(GameTask* task);
i32 FaceDraw(GameTask* task);
i32 FaceRelease(GameTask* task);
void FaceOnVisible(GameTask* task, u32 visible);

// Script commands 157 to 168.
i32 FaceSetFace(GameTask* task);
i32 FaceSetDefault(GameTask* task);
i32 FaceSetPosition(GameTask* task);
i32 FaceSetOffset(GameTask* task);
i32 FaceSetScale(GameTask* task);
i32 FaceSetAngle(GameTask* task);
i32 FaceSetOpacity(GameTask* task);
i32 FaceSetBlend(GameTask* task);
i32 FaceSetVibrate(GameTask* task);
i32 FaceSetShake(GameTask* task);
i32 FaceSetMove(GameTask* task);
i32 FaceSetFilter(GameTask* task);
