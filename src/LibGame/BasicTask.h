// A ring node with a priority and an action. Actions take the game task they
// run for and return the controller's result code: 0 done for this frame,
// 2 run again at once, 1 an error already traced, anything else fatal.
#pragma once
#include <cstdint>

#include "LibApp/Types.h"
#include "LibGame/LinkNode.h"

class GameTask;
class BasicTask;

using TaskProc = i32 (*)(GameTask* task);

// The queued action holds either an argument or a function pointer, so it is
// pointer-sized. These convert a function or a pointer into that value.
inline uintptr_t TaskArg(TaskProc fn) { return reinterpret_cast<uintptr_t>(fn); }
inline uintptr_t TaskArg(const void* p) { return reinterpret_cast<uintptr_t>(p); }
inline TaskProc TaskArgToProc(uintptr_t v) { return reinterpret_cast<TaskProc>(v); }

class BasicTask : public LinkNode {
 public:
  BasicTask() = default;
  ~BasicTask() override = default;

  const char* GetRuntimeClassName() const override { return "BasicTask"; }

  // Calls the action with task, or with this node's own game task when task
  // is null. A null action is reported to the debugger output and gives 1.
  virtual i32 Action(GameTask* task);

  // fn non-null: the action becomes fn and the queued value next; returns next.
  // fn null: the queued value becomes the action and next the new queued
  // value; returns the new action. SetAction(nullptr, ...) is how an action
  // advances to the one it queued.
  uintptr_t SetAction(TaskProc fn, uintptr_t next);

  // On a list head: inserts node before the first element of greater
  // priority, so equal priorities keep their insertion order.
  void InsertByPriority(BasicTask* node);

  // Sets the action and the queued value as they are (no continuation).
  void AssignAction(TaskProc fn, uintptr_t queued) {
    m_lpfnAction = fn;
    queuedAction = queued;
  }

  u32 GetPriority() const { return priority; }
  void SetPriority(u32 p) { priority = p; }
  TaskProc GetAction() const { return m_lpfnAction; }
  uintptr_t GetQueuedAction() const { return queuedAction; }
  bool HasAction() const { return m_lpfnAction != nullptr; }

  BasicTask* NextTask() const { return static_cast<BasicTask*>(next); }
  BasicTask* PrevTask() const { return static_cast<BasicTask*>(prev); }

  // The game task this node belongs to: itself for a GameTask, the owner for
  // a draw node, null for a bare node.
  virtual GameTask* AsGameTask();

 protected:
  u32 priority = 0;
  TaskProc m_lpfnAction = nullptr;
  uintptr_t queuedAction = 0;
};
