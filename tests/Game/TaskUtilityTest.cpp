/*
 * Checks the free functions that create, show, hide, invalidate and kill tasks, then the
 * application mode names and flags. The fixture's TaskSystem holds the controler and compositor
 * those functions act on, so a test calls a helper without passing either and reads the effect
 * back from sys. The compositor keeps invalidations in a list that grows until it is cleared, so
 * the tests empty it before a step whose entries they count. The mode test at the end needs no
 * fixture.
 */
#include <gtest/gtest.h>

#include "Game/AppMode.h"
#include "Game/TaskUtility.h"
#include "support/TaskTestKit.h"

namespace {

// Shared by the whole process, so a test sets it to 0 before counting.
int g_deleted = 0;
struct CountedWork : TaskWork {
  ~CountedWork() override { ++g_deleted; }
};

i32 Nothing(GameTask*) { return 0; }

class TaskUtilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sys.initialised);
    // Gives the root an action that does nothing and returns 0, so that RunFrame has a root task
    // it can run.
    sys.controler.GetRootTask()->SetAction(Nothing, 0);
  }
  // A visible task with a draw node in the draw ring, on layer 3.
  GameTask* Drawn(const char* name) {
    GameTask* t = CreateTask(nullptr, name);
    t->SetAction(Nothing, 0);
    t->SetDrawAction(Nothing, 0);
    t->SetDrawPriority(GameTask::MakeDrawPriority(3, 0));
    t->AddFlags(GameTask::kVisible);
    AddTask(0, t, true);
    // Drops whatever the set-up calls recorded, so a caller counts from an empty list.
    sys.compositor.invalidations.clear();
    return t;
  }
  TaskSystem sys;
};

TEST_F(TaskUtilityTest, CreateTaskInTableFillsOrRenamesTheEntry) {
  GameTask* table[4] = {};
  GameTask* t = CreateTaskInTable(table, 2, "first");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(table[2], t);
  EXPECT_EQ(t->GetOwnerSlot(), &table[2]);
  EXPECT_EQ(t->GetSlotIndex(), 2);
  // An occupied entry is not replaced: the same task comes back under the new name.
  EXPECT_EQ(CreateTaskInTable(table, 2, "renamed"), t);
  EXPECT_STREQ(t->GetName(), "renamed");
  // Clears the table entry and the flags but does not free the task, which is why the test can
  // still read it and must delete it.
  KillTaskAndSlot(t);
  EXPECT_EQ(table[2], nullptr);
  EXPECT_EQ(t->GetFlags(), 0u);
  delete t;

  GameTask* loose = CreateTask(nullptr, "loose");
  EXPECT_EQ(loose->GetOwnerSlot(), nullptr);
  EXPECT_EQ(loose->GetSlotIndex(), 0);
  delete loose;
}

TEST_F(TaskUtilityTest, ReleaseTaskWorkDeletesTheWork) {
  GameTask task;
  g_deleted = 0;
  task.SetWork(new CountedWork);
  EXPECT_EQ(ReleaseTaskWork(&task), 0);
  EXPECT_EQ(task.GetWork(), nullptr);
  // With the work already gone the call still returns 0, and the count stays at 1.
  EXPECT_EQ(ReleaseTaskWork(&task), 0);
  EXPECT_EQ(g_deleted, 1);
}

TEST_F(TaskUtilityTest, KillShowHideInvalidateOnlyWhatIsShown) {
  GameTask* t = Drawn("shown");
  HideTask(t);
  ASSERT_EQ(sys.compositor.invalidations.size(), 1u);
  EXPECT_EQ(sys.compositor.invalidations[0].subLevel, 1u);
  EXPECT_EQ(sys.compositor.invalidations[0].layer, 3u);
  EXPECT_TRUE(sys.compositor.invalidations[0].whole);  // empty rectangle: the whole frame
  sys.compositor.invalidations.clear();
  KillTask(t);  // hidden: nothing to invalidate
  EXPECT_TRUE(sys.compositor.invalidations.empty());

  GameTask* u = Drawn("moving");
  Rect a{0, 0, 10, 10};
  Rect b{20, 20, 30, 30};
  u->SetRect(&a);
  // Makes rectangle a the settled position, so that only the move to b counts as a change.
  u->ClearRectChanged();
  u->SetRect(&b);
  // A moved task gives two entries: the new rectangle (left 20) at sub-level 1, then the old one
  // (left 0) at sub-level 2, so that both places are redrawn. The call also clears the changed
  // mark.
  InvalidateTask(u, nullptr);
  ASSERT_EQ(sys.compositor.invalidations.size(), 2u);
  EXPECT_EQ(sys.compositor.invalidations[0].subLevel, 1u);
  EXPECT_EQ(sys.compositor.invalidations[0].rect.left, 20);
  EXPECT_EQ(sys.compositor.invalidations[1].subLevel, 2u);
  EXPECT_EQ(sys.compositor.invalidations[1].rect.left, 0);
  EXPECT_FALSE(u->IsRectChanged());
  sys.compositor.invalidations.clear();
  Rect part{1, 1, 2, 2};
  // An explicit part gives a single entry, at sub-level 0.
  InvalidateTask(u, &part);
  ASSERT_EQ(sys.compositor.invalidations.size(), 1u);
  EXPECT_EQ(sys.compositor.invalidations[0].subLevel, 0u);

  // A visible task that is no longer alive is still invalidated when killed.
  sys.compositor.invalidations.clear();
  u->RemoveFlags(GameTask::kAlive);
  // InvalidateTask needs kAlive and records nothing here, so the entry counted below comes from
  // KillTask alone.
  InvalidateTask(u, nullptr);
  EXPECT_TRUE(sys.compositor.invalidations.empty());
  KillTask(u);
  EXPECT_EQ(sys.compositor.invalidations.size(), 1u);

  // A task whose draw node is in no ring is never invalidated.
  GameTask loose;
  // Both flags are set by hand, so the empty list cannot be put down to a dead or hidden task.
  loose.AddFlags(GameTask::kAlive | GameTask::kVisible);
  sys.compositor.invalidations.clear();
  ShowTask(&loose);
  KillTask(&loose);
  EXPECT_TRUE(sys.compositor.invalidations.empty());
}

