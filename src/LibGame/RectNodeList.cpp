/*
 * Keeps nodes in a circular list around a head node that is itself part of the ring, and recycles
 * them through a fixed-capacity array used as a stack. Nodes come from AcquireNode, are linked by
 * key, and go back through ReleaseNode. Linking and unlinking keep every node's anchor pointing at
 * the ring's head.
 */
#include "LibGame/RectNodeList.h"

#include <new>

#include "LibGame/LibGameContext.h"

namespace {

RectListNode* NewNode() { return LibGame().rectAllocationFails ? nullptr : new (std::nothrow) RectListNode; }
}  // namespace

RectListNode::~RectListNode() { Unlink(); }

void RectListNode::Unlink() {
  if (next == this) {
    anchor = nullptr;
    return;
  }
  if (!anchor) {
    // The next node heads the remaining ring.
    RectListNode* newHead = next;
    // An anchor of null marks the head, so the new head loses its own and the others are pointed
    // at it.
    newHead->anchor = nullptr;
    for (RectListNode* n = newHead->next; n != this; n = n->next) n->anchor = newHead;
  }
  prev->next = next;
  next->prev = prev;
  next = prev = this;
  anchor = nullptr;
}

void RectListNode::LinkBefore(RectListNode* at) {
  Unlink();
  anchor = at->anchor ? at->anchor : at;
  next = at;
  prev = at->prev;
  at->prev->next = this;
  at->prev = this;
}

RectNodeList::~RectNodeList() { FreeAll(); }

void RectNodeList::ReturnAll() {
  while (!IsEmpty()) ReleaseNode(m_head.next);
}

// Deleting a node unlinks it in its destructor, which is what moves m_head.next on and ends the
// loop.
void RectNodeList::FreeAll() {
  while (!IsEmpty()) delete m_head.next;
  for (u32 i = 0; i < m_poolCount; ++i) delete m_pool[i];
  delete[] m_pool;
  m_pool = nullptr;
  m_poolCount = 0;
  m_poolCapacity = 0;
}

bool RectNodeList::Reserve(u32 capacity) {
  ReturnAll();
  FreeAll();
  if (capacity == 0) return true;
  m_pool = new (std::nothrow) RectListNode*[capacity];
  if (!m_pool) return false;
  m_poolCapacity = capacity;
  for (u32 i = 0; i < capacity; ++i) {
    RectListNode* node = NewNode();
    // The nodes made so far stay pooled: if the third of four fails, the count is 2 and the
    // capacity 4.
    if (!node) return false;
    m_pool[m_poolCount++] = node;
  }
  return true;
}

RectListNode* RectNodeList::AcquireNode() {
  if (m_poolCount > 0) return m_pool[--m_poolCount];
  return NewNode();
}

void RectNodeList::ReleaseNode(RectListNode* node) {
  if (!node) return;
  node->Unlink();
  if (m_poolCount < m_poolCapacity)
    m_pool[m_poolCount++] = node;
  else
    delete node;
}

// Keys are not compared here; a key above the first node's would break the ascending order
// InsertSorted relies on.
void RectNodeList::PushFront(i32 key, RectListNode* node) {
  node->key = key;
  node->LinkBefore(m_head.next);
}

void RectNodeList::InsertSorted(RectListNode* node, RectListNode* from) {
  // Equal keys are passed over, so ties keep insertion order: a new 3 in 1, 3, 5 lands before the
  // 5. Nodes ahead of `from` are not looked at.
  RectListNode* at = from ? from : m_head.next;
  while (at != &m_head && at->key <= node->key) at = at->next;
  node->LinkBefore(at);
}

void RectNodeList::SetAllocationFailure(bool fail) { LibGame().rectAllocationFails = fail; }
