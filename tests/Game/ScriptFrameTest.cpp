// Script commands run by the real task controller, frame by frame.
#include <gtest/gtest.h>

#include <vector>

#include "Game/AppMode.h"
#include "Game/FrameClock.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/SaveControl/ScenarioVariableStores.h"
#include "Game/Scenario/ScenarioNameTable.h"
#include "Game/Scenario/ScenarioPaths.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScenarioTask.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/Scenario/ScriptHandlers.h"
#include "Game/Scenario/StoryCursor.h"
#include "Game/Scenario/VariableInformation.h"
#include "Game/TaskControler.h"
#include "Game/TaskUtility.h"
#include "LibApp/Random.h"
#include "LibCompile/LabelDatabase.h"
#include "LibCompile/ScenarioAssembler.h"
#include "LibGame/SkipText.h"
#include "support/ScenarioWriter.h"
#include "support/TaskTestKit.h"
#include "support/TraceCapture.h"

namespace {

// Assembles small script texts into data files, loads them back and lets a task controller run the
// scenario task over recording compositor, GUI and widget peers. Start does the assembling and
// loading, Frame advances one fixed 33 ms step, and the tests then read script variables, the
// script offset and traces. Timing is seen through the variable mark, which a script sets right
// after the command under test. The state behind this is global, so SetUp and TearDown must run as
// a pair, also when a test calls them itself between its cases.
i32 RootIdle(GameTask*) { return 0; }

// Stands in for player input. It outlives a single test, so SetUp clears it.
bool g_click = false;
// A click cuts a skippable wait short.
class ClickWaitHooks : public NoScriptWaitHooks {
 public:
  // Asked by a running wait; a click that stays true counts again in each later frame, as no edge
  // is detected here.
  bool IsWaitSkipInput() override { return g_click; }
};

// Every script declares these; "mark" is set by the command under test's
// successor so that the frame it runs in can be seen.
const char kHeader[] = R"(
var rv global 0
var x global 1
var y global 2
var mark global 3
var loc local 7
)";

// Owns the temporary folder, the assembled data and the controller with its peers. Global state
// keeps plain pointers to some of these members, so TearDown has to clear them before the fixture
// dies.
class ScriptFrameTest : public testing::Test {
 protected:
  // Builds the stores and the controller before a script exists; the scenario task itself comes
  // only with Start.
  void SetUp() override {
    m_dir = fixture::MakeTempFolder("frames");
    SetScenarioDataFolder(m_dir.c_str());
    ASSERT_TRUE(CreateLiveSceneState());
    ASSERT_TRUE(CreateSkipTextTables());
    ASSERT_TRUE(m_controler.Init(&m_compositor, &m_gui, &m_widgets));
    m_controler.GetRootTask()->SetAction(RootIdle, 0);
    GetTaskSystemState().controler = &m_controler;
    GetTaskSystemState().compositor = &m_compositor;
    GetScenarioState().waitHooks.Set(&m_waitHooks);
    g_click = false;
    // The skip request is global and one test leaves it set, so each set-up begins without it.
    SetEffectSkipRequested(false);
  }
  void TearDown() override {
    // The tasks go first, while the global controller, compositor and stores they may use are
    // still in place.
    m_controler.ReleaseAll();
    GetTaskSystemState().controler = nullptr;
    GetTaskSystemState().compositor = nullptr;
    // The hooks object is a member of this fixture, so the global pointer to it must not remain.
    GetScenarioState().waitHooks.Set(nullptr);
    ReleaseScenarioNameTable();
    ReleaseVariableInformation();
    ReleaseSkipTextTables();
    GetStoryCursor().Reset();
    ReleaseLiveSceneState();
    fixture::RemoveFolder(m_dir);
  }

