// The task the controller runs: a name, state flags, an embedded draw node
// ordered by draw layer, release and state callbacks, a work object, screen
// rectangles and the slot that points to it.
#pragma once
#include <string>

#include "LibApp/Types.h"
#include "LibGame/BasicTask.h"

using TaskReleaseProc = i32 (*)(GameTask* task);
using TaskStateProc = void (*)(GameTask* task, u32 on);

class GameTask : public BasicTask {
 public:
  // Flag bits.
  static constexpr u32 kAlive = 0x01;          // executed
  static constexpr u32 kVisible = 0x02;        // drawn
  static constexpr u32 kSuspended = 0x04;      // neither executed nor drawn
  static constexpr u32 kSurvivePush = 0x10;    // keeps running above a pushed root
  static constexpr u32 kOpaqueBackdrop = 0x20; // covers every layer below
  static constexpr u32 kNoAutoInvalidate = 0x40;
  static constexpr u32 kRectChanged = 0x80;    // rectangle moved since last invalidated
  // Its draw writes every pixel of the update area from the frame below
  // (GetLayerBelow) and its own pictures, so the compositor need not copy
  // that frame first when this task opens a layer.
  static constexpr u32 kCoversLayer = 0x100;

  // Draw priority: layer in the top byte, order within the layer below.
  static constexpr u32 MakeDrawPriority(u32 layer, u32 order) { return (layer << 24) | (order & 0xFFFFFF); }
  static constexpr u32 DrawLayerOf(u32 drawPriority) { return drawPriority >> 24; }

  GameTask();
  ~GameTask() override;

  const char* GetRuntimeClassName() const override { return "GameTask"; }
  GameTask* AsGameTask() override { return this; }

  // Writes null into the owner slot and forgets it.
  void ClearSlot();
  void SetOwnerSlot(GameTask** slot, i32 index) {
    ownerSlot = slot;
    slotIndex = index;
  }
  GameTask** GetOwnerSlot() const { return ownerSlot; }
  i32 GetSlotIndex() const { return slotIndex; }

  // null frees the name.
  void SetName(const char* text);
  const char* GetName() const { return hasName ? name.c_str() : ""; }

  uintptr_t SetAction(TaskProc fn, uintptr_t next) { return BasicTask::SetAction(fn, next); }
  uintptr_t SetDrawAction(TaskProc fn, uintptr_t next) { return drawNode.SetAction(fn, next); }
  bool HasDrawAction() const { return drawNode.HasAction(); }

  i32 Execute() { return Action(this); }
  // Runs the draw action for this task, then clears kRectChanged.
  i32 Draw();

  void SetReleaseCallback(TaskReleaseProc fn) { releaseCallback = fn; }
  TaskReleaseProc GetReleaseCallback() const { return releaseCallback; }
  // Calls the release callback once (it is cleared first); 0 without one.
  i32 CallReleaseCallback();
  // null installs the do-nothing callback.
  void SetAliveCallback(TaskStateProc fn);
  void SetVisibleCallback(TaskStateProc fn);
  void CallAliveCallback(u32 on) { aliveCallback(this, on); }
  void CallVisibleCallback(u32 on) { visibleCallback(this, on); }

  u32 GetFlags() const { return flags; }
  void SetFlags(u32 f) { flags = f; }
  void AddFlags(u32 f) { flags |= f; }
  void RemoveFlags(u32 f) { flags &= ~f; }
  bool IsAlive() const { return flags & kAlive; }
  bool IsVisible() const { return flags & kVisible; }
  bool IsSuspended() const { return flags & kSuspended; }

  TaskWork* GetWork() const { return work; }
  void SetWork(TaskWork* w) { work = w; }

  // The rectangle, or null when empty (left > right or top > bottom).
  const Rect* GetRect() const;
  const Rect* GetPrevRect() const;
  // The current rectangle becomes the previous one; kRectChanged is set when
  // the new one differs (null = empty).
  void SetRect(const Rect* rect);
  bool IsRectChanged() const { return flags & kRectChanged; }
  void ClearRectChanged() { flags &= ~kRectChanged; }

  BasicTask* GetDrawNode() { return &drawNode; }
  u32 GetDrawPriority() const { return drawNode.GetPriority(); }
  // Sets the draw priority without re-sorting; the controller's
  // ChangeDrawPriority moves a task that is already drawn.
  void SetDrawPriority(u32 p) { drawNode.SetPriority(p); }
  u32 GetDrawLayer() const { return DrawLayerOf(drawNode.GetPriority()); }

  GameTask* NextGameTask() const { return static_cast<GameTask*>(next); }
  // The game task a draw-ring node belongs to.
  static GameTask* FromDrawNode(LinkNode* node) { return static_cast<GameTask*>(node->GetOwner()); }

  static bool IsEmptyRect(const Rect& r) { return r.left > r.right || r.top > r.bottom; }
  static void NoStateChange(GameTask*, u32) {}

 private:
  std::string name;
  bool hasName = false;
  BasicTask drawNode;
  TaskReleaseProc releaseCallback = nullptr;
  u32 flags = 0;
  TaskWork* work = nullptr;
  TaskStateProc aliveCallback = NoStateChange;
  TaskStateProc visibleCallback = NoStateChange;
  Rect rect{0, 0, -1, -1};
  Rect prevRect{0, 0, 0, 0};
  GameTask** ownerSlot = nullptr;
  i32 slotIndex = -1;
};
