// Pooled rectangle nodes in circular lists sorted by key: the dirty areas
// sort by top edge, the frame compositor by layer and sub-level.
#pragma once
#include "LibApp/Types.h"

class RectListNode {
 public:
  RectListNode() = default;
  // Unlinks first.
  virtual ~RectListNode();
  RectListNode(const RectListNode&) = delete;
  RectListNode& operator=(const RectListNode&) = delete;

  // A head with followers hands its role to the next node; the node is then
  // alone (self-linked, no anchor).
  void Unlink();
  // Links this node in front of at; in front of a list's head is the end.
  void LinkBefore(RectListNode* at);
  bool IsAlone() const { return next == this; }

  i32 key = 0;
  Rect rect{0, 0, 0, 0};
  RectListNode* anchor = nullptr;  // head of the ring; none for the head and a lone node
  RectListNode* next = this;
  RectListNode* prev = this;
};

class RectNodeList {
 public:
  RectNodeList() = default;
  ~RectNodeList();
  RectNodeList(const RectNodeList&) = delete;
  RectNodeList& operator=(const RectNodeList&) = delete;

  // Returns the ring's nodes, frees every pooled node and the pool, then
  // allocates a pool of capacity nodes (0: no pool).
  bool Reserve(u32 capacity);
  // Drains the ring and frees every node and the pool.
  void FreeAll();
  // The last pooled node, else a new one; null when the heap is exhausted.
  RectListNode* AcquireNode();
  // Unlinks the node; pooled while the pool has room, else deleted.
  void ReleaseNode(RectListNode* node);
  // Every node of the ring back to the pool.
  void ReturnAll();

  RectListNode* First() const { return head_.next; }
  const RectListNode* End() const { return &head_; }
  RectListNode* Head() { return &head_; }
  bool IsEmpty() const { return head_.next == &head_; }
  void Append(RectListNode* node) { node->LinkBefore(&head_); }
  void PushFront(i32 key, RectListNode* node);
  // After every node whose key is lower or equal, searching from `from`
  // (null: the first node; the head: the end).
  void InsertSorted(RectListNode* node, RectListNode* from = nullptr);

  u32 PoolCount() const { return poolCount_; }
  u32 PoolCapacity() const { return poolCapacity_; }

  // Fault injection for tests: new nodes cannot be allocated while set.
  static void SetAllocationFailure(bool fail);

 private:
  RectListNode head_;
  RectListNode** pool_ = nullptr;
  u32 poolCount_ = 0;
  u32 poolCapacity_ = 0;
};