  // Assembles the script, loads its variables and labels and starts the
  // scenario task at file 0's first command. The task joins the controller
  // at the end of a first frame in which it does not run yet.
  void Start(const std::string& body) {
    std::string error;
    ASSERT_TRUE(scenario_data::AssembleScenario(std::string(kHeader) + body, &m_data, &error)) << error;
    ASSERT_TRUE(scenario_data::WriteAssembled(m_data, m_dir));
    ASSERT_TRUE(LoadVariableInformation());
    // Registered ahead of the load, so that the name table is built from the labels being loaded.
    GetLabelDatabase().SetNotify(BuildScenarioNameTable, 0);
    ASSERT_EQ(GetLabelDatabase().LoadFile(LabelDatabasePath().c_str()), 0u);
    ASSERT_NE(StartScenarioTask(0, 0, nullptr), nullptr);
    // This frame only lets the task join. The frames a test counts therefore begin with its own
    // first call of Frame.
    ASSERT_TRUE(Frame());
  }
  // The fixed 33 ms makes waits countable: Wait 100 has used 99 ms after three frames and ends in
  // the fourth. A false result means that a command failed.
  bool Frame() {
    GetFrameClock().SetFrameTime(33);
    return m_controler.RunFrame();
  }
  // The first frame (1 = the first in which the task runs) after which mark
  // is non-zero, or 0 within the limit.
  int FrameOfMark(int limit = 8) {
    // A failing frame gives -1 and an unset mark gives 0, so neither can be mistaken for an
    // expected frame number, which starts at 1.
    for (int f = 1; f <= limit; ++f) {
      if (!Frame()) return -1;
      if (Var("mark")) return f;
    }
    return 0;
  }
  // Reads the current value as unsigned; tests cast it for signed results. The name must be
  // declared in the script, because the lookup result is dereferenced unchecked.
  u32 Var(const char* name) { return *FindScenarioVariable(name); }
  // Keys have the form file:label, such as 0:after. An unknown key throws from at().
  u32 Offset(const char* label) { return m_data.labelOffsets.at(label); }

  std::string m_dir;
  scenario_data::AssembledData m_data;
  // Recording peers with their defaults: every layer redrawn, no update list.
  RecordingCompositor m_compositor;
  ClickWaitHooks m_waitHooks;
  RecordingGui m_gui;
  RecordingWidgets m_widgets;
  // Declared last, so it is destroyed before the peers whose addresses Init was given.
  CTaskControler m_controler;
};

