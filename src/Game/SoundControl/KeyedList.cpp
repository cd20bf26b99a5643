/*
 * Maintains a circular list of nodes sorted by key, with the head serving as the end marker of
 * each walk. Elements point to their head, while the head's own field is null, so any node can
 * stand for its list. Nodes unlink themselves when destroyed.
 */
#include "Game/SoundControl/KeyedList.h"

KeyedListNode::~KeyedListNode() { Unlink(); }

bool KeyedListNode::Unlink() {
  if (head == nullptr && next != this) {
    // The next node becomes the head of the remaining ring.
    KeyedListNode* newHead = next;
    newHead->head = nullptr;
    // Unlinking H from the ring H, A, B makes A the head, so B must now point to A. Walks then
    // skip A.
    for (KeyedListNode* n = newHead->next; n != this; n = n->next) n->head = newHead;
  }
  next->prev = prev;
  prev->next = next;
  next = this;
  prev = this;
  head = nullptr;
  return true;
}

void KeyedList::Insert(KeyedListNode* list, KeyedListNode* node, u32 key) {
  KeyedListNode* h = list->GetHead();
  if (h == node) return;  // a head cannot go into its own ring
  node->key = key;
  node->Unlink();
  // Passing equal keys keeps insertion order: a new 3 among 1, 3, 5 lands just before the 5.
  KeyedListNode* stop = h->next;
  while (stop != h && stop->key <= key) stop = stop->next;
  node->next = stop;
  node->prev = stop->prev;
  stop->prev->next = node;
  stop->prev = node;
  node->head = stop->head ? stop->head : stop;
}

KeyedListNode* KeyedList::Find(KeyedListNode* list, u32 key) {
  KeyedListNode* h = list->GetHead();
  for (KeyedListNode* n = h->next; n != h; n = n->next)
    if (n->key == key) return n;
  return nullptr;
}

KeyedListNode* KeyedList::FindByPayload(KeyedListNode* list, const void* payload) {
  KeyedListNode* h = list->GetHead();
  for (KeyedListNode* n = h->next; n != h; n = n->next)
    if (n->payload == payload) return n;
  return nullptr;
}

u32 KeyedList::Count(KeyedListNode* list) {
  KeyedListNode* h = list->GetHead();
  u32 count = 0;
  for (KeyedListNode* n = h->next; n != h; n = n->next) ++count;
  return count;
}

void KeyedList::DeleteAll(KeyedListNode* list) {
  // Each destructor unlinks its node, which is what moves h->next on and ends the loop; the head
  // remains.
  KeyedListNode* h = list->GetHead();
  while (h->next != h) delete h->next;
}

KeyedListNode* KeyedList::First(KeyedListNode* list) {
  KeyedListNode* h = list->GetHead();
  return h->next == h ? nullptr : h->next;
}

KeyedListNode* KeyedList::Next(KeyedListNode* node) {
  KeyedListNode* h = node->GetHead();
  return node->next == h ? nullptr : node->next;
}
