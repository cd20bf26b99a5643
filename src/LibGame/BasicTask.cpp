/*
 * Runs a node's current action, swaps in the queued one on request and keeps a ring of nodes
 * sorted by priority.
 */
#include "LibGame/BasicTask.h"

#include "Platform/Debug.h"

i32 BasicTask::Action(GameTask* task) {
  if (!m_lpfnAction) {
    plat::DebugOutput("BasicTask::Action() : m_lpfnAction == NULL\n");
    // Counts as an error already reported, so the frame fails visibly.
    return 1;
  }
  return m_lpfnAction(task ? task : AsGameTask());
}

uintptr_t BasicTask::SetAction(TaskProc fn, uintptr_t next) {
  if (fn) {
    m_lpfnAction = fn;
    queuedAction = next;
    return next;
  }
  // The queued value must be a function here, not an argument; 0 leaves a null action, which
  // Action reports.
  m_lpfnAction = TaskArgToProc(queuedAction);
  queuedAction = next;
  return TaskArg(m_lpfnAction);
}

void BasicTask::InsertByPriority(BasicTask* node) {
  if (!node || node == this) return;
  if (node->IsLinked()) node->Unlink();
  // Inserting 3 into 1, 3, 5 stops at 5.
  for (LinkNode* p = next; p != this; p = p->GetNext()) {
    if (static_cast<BasicTask*>(p)->priority > node->priority) {
      p->Insert(node, true);
      return;
    }
  }
  Insert(node, true);  // before the head: at the end
}

GameTask* BasicTask::AsGameTask() { return static_cast<GameTask*>(owner); }
