/*
 * Gives a task the state around its actions: the embedded draw node points back to its task, the
 * destructor empties the slot that refers to it, and SetRect moves the old rectangle into
 * prevRect.
 */
#include "LibGame/GameTask.h"

GameTask::GameTask() { drawNode.SetOwner(this); }

GameTask::~GameTask() { ClearSlot(); }

void GameTask::ClearSlot() {
  if (ownerSlot) {
    *ownerSlot = nullptr;
    ownerSlot = nullptr;
  }
}

void GameTask::SetName(const char* text) {
  if (!text) {
    name.clear();
    hasName = false;
    return;
  }
  name = text;
  hasName = true;
}

i32 GameTask::Draw() {
  i32 result = drawNode.Action(this);
  // The flag is cleared only after the action has run, so the action can still test it.
  flags &= ~kRectChanged;
  return result;
}

i32 GameTask::CallReleaseCallback() {
  TaskReleaseProc fn = releaseCallback;
  i32 result = fn ? fn(this) : 0;
  releaseCallback = nullptr;
  return result;
}

// Null becomes NoStateChange because CallAliveCallback and CallVisibleCallback call the pointer
// without a test.
void GameTask::SetAliveCallback(TaskStateProc fn) { aliveCallback = fn ? fn : NoStateChange; }
void GameTask::SetVisibleCallback(TaskStateProc fn) { visibleCallback = fn ? fn : NoStateChange; }

const Rect* GameTask::GetRect() const { return IsEmptyRect(rect) ? nullptr : &rect; }
const Rect* GameTask::GetPrevRect() const { return IsEmptyRect(prevRect) ? nullptr : &prevRect; }

void GameTask::SetRect(const Rect* r) {
  prevRect = rect;
  if (r) {
    if (r->left != rect.left || r->top != rect.top || r->right != rect.right || r->bottom != rect.bottom)
      flags |= kRectChanged;
    rect = *r;
    return;
  }
  if (!IsEmptyRect(rect)) flags |= kRectChanged;
  rect = Rect{0, 0, -1, -1};
}
