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
  while (!IsEmpty()) ReleaseNode(head_.next);
}

void RectNodeList::FreeAll() {
  while (!IsEmpty()) delete head_.next;
  for (u32 i = 0; i < poolCount_; ++i) delete pool_[i];
  delete[] pool_;
  pool_ = nullptr;
  poolCount_ = 0;
  poolCapacity_ = 0;
}

bool RectNodeList::Reserve(u32 capacity) {
  ReturnAll();
  FreeAll();
  if (capacity == 0) return true;
  pool_ = new (std::nothrow) RectListNode*[capacity];
  if (!pool_) return false;
  poolCapacity_ = capacity;
  for (u32 i = 0; i < capacity; ++i) {
    RectListNode* node = NewNode();
    if (!node) return false;
    pool_[poolCount_++] = node;
  }
  return true;
}

RectListNode* RectNodeList::AcquireNode() {
  if (poolCount_ > 0) return pool_[--poolCount_];
  return NewNode();
}

void RectNodeList::ReleaseNode(RectListNode* node) {
  if (!node) return;
  node->Unlink();
  if (poolCount_ < poolCapacity_)
    pool_[poolCount_++] = node;
  else
    delete node;
}

u32 RectNodeList::Count() const {
  u32 n = 0;
  for (const RectListNode* p = head_.next; p != &head_; p = p->next) ++n;
  return n;
}

void RectNodeList::PushFront(i32 key, RectListNode* node) {
  node->key = key;
  node->LinkBefore(head_.next);
}

void RectNodeList::InsertSorted(RectListNode* node, RectListNode* from) {
  RectListNode* at = from ? from : head_.next;
  while (at != &head_ && at->key <= node->key) at = at->next;
  node->LinkBefore(at);
}

void RectNodeList::SetAllocationFailure(bool fail) { LibGame().rectAllocationFails = fail; }
