#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/AppMode.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/TaskUtility.h"
#include "support/TaskTestKit.h"

namespace {

std::vector<std::string> g_exec;
std::vector<std::string> g_draw;
int g_runs = 0;
int g_released = 0;

i32 LogExec(GameTask* t) {
  g_exec.push_back(t->GetName());
  return 0;
}
i32 LogDraw(GameTask* t) {
  g_draw.push_back(t->GetName());
  return 0;
}
i32 CountingRelease(GameTask*) {
  ++g_released;
  return 0;
}

class ControlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_exec.clear();
    g_draw.clear();
    g_runs = 0;
    g_released = 0;
    ASSERT_TRUE(sys.initialised);
    sys.controler.GetRootTask()->SetAction(LogExec, 0);
    sys.controler.SetDrawEnabled(true);
  }

  // A task with the logging actions, added to the controller.
  GameTask* Add(const char* name, u32 priority, u32 drawPriority = 0, bool withDraw = false, u32 extraFlags = 0) {
    GameTask* t = CreateTask(nullptr, name);
    t->SetPriority(priority);
    t->SetAction(LogExec, 0);
    t->SetDrawAction(LogDraw, 0);
    t->SetDrawPriority(drawPriority);
    t->SetReleaseCallback(CountingRelease);
    t->AddFlags(GameTask::kVisible | extraFlags);
    EXPECT_TRUE(sys.controler.AddTask(t, withDraw));
    return t;
  }
  bool Frame() {
    g_exec.clear();
    g_draw.clear();
    return sys.controler.RunFrame();
  }

  TaskSystem sys;
};

using Names = std::vector<std::string>;

TEST_F(ControlerTest, InitRefusesMissingPeersAndNamesItsLists) {
  CTaskControler c;
  RecordingCompositor comp;
  RecordingGui gui;
  RecordingWidgets widgets;
  EXPECT_FALSE(c.Init(nullptr, &gui, &widgets));
  EXPECT_FALSE(c.Init(&comp, nullptr, &widgets));
  EXPECT_FALSE(c.Init(&comp, &gui, nullptr));
  // Before a successful Init there is nothing to run, and RunFrame reports that by returning
  // false.
  EXPECT_FALSE(c.RunFrame());
  ASSERT_TRUE(c.Init(&comp, &gui, &widgets));
  EXPECT_STREQ(c.GetRootTask()->GetName(), "DefaultRootTask");
  EXPECT_TRUE(c.GetRootTask()->IsAlive());
  // Drawing starts switched off, so the fixture has to enable it before a test can expect anything
  // in g_draw.
  EXPECT_FALSE(c.IsDrawEnabled());
}

// Lower priority numbers run first, and equal ones keep the order in which they were added: 3
// comes before 5a and 5b although it was added last.
TEST_F(ControlerTest, TasksRunInPriorityOrderFromTheFrameAfterTheyWereAdded) {
  Add("5a", 5);
  Add("5b", 5);
  Add("3", 3);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(g_exec, Names{"DefaultRootTask"});
  ASSERT_TRUE(Frame());
  EXPECT_EQ(g_exec, (Names{"DefaultRootTask", "3", "5a", "5b"}));
  // The root counts as well: one root and three tasks make 4.
  EXPECT_EQ(sys.controler.GetExecutedCount(), 4u);
  EXPECT_EQ(sys.compositor.resets, 2);
  EXPECT_EQ(sys.gui.updates, 2);
  EXPECT_EQ(sys.widgets.updates, 2);
}

i32 AddDrawnChild(GameTask* t) {
  g_exec.push_back(t->GetName());
  // Only the first run adds a child; later frames would otherwise keep adding more.
  if (g_runs++ == 0) {
    GameTask* child = CreateTask(nullptr, "child");
    child->SetAction(LogExec, 0);
    child->SetDrawAction(LogDraw, 0);
    child->SetDrawPriority(GameTask::MakeDrawPriority(2, 0));
    child->AddFlags(GameTask::kVisible);
    child->SetReleaseCallback(CountingRelease);
    AddTask(0, child, true);
  }
  return 0;
}

// The child is added with the draw option while the root executes, so it is in time for this
// frame's draw pass but not for its execution pass.
TEST_F(ControlerTest, TaskAddedDuringFrameDrawsAtOnceAndExecutesFromNextFrame) {
  sys.controler.GetRootTask()->SetAction(AddDrawnChild, 0);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(g_exec, Names{"DefaultRootTask"});
  EXPECT_EQ(g_draw, Names{"child"});
  EXPECT_TRUE(sys.compositor.HasInvalidation(2, 3));
  ASSERT_TRUE(Frame());
  EXPECT_EQ(g_exec, (Names{"DefaultRootTask", "child"}));
  EXPECT_EQ(g_draw, Names{"child"});
}