// SetVariable runs on, so mark is set in the very frame in which the command before it lets the
// script continue. A lone Nop uses up frame 1 and gives 2, while Jump gives 1.
TEST_F(ScriptFrameTest, NextCommandRunsInTheFrameEachCommandAllows) {
  const struct {
    const char* what;
    const char* script;
    int frame;
  } cases[] = {
      {"variables run on", "SetVariable x 1\nAddVariable x 2\nCopyVariable y x\n", 1},
      {"Nop waits a frame", "SetVariable x 1\nNop\n", 2},
      {"Nop58", "Nop58\n", 2},
      {"Random waits a frame", "Random 3\n", 2},
      {"label point runs on", "*here flag=2\nlabel here\nscene here\n", 1},
      {"Jump runs on", "Jump next\n*next\n", 1},
      {"Call and Return run on", "Call sub\nJump next\n*sub\nReturn\n*next\n", 1},
      {"false jeqn waits", "jeqn x 5 next\n*next\n", 2},
      {"true jeqn waits", "jeqn x 0 next\nNop\n*next\n", 2},
      {"true cleqh waits", "cleqh x y sub\nJump next\n*sub\nReturn\n*next\n", 2},
      {"jt runs on", "jt x a b\n*a\n*b\n", 1},
      {"clsw runs on", "clsw x 0=sub 9=sub\nJump next\n*sub\nReturn\n*next\n", 1},
      {"Wait 100 ends in frame 4", "Wait 100\n", 5},
      {"Wait 33 ends in frame 1", "Wait 33\n", 2},
      {"Wait 0 ends at once", "Wait 0\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs fresh variables and a fresh task; a mark left at 1 would make the next case
    // report frame 1.
    TearDown();
    SetUp();
    // The closing idle command holds the script, which would otherwise run off its end and start
    // the file again.
    Start(std::string("file 0\n") + c.script + "SetVariable mark 1\nIdle105\n");
    EXPECT_EQ(FrameOfMark(), c.frame);
  }
}

// While a wait runs, the recorded offset stays on the wait itself, and it moves to the successor
// in the frame that ends it. The successor runs one frame later, hence mark is still 0 at the end.
TEST_F(ScriptFrameTest, WaitRecordsItsOwnOffsetUntilItEnds) {
  Start("file 0\nNop\n*w\nWait 100\n*after\nSetVariable mark 1\nIdle105\n");
  ASSERT_TRUE(Frame());  // the Nop
  EXPECT_EQ(GetScriptOffset(), static_cast<i32>(Offset("0:w")));
  for (int f = 1; f <= 3; ++f) {
    ASSERT_TRUE(Frame());
    EXPECT_EQ(GetScriptOffset(), static_cast<i32>(Offset("0:w"))) << f;
  }
  ASSERT_TRUE(Frame());  // fourth frame of the wait: 1 ms was left
  EXPECT_EQ(GetScriptOffset(), static_cast<i32>(Offset("0:after")));
  EXPECT_EQ(Var("mark"), 0u);
}

// The position a screen command resumes from (and a save keeps) is the
// command a move landed on, in the file it landed in.
TEST_F(ScriptFrameTest, AMoveRecordsTheCommandItLandsOn) {
  const struct {
    const char* name;
    const char* script;
    const char* target;
  } cases[] = {
      {"Jump", "file 0\nNop\nJump there\nNop\n*there\nIdle179\n", "0:there"},
      {"true jeqn", "file 0\nNop\njeqn x 0 there\nNop\n*there\nIdle179\n", "0:there"},
      {"cross-file Call", "file 0\nNop\nCall 1:sub\nNop\nfile 1\nNop\nNop\nNop\n*sub\nIdle179\n", "1:sub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Start(c.script);
    // Three frames suffice for the slowest case: the Nop, then the taken jeqn, which uses up its
    // frame, then the idle command at the target.
    for (int f = 0; f < 3; ++f) ASSERT_TRUE(Frame());
    // The first character of the target key is the file number, so 1:sub expects file 1.
    EXPECT_EQ(GetScenarioFile(), c.target[0] - '0');
    EXPECT_EQ(GetScriptOffset(), static_cast<i32>(Offset(c.target)));
  }
}

TEST_F(ScriptFrameTest, ClickCutsOnlyASkippableWait) {
  Start("file 0\nWait 1000 skippable\nSetVariable mark 1\nWait 1000\nSetVariable mark 2\nIdle105\n");
  ASSERT_TRUE(Frame());
  g_click = true;
  ASSERT_TRUE(Frame());  // the click ends the wait in this frame
  EXPECT_FALSE(Var("mark"));
  EXPECT_TRUE(IsEffectSkipRequested());
  // Sets mark to 1 and, in the same frame, enters the second wait, which is not skippable.
  ASSERT_TRUE(Frame());
  EXPECT_EQ(Var("mark"), 1u);
  // With the frame before, 363 of the 1000 ms have passed, so only an accepted click could have
  // ended this wait.
  for (int f = 0; f < 10; ++f) ASSERT_TRUE(Frame());  // 330 ms of clicks: no effect
  EXPECT_EQ(Var("mark"), 1u);
}

// The offset stays on the idle command however many frames pass, and the command behind it is
// never reached.
TEST_F(ScriptFrameTest, IdleStaysOnItsCommand) {
  Start("file 0\nSetVariable x 1\n*idle\nIdle179\nSetVariable mark 1\n");
  for (int f = 0; f < 4; ++f) {
    ASSERT_TRUE(Frame());
    EXPECT_EQ(GetScriptOffset(), static_cast<i32>(Offset("0:idle")));
  }
  EXPECT_EQ(Var("mark"), 0u);
}

TEST_F(ScriptFrameTest, RunningOffTheEndStartsTheFileAgain) {
  // Each pass adds 1 and ends its frame at the Nop. The next frame wraps to the first command, so
  // three frames give 3.
  Start("file 0\nAddVariable x 1\nNop\n");
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  EXPECT_EQ(Var("x"), 3u);
}

// Values are 32 bits wide: 0xFFFFFFFF times itself leaves 1, the AND keeps it and the OR makes
// 0x101. All commands here run on, so one frame covers the script.
TEST_F(ScriptFrameTest, ArithmeticWrapsAndComparesSigned) {
  Start(R"(file 0
SetVariable x 0x7FFFFFFF
AddVariable x 1
SetVariable y -7
DivideVariable y 2
SetVariable loc 10
op 3 0x8007 0x12340002
SetVariable rv 0xFFFFFFFF
MultiplyVariables rv rv
AndVariable rv 0xFF
OrVariable rv 0x100
SetVariable mark 1
Idle105
)");
  ASSERT_TRUE(Frame());
  EXPECT_EQ(Var("x"), 0x80000000u);  // wrapped
  EXPECT_EQ(static_cast<i32>(Var("y")), -3);  // toward zero
  // Opcode 3 subtracts the variable named by the operand's low half.
  EXPECT_EQ(static_cast<i32>(Var("loc")), 13);
  EXPECT_EQ(Var("rv"), 0x101u);
}

// Covers a zero divisor, the one signed quotient that does not fit 32 bits (-2147483648 / -1), and
// a variable that does not exist. The frame fails and mark stays 0, so nothing after the failing
// command runs.
TEST_F(ScriptFrameTest, DivisionsWithoutAResultFailTheCommand) {
  const char* scripts[] = {
      "file 0\nSetVariable x 5\nDivideVariable x 0\nSetVariable mark 1\nIdle105\n",
      "file 0\nSetVariable x 0x80000000\nSetVariable y -1\nDivideVariables x y\nSetVariable mark 1\nIdle105\n",
      "file 0\nop 1 0x0700 1\nSetVariable mark 1\nIdle105\n",  // global 0x700 does not exist
  };
  for (const char* s : scripts) {
    SCOPED_TRACE(s);
    TearDown();
    SetUp();
    Start(s);
    fixture::TraceCapture t;
    EXPECT_FALSE(Frame());
    EXPECT_EQ(Var("mark"), 0u);
  }
  fixture::TraceCapture t;
  TearDown();
  SetUp();
  Start("file 0\nop 1 0x0700 1\nIdle105\n");
  EXPECT_FALSE(Frame());
  // The trace gives the index in decimal: 0x0700 is 1792.
  EXPECT_TRUE(t.Contains(u8"シナリオ変数 ix=1792 は存在していません。"));
}

// jt counts its targets from 1 and sends every other value tested, 0 included, to the last one.
// jsw takes the first matching entry and also falls back to the last target, so 4 reaches t3. A
// condition that fails runs on into the code that leaves y at 0.
TEST_F(ScriptFrameTest, ConditionsTablesAndSwitches) {
  const struct {
    const char* setup;
    const char* branch;
    u32 expected;  // value of y at the branch's target
  } cases[] = {
      {"SetVariable x -1", "jlsn x 0 t1", 1},  // 0xFFFFFFFF is below 0
      {"SetVariable x 0", "jlsn x 0 t1", 0},
      {"SetVariable x 4\nSetVariable loc 4", "jeqh x loc t2", 2},
      {"SetVariable x 5\nSetVariable loc 4", "jgrh x loc t3", 3},
      {"SetVariable x 1", "jt x t1 t2 t3", 1},
      {"SetVariable x 2", "jt x t1 t2 t3", 2},
      {"SetVariable x 0", "jt x t1 t2 t3", 3},
      {"SetVariable x 3", "jt x t1 t2 t3", 3},
      {"SetVariable x 100", "jt x t1 t2 t3", 3},
      {"SetVariable x 7", "jsw x 5=t1 7=t2 9=t3", 2},
      {"SetVariable x 9", "jsw x 5=t1 7=t2 9=t3", 3},
      {"SetVariable x 4", "jsw x 5=t1 7=t2 9=t3", 3},
      {"SetVariable x 5", "jsw x 5=t1 5=t2 9=t3", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setup) + " / " + c.branch);
    TearDown();
    SetUp();
    Start(std::string("file 0\n") + c.setup + "\n" + c.branch +
          "\nSetVariable mark 1\nIdle105\n*t1\nSetVariable y 1\nSetVariable mark 1\nIdle105\n"
          "*t2\nSetVariable y 2\nSetVariable mark 1\nIdle105\n*t3\nSetVariable y 3\nSetVariable mark 1\nIdle105\n");
    ASSERT_GT(FrameOfMark(), 0);
    EXPECT_EQ(Var("y"), c.expected);
  }
}

// rv picks an entry counted from 1 out of five. With 0, 6 or -1 the variable keeps its 50, and the
// entry 0xFFFF arrives sign-extended as 0xFFFFFFFF.
TEST_F(ScriptFrameTest, TablePicksUseRv) {
  const struct {
    i32 rv;
    u32 expected;
  } cases[] = {{0, 50}, {6, 50}, {1, 60}, {5, 0xFFFFFFFFu}, {-1, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rv);
    TearDown();
    SetUp();
    Start("file 0\nSetVariable x 50\nSetVariable rv " + std::to_string(c.rv) +
          "\nSetVariableFromTable x 60 2 3 4 0xFFFF\nSetVariable mark 1\nIdle105\n");
    ASSERT_EQ(FrameOfMark(), 1);
    EXPECT_EQ(Var("x"), c.expected);
  }
  TearDown();
  SetUp();
  // Entry 2 is -3, which takes x from 1 to -2; entry 3 then supplies 0x10 for the OR.
  Start("file 0\nSetVariable x 1\nSetVariable rv 2\nAddVariableFromTable x 0 -3 0 0 0\n"
        "SetVariable rv 3\nOrVariableFromTable x 0 0 0x10 0 0\nSetVariable mark 1\nIdle105\n");
  ASSERT_EQ(FrameOfMark(), 1);
  EXPECT_EQ(static_cast<i32>(Var("x")), -2 | 0x10);
}

// Replays the seeded sequence beside the script and compares every draw, so a command that drew
// twice or not at all would shift the results.
TEST_F(ScriptFrameTest, RandomUsesTheEngineGenerator) {
  for (i32 n : {1, 0, -3, 3}) {
    SCOPED_TRACE(n);
    TearDown();
    SetUp();
    Start("file 0\n*top\nRandom " + std::to_string(n) + "\nAddVariable x 1\nJump top\n");
    // Seeded after Start, whose frame does not run the script yet, so the first Random gets the
    // first number.
    SeedEngineRandom(12345);
    // The k-th number the seeded generator gives, reduced as the command reduces it.
    u32 state = 12345;
    std::vector<i32> draws;
    // Extends the list only as far as needed, since each call of the generator advances state. The
    // remainder takes the sign of the dividend, so a divisor of -3 yields the same values as 3.
    auto draw = [&](size_t k) {
      while (draws.size() < k) draws.push_back(static_cast<i32>(NextEngineRandom(&state)));
      return n == 0 ? 0 : draws[k - 1] % n;
    };
    for (int f = 0; f < 40; ++f) {
      ASSERT_TRUE(Frame());
      // One Random per frame; x counts the passes finished before it.
      const u32 passes = Var("x");
      // Random ends its frame, and the next frame adds 1 and jumps back before drawing again.
      // Frame 0 thus sees 0 passes and uses draw 1.
      ASSERT_EQ(passes, static_cast<u32>(f));
      const i32 v = static_cast<i32>(Var("rv"));
      EXPECT_EQ(v, draw(passes + 1)) << "frame " << f;
      EXPECT_GE(v, 0);
      EXPECT_LT(v, n == 0 ? 1 : std::abs(n));
    }
    // n = 0 draws nothing, so the generator is where the seed put it.
    if (n == 0) {
      const u32 next = EngineRandom();
      SeedEngineRandom(12345);
      EXPECT_EQ(next, EngineRandom());
    }
  }
}

// The flag number comes from the label's declaration and is stored per file. The label named other
// declares no flag, and flag 0 must stay unread.
TEST_F(ScriptFrameTest, LabelPointSetsItsPassedFlag) {
  Start("file 0\nNop\n*here flag=9\nlabel here\n*other\nscene other\nSetVariable mark 1\nIdle105\n");
  ASSERT_EQ(FrameOfMark(), 2);
  EXPECT_TRUE(PassedLabelFlags().IsRead(0, 9));
  EXPECT_FALSE(PassedLabelFlags().IsRead(0, 0));
}

TEST_F(ScriptFrameTest, CrossFileCallReturnsAfterTheCall) {
  Start(R"(file 0 "a.txt"
SetVariable x 1
*call
Call 1:sub
SetVariable mark 1
Idle105
file 1 "b.txt"
Nop
*sub
AddVariable x 5
Return
)");
  // Call and Return both run on across files, so the whole trip fits in one frame. Entering at sub
  // passes over the Nop, which would have cost a second one.
  ASSERT_EQ(FrameOfMark(), 1);
  EXPECT_EQ(Var("x"), 6u);
  EXPECT_EQ(GetScenarioFile(), 0);
  EXPECT_EQ(GetCallStackDepth(), 0u);
  // The cursor has to follow the return too, not just the file number.
  EXPECT_EQ(GetStoryCursor().GetScenarioName(), "a.txt");
}

TEST_F(ScriptFrameTest, TwentyFirstNestedCallOverflows) {
  Start("file 0\n*deep\nAddVariable x 1\nCall deep\n");
  fixture::TraceCapture t;
  EXPECT_FALSE(Frame());
  // The addition comes before the call, so x counts attempts: 20 calls are stored and the 21st
  // fails without changing the depth.
  EXPECT_EQ(Var("x"), 21u);
  EXPECT_EQ(GetCallStackDepth(), 20u);
  EXPECT_TRUE(t.Contains(u8"コールスタックがオーバーフローしました。"));
}

// Both failures are checked in the first frame the task runs, each with its own trace text.
TEST_F(ScriptFrameTest, ReturnWithoutCallAndBadTargetsFail) {
  {
    Start("file 0\nReturn\n");
    fixture::TraceCapture t;
    EXPECT_FALSE(Frame());
    EXPECT_TRUE(t.Contains(u8"コールスタックが空です。"));
  }
  TearDown();
  SetUp();
  {
    // Jump-table index 5 is past this file's (empty) table: the conditional
    // jump fails even though it would not be taken.
    Start("file 0\nopblock 22 5 ref:x u32:1\nIdle105\n");
    fixture::TraceCapture t;
    EXPECT_FALSE(Frame());
    EXPECT_TRUE(t.Contains(u8"ラベルＩＤが無効です。id=5"));
  }
}

// Each script breaks a different bound of the operand block, and the command must fail rather than
// read on.
TEST_F(ScriptFrameTest, OperandBlocksAreReadWithinTheDataArea) {
  const char* scripts[] = {
      "file 0\nopblock 48 0 ref:x\nIdle105\n",                        // count missing
      "file 0\nopblock 48 0 ref:x u32:1000 u32:0\nIdle105\n",          // count past the block
      "file 0\nopblock 48 0 ref:x u32:1 target:a\n*a\nIdle105\n",      // fewer than two entries
      "file 0\nop 22 0 0x7FFFFFF0\nIdle105\n",                         // offset past the data area
      "file 0\nopblock 18 1 u16:1 u16:2\nIdle105\n",                   // short table (rv = 1)
  };
  for (const char* s : scripts) {
    SCOPED_TRACE(s);
    TearDown();
    SetUp();
    Start(std::string("var dummy local 0\n") + s);
    *FindScenarioVariable("rv") = 1;
    fixture::TraceCapture t;
    EXPECT_FALSE(Frame());
  }
}

// A name and a handler are separate things: the lookup gives an unused number the text (empty),
// and running a number without a handler, even 0xFFFF, fails the frame with a trace.
TEST_F(ScriptFrameTest, CommandsWithoutHandlersFailWithATrace) {
  EXPECT_STREQ(ScriptCommandName(180), "GetChoiceOrder");
  EXPECT_STREQ(ScriptCommandName(123), "(empty)");
  EXPECT_STREQ(ScriptCommandName(64), "ShowMessage");
  const struct {
    u32 opcode;
    const char8_t* text;
  } cases[] = {{123, u8"has no handler"}, {176, u8"has no handler"}, {181, u8"has no handler"},
               {0xFFFF, u8"has no handler"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opcode);
    TearDown();
    SetUp();
    Start("file 0\nop " + std::to_string(c.opcode) + " 0 0\nIdle105\n");
    fixture::TraceCapture t;
    EXPECT_FALSE(Frame());
    EXPECT_TRUE(t.Contains(c.text));
  }
}

// Jump runs on, so a jump to itself never gives the frame back; the controller's repeat limit ends
// it, and the trace names the task and the script position.
TEST_F(ScriptFrameTest, EndlessJumpStopsAtTheRepeatLimitWithThePosition) {
  Start("file 0\nNop\n*top\nJump top\n");
  ASSERT_TRUE(Frame());
  SetAppMode(kAppModeScenario);
  fixture::TraceCapture t;
  EXPECT_FALSE(Frame());
  // The mode is global and TearDown does not restore it, so it is put back right after the frame.
  SetAppMode(kAppModeNone);
  EXPECT_TRUE(t.Contains(u8"過剰な繰り返し実行が発生しました。"));
  EXPECT_TRUE(t.Contains(u8"Name=\"ScenarioTask\""));
  EXPECT_TRUE(t.Contains(u8"pek src=0, line=12"));
}

// Losing the file does not fail the command already due. Its advance finds no successor, so the
// failure comes one frame later, with the offset at 0.
TEST_F(ScriptFrameTest, AdvanceWithoutAFileInstallsAFailingHandler) {
  Start("file 0\nNop\nSetVariable mark 1\nIdle105\n");
  GetStoryCursor().Reset();
  fixture::TraceCapture t;
  EXPECT_TRUE(Frame());  // the Nop still runs and advances into nothing
  EXPECT_FALSE(Frame());
  EXPECT_TRUE(t.Contains(u8"no scenario command to run"));
  EXPECT_EQ(GetScriptOffset(), 0);
}

}  // namespace
