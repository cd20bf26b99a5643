#include <gtest/gtest.h>

#include <vector>

#include "Game/SoundControl/KeyedList.h"

namespace {

// An element that records its destruction.
struct Tracked : KeyedListNode {
  explicit Tracked(int tag, std::vector<int>* gone = nullptr) : tag(tag), gone(gone) { payload = this; }
  ~Tracked() override {
    if (gone) gone->push_back(tag);
  }
  int tag;
  std::vector<int>* gone;
};

std::vector<int> Tags(KeyedListNode* list) {
  std::vector<int> tags;
  for (KeyedListNode* n = KeyedList::First(list); n; n = KeyedList::Next(n)) tags.push_back(static_cast<Tracked*>(n)->tag);
  return tags;
}

// Every element's head is the head, the head's is null, and the ring is
// consistent in both directions and sorted.
void ExpectValid(KeyedListNode* head) {
  ASSERT_TRUE(head->IsHead());
  u32 lastKey = 0;
  for (KeyedListNode* n = head->next; n != head; n = n->next) {
    EXPECT_EQ(n->head, head);
    EXPECT_EQ(n->next->prev, n);
    EXPECT_GE(n->key, lastKey);
    lastKey = n->key;
  }
  EXPECT_EQ(head->next->prev, head);
}

TEST(KeyedListTest, EqualKeysKeepTheirInsertionOrder) {
  KeyedListNode list;
  Tracked a(1), b(2), c(3), d(4), e(5);
  KeyedList::Insert(&list, &a, 5);
  KeyedList::Insert(&list, &b, 3);
  KeyedList::Insert(&list, &c, 5);
  KeyedList::Insert(&list, &d, 1);
  KeyedList::Insert(&list, &e, 3);
  EXPECT_EQ(Tags(&list), (std::vector<int>{4, 2, 5, 1, 3}));
  ExpectValid(&list);
  EXPECT_EQ(KeyedList::Find(&list, 5), &a);
  EXPECT_EQ(KeyedList::Count(&list), 5u);
  // Re-inserting an element under the same key puts it after its equals.
  KeyedList::Insert(&list, &a, 5);
  EXPECT_EQ(Tags(&list), (std::vector<int>{4, 2, 5, 3, 1}));
}

TEST(KeyedListTest, InsertingMovesANodeOutOfItsOtherList) {
  KeyedListNode first, second;
  Tracked a(1), b(2), c(3);
  KeyedList::Insert(&first, &a, 1);
  KeyedList::Insert(&first, &b, 2);
  KeyedList::Insert(&first, &c, 3);
  KeyedList::Insert(&second, &b, 7);
  EXPECT_EQ(Tags(&first), (std::vector<int>{1, 3}));
  EXPECT_EQ(Tags(&second), (std::vector<int>{2}));
  ExpectValid(&first);
  ExpectValid(&second);
  EXPECT_EQ(b.GetHead(), &second);
}

TEST(KeyedListTest, UnlinkingTheHeadPassesHeadshipToTheNextNode) {
  auto* head = new KeyedListNode;
  Tracked a(1), b(2), c(3);
  KeyedList::Insert(head, &a, 10);
  KeyedList::Insert(head, &b, 20);
  KeyedList::Insert(head, &c, 30);
  delete head;  // the destructor unlinks
  EXPECT_TRUE(a.IsHead());
  EXPECT_EQ(b.head, &a);
  EXPECT_EQ(c.head, &a);
  // a is now the head: its elements are b and c, still sorted.
  EXPECT_EQ(Tags(&a), (std::vector<int>{2, 3}));
  ExpectValid(&a);

  c.Unlink();
  b.Unlink();
  EXPECT_TRUE(a.IsAlone());
  EXPECT_EQ(a.next, &a);
  EXPECT_EQ(a.prev, &a);
  EXPECT_EQ(KeyedList::Count(&a), 0u);
}

TEST(KeyedListTest, WalksFromAnElementSeeTheWholeList) {
  KeyedListNode list;
  Tracked a(1), b(2), c(3);
  EXPECT_EQ(KeyedList::Find(&list, 0), nullptr);
  EXPECT_EQ(KeyedList::Count(&list), 0u);
  EXPECT_EQ(KeyedList::First(&list), nullptr);
  KeyedList::Insert(&list, &a, 1);
  KeyedList::Insert(&list, &b, 2);
  // Inserting with an element as the list reaches the same list.
  KeyedList::Insert(&b, &c, 3);
  EXPECT_EQ(KeyedList::Count(&c), 3u);
  EXPECT_EQ(KeyedList::Find(&c, 1), &a);
  EXPECT_EQ(KeyedList::FindByPayload(&a, &c), &c);
  EXPECT_EQ(Tags(&b), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(KeyedList::Find(&list, 4), nullptr);
}

TEST(KeyedListTest, DeleteAllDestroysEveryElementThroughItsDestructor) {
  std::vector<int> gone;
  KeyedListNode list;
  KeyedList::Insert(&list, new Tracked(1, &gone), 2);
  KeyedList::Insert(&list, new Tracked(2, &gone), 1);
  KeyedList::Insert(&list, new Tracked(3, &gone), 3);
  KeyedList::DeleteAll(&list);
  EXPECT_EQ(gone, (std::vector<int>{2, 1, 3}));
  EXPECT_TRUE(list.IsAlone());
}

TEST(KeyedListTest, RecordNodesAreFoundByKeyWithTheirEmbeddedRecord) {
  KeyedListNode list;
  KeyedRecordNode<int (*)()> a, b;
  std::snprintf(a.record.name, sizeof a.record.name, "alpha");
  std::snprintf(b.record.name, sizeof b.record.name, "beta");
  KeyedList::Insert(&list, &b, 9);
  KeyedList::Insert(&list, &a, 2);
  KeyedListNode* found = KeyedList::Find(&list, 9);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(static_cast<NamedRecord<int (*)()>*>(found->payload)->name, "beta");
  EXPECT_EQ(KeyedList::First(&list), &a);
}

}  // namespace
