/*
 * Forwards each call to the program's one frame stack, looked up anew every time; without a stack
 * the getters return null and the note does nothing, so callers must test the surface they get
 * before using it.
 */
#include "Game/FrameSurfaces.h"

#include "Game/FrameStack.h"

CDDS* GetDrawTarget() {
  FrameStack* stack = GetFrameStack();
  return stack ? stack->GetDrawTarget() : nullptr;
}

CDDS* GetWorkSurface() {
  FrameStack* stack = GetFrameStack();
  return stack ? stack->GetWorkSurface() : nullptr;
}

CDDS* GetCurrentFrame() {
  FrameStack* stack = GetFrameStack();
  return stack ? stack->GetCurrentFrameSurface() : nullptr;
}

CDDS* GetLayerBelow() {
  FrameStack* stack = GetFrameStack();
  return stack ? stack->GetCoverSource() : nullptr;
}

CDDS* GetFrameAhead() {
  FrameStack* stack = GetFrameStack();
  return stack ? stack->GetFrameAhead() : nullptr;
}

void NoteCopiedAhead(const AreaList* areas) {
  if (FrameStack* stack = GetFrameStack()) stack->NoteCopiedAhead(areas);
}
