/*
 * Checks how nodes and tasks behave in circular rings (inserting, moving, unlinking, ordering by
 * priority), then a task's actions, rectangle tracking and teardown. The action functions append
 * to the shared g_log, so a test that reads the log clears it before running a task. Ring walks
 * start from a head object and stop when they come back to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibGame/GameTask.h"

namespace {

std::vector<std::string> g_log;

i32 LogName(GameTask* task) {
  g_log.push_back(task->GetName());
  return 0;
}
i32 First(GameTask*) {
  g_log.push_back("first");
  return 0;
}
i32 Second(GameTask*) {
  g_log.push_back("second");
  return 0;
}

TEST(LinkNodeTest, UnlinkAloneAndInsertMovesBetweenRings) {
  LinkNode a, b, c;
  // A lone node is its own neighbour, so Unlink returns &a here; in a ring, as further down, the
  // same call returns the node that stood before the removed one.
  EXPECT_EQ(a.Unlink(), &a);
  EXPECT_FALSE(a.IsLinked());

  LinkNode ring1, ring2;
  ring1.Insert(&a, true);
  ring1.Insert(&b, true);  // ring1: a b
  ring2.Insert(&c, true);
  // No Unlink is needed first: Insert takes the node out of its old ring, and ring1 closes up
  // around b.
  ring2.Insert(&a, true);  // a moves: ring1: b; ring2: c a
  EXPECT_EQ(ring1.GetNext(), &b);
  EXPECT_EQ(b.GetNext(), &ring1);
  EXPECT_EQ(ring2.GetNext(), &c);
  EXPECT_EQ(c.GetNext(), &a);
  EXPECT_EQ(a.GetNext(), &ring2);
  EXPECT_EQ(ring2.GetPrev(), &a);
  EXPECT_EQ(a.Unlink(), &c);
  EXPECT_EQ(c.GetNext(), &ring2);
  ring1.Insert(&c, false);  // right after the head
  EXPECT_EQ(ring1.GetNext(), &c);
  EXPECT_EQ(c.GetNext(), &b);
}

TEST(BasicTaskTest, EqualPrioritiesKeepInsertionOrder) {
  GameTask head;
  GameTask a, b, c;
  a.SetName("5a");
  a.SetPriority(5);
  b.SetName("5b");
  b.SetPriority(5);
  c.SetName("3");
  c.SetPriority(3);
  head.InsertByPriority(&a);
  head.InsertByPriority(&b);
  head.InsertByPriority(&c);
  std::vector<std::string> order;
  for (GameTask* t = head.NextGameTask(); t != &head; t = t->NextGameTask()) order.push_back(t->GetName());
  EXPECT_EQ(order, (std::vector<std::string>{"3", "5a", "5b"}));
  // Re-inserting a member moves it behind its equals.
  head.InsertByPriority(&a);
  order.clear();
  for (GameTask* t = head.NextGameTask(); t != &head; t = t->NextGameTask()) order.push_back(t->GetName());
  EXPECT_EQ(order, (std::vector<std::string>{"3", "5b", "5a"}));
}

TEST(BasicTaskTest, SetActionNullAdvancesToQueuedAction) {
  GameTask task;
  g_log.clear();
  // The second argument is only stored: First runs now, and Second waits until a null action puts
  // it in place.
  EXPECT_EQ(task.SetAction(First, TaskArg(Second)), TaskArg(Second));
  task.Execute();
  EXPECT_EQ(task.SetAction(nullptr, 0), TaskArg(Second));
  task.Execute();
  EXPECT_EQ(g_log, (std::vector<std::string>{"first", "second"}));
  // The queued value is pointer-sized: a full 64-bit argument survives.
  const uintptr_t wide = static_cast<uintptr_t>(0x123456789ABCDEF0ull);
  task.SetAction(First, wide);
  EXPECT_EQ(task.GetQueuedAction(), wide);
  // Advancing with nothing queued leaves no action, and running it fails.
  task.SetAction(First, 0);
  task.SetAction(nullptr, 0);
  EXPECT_FALSE(task.HasAction());
  EXPECT_EQ(task.Execute(), 1);
}

TEST(GameTaskTest, DrawRunsDrawActionForTheTaskAndClearsRectChanged) {
  GameTask task;
  task.SetName("painter");
  task.SetDrawAction(LogName, 0);
  task.SetDrawPriority(GameTask::MakeDrawPriority(7, 3));
  EXPECT_EQ(task.GetDrawLayer(), 7u);
  Rect r{1, 2, 3, 4};
  task.SetRect(&r);
  ASSERT_TRUE(task.IsRectChanged());
  g_log.clear();
  EXPECT_EQ(task.Draw(), 0);
  EXPECT_EQ(g_log, std::vector<std::string>{"painter"});
  EXPECT_FALSE(task.IsRectChanged());
  EXPECT_EQ(GameTask::FromDrawNode(task.GetDrawNode()), &task);
}

TEST(GameTaskTest, SetRectMarksOnlyRealChanges) {
  struct Case {
    bool startEmpty;
    bool setNull;
    Rect next;
    bool changed;
  };
  // An empty rectangle counts as {0, 0, -1, -1}, so setting null or those numbers on a fresh task
  // changes nothing. One differing edge is enough for a change, as with bottom 20 and 21.
  const Case cases[] = {
      {true, true, {}, false},             // null on empty
      {true, false, {0, 0, -1, -1}, false}, // the same empty values
      {true, false, {0, 0, 10, 10}, true},
      {false, false, {5, 5, 20, 20}, false},  // same rectangle
      {false, false, {5, 5, 20, 21}, true},
      {false, true, {}, true},  // null on a real rectangle
  };
  for (const Case& c : cases) {
    GameTask task;
    Rect start{5, 5, 20, 20};
    if (!c.startEmpty) {
      task.SetRect(&start);
      // The starting rectangle raises the flag itself; clearing it leaves only the second SetRect
      // to be judged.
      task.ClearRectChanged();
    }
    task.SetRect(c.setNull ? nullptr : &c.next);
    EXPECT_EQ(task.IsRectChanged(), c.changed) << c.startEmpty << c.setNull << c.next.bottom;
  }
  GameTask task;
  EXPECT_EQ(task.GetRect(), nullptr);
  ASSERT_NE(task.GetPrevRect(), nullptr);  // previous rectangle starts as 0,0,0,0
  task.SetRect(&cases[2].next);
  EXPECT_EQ(task.GetPrevRect(), nullptr);  // the empty one moved into it
  ASSERT_NE(task.GetRect(), nullptr);
  EXPECT_EQ(task.GetRect()->right, 10);
}

TEST(GameTaskTest, DestructionClearsOwnerSlotAndCallbackRunsOnce) {
  GameTask* slot = nullptr;
  auto* task = new GameTask;
  slot = task;
  task->SetOwnerSlot(&slot, 0);
  // The lambda captures nothing, so its counter is static, and it is reset because a static keeps
  // its value if the test runs again in one process.
  static int released;
  released = 0;
  task->SetReleaseCallback([](GameTask*) -> i32 {
    ++released;
    return 7;
  });
  EXPECT_EQ(task->CallReleaseCallback(), 7);
  // The first call uses the callback up, so a second one returns 0 without running it.
  EXPECT_EQ(task->CallReleaseCallback(), 0);
  EXPECT_EQ(released, 1);
  // The destructor writes null through the slot's address, so the slot must outlive the task.
  delete task;
  EXPECT_EQ(slot, nullptr);
}

}  // namespace
