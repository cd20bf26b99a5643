/*
 * Relinks circular doubly linked rings in place; Insert first detaches a node that already sits in
 * a ring, so that ring stays closed.
 */
#include "LibGame/LinkNode.h"

LinkNode* LinkNode::Unlink() {
  LinkNode* former = prev;
  next->prev = prev;
  prev->next = next;
  next = this;
  prev = this;
  return former;
}

void LinkNode::Insert(LinkNode* node, bool before) {
  if (!node || node == this) return;
  if (node->IsLinked()) node->Unlink();
  if (before) {
    node->prev = prev;
    node->next = this;
    prev->next = node;
    prev = node;
  } else {
    node->next = next;
    node->prev = this;
    next->prev = node;
    next = node;
  }
}
