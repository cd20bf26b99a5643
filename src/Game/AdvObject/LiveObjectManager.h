// The live display-object manager of the scene state, one owned instance
// made and dropped by its owner (start-up, or a test).
#pragma once
#include "LibApp/Types.h"

class CManager;
class CTaskControler;

// A live manager of the frame size over the controller; false (and none)
// when it cannot be initialised. Replaces an existing one.
bool CreateObjectManager(u32 width, u32 height, CTaskControler* controler, u32 rectCount);
void ReleaseObjectManager();
// The live manager; traces and returns null without one.
CManager* GetObjectManager();
bool HasObjectManager();
