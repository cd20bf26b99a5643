// The intrusive ring node every task list (and the mixer records) is built of.
// A node in no ring points to itself; a list is a head node whose ring holds
// the elements, the head itself not being one.
#pragma once
#include "LibGame/RootObject.h"

class LinkNode : public RootObject {
 public:
  LinkNode() : next(this), prev(this), owner(nullptr) {}
  ~LinkNode() override { Unlink(); }

  const char* GetRuntimeClassName() const override { return "LinkNode"; }

  // Takes the node out of its ring; returns the former previous node
  // (the node itself when it was in no ring).
  LinkNode* Unlink();
  bool IsLinked() const { return next != this && prev != this; }
  // Links node right after this one, or right before it with before; a node
  // that is in a ring is moved.
  void Insert(LinkNode* node, bool before);

  LinkNode* GetNext() const { return next; }
  LinkNode* GetPrev() const { return prev; }
  void* GetOwner() const { return owner; }
  void SetOwner(void* o) { owner = o; }

 protected:
  LinkNode* next;
  LinkNode* prev;
  void* owner;  // the object containing this node, or null
};
