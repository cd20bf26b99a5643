// The frame's present step over the compositor: the finished picture is
// copied to the back surface (only the changed rectangles when the picture is
// the same frame as last time) and the back surface is shown. How it is shown
// (windowed copy, flip, squeezed full screen) belongs to the window, which
// installs its own show step; until then the back surface is drawn onto the
// primary surface at (0, 0).
#pragma once
#include "Game/FrameStack.h"

// The surfaces the display set-up made; null for none (nothing is presented).
void SetPresentSurfaces(CDDS* back, CDDS* primary);
CDDS* GetPresentBackSurface();

// Shows the back surface; rects null = the whole picture changed.
using FrameShowProc = void (*)(CDDS* back, CDDS* primary, const Rect* rects, u32 count);
void SetFrameShowHook(FrameShowProc fn);

// The present hook of the frame driver.
void PresentFrameStack();
// Installs PresentFrameStack as the frame driver's present hook.
void InstallFrameStackPresent();

// The program's compositor (800x600, 6 frames kept, 40 rectangles) created
// over the drawing device and installed with its present step; 0 or the
// compositor's error code. The display set-up creates the device and the
// surfaces first.
u32 CreateProgramFrameStack();
void DestroyProgramFrameStack();