TEST_F(ControlerTest, DrawPassFollowsLayersAndSkipsHiddenOrSuspendedTasks) {
  Add("top", 1, GameTask::MakeDrawPriority(5, 0));
  Add("low2", 1, GameTask::MakeDrawPriority(1, 2));
  Add("low1", 1, GameTask::MakeDrawPriority(1, 1));
  GameTask* hidden = Add("hidden", 1, GameTask::MakeDrawPriority(1, 3));
  hidden->RemoveFlags(GameTask::kVisible);
  Add("sleeping", 1, GameTask::MakeDrawPriority(1, 4), false, GameTask::kSuspended);
  ASSERT_TRUE(Frame());  // joined the root and the draw ring at the end of the frame
  sys.compositor.calls.clear();
  ASSERT_TRUE(Frame());
  EXPECT_EQ(g_draw, (Names{"low1", "low2", "top"}));
  // All four added tasks here have priority 1, so they execute in the order they were added
  // whatever their draw layer. Being hidden only stops drawing, while being suspended stops both.
  EXPECT_EQ(g_exec, (Names{"DefaultRootTask", "top", "low2", "low1", "hidden"}));
  // Five tasks are visited on the draw ring, but the hidden and the sleeping one are passed over,
  // which leaves 3 drawn.
  EXPECT_EQ(sys.controler.GetDrawVisitedCount(), 5u);
  EXPECT_EQ(sys.controler.GetDrawnCount(), 3u);
  EXPECT_EQ(sys.compositor.calls, (Names{"begin:1", "collect:1-1", "collect:5-5", "layer:5", "end"}));

  // An update list that holds no rectangle: nothing needs drawing.
  sys.compositor.wholeFrame = false;
  ASSERT_TRUE(Frame());
  EXPECT_TRUE(g_draw.empty());
  // With the draw pass off nothing is drawn, but tasks still run.
  sys.compositor.wholeFrame = true;
  sys.controler.SetDrawEnabled(false);
  ASSERT_TRUE(Frame());
  EXPECT_TRUE(g_draw.empty());
  // The root plus top, low2, low1 and hidden make 5; the suspended task is still left out.
  EXPECT_EQ(g_exec.size(), 5u);
}

TEST_F(ControlerTest, BackdropTaskMakesOneGroupOfEveryLayerAbove) {
  Add("base", 1, GameTask::MakeDrawPriority(0, 0));
  Add("backdrop", 1, GameTask::MakeDrawPriority(3, 0), false, GameTask::kOpaqueBackdrop);
  Add("above", 1, GameTask::MakeDrawPriority(4, 0));
  ASSERT_TRUE(Frame());
  sys.compositor.calls.clear();
  sys.compositor.invalidations.clear();
  ASSERT_TRUE(Frame());
  // Layer 0 lies below the backdrop and is collected alone. From the backdrop's layer 3 upwards
  // the layers form one group, hence collect:3-4 instead of two separate collects.
  EXPECT_EQ(sys.compositor.calls,
            (Names{"begin:0", "collect:0-0", "backdrop:3", "collect:3-4", "layer:3", "layer:4", "end"}));
  // Every visible task of a layer needing redraw was invalidated automatically.
  EXPECT_TRUE(sys.compositor.HasInvalidation(0, 4));
  EXPECT_TRUE(sys.compositor.HasInvalidation(3, 4));
  EXPECT_TRUE(sys.compositor.HasInvalidation(4, 4));
}

// Result 2 asks to be run again in the same frame, so this action never lets the frame go on by
// itself.
i32 RepeatForever(GameTask*) {
  ++g_runs;
  return 2;
}

