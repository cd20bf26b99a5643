// The sorted intrusive ring that the sound and display-object sides keep
// everything they own in. A list is its head node; elements follow it in
// ascending key order, equal keys in insertion order.
#pragma once
#include "LibApp/Types.h"

class KeyedListNode {
 public:
  KeyedListNode() = default;
  explicit KeyedListNode(void* payloadValue) : payload(payloadValue) {}
  // Unlinks (a head with elements hands its headship on).
  virtual ~KeyedListNode();
  KeyedListNode(const KeyedListNode&) = delete;
  KeyedListNode& operator=(const KeyedListNode&) = delete;

  // The head field, or the node itself when it is a head or in no list.
  KeyedListNode* GetHead() { return head ? head : this; }
  bool IsHead() const { return head == nullptr; }
  bool IsAlone() const { return next == this; }
  // Leaves the node self-linked with no head; always true.
  bool Unlink();

  u32 key = 0;
  void* payload = nullptr;
  KeyedListNode* head = nullptr;
  KeyedListNode* next = this;
  KeyedListNode* prev = this;
};

// Operations on the list that a node belongs to; every walk starts at the head.
struct KeyedList {
  // Moves node (out of any list) to its sorted place, after equal keys.
  static void Insert(KeyedListNode* list, KeyedListNode* node, u32 key);
  static KeyedListNode* Find(KeyedListNode* list, u32 key);
  static KeyedListNode* FindByPayload(KeyedListNode* list, const void* payload);
  static u32 Count(KeyedListNode* list);
  // Destroys every element through its virtual destructor.
  static void DeleteAll(KeyedListNode* list);
  // The first element or null; the next element or null at the end.
  static KeyedListNode* First(KeyedListNode* list);
  static KeyedListNode* Next(KeyedListNode* node);
};

// A name of at most 15 characters and one function, embedded in its node.
template <typename Fn>
struct NamedRecord {
  char name[16];
  Fn function;
};

template <typename Fn>
class KeyedRecordNode : public KeyedListNode {
 public:
  KeyedRecordNode() : KeyedListNode(&record) {}
  NamedRecord<Fn> record{};
};
