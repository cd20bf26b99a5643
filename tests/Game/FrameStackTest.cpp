#include "Game/FrameStack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "Game/AppGlobals.h"
#include "Game/FramePresent.h"
#include "Game/FrameSurfaces.h"
#include "Game/MainWindow.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/MainFrame.h"
#include "LibDx/BlendBlt.h"
#include "Game/TaskUtility.h"
#include "Platform/Clock.h"
#include "Platform/MessageQueue.h"
#include "Platform/System.h"
#include "support/SurfacePixel.h"
#include "support/TaskTestKit.h"

namespace {

// A task that fills its rectangle with one colour, limited to the update
// list, and records what it was asked to redraw.
struct Painter : TaskWork {
  Rect rect;
  u32 colour;
  int draws = 0;
  bool sawWhole = false;
  bool sawBelow = false;
  std::vector<Rect> updates;
  u32 invalidateResult = 0;
  int ahead = 0;  // AheadPaint: 1 copies its update list ahead and notes it, 2 writes junk ahead unnoted
};

Rect Cut(const Rect& a, const Rect& b) {
  return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
bool Empty(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }
bool Inside(i32 x, i32 y, const Rect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

i32 Nothing(GameTask*) { return 0; }

// Tasks are added from inside a frame, as actions add them.
std::vector<GameTask*> g_toAdd;
std::function<void()> g_inFrame;
i32 RootAction(GameTask*) {
  for (GameTask* t : g_toAdd) AddTask(0, t, true);
  g_toAdd.clear();
  if (g_inFrame) g_inFrame();
  g_inFrame = nullptr;
  return 0;
}

i32 Paint(GameTask* task) {
  Painter* p = static_cast<Painter*>(task->GetWork());
  ++p->draws;
  FrameStack* stack = GetFrameStack();
  CDDS* target = stack->GetDrawTarget();
  p->invalidateResult = stack->Invalidate(0, nullptr, 0, "from a draw");
  const FrameUpdateList* list = GetFrameUpdateList();
  if (!list) {
    p->sawWhole = true;
    target->ClsColor(p->colour, &p->rect);
    return 0;
  }
  for (u32 i = 0; i < list->count; ++i) {
    p->updates.push_back(list->rects[i]);
    Rect r = Cut(p->rect, list->rects[i]);
    if (!Empty(r)) target->ClsColor(p->colour, &r);
  }
  return 0;
}

// A painter whose layer is pushed without a copy of the frame below: it
// brings the frame below up itself, then paints.
i32 CoverPaint(GameTask* task) {
  Painter* p = static_cast<Painter*>(task->GetWork());
  CDDS* below = GetLayerBelow();
  p->sawBelow = below != nullptr;
  if (below) {
    const Rect whole{0, 0, 800, 600};
    BlendBltList(GetFrameStack()->GetDrawTarget(), nullptr, 0, nullptr, 0, 0, below, nullptr, 0, &whole, 256,
                 kBlendCopy, nullptr, GetFrameUpdateList());
  }
  return Paint(task);
}

// A painter that, done with its layer, writes into the frame ahead.
i32 AheadPaint(GameTask* task) {
  Paint(task);
  Painter* p = static_cast<Painter*>(task->GetWork());
  CDDS* ahead = GetFrameAhead();
  if (!ahead) return 0;
  const FrameUpdateList* list = GetFrameUpdateList();
  if (p->ahead == 2) {
    ahead->ClsColor(0xFF00FF, nullptr);
    return 0;
  }
  const Rect whole{0, 0, 800, 600};
  BlendBltList(ahead, nullptr, 0, nullptr, 0, 0, GetFrameStack()->GetDrawTarget(), nullptr, 0, &whole, 256, kBlendCopy,
               nullptr, list);
  NoteCopiedAhead(list);
  return 0;
}

i32 ReleasePainter(GameTask* task) {
  delete task->GetWork();
  task->SetWork(nullptr);
  return 0;
}

class FrameStackTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(plat::PixelLayout::Bgrx32); }
  // With a window the window's display set-up makes the device and the screen surfaces.
  void Start(plat::PixelLayout layout, bool withWindow = false) {
    Stop();
    DisplayFormat() = {};
    plat::Sys().SetDisplayLayout(layout);
    if (withWindow) {
      plat::ResetMessageQueue();
      SystemInf::ResetDefaults();
      FrameGate() = kGateInitialised | kGateColourDepth | kGateNoModeSwitch;
      ASSERT_EQ(OpenMainWindow(), 0u);
    } else {
      ASSERT_TRUE(CDD::Init(nullptr));
      ASSERT_TRUE(screen.CreatePrimarySurface(0));
      ASSERT_TRUE(CDDS::SetupDisplayFormat());
    }
    stack = std::make_unique<FrameStack>();
    ASSERT_EQ(stack->Create(800, 600, 6, 40), 0u);
    ASSERT_TRUE(controler.Init(stack.get(), &gui, &widgets));
    controler.SetDrawEnabled(true);
    controler.GetRootTask()->SetAction(RootAction, 0);
    TaskSystemState& tasks = GetTaskSystemState();
    tasks.controler = &controler;
    tasks.compositor = stack.get();
    tasks.frameStack = stack.get();
  }
  void Stop() {
    for (GameTask* t : g_toAdd) {
      t->CallReleaseCallback();
      delete t;
    }
    g_toAdd.clear();
    controler.ReleaseAll();
    TaskSystemState& tasks = GetTaskSystemState();
    tasks.controler = nullptr;
    tasks.compositor = nullptr;
    tasks.frameStack = nullptr;
    stack.reset();
    screen.Release();
    if (MainWindow()) plat::DestroyWindow(MainWindow());
    CDD::ReleaseDevice();
    plat::ResetMessageQueue();
  }
  void TearDown() override {
    Stop();
  }

  GameTask* AddPainter(u32 layer, Rect rect, u32 colour, u32 extraFlags = GameTask::kNoAutoInvalidate) {
    GameTask* t = CreateTask(nullptr, "painter");
    Painter* p = new Painter;
    p->rect = rect;
    p->colour = colour;
    t->SetWork(p);
    t->SetReleaseCallback(ReleasePainter);
    t->SetAction(Nothing, 0);
    t->SetDrawAction(Paint, 0);
    t->SetDrawPriority(GameTask::MakeDrawPriority(layer, 0));
    t->SetRect(&rect);
    t->AddFlags(GameTask::kVisible | extraFlags);
    g_toAdd.push_back(t);
    painters.push_back(t);
    return t;
  }
  static Painter* Of(GameTask* t) { return static_cast<Painter*>(t->GetWork()); }
  void ClearRecords() {
    for (GameTask* t : painters) {
      Of(t)->draws = 0;
      Of(t)->sawWhole = false;
      Of(t)->updates.clear();
    }
  }
  // The colour the painters up to maxLayer leave at (x, y); 0 where none paints.
  u32 Expected(i32 x, i32 y, u32 maxLayer = 255) const {
    u32 c = 0;
    u32 top = 0;
    for (GameTask* t : painters) {
      u32 layer = t->GetDrawLayer();
      if (layer <= maxLayer && layer >= top && Inside(x, y, Of(t)->rect)) {
        c = Of(t)->colour;
        top = layer;
      }
    }
    return CDD::RgbToPixel(c);
  }
  // Pixel-by-pixel comparison of a surface against the painters' picture.
  void ExpectPicture(CDDS* s, u32 maxLayer, u32 (*override)(i32, i32, u32) = nullptr) {
    ASSERT_NE(s, nullptr);
    u8* bits;
    i32 pitch;
    u32 bitCount;
    ASSERT_TRUE(s->LockAndGetBitCount(&bits, &pitch, &bitCount, nullptr));
    const u32 bytes = bitCount / 8;
    int wrong = 0;
    for (i32 y = 0; y < 600; y += 1)
      for (i32 x = 0; x < 800; x += 1) {
        u32 v = 0;
        for (u32 i = 0; i < bytes; ++i) v |= static_cast<u32>(bits[y * pitch + x * bytes + i]) << (8 * i);
        if (bytes == 4) v &= 0xFFFFFF;
        u32 want = Expected(x, y, maxLayer);
        if (override) want = override(x, y, want);
        if (v != want && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << "," << y << " is " << v << " not " << want;
      }
    s->Unlock(nullptr);
    EXPECT_EQ(wrong, 0);
  }
  bool Frame(std::function<void()> inFrame = nullptr) {
    g_inFrame = std::move(inFrame);
    return controler.RunFrame();
  }

  CDDS screen;
  std::unique_ptr<FrameStack> stack;
  RecordingGui gui;
  RecordingWidgets widgets;
  CTaskControler controler;
  std::vector<GameTask*> painters;
};

Rect g_union;
u32 g_oldColour5;

TEST_F(FrameStackTest, InvalidatingALayerRedrawsOnlyFromItUpwardInsideTheUnion) {
  for (plat::PixelLayout layout : {plat::PixelLayout::Bgrx32, plat::PixelLayout::Rgb565}) {
    SCOPED_TRACE(layout == plat::PixelLayout::Bgrx32 ? "32 bits" : "16 bits");
    painters.clear();
    Start(layout);
    AddPainter(0, {0, 0, 800, 600}, 0x202020);
    GameTask* l3 = AddPainter(3, {100, 100, 500, 400}, 0x0000F0);
    GameTask* l5 = AddPainter(5, {200, 150, 700, 450}, 0x00F000);
    GameTask* l7 = AddPainter(7, {300, 50, 400, 550}, 0xF00000);
    ASSERT_TRUE(Frame());  // added with their draw nodes: drawn at once
    ASSERT_TRUE(Frame());
    ExpectPicture(stack->GetCurrentFrameSurface(), 255);
    EXPECT_EQ(stack->GetTopFrameIndex(), 3u);

    // Nothing invalidated: nothing drawn, no updates.
    ClearRecords();
    ASSERT_TRUE(Frame());
    EXPECT_FALSE(stack->HasUpdates());
    for (GameTask* t : painters) EXPECT_EQ(Of(t)->draws, 0);

    // A new colour for layer 5, but only a part of it invalidated: the rest
    // must keep the old picture, and layers 0 and 3 are not drawn.
    g_oldColour5 = Of(l5)->colour;
    Of(l5)->colour = 0x00A0A0;
    ClearRecords();
    Rect a{250, 200, 350, 260};
    Rect b{-50, 580, 220, 700};  // sticks out: clipped
    ASSERT_TRUE(Frame([&] {
      InvalidateLayerRect(5, &a, "test");
      InvalidateLayerRect(7, &b, "test");
    }));
    EXPECT_TRUE(stack->HasUpdates());
    EXPECT_EQ(Of(painters[0])->draws, 0);
    EXPECT_EQ(Of(l3)->draws, 0);
    EXPECT_EQ(Of(l5)->draws, 1);
    EXPECT_EQ(Of(l7)->draws, 1);
    EXPECT_FALSE(Of(l5)->sawWhole);
    // The update list is exactly the clipped union, on both layers.
    ASSERT_EQ(Of(l5)->updates.size(), 1u);
    EXPECT_EQ(Of(l5)->updates[0].top, 200);
    ASSERT_EQ(Of(l7)->updates.size(), 2u);
    EXPECT_EQ(Of(l7)->updates[1].left, 0);
    EXPECT_EQ(Of(l7)->updates[1].top, 580);
    EXPECT_EQ(Of(l7)->updates[1].bottom, 600);
    g_union = a;
    ExpectPicture(stack->GetCurrentFrameSurface(), 255, [](i32 x, i32 y, u32 want) {
      // Outside the invalidated part layer 5 still shows its old colour.
      Rect l5{200, 150, 700, 450};
      Rect l7{300, 50, 400, 550};
      if (Inside(x, y, l5) && !Inside(x, y, g_union) && !Inside(x, y, l7)) return CDD::RgbToPixel(g_oldColour5);
      return want;
    });
    // The frame of layer 3 was left alone.
    ExpectPicture(stack->GetFrame(1), 3);
    for (GameTask* t : painters) EXPECT_EQ(Of(t)->invalidateResult, 1u);  // refused while drawing
  }
}

TEST_F(FrameStackTest, BackdropFramesAliasAndRecomposeWhenTheBackdropMoves) {
  AddPainter(0, {0, 0, 800, 600}, 0x101010);
  AddPainter(2, {0, 0, 400, 300}, 0x0000C0);
  GameTask* backdrop = AddPainter(4, {0, 0, 800, 600}, 0x303030, GameTask::kNoAutoInvalidate | GameTask::kOpaqueBackdrop);
  GameTask* l6 = AddPainter(6, {100, 100, 200, 200}, 0xC00000);
  GameTask* l8 = AddPainter(8, {150, 150, 300, 300}, 0x00C000);
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  ClearRecords();
  ASSERT_TRUE(Frame());
  // Frames 2 (layer 4) is the backdrop frame; layers 6 and 8 draw into it.
  FrameSurface* bd = stack->GetFrame(2);
  ASSERT_NE(bd, nullptr);
  EXPECT_EQ(bd->layer, 4);
  EXPECT_EQ(bd->alias, nullptr);
  EXPECT_EQ(stack->GetFrame(3)->alias, bd);
  EXPECT_EQ(stack->GetFrame(4)->alias, bd);
  EXPECT_EQ(stack->GetCurrentFrameSurface(), bd);
  ExpectPicture(bd, 255);
  for (GameTask* t : painters) EXPECT_EQ(Of(t)->draws, 0);  // steady: nothing redrawn

  Rect r{120, 120, 160, 160};
  ASSERT_TRUE(Frame([&] { InvalidateLayerRect(6, &r, "test"); }));
  // The backdrop's group reaches every layer above it: all of it redraws
  // inside the union, the layers below it not at all.
  EXPECT_EQ(Of(painters[1])->draws, 0);
  EXPECT_EQ(Of(backdrop)->draws, 1);
  ASSERT_EQ(Of(backdrop)->updates.size(), 1u);
  EXPECT_EQ(Of(backdrop)->updates[0].left, 120);
  EXPECT_EQ(Of(l8)->draws, 1);
  EXPECT_EQ(Of(l6)->draws, 1);
  EXPECT_FALSE(Of(l6)->sawWhole);
  ExpectPicture(stack->GetCurrentFrameSurface(), 255);

  // The backdrop moves to layer 7: from there up everything is recomposed.
  ClearRecords();
  ASSERT_TRUE(Frame([&] { ASSERT_TRUE(SetTaskDrawPriority(backdrop, GameTask::MakeDrawPriority(7, 0))); }));
  EXPECT_TRUE(Of(backdrop)->sawWhole);
  EXPECT_TRUE(Of(l8)->sawWhole);
  ExpectPicture(stack->GetCurrentFrameSurface(), 255);
  ClearRecords();
  ASSERT_TRUE(Frame());
  for (GameTask* t : painters) EXPECT_EQ(Of(t)->draws, 0);
  EXPECT_EQ(stack->GetFrame(3)->layer, 7);
  EXPECT_EQ(stack->GetFrame(4)->alias, stack->GetFrame(3));
  EXPECT_EQ(stack->GetFrame(2)->alias, nullptr);
}

TEST_F(FrameStackTest, ALayerWhoseFirstTaskCoversItLeavesTheCopyToThatTask) {
  AddPainter(0, {0, 0, 800, 600}, 0x202020);
  GameTask* l2 = AddPainter(2, {100, 100, 500, 400}, 0x0000F0);
  GameTask* cover = AddPainter(5, {200, 150, 700, 450}, 0x00F000, GameTask::kNoAutoInvalidate | GameTask::kCoversLayer);
  cover->SetDrawAction(CoverPaint, 0);
  AddPainter(5, {300, 50, 400, 550}, 0xF00000);  // after it on the same layer
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  EXPECT_TRUE(Of(cover)->sawBelow);
  ExpectPicture(stack->GetCurrentFrameSurface(), 255);

  // Only a part below changes: the covering task redraws it from the frame below.
  Of(l2)->colour = 0x00A0A0;
  ClearRecords();
  Rect a{150, 120, 260, 300};
  ASSERT_TRUE(Frame([&] { InvalidateLayerRect(2, &a, "test"); }));
  EXPECT_EQ(Of(cover)->draws, 1);
  EXPECT_TRUE(Of(cover)->sawBelow);
  g_union = a;
  ExpectPicture(stack->GetCurrentFrameSurface(), 255, [](i32 x, i32 y, u32 want) {
    Rect l2{100, 100, 500, 400}, l5{200, 150, 700, 450}, l5b{300, 50, 400, 550};
    if (Inside(x, y, l2) && !Inside(x, y, g_union) && !Inside(x, y, l5) && !Inside(x, y, l5b))
      return CDD::RgbToPixel(0x0000F0);
    return want;
  });

  // Hidden, it does not draw: the compositor copies the frame below as usual.
  Of(l2)->colour = 0x0000F0;
  Of(cover)->rect = Rect{0, 0, 0, 0};
  cover->RemoveFlags(GameTask::kVisible);
  ClearRecords();
  ASSERT_TRUE(Frame([] { InvalidateScreen(); }));
  EXPECT_EQ(Of(cover)->draws, 0);
  ExpectPicture(stack->GetCurrentFrameSurface(), 255);
}

// Rows a task copies into the frame ahead, noted, spare the layer change that
// much of its copy; junk written ahead unnoted, or ahead of a layer change that
// does not come (the layer above went away), leaves that frame to be
// recomposed whole when it is used again; at both depths, partial redraws.
TEST_F(FrameStackTest, AFrameWrittenAheadIsKeptOnlyWhenNotedAndPushed) {
  for (plat::PixelLayout layout : {plat::PixelLayout::Bgrx32, plat::PixelLayout::Rgb565})
    for (int mode : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "layout " << static_cast<int>(layout) << " mode " << mode);
      painters.clear();
      Start(layout);
      AddPainter(0, {0, 0, 800, 600}, 0x202020);
      GameTask* a = AddPainter(2, {100, 100, 500, 400}, 0x0000F0);
      a->SetDrawAction(AheadPaint, 0);
      Of(a)->ahead = mode;
      GameTask* b = AddPainter(3, {300, 50, 400, 550}, 0xF00000);
      ASSERT_TRUE(Frame());
      ASSERT_TRUE(Frame());
      ExpectPicture(stack->GetCurrentFrameSurface(), 255);

      Of(a)->colour = 0x00A0A0;
      const Rect part{150, 120, 360, 300};
      ASSERT_TRUE(Frame([&] { InvalidateLayerRect(2, &part, "test"); }));
      g_union = part;
      ExpectPicture(stack->GetCurrentFrameSurface(), 255, [](i32 x, i32 y, u32 want) {
        const Rect l2{100, 100, 500, 400}, l3{300, 50, 400, 550};
        if (Inside(x, y, l2) && !Inside(x, y, g_union) && !Inside(x, y, l3)) return CDD::RgbToPixel(0x0000F0);
        return want;
      });

      // The layer above goes: the frame ahead is written for nothing.
      Of(a)->colour = 0x0000F0;
      ASSERT_TRUE(Frame([&] {
        InvalidateScreen();
        KillTask(b);
      }));
      painters.erase(std::find(painters.begin(), painters.end(), b));
      ExpectPicture(stack->GetCurrentFrameSurface(), 255);
      // It comes back: its frame must not show what was written ahead.
      ASSERT_TRUE(Frame([&] { AddPainter(3, {350, 200, 450, 300}, 0x00F000); }));
      const Rect small{120, 500, 140, 520};
      ASSERT_TRUE(Frame([&] { InvalidateLayerRect(2, &small, "test"); }));
      ExpectPicture(stack->GetCurrentFrameSurface(), 255);
    }
}

TEST_F(FrameStackTest, InvalidateClipsRefusesAndSurvivesAnEmptyPool) {
  Rect out{-10, 590, 900, 700};
  EXPECT_EQ(stack->Invalidate(3, &out, 0, ""), 0u);
  EXPECT_EQ(stack->Invalidate(1, nullptr, 1, ""), 0u);
  EXPECT_EQ(stack->Invalidate(256, nullptr, 0, ""), 1u);
  const RectListNode* n = stack->GetRing().First();
  EXPECT_EQ(n->key, 1 << 8 | 1);  // sorted by key
  EXPECT_EQ(n->rect.right, 800);
  n = n->next;
  EXPECT_EQ(n->rect.left, 0);
  EXPECT_EQ(n->rect.top, 590);
  EXPECT_EQ(n->rect.right, 800);
  EXPECT_EQ(n->rect.bottom, 600);
  EXPECT_EQ(stack->GetLowestDirtyLayer(), 1u);
  EXPECT_TRUE(stack->LayerNeedsRedraw(1));
  EXPECT_FALSE(stack->LayerNeedsRedraw(0));

  // A small pool: the invalidation that finds no node marks its layers whole.
  FrameStack small;
  ASSERT_EQ(small.Create(64, 48, 2, 2), 0u);
  RectNodeList::SetAllocationFailure(true);
  Rect r{1, 1, 2, 2};
  small.Invalidate(1, &r, 0, "");
  small.Invalidate(2, &r, 0, "");
  small.Invalidate(2, &r, 0, "");  // lost
  RectNodeList::SetAllocationFailure(false);
  small.CollectDirtyRects(0, 1);
  ASSERT_NE(small.BuildUpdateList(), nullptr);
  EXPECT_EQ(small.GetUpdateList()->count, 1u);
  small.CollectDirtyRects(2, 2);
  EXPECT_EQ(small.BuildUpdateList(), nullptr);
  EXPECT_TRUE(small.LayerNeedsRedraw(2));
}

TEST_F(FrameStackTest, StateRulesAndTheFrameLimit) {
  FrameStack s;
  EXPECT_EQ(s.BeginTaskExecute(), 1u);  // not created
  EXPECT_EQ(s.Create(0, 48, 2, 4), 1u);
  EXPECT_EQ(s.Create(64, 48, 2, 0), 1u);
  ASSERT_EQ(s.Create(64, 48, 300, 4), 0u);
  EXPECT_EQ(s.GetFrameCount(), 255u);  // at most 255 frames
  ASSERT_EQ(s.Create(64, 48, 2, 4), 0u);
  EXPECT_EQ(s.EndTaskExecute(), 1u);
  EXPECT_EQ(s.BeginTaskExecute(), 0u);
  EXPECT_EQ(s.GetCurrentFrameIndex(), -1);
  EXPECT_EQ(s.ChangeLayer(1), 1u);  // only while idle
  EXPECT_EQ(s.EndTaskExecute(), 0u);
  EXPECT_EQ(s.BeginTaskDraw(), 0u);
  EXPECT_EQ(s.GetDrawingSurface(), s.GetDrawTarget());
  EXPECT_EQ(s.GetCurrentFrameSurface(), s.GetDrawTarget());
  EXPECT_EQ(s.GetCurrentFrameIndex(), 0);
  EXPECT_EQ(s.BeginTaskDraw(), 1u);
  EXPECT_EQ(s.EndTaskDraw(), 0u);
  EXPECT_EQ(s.GetDrawingSurface(), nullptr);

  s.Reset();
  ASSERT_EQ(s.BeginDrawPass(0), 0u);
  for (u32 layer = 1; layer <= 255; ++layer) ASSERT_EQ(s.ChangeLayer(layer), 0u) << layer;
  EXPECT_EQ(s.ChangeLayer(255), 2u);  // a 256th frame does not exist
  EXPECT_EQ(s.EndDrawPass(), 0u);
  EXPECT_EQ(s.GetTopFrameIndex(), 255u);
  EXPECT_EQ(s.GetFrameCount(), 256u);
  s.Reset();
  ASSERT_EQ(s.BeginDrawPass(0), 0u);
  EXPECT_EQ(s.GetFrameCount(), 2u);  // surplus frames go at the next pass
  EXPECT_EQ(s.GetCurrentFrameSurface(), nullptr);  // the last top frame went with them
  s.Release();
  EXPECT_EQ(s.GetState(), 0u);
}

TEST_F(FrameStackTest, CaptureCopiesTheFrameBelowTheLevelIntoTheWorkSurface) {
  AddPainter(0, {0, 0, 800, 600}, 0x404040);
  AddPainter(3, {0, 0, 100, 100}, 0x0000FF);
  AddPainter(5, {50, 50, 150, 150}, 0xFF0000);
  GameTask* captured = AddPainter(9, {0, 0, 10, 10}, 0x00FF00);
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  ASSERT_EQ(stack->BeginTaskExecute(), 0u);
  stack->RequestCapture();
  stack->SetCaptureLevel(5);  // layers up to 4
  stack->SetCaptureTask(captured);
  ASSERT_EQ(stack->EndTaskExecute(), 0u);
  ASSERT_EQ(stack->BeginDrawPass(0), 0u);
  EXPECT_EQ(stack->GetWorkSurface()->layer, 5);
  EXPECT_EQ(captured->GetDrawLayer(), 5u);
  ExpectPicture(stack->GetWorkSurface(), 4);
}

// The frame driver presents through the compositor: only when something
// changed, and then only the changed rectangles reach the back surface.
TEST_F(FrameStackTest, MainFramePresentsTheComposedPicture) {
  Start(plat::PixelLayout::Bgrx32, true);
  InstallFrameStackPresent();
  CDDS& back = GetBackSurface();
  plat::SetVirtualTime(1'000'000);
  AddPainter(0, {0, 0, 800, 600}, 0x224466);
  GameTask* l2 = AddPainter(2, {10, 10, 110, 60}, 0xFFFFFF);
  ASSERT_TRUE(MainFrame());
  ASSERT_TRUE(MainFrame());
  const plat::CapturedFrame& shown = plat::GetLastFrame();
  u32 serial = shown.serial;
  EXPECT_EQ(shown.rgb[20 * 800 + 20], 0xFFFFFFu);
  EXPECT_EQ(shown.rgb[300 * 800 + 300], 0x664422u);

  ASSERT_TRUE(MainFrame());  // nothing changed: nothing presented
  EXPECT_EQ(shown.serial, serial);

  // Mark the back surface outside the change: a partial present keeps the mark.
  Rect mark{700, 500, 710, 510};
  back.ClsColor(0x00FF00, &mark);
  Of(l2)->colour = 0x000000;
  g_inFrame = [&] { InvalidateTask(l2, nullptr); };
  ASSERT_TRUE(MainFrame());
  EXPECT_GT(shown.serial, serial);
  EXPECT_EQ(shown.rgb[20 * 800 + 20], 0x000000u);
  EXPECT_EQ(fixture::SurfacePixel(back, 705, 505), CDD::RgbToPixel(0x00FF00));

  // The once-a-second refresh copies everything.
  serial = shown.serial;
  for (int i = 0; i < 40 && shown.serial == serial; ++i) {
    plat::AdvanceVirtualTime(40);
    ASSERT_TRUE(MainFrame());
  }
  EXPECT_GT(shown.serial, serial);
  EXPECT_EQ(fixture::SurfacePixel(back, 705, 505), CDD::RgbToPixel(0x224466));
}

// Switching the screen mode makes a new, black back surface; the first
// present after it copies the whole picture even when the same frame changed
// a small part, or the screen would stay black around that change for as long
// as something keeps changing (a blinking wait icon does).
TEST_F(FrameStackTest, APresentAfterTheScreenModeSwitchCopiesTheWholePicture) {
  Start(plat::PixelLayout::Bgrx32, true);
  InstallFrameStackPresent();
  plat::SetVirtualTime(1'000'000);
  AddPainter(0, {0, 0, 800, 600}, 0x224466);
  GameTask* blink = AddPainter(2, {700, 160, 720, 180}, 0xFFFFFF);
  ASSERT_TRUE(MainFrame());
  ASSERT_TRUE(MainFrame());
  const plat::CapturedFrame& shown = plat::GetLastFrame();
  for (const bool windowed : {false, true}) {
    GetSystemInf().SetWindowMode(windowed);
    ASSERT_TRUE(SetupDisplayMode());
    EXPECT_EQ(fixture::SurfacePixel(GetBackSurface(), 300, 300), CDD::RgbToPixel(0)) << "the set-up clears the new surface";
    // The window's new place arrives as a message, as in the loop.
    plat::Message m;
    while (plat::PeekMessage(m))
      if (m.message != plat::WM_QUIT) DispatchMainWindowMessage(m);
    for (int i = 0; i < 3; ++i) {
      Of(blink)->colour ^= 0xFFFFFF;
      g_inFrame = [&] { InvalidateTask(blink, nullptr); };
      const u32 serial = shown.serial;
      ASSERT_TRUE(MainFrame());
      ASSERT_GT(shown.serial, serial);
      EXPECT_EQ(fixture::SurfacePixel(GetBackSurface(), 300, 300), CDD::RgbToPixel(0x224466)) << windowed << " " << i;
      EXPECT_EQ(shown.rgb[300 * 800 + 300], 0x664422u) << windowed << " " << i;
      EXPECT_EQ(shown.rgb[170 * 800 + 710], Of(blink)->colour) << windowed << " " << i;
    }
  }
}

}  // namespace

namespace {

TEST_F(FrameStackTest, TheProgramsCompositorIsCreatedAndInstalled) {
  FrameStack* mine = GetFrameStack();
  GetTaskSystemState().frameStack = nullptr;  // the fixture's own is not the program's
  ASSERT_EQ(CreateProgramFrameStack(), 0u);
  FrameStack* program = GetFrameStack();
  ASSERT_NE(program, nullptr);
  EXPECT_NE(program, mine);
  EXPECT_EQ(program->GetWidth(), 800u);
  EXPECT_EQ(program->GetHeight(), 600u);
  EXPECT_EQ(program->GetFrameCount(), 6u);
  EXPECT_EQ(program->GetDirtyArea().GetSetCapacity(), 40u);
  DestroyProgramFrameStack();
  EXPECT_EQ(GetFrameStack(), nullptr);
}

}  // namespace
