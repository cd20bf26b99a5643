// The small animated picture that says what the story waits for: one task
// above everything else that follows the text window's choice of icon and
// place and steps through the icon's cells.
#pragma once
#include "Game/WindowControl/AdvWindowSkinData.h"
#include "LibApp/Types.h"
#include "LibDx/DDS.h"
#include "LibGame/RootObject.h"

class GameTask;

class WaitIconWork : public TaskWork {
 public:
  CDDS icons[kWaitIconTypes];
  CDDS* drawTarget = nullptr;
  u32 type = kWaitIconNone;
  WaitIconDef defs[kWaitIconTypes];
  u32 elapsed = 0;
  u32 cell = 0;
  i32 x = 0;
  i32 y = 0;
  i32 windowIndex = -1;
};

// definitions null: the program-wide defaults.
bool WaitIconCreate(i32 x, i32 y, const WaitIconDef* definitions);
bool WaitIconSetAt(u32 type, i32 x, i32 y);
// Types 0..6 at the screen's bottom-right corner plus the type's offset; 8 hides.
bool WaitIconShow(u32 type);
i32 WaitIconAction(GameTask* task);
i32 WaitIconDraw(GameTask* task);
WaitIconWork* GetWaitIconWork(GameTask* task, i32 (*release)(GameTask*));
GameTask* GetWaitIconTask();
GameTask** GetWaitIconSlot();
