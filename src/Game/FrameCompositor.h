// What the task controller, the task utilities and the frame need of the
// layered frame compositor. The compositor (FrameStack) implements it; the
// operation names are the compositor's own.
#pragma once
#include "LibApp/Types.h"
#include "LibDx/AreaList.h"

class GameTask;

class FrameCompositor {
 public:
  virtual ~FrameCompositor() = default;

  // First thing of every frame.
  virtual void Reset() = 0;
  // idle <-> executing and idle <-> drawing; 1 in the wrong state.
  virtual u32 BeginTaskExecute() = 0;
  virtual u32 EndTaskExecute() = 0;
  virtual u32 BeginTaskDraw() = 0;
  virtual u32 EndTaskDraw() = 0;
  virtual u32 BeginDrawPass(u32 layer) = 0;
  virtual u32 ChangeLayer(u32 layer) = 0;
  // The same for a layer whose first task covers it (GameTask::kCoversLayer):
  // the frame below need not be copied up; copying it is always correct.
  virtual u32 ChangeLayerCovered(u32 layer) { return ChangeLayer(layer); }
  virtual u32 EndDrawPass() = 0;
  virtual void CollectDirtyRects(u32 firstLayer, u32 lastLayer) = 0;
  virtual const FrameUpdateList* BuildUpdateList() = 0;
  // null while the whole frame must be redrawn.
  virtual const FrameUpdateList* GetUpdateList() = 0;
  virtual bool LayerNeedsRedraw(u32 layer) = 0;
  // rect null = the whole frame; name is a debug text.
  virtual u32 Invalidate(u32 layer, const Rect* rect, u32 subLevel, const char* name) = 0;
  virtual void SetBackdropLayer(u32 layer) = 0;
  virtual bool HasUpdates() = 0;
  virtual u32 GetWidth() = 0;
  virtual u32 GetHeight() = 0;
};