TEST_F(ControlerTest, RunawayRepetitionRaisesFatalReportAfter3000Runs) {
  struct Case {
    u32 appMode;
    bool withSceneState;
    const char* scenarioTrace;
  };
  const Case cases[] = {
      {kAppModeTitle, false, nullptr},
      {kAppModeScenario, false, "pek src=4294967295, line=0"},
      {kAppModeScenario, true, "pek src=12, line=0"},
  };
  for (const Case& c : cases) {
    TaskSystem local;
    local.controler.GetRootTask()->SetAction(LogExec, 0);
    GameTask* t = CreateTask(nullptr, "runaway");
    t->SetAction(RepeatForever, 0);
    local.controler.AddTask(t, false);
    // This frame only joins the task to the root. The repetition starts in the next one, after the
    // mode, the scene state and the trace recorder have been set up.
    ASSERT_TRUE(local.controler.RunFrame());
    SetAppMode(c.appMode);
    if (c.withSceneState) {
      ASSERT_TRUE(CreateLiveSceneState());
      SetScriptSourceLine(12);
    }
    TraceRecorder traces;
    g_runs = 0;
    EXPECT_FALSE(local.controler.RunFrame());
    EXPECT_EQ(g_runs, 3000);
    EXPECT_TRUE(traces.Contains("過剰な繰り返し実行が発生しました。\nCount=1\nName=\"runaway\"\nContinue=3000\n"));
    EXPECT_TRUE(traces.Contains("ExitErrorReprot entry : error=1, type=0, code=00000000"));
    EXPECT_EQ(traces.Contains("シナリオモードでエラーが発生。ゲーム終了情報を参照\n"), c.scenarioTrace != nullptr);
    if (c.scenarioTrace) {
      EXPECT_TRUE(traces.Contains(c.scenarioTrace));
    }
    // Mode, scene state and fatal report are global, so they are put back after each case to keep
    // the next one independent.
    ReleaseLiveSceneState();
    SetAppMode(kAppModeNone);
    ClearFatalReport();
  }
  // The local systems of the loop are gone by now, so the shared pointers must lead back to the
  // fixture's objects before anything else uses them.
  GetTaskSystemState().controler = &sys.controler;
  GetTaskSystemState().compositor = &sys.compositor;
}

i32 KillSelfAndRepeat(GameTask* t) {
  ++g_runs;
  KillTask(t);
  return 2;
}

TEST_F(ControlerTest, TaskThatKillsItselfAndReturns2IsNotRunAgainAndIsReleased) {
  GameTask* slot = CreateTask(nullptr, "quitter");
  GameTask* t = slot;
  // The owner slot is set to null when the task ends. The separate pointer t keeps the setup calls
  // below independent of the slot.
  t->SetOwnerSlot(&slot, 0);
  t->SetAction(KillSelfAndRepeat, 0);
  t->SetDrawAction(LogDraw, 0);
  t->AddFlags(GameTask::kVisible);
  t->SetReleaseCallback(CountingRelease);
  sys.controler.AddTask(t, true);
  ASSERT_TRUE(Frame());
  sys.compositor.invalidations.clear();
  ASSERT_TRUE(Frame());
  // Being killed outweighs the result 2: the action runs once, the task is not drawn, and its
  // release falls in the same frame.
  EXPECT_EQ(g_runs, 1);
  EXPECT_EQ(slot, nullptr);
  EXPECT_TRUE(g_draw.empty());
  EXPECT_EQ(g_released, 1);
  EXPECT_TRUE(RootRingNames(sys.controler).empty());
  EXPECT_TRUE(sys.compositor.HasInvalidation(0, 5));
}

i32 ReturnOne(GameTask*) { return 1; }
i32 ReturnMinusOne(GameTask*) { return -1; }
i32 ReturnThree(GameTask*) { return 3; }
i32 DrawFails(GameTask*) { return 1; }

TEST_F(ControlerTest, ActionAndDrawResultsOtherThanZeroFailTheFrame) {
  struct Case {
    TaskProc action;
    TaskProc draw;
    bool fatal;
  };
  // Result 1 from an action stops the frame without a fatal report, while -1 and 3 are reported as
  // fatal. A draw action has no such quiet result, so 1 is fatal there.
  const Case cases[] = {
      {ReturnOne, LogDraw, false},
      {ReturnMinusOne, LogDraw, true},
      {ReturnThree, LogDraw, true},
      {LogExec, DrawFails, true},
  };
  for (const Case& c : cases) {
    TaskSystem local;
    local.controler.GetRootTask()->SetAction(LogExec, 0);
    local.controler.SetDrawEnabled(true);
    GameTask* t = CreateTask(nullptr, "faulty");
    t->SetAction(c.action, 0);
    t->SetDrawAction(c.draw, 0);
    t->AddFlags(GameTask::kVisible);
    // Added without the draw option, the task neither executes nor draws in the joining frame, so
    // the failure is confined to the second frame, where the traces are recorded.
    local.controler.AddTask(t, false);
    ASSERT_TRUE(local.controler.RunFrame());
    TraceRecorder traces;
    EXPECT_FALSE(local.controler.RunFrame());
    EXPECT_TRUE(traces.Contains("error."));
    EXPECT_EQ(traces.Contains("ExitErrorReprot entry : error=1"), c.fatal);
    ClearFatalReport();
  }
  GetTaskSystemState().controler = &sys.controler;
  GetTaskSystemState().compositor = &sys.compositor;
}

