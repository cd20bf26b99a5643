/*
 * Checks that a new engine context becomes the one behind the global accessors, and that
 * destroying it brings the previous context back with its state intact. The first test marks the
 * outer context layer by layer, nests a second one in a block, and reads the same accessors inside
 * the block and after it. The marks must be set before the nesting, as they are what tells the two
 * contexts apart. The second test calls Release directly and looks at the owning pointers.
 */
#include "Game/EngineContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Game/AppGlobals.h"
#include "Game/TaskControler.h"
#include "Game/TextControl/FontTable.h"
#include "LibApp/LibAppContext.h"
#include "LibApp/Random.h"
#include "LibCompile/EudcDatabase.h"
#include "LibCompile/FormatContext.h"
#include "LibCompile/LibCompileContext.h"
#include "LibDx/DD.h"
#include "LibDx/LibDxContext.h"
#include "LibDx/PalettedBlit.h"
#include "LibFilter/LensFlare.h"
#include "LibFilter/LibFilterContext.h"
#include "LibGame/Picture004.h"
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
  // The outer generator's next number is worked out on a local copy of the state, so the generator
  // itself does not advance. The draw after the block matches it only if the inner context's draw
  // used a separate state.
  const u32 outerNext = [] {
    u32 state = 99;
    return NextEngineRandom(&state);
  }();
  // The lower layers' state: a drawing device, a display format, an external
  // font placeholder, a lens-flare picture.
  ASSERT_TRUE(CDD::Init(nullptr));
  DisplayFormat().redPos = 11;
  // Depth 16 differs from a fresh context's choice, PalettedBlit24, so the two tables can be told
  // apart.
  SelectPalettedBlitters(16);
  EudcEntry entry{};
  std::strcpy(entry.placeholder, "mark");
  ASSERT_TRUE(GetEudcDatabase().Add(entry));
  ASSERT_TRUE(GetLensFlarePicture().Allocate(2));
  FontTable* outerFonts = &GetFontTable();
  {
    // The block ends this context's life before the outer state is checked again.
    auto inner = std::make_unique<EngineContext>();
    EXPECT_EQ(FrameGate(), 0u);
    EXPECT_EQ(MainWindow(), nullptr);
    EXPECT_NE(&g_InputPlus(), outerInput);
    EXPECT_EQ(&g_InputPlus(), &inner->gameLib->input);
    EXPECT_EQ(&LibApp(), inner->appLib.get());
    EXPECT_EQ(GetTaskControler(), nullptr);
    u32 state = kEngineRandomInitialState;
    EXPECT_EQ(EngineRandom(), NextEngineRandom(&state));
    EXPECT_EQ(&LibDx(), inner->dxLib.get());
    EXPECT_FALSE(CDD::HasDevice());
    EXPECT_EQ(DisplayFormat().redPos, 0);
    EXPECT_EQ(inner->dxLib->paletted.blit, &PalettedBlit24);
    EXPECT_EQ(&GetLabelDatabase(), &inner->formatLib->labels);
    EXPECT_EQ(&GetEudcDatabase(), &inner->compileLib->eudc);
    EXPECT_EQ(GetEudcDatabase().Find("mark"), nullptr);
    EXPECT_EQ(&GetLensFlarePicture(), &inner->filterLib->lensFlare);
    EXPECT_EQ(GetLensFlarePicture().GetFrame(0), nullptr);
    EXPECT_EQ(&GetFontTable(), inner->fonts.get());
    // These writes must land in the inner context alone; if state were shared, the checks after
    // the block would find 3 and 5 instead of kGateAll and 11.
    FrameGate() = 3;
    DisplayFormat().redPos = 5;
  }
  EXPECT_EQ(FrameGate(), kGateAll);
  EXPECT_EQ(&g_InputPlus(), outerInput);
  EXPECT_EQ(GetTaskControler(), &sys.controler);
  EXPECT_EQ(EngineRandom(), outerNext);
  EXPECT_TRUE(CDD::HasDevice());
  EXPECT_EQ(DisplayFormat().redPos, 11);
  EXPECT_EQ(LibDx().paletted.blit, &PalettedBlit16);
  EXPECT_NE(GetEudcDatabase().Find("mark"), nullptr);
  EXPECT_NE(GetLensFlarePicture().GetFrame(1), nullptr);
  EXPECT_EQ(&GetFontTable(), outerFonts);
}

// Release frees what the context owns; the program's controller goes with it.
TEST(EngineContextTest, ReleaseFreesTheOwnedObjects) {
  EngineContext context;
  ASSERT_EQ(&Engine(), &context);
  EXPECT_TRUE(context.tasks && context.frame && context.gameLib && context.appLib && context.dxLib &&
              context.formatLib && context.filterLib && context.compileLib && context.fonts);
  context.Release();
  // One surviving object is enough to fail this. app appears only here, since the check before
  // Release does not require it to be set.
  EXPECT_FALSE(context.tasks || context.frame || context.gameLib || context.appLib || context.app || context.dxLib ||
               context.formatLib || context.filterLib || context.compileLib || context.fonts);
}

}  // namespace