TEST_F(TaskUtilityTest, StateSettersCallTheirCallbacks) {
  // Static so that the lambdas can reach it without a capture. It outlives a repeated run of the
  // test, hence the clear.
  static std::string log;
  log.clear();
  GameTask t;
  t.SetAliveCallback([](GameTask*, u32 on) { log += on ? "A" : "a"; });
  t.SetVisibleCallback([](GameTask*, u32 on) { log += on ? "V" : "v"; });
  SetTaskAlive(&t, true);
  SetTaskVisible(&t, true);
  EXPECT_EQ(t.GetFlags(), GameTask::kAlive | GameTask::kVisible);
  SetTaskVisible(&t, false);
  EXPECT_EQ(t.GetFlags(), GameTask::kAlive);
  t.AddFlags(GameTask::kSurvivePush);
  // Ending alive also takes kSurvivePush away, leaving no flags at all.
  SetTaskAlive(&t, false);
  EXPECT_EQ(t.GetFlags(), 0u);
  // Capitals stand for on, so this checks the order of the calls as well as one call per change;
  // AddFlags adds no letter.
  EXPECT_EQ(log, "AVva");
}

TEST_F(TaskUtilityTest, ControlerAndCompositorPassThroughs) {
  EXPECT_FALSE(AddTask(0, nullptr, false));
  EXPECT_EQ(GetRootTask(), sys.controler.GetRootTask());
  EXPECT_EQ(GetRootDepth(), 0u);
  SetDrawEnabled(true);
  EXPECT_TRUE(sys.controler.IsDrawEnabled());
  SetControlerFrameFlag(7);
  EXPECT_EQ(sys.controler.GetFrameFlag(), 7);
  ASSERT_TRUE(sys.controler.RunFrame());
  EXPECT_EQ(sys.controler.GetFrameFlag(), 0);  // cleared at the start of every frame
  EXPECT_EQ(GetScreenWidth(), 800u);
  EXPECT_EQ(GetScreenHeight(), 600u);
  EXPECT_EQ(GetFrameUpdateList(), nullptr);
  sys.compositor.invalidations.clear();
  InvalidateScreen();
  Rect r{1, 2, 3, 4};
  InvalidateLayerRect(9, &r, "named");
  ASSERT_EQ(sys.compositor.invalidations.size(), 2u);
  EXPECT_TRUE(sys.compositor.invalidations[0].whole);
  EXPECT_EQ(sys.compositor.invalidations[1].layer, 9u);
  EXPECT_EQ(sys.compositor.invalidations[1].name, "named");
  GameTask* pushed = CreateTask(nullptr, "pushed");
  EXPECT_EQ(PushRootTask(pushed), nullptr);
  // The result depends on the push before it: null the first time, then the task that was pushed.
  EXPECT_EQ(PushRootTask(pushed), pushed);
}

TEST(AppModeTest, NamesAndFlags) {
  // The comparison is case-sensitive: mode 0 has a capital, while 4 and 5, past the last named
  // mode, give the lower-case fallback.
  const char* names[] = {"Unknown", "Title", "Option", "Scenario", "unknown", "unknown"};
  for (u32 m = 0; m < 6; ++m) EXPECT_STREQ(GetAppModeName(m), names[m]);
  SetSkipMode(true);
  SetAutoMode(true);
  ClearSkipAutoMode();
  EXPECT_FALSE(IsSkipMode());
  EXPECT_FALSE(IsAutoMode());
  SetEffectSkipRequested(true);
  EXPECT_TRUE(IsEffectSkipRequested());
  // The request is not held by any object of this test, so it is turned off again for the tests
  // that follow.
  SetEffectSkipRequested(false);
}

}  // namespace