// Clearing all flags is how a root says that it has ended.
i32 EndRoot(GameTask* t) {
  t->SetFlags(0);
  return 0;
}

// A pushed root that ends is popped, but below the base root there is nothing to return to, so
// RunFrame returns false.
TEST_F(ControlerTest, BaseRootEndingFailsTheFrameWithoutFatalReport) {
  sys.controler.GetRootTask()->SetAction(EndRoot, 0);
  TraceRecorder traces;
  EXPECT_FALSE(Frame());
  EXPECT_FALSE(traces.Contains("ExitErrorReprot"));
}

// SetUp does not reset this counter, so a test must set it to 0 before it pushes a root with this
// action.
int g_pushedFrames = 0;
i32 PushedRootAction(GameTask* t) {
  g_exec.push_back(t->GetName());
  if (++g_pushedFrames == 2) t->SetFlags(0);  // the sub-mode ends in its second frame
  return 0;
}

TEST_F(ControlerTest, PushParksTasksThatDoNotSurviveAndPopRestoresThem) {
  Add("keeper", 2, GameTask::MakeDrawPriority(1, 0), false, GameTask::kSurvivePush);
  Add("parked1", 1, GameTask::MakeDrawPriority(1, 1));
  Add("parked2", 3, GameTask::MakeDrawPriority(1, 2));
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  EXPECT_EQ(g_exec, (Names{"DefaultRootTask", "parked1", "keeper", "parked2"}));

  g_pushedFrames = 0;
  GameTask* sub = CreateTask(nullptr, "SubRoot");
  // The value is deliberately not 0: once the push has been applied the priority reads 0, whatever
  // was set here.
  sub->SetPriority(9);
  sub->SetAction(PushedRootAction, 0);
  sub->SetReleaseCallback(CountingRelease);
  EXPECT_EQ(sys.controler.PushRoot(sub), nullptr);
  // The old root still runs in this frame. The new one takes over from the next, at depth 1.
  ASSERT_TRUE(Frame());  // the push applies at the end of this frame
  EXPECT_EQ(sys.controler.GetRootTask(), sub);
  EXPECT_EQ(sys.controler.GetRootDepth(), 1u);
  EXPECT_EQ(sub->GetPriority(), 0u);
  EXPECT_EQ(sys.gui.layers, Names{"1"});
  EXPECT_EQ(sys.widgets.layers, std::vector<i32>{1});

  ASSERT_TRUE(Frame());
  // Only the task with kSurvivePush moves over to the new root's ring. The parked ones neither
  // execute nor draw until the pop.
  EXPECT_EQ(g_exec, (Names{"SubRoot", "keeper"}));
  EXPECT_EQ(g_draw, Names{"keeper"});
  EXPECT_EQ(RootRingNames(sys.controler), Names{"keeper"});

  sys.compositor.invalidations.clear();
  ASSERT_TRUE(Frame());  // the sub root ends: popped at the end of this frame
  EXPECT_EQ(sys.controler.GetRootDepth(), 0u);
  EXPECT_STREQ(sys.controler.GetRootTask()->GetName(), "DefaultRootTask");
  EXPECT_EQ(g_released, 1);  // the sub root only
  EXPECT_EQ(sys.gui.layers, (Names{"1", "0/drop"}));
  EXPECT_EQ(sys.widgets.layers, (std::vector<i32>{1, 0}));

  ASSERT_TRUE(Frame());
  // The parked tasks are merged back by priority, not appended: keeper with 2 stands between
  // parked1 with 1 and parked2 with 3, exactly as before the push.
  EXPECT_EQ(g_exec, (Names{"DefaultRootTask", "parked1", "keeper", "parked2"}));
  EXPECT_EQ(g_draw, (Names{"keeper", "parked1", "parked2"}));
  EXPECT_TRUE(sys.compositor.HasInvalidation(0, 10));  // whole frame recomposed once
  sys.compositor.invalidations.clear();
  ASSERT_TRUE(Frame());
  EXPECT_FALSE(sys.compositor.HasInvalidation(0, 10));
}

TEST_F(ControlerTest, PopReleasesParkedTasksThatEndedMeanwhile) {
  GameTask* parked = Add("parked", 1);
  ASSERT_TRUE(Frame());
  g_pushedFrames = 0;
  GameTask* sub = CreateTask(nullptr, "SubRoot");
  // The sub root gets no counting callback, so the single release counted below can only be that
  // of the parked task.
  sub->SetAction(PushedRootAction, 0);
  sys.controler.PushRoot(sub);
  ASSERT_TRUE(Frame());
  KillTask(parked);  // ended while parked
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  EXPECT_EQ(g_released, 1);
  EXPECT_TRUE(RootRingNames(sys.controler).empty());
}

