/*
 * Runs TaskAction screens through controller frames and compares the order of their calls with one
 * shared log. A Screen logs its execute, draw, release and destruction, and its plan decides which
 * switching request it makes inside Execute. The fixture supplies a root that logs nothing and one
 * task. AttachNew binds a screen to that task and spends the frame in which the task joins the
 * root, so the test starts with an empty log and a screen that has not executed yet.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/TaskUtility.h"
#include "LibGame/TaskAction.h"
#include "support/TaskTestKit.h"

namespace {

std::vector<std::string> g_log;

// A screen that logs its calls and follows a small script per state.
class Screen : public TaskAction {
 public:
  enum Plan { kIdle, kChangeAndRepeat, kNextThenChange, kWithDrawTask, kSubAction };
  Screen(const char* n, Plan p) : plan(p) { SetName(n); }
  ~Screen() override { g_log.push_back(std::string("delete ") + GetName()); }

  i32 Execute(GameTask* t) override;
  i32 Draw(GameTask*) override {
    g_log.push_back(std::string("draw ") + GetName());
    return 0;
  }
  i32 Release(GameTask*) override {
    g_log.push_back(std::string("release ") + GetName());
    return 0;
  }

  Plan plan;
};

i32 PlainAction(GameTask*) {
  g_log.push_back("plain");
  return 0;
}

// AdvanceTaskAction ends the sub action, so the frame after "sub" goes back to Screen::Execute.
i32 SubStep(GameTask* t) {
  g_log.push_back("sub");
  return AdvanceTaskAction(t);
}

i32 Screen::Execute(GameTask*) {
  // Logged before the plan acts, so the number is the state on entry: the frame that moves 0 to 1
  // still logs 0.
  g_log.push_back(std::string("exec ") + GetName() + " " + std::to_string(GetState()));
  switch (plan) {
    case kChangeAndRepeat:
      ChangeAction(new Screen("B", kIdle));
      // Result 2 asks for another run within the same frame, which goes to the new screen because
      // the change is applied first.
      return 2;
    case kNextThenChange:
      SetNextAction(PlainAction, 0);
      ChangeAction(new Screen("C", kIdle));
      return 0;
    case kWithDrawTask:
      // State 0 creates the draw task once and moves to 1, where the screen idles. Only the test
      // sets state 2, which triggers the change to "D".
      if (GetState() == 0) {
        GameTask* d = CreateDrawTask();
        d->SetDrawPriority(GameTask::MakeDrawPriority(4, 0));
        d->SetAliveCallback([](GameTask*, u32 on) { g_log.push_back("draw task alive " + std::to_string(on)); });
        // With true the draw task takes part in drawing at once, so "draw A" appears in the same
        // frame as "exec A 0".
        AddTask(0, d, true);
        SetState(1);
      } else if (GetState() == 2) {
        ChangeAction(new Screen("D", kIdle));
      }
      return 0;
    case kSubAction:
      if (GetState() == 0) {
        RunSubAction(SubStep);
        // Without this step Execute would start the sub action again each time control came back
        // to it.
        SetState(1);
      }
      return 0;
    default:
      return 0;
  }
}

class TaskActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    ASSERT_TRUE(sys.initialised);
    sys.controler.GetRootTask()->SetAction([](GameTask*) -> i32 { return 0; }, 0);
    sys.controler.SetDrawEnabled(true);
    task = CreateTask(nullptr, "screen task");
  }
  Screen* AttachNew(const char* name, Screen::Plan plan) {
    auto* s = new Screen(name, plan);
    s->Attach(task);
    AddTask(0, task, false);
    EXPECT_TRUE(sys.controler.RunFrame());  // joins the root
    g_log.clear();
    return s;
  }

  TaskSystem sys;
  GameTask* task = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(TaskActionTest, ChangeActionWithResult2RunsTheNewScreenInTheSameFrame) {
  Screen* a = AttachNew("A", Screen::kChangeAndRepeat);
  EXPECT_EQ(task->GetWork(), a);
  ASSERT_TRUE(sys.controler.RunFrame());
  EXPECT_EQ(g_log, (Log{"exec A 0", "release A", "delete A", "exec B 0"}));
  auto* b = static_cast<Screen*>(task->GetWork());
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->GetName(), "B");
  EXPECT_EQ(b->GetTask(), task);
  // Ending the task releases the screen exactly once.
  g_log.clear();
  // KillTask does not release at once. The release happens in the next frame, and the screen is
  // deleted after its Release has run.
  KillTask(task);
  ASSERT_TRUE(sys.controler.RunFrame());
  EXPECT_EQ(g_log, (Log{"release B", "delete B"}));
}

// The first frame runs A, which makes both requests and returns 0, so the successor waits for the
// second frame. "plain" never shows up because the later ChangeAction replaced the earlier
// request.
TEST_F(TaskActionTest, LastOfSetNextActionAndChangeActionWins) {
  AttachNew("A", Screen::kNextThenChange);
  ASSERT_TRUE(sys.controler.RunFrame());
  ASSERT_TRUE(sys.controler.RunFrame());
  EXPECT_EQ(g_log, (Log{"exec A 0", "release A", "delete A", "exec C 0"}));
}

TEST_F(TaskActionTest, SetNextActionContinuesWithAPlainAction) {
  auto* a = new Screen("A", Screen::kIdle);
  a->Attach(task);
  // AttachNew is not used here, because the request has to be in place before the first frame.
  // Frame one joins the task, frame two runs A once and drops it, and frame three runs the plain
  // action.
  a->SetNextAction(PlainAction, 0);  // asked before its first Execute returns
  AddTask(0, task, false);
  ASSERT_TRUE(sys.controler.RunFrame());
  ASSERT_TRUE(sys.controler.RunFrame());
  ASSERT_TRUE(sys.controler.RunFrame());
  EXPECT_EQ(g_log, (Log{"exec A 0", "release A", "delete A", "plain"}));
  EXPECT_EQ(task->GetWork(), nullptr);
  EXPECT_EQ(task->GetReleaseCallback(), TaskReleaseNothing);
}

TEST_F(TaskActionTest, DrawTaskIsReleasedWithItsScreen) {
  Screen* a = AttachNew("A", Screen::kWithDrawTask);
  ASSERT_TRUE(sys.controler.RunFrame());  // creates and adds the draw task
  EXPECT_EQ(g_log, (Log{"exec A 0", "draw task alive 1", "draw A"}));
  ASSERT_NE(a->GetDrawTask(), nullptr);
  // The two names are the screen's task and its draw task, which is a task of its own on the root
  // ring.
  EXPECT_EQ(RootRingNames(sys.controler).size(), 2u);
  g_log.clear();
  KillTask(task);
  ASSERT_TRUE(sys.controler.RunFrame());
  ASSERT_TRUE(sys.controler.RunFrame());
  // Drawn once more in the frame its screen ends, then ended and released.
  EXPECT_EQ(g_log, (Log{"draw A", "release A", "delete A", "draw task alive 0"}));
  EXPECT_TRUE(RootRingNames(sys.controler).empty());
}

TEST_F(TaskActionTest, ChangingScreensEndsTheOldScreensDrawTask) {
  Screen* a = AttachNew("A", Screen::kWithDrawTask);
  ASSERT_TRUE(sys.controler.RunFrame());
  // The state is forced from outside, so the next Execute replaces the screen while its draw task
  // is still alive.
  a->SetState(2);
  g_log.clear();
  ASSERT_TRUE(sys.controler.RunFrame());
  // The ended draw task is taken off the draw ring in the same frame.
  EXPECT_EQ(g_log, (Log{"exec A 2", "draw task alive 0", "release A", "delete A"}));
  g_log.clear();
  ASSERT_TRUE(sys.controler.RunFrame());
  // The draw task is gone: only the new screen runs and nothing draws.
  EXPECT_EQ(g_log, Log{"exec D 0"});
  EXPECT_EQ(RootRingNames(sys.controler), Log{"screen task"});
}

TEST_F(TaskActionTest, SubActionRunsInsteadOfExecuteUntilItAdvances) {
  AttachNew("A", Screen::kSubAction);
  ASSERT_TRUE(sys.controler.RunFrame());
  ASSERT_TRUE(sys.controler.RunFrame());
  ASSERT_TRUE(sys.controler.RunFrame());
  EXPECT_EQ(g_log, (Log{"exec A 0", "sub", "exec A 1"}));
}

TEST_F(TaskActionTest, DrawThunkWithoutScreenIsFatal) {
  delete task;  // not used here
  GameTask* d = CreateTask(nullptr, "orphan draw");
  d->SetAction([](GameTask*) -> i32 { return 0; }, 0);
  d->SetDrawAction(TaskAction::DrawThunk, 0);
  // The draw pass skips tasks that are not visible, so without this flag the thunk would never be
  // reached.
  d->AddFlags(GameTask::kVisible);
  AddTask(0, d, true);
  TraceRecorder traces;
  EXPECT_FALSE(sys.controler.RunFrame());
  EXPECT_TRUE(traces.Contains("ExitErrorReprot entry : error=1"));
  // Clears the report so that this deliberate failure does not carry over into later tests.
  ClearFatalReport();
}

}  // namespace
