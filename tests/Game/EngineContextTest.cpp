#include "Game/EngineContext.h"

#include <gtest/gtest.h>

#include <memory>

#include "Game/AppGlobals.h"
#include "Game/TaskControler.h"
#include "LibApp/LibAppContext.h"
#include "LibApp/Random.h"
#include "LibGame/InputPlus.h"
#include "LibGame/LibGameContext.h"
#include "support/TaskTestKit.h"

namespace {

// A context made while another lives starts from nothing, takes every
// accessor over and hands them back when it goes away.
TEST(EngineContextTest, ANewContextTakesOverAndHandsBack) {
  FrameGate() = kGateAll;
  InputPlus* outerInput = &g_InputPlus();
  TaskSystem sys;
  ASSERT_EQ(GetTaskControler(), &sys.controler);
  SeedEngineRandom(99);
  const u32 outerNext = [] {
    u32 state = 99;
    return NextEngineRandom(&state);
  }();
  {
    auto inner = std::make_unique<EngineContext>();
    EXPECT_EQ(FrameGate(), 0u);
    EXPECT_EQ(MainWindow(), nullptr);
    EXPECT_NE(&g_InputPlus(), outerInput);
    EXPECT_EQ(&g_InputPlus(), &inner->gameLib->input);
    EXPECT_EQ(&LibApp(), inner->appLib.get());
    EXPECT_EQ(GetTaskControler(), nullptr);
    u32 state = kEngineRandomInitialState;
    EXPECT_EQ(EngineRandom(), NextEngineRandom(&state));
    FrameGate() = 3;
  }
  EXPECT_EQ(FrameGate(), kGateAll);
  EXPECT_EQ(&g_InputPlus(), outerInput);
  EXPECT_EQ(GetTaskControler(), &sys.controler);
  EXPECT_EQ(EngineRandom(), outerNext);
}

// Release frees what the context owns; the program's controller goes with it.
TEST(EngineContextTest, ReleaseFreesTheOwnedObjects) {
  EngineContext context;
  ASSERT_EQ(&Engine(), &context);
  EXPECT_TRUE(context.tasks && context.frame && context.gameLib && context.appLib);
  context.Release();
  EXPECT_FALSE(context.tasks || context.frame || context.gameLib || context.appLib || context.app);
}

}  // namespace