// A release callback that returns success but leaves the work pointer set, which is what triggers
// the warning.
i32 LeaveWork(GameTask*) { return 0; }

TEST_F(ControlerTest, ReleaseWarnsWhenWorkIsStillHeld) {
  GameTask* t = Add("holder", 1);
  // Static, so the pointer left in the task refers to an object that outlives the test body.
  static RootObject work;
  t->SetWork(&work);
  t->SetReleaseCallback(LeaveWork);
  ASSERT_TRUE(Frame());
  KillTask(t);
  TraceRecorder traces;
  // Held work is only warned about; the frame itself still succeeds.
  ASSERT_TRUE(Frame());
  EXPECT_TRUE(traces.Contains("タスクワークが開放されていないようです。 : Addr="));
  EXPECT_TRUE(traces.Contains("Name=\"holder\""));
}

TEST_F(ControlerTest, ChangeDrawPriorityMovesAliveDrawnTasksOnly) {
  GameTask* a = Add("a", 1, GameTask::MakeDrawPriority(1, 0));
  Add("b", 1, GameTask::MakeDrawPriority(2, 0));
  GameTask* loose = CreateTask(nullptr, "loose");
  EXPECT_FALSE(sys.controler.ChangeDrawPriority(loose, 0));
  // The task was never handed to the controller, so the test still owns it and deletes it.
  delete loose;
  ASSERT_TRUE(Frame());
  Rect r{0, 0, 10, 10};
  a->SetRect(&r);
  // Emptied so that the checks below see only what the priority change itself invalidates, on the
  // old layer 1 as well as the new layer 3.
  sys.compositor.invalidations.clear();
  EXPECT_TRUE(SetTaskDrawPriority(a, GameTask::MakeDrawPriority(3, 0)));
  EXPECT_TRUE(sys.compositor.HasInvalidation(1, 8));
  EXPECT_TRUE(sys.compositor.HasInvalidation(1, 9));
  EXPECT_TRUE(sys.compositor.HasInvalidation(3, 7));
  ASSERT_TRUE(Frame());
  // The move from layer 1 to 3 carries a past b on layer 2, so b is now drawn first.
  EXPECT_EQ(g_draw, (Names{"b", "a"}));
}

TEST_F(ControlerTest, SuspendingItselfInvalidatesTheTaskLayer) {
  GameTask* t = Add("pausing", 1, GameTask::MakeDrawPriority(6, 0));
  t->SetAction([](GameTask* self) -> i32 {
    self->AddFlags(GameTask::kSuspended);
    // The action asks for a repeat, but having suspended itself it is not repeated up to the
    // runaway limit, and the frame succeeds.
    return 2;
  }, 0);
  ASSERT_TRUE(Frame());
  sys.compositor.invalidations.clear();
  ASSERT_TRUE(Frame());
  ASSERT_EQ(sys.compositor.invalidations.size(), 1u);
  EXPECT_TRUE(sys.compositor.invalidations[0].whole);
  EXPECT_EQ(sys.compositor.invalidations[0].layer, 6u);
  EXPECT_EQ(sys.compositor.invalidations[0].subLevel, 0u);
  ASSERT_TRUE(Frame());  // suspended: not run again
  EXPECT_EQ(g_exec, Names{"DefaultRootTask"});
}

}  // namespace

namespace {

TEST_F(ControlerTest, ReleaseAllReleasesParkedPendingAndAddedTasksOnce) {
  Add("parked", 1);
  ASSERT_TRUE(Frame());
  GameTask* sub = CreateTask(nullptr, "SubRoot");
  sub->SetAction(LogExec, 0);
  sub->SetReleaseCallback(CountingRelease);
  sys.controler.PushRoot(sub);
  ASSERT_TRUE(Frame());
  ASSERT_EQ(sys.controler.GetRootDepth(), 1u);
  Add("added", 1);  // still in the added list
  GameTask* pending = CreateTask(nullptr, "pending");
  pending->SetReleaseCallback(CountingRelease);
  // No frame follows this push, so the root is still waiting to be applied when ReleaseAll runs.
  sys.controler.PushRoot(pending);
  sys.controler.ReleaseAll();
  EXPECT_EQ(g_released, 4);  // parked, sub root, added, pending
  EXPECT_EQ(sys.controler.GetRootTask(), nullptr);
  EXPECT_EQ(sys.controler.GetRootDepth(), 0u);
  // With the root gone as well, the controller can no longer run a frame.
  EXPECT_FALSE(sys.controler.RunFrame());
}

}  // namespace
