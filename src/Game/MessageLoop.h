// The main message loop: messages first, then one frame whenever every bit of
// the frame gate is set, else wait.
#pragma once
#include "Platform/MessageQueue.h"

// One frame of the program; false when the frame failed.
using FrameFunction = bool (*)();
// Null restores the default frame, which only paces (waits one frame time).
void SetFrameFunction(FrameFunction frame);

// The main window's procedure for the messages the loop dispatches.
using MessageHandler = intptr_t (*)(const plat::Message& message);
// Null restores the default: a close request shuts the program down.
void SetMessageHandler(MessageHandler handler);

// Translates a message into a command before dispatch (the accelerators);
// true when it did. Null: none.
using AcceleratorFunction = bool (*)(const plat::Message& message);
void SetAcceleratorFunction(AcceleratorFunction translate);

// Called once as the loop is entered: gives the root task its first action.
// Null: nothing.
using LoopEnterFunction = void (*)();
void SetLoopEnterFunction(LoopEnterFunction enter);
void CallLoopEnterFunction();

// Runs until WM_QUIT and returns its code.
int RunMessageLoop();
