// The frame's present step over the compositor: the finished picture is
// copied to the window's back surface (only the changed rectangles while the
// picture is the same frame as last time and the back surface keeps what it
// was given) and the window shows the back surface as its settings ask.
#pragma once
#include "Game/FrameStack.h"

// Shows the back surface; rects null = the whole picture changed. The
// default is the window's present without a frame (the back surface as it is).
using FrameShowProc = void (*)(const Rect* rects, u32 count);
void SetFrameShowHook(FrameShowProc fn);

// The present hook of the frame driver.
void PresentFrameStack();

// The program's compositor (800x600, 6 frames kept, 40 rectangles) created
// over the drawing device: it becomes the window's frame source and its
// present the frame driver's. The display set-up creates the device and the
// surfaces first. 0 or the compositor's error code.
u32 CreateProgramFrameStack();
void DestroyProgramFrameStack();
