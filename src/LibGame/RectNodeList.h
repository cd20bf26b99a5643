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

  RectListNode* First() const { return m_head.next; }
  const RectListNode* End() const { return &m_head; }
  RectListNode* Head() { return &m_head; }
  bool IsEmpty() const { return m_head.next == &m_head; }
  void Append(RectListNode* node) { node->LinkBefore(&m_head); }
  void PushFront(i32 key, RectListNode* node);
  // After every node whose key is lower or equal, searching from `from`
  // (null: the first node; the head: the end).
  void InsertSorted(RectListNode* node, RectListNode* from = nullptr);

  u32 PoolCount() const { return m_poolCount; }
  u32 PoolCapacity() const { return m_poolCapacity; }

  // Fault injection for tests: new nodes cannot be allocated while set.
  static void SetAllocationFailure(bool fail);

 private:
  RectListNode m_head;
  RectListNode** m_pool = nullptr;
  u32 m_poolCount = 0;
  u32 m_poolCapacity = 0;
};
