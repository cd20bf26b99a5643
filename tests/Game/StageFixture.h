// A real stage for tests: the drawing device in a chosen layout, the frame
// stack, the task controller and a live display-object manager, with
// helpers that make solid-colour objects and compare whole frames.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/AppGlobals.h"
#include "Game/FrameStack.h"
#include "Game/TaskUtility.h"
#include "LibDx/DDS.h"
#include "LibDx/DD.h"
#include "support/TaskTestKit.h"
#include "Platform/System.h"

// A w x h system-memory picture with noise in every byte of its rows.
inline void MakeNoisePicture(CDDS* s, i32 w, i32 h, std::mt19937& rng) {
  ASSERT_TRUE(s->CreateSurface(w, h, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  u8* bits;
  i32 pitch;
  ASSERT_TRUE(s->Lock(&bits, &pitch, nullptr));
  for (i32 i = 0; i < pitch * h; ++i) bits[i] = static_cast<u8>(rng());
  s->Unlock(nullptr);
}

// The pixel bytes of the first w x h pixels, row after row.
inline std::vector<u8> PixelBytes(CDDS* s, i32 w, i32 h) {
  u8* bits;
  i32 pitch;
  u32 bpp = 0;
  std::vector<u8> v;
  EXPECT_TRUE(s->LockAndGetBitCount(&bits, &pitch, &bpp, nullptr));
  for (i32 y = 0; y < h; ++y) v.insert(v.end(), bits + y * pitch, bits + y * pitch + w * static_cast<i32>(bpp / 8));
  s->Unlock(nullptr);
  return v;
}

// Every byte of the surface's pixels.
inline std::vector<u8> PixelBytes(CDDS* s) { return PixelBytes(s, s->GetWidth(), s->GetHeight()); }

// What the root action runs in the next frame (changes are made inside a
// frame, as script commands make them).
inline std::function<void()>& PendingRootWork() {
  static std::function<void()> work;
  return work;
}
inline i32 RootIdle(GameTask*) {
  if (auto work = std::move(PendingRootWork())) {
    PendingRootWork() = nullptr;
    work();
  }
  return 0;
}

// The frame stack, recording what it is told to invalidate.
class RecordingFrameStack : public FrameStack {
 public:
  u32 Invalidate(u32 layer, const Rect* rect, u32 subLevel, const char* name) override {
    calls.push_back({layer, rect == nullptr, rect ? *rect : Rect{}, subLevel, name ? name : ""});
    return FrameStack::Invalidate(layer, rect, subLevel, name);
  }
  std::vector<InvalidateCall> calls;
};

class StageTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(plat::PixelLayout::Bgrx32); }
  void TearDown() override { Stop(); }

  void Start(plat::PixelLayout layout) {
    Stop();
    DisplayFormat() = {};
    plat::Sys().SetDisplayLayout(layout);
    ASSERT_TRUE(CDD::Init(nullptr));
    ASSERT_TRUE(screen.CreatePrimarySurface(0));
    ASSERT_TRUE(CDDS::SetupDisplayFormat());
    stack = std::make_unique<RecordingFrameStack>();
    ASSERT_EQ(stack->Create(800, 600, 6, 40), 0u);
    ASSERT_TRUE(controler.Init(stack.get(), &gui, &widgets));
    controler.SetDrawEnabled(true);
    controler.GetRootTask()->SetAction(RootIdle, 0);
    GetTaskSystemState().controler = &controler;
    GetTaskSystemState().compositor = stack.get();
    GetTaskSystemState().frameStack = stack.get();
    manager = std::make_unique<CManager>();
    ASSERT_TRUE(manager->Initialize(800, 600, &controler, true, 10));
  }
  void Stop() {
    PendingRootWork() = nullptr;
    if (manager) manager->Release();
    manager.reset();
    controler.ReleaseAll();
    GetTaskSystemState().controler = nullptr;
    GetTaskSystemState().compositor = nullptr;
    GetTaskSystemState().frameStack = nullptr;
    stack.reset();
    screen.Release();
    CDD::ReleaseDevice();
    plat::Sys().SetDisplayLayout(plat::PixelLayout::Bgrx32);
  }

  bool Frame() { return controler.RunFrame(); }
  // One frame in which fn runs from the root task's action.
  bool FrameWith(std::function<void()> fn) {
    PendingRootWork() = std::move(fn);
    return Frame();
  }
  // Objects made outside a frame join the task ring at the end of the first.
  bool Settle() { return Frame() && Frame(); }
  CDDS* Picture() { return stack->GetCurrentFrameSurface(); }

  // An object with an empty picture (bank 0) of the given size filled with
  // one display pixel value; with alpha, the plane holds that value.
  CObject* Solid(u32 id, u32 layer, u32 priority, i32 w, i32 h, u32 pixel, i32 alpha = -1) {
    CManager* m = external ? external : manager.get();
    CObject* o = m->CreateObject(id, priority, LayerFlags(layer, 2), "solid");
    if (!o) return nullptr;
    o->SetSize(w, h);
    o->SetImageId(alpha >= 0 ? 1 : 0);
    if (!o->UpdateImage()) return nullptr;
    CDDS* f = o->GetPictureFrame(0);
    f->Cls(pixel, nullptr);
    if (alpha >= 0) f->FillAlpha(static_cast<u32>(alpha));
    o->Invalidate(nullptr);
    return o;
  }


  // Pixel value at (x, y) of a surface.
  static u32 PixelAt(CDDS& s, i32 x, i32 y) {
    u8* bits;
    i32 pitch;
    u32 bpp;
    Rect r{x, y, x + 1, y + 1};
    EXPECT_TRUE(s.LockAndGetBitCount(&bits, &pitch, &bpp, &r));
    u32 v = 0;
    for (u32 i = 0; i < bpp / 8; ++i) v |= static_cast<u32>(bits[i]) << (8 * i);
    s.Unlock(&r);
    return v;
  }

  // Number of pixels (of the colour bytes) where two surfaces of one size differ.
  static u32 CountDifferences(CDDS& a, CDDS& b) {
    u8 *pa, *pb;
    i32 qa, qb;
    u32 bpp;
    EXPECT_TRUE(a.LockAndGetBitCount(&pa, &qa, &bpp, nullptr));
    EXPECT_TRUE(b.Lock(&pb, &qb, nullptr));
    const u32 n = bpp / 8;
    const u32 colourBytes = n == 4 ? 3 : n;
    u32 diff = 0;
    for (i32 y = 0; y < a.GetHeight(); ++y)
      for (i32 x = 0; x < a.GetWidth(); ++x)
        if (std::memcmp(pa + y * qa + x * n, pb + y * qb + x * n, colourBytes) != 0) ++diff;
    a.Unlock(nullptr);
    b.Unlock(nullptr);
    return diff;
  }

  CDDS screen;
  std::unique_ptr<RecordingFrameStack> stack;
  RecordingGui gui;
  RecordingWidgets widgets;
  CTaskControler controler;
  std::unique_ptr<CManager> manager;
  CManager* external = nullptr;  // a manager owned elsewhere that Solid uses instead
};

// The stage on the program's live manager (the one the background planes and
// transitions use) over one full-screen background object.
class LiveStageTest : public StageTest {
 protected:
  void StartLive(plat::PixelLayout layout) {
    Start(layout);
    manager.reset();
    ASSERT_TRUE(CreateObjectManager(800, 600, &controler, 10));
    external = GetObjectManager();
    background = Solid(1, 1, 0, 800, 600, 0);
    ASSERT_NE(background, nullptr);
  }
  void TearDown() override {
    KillTransitionAndSlot();
    controler.ReleaseAll();
    ReleaseObjectManager();
    external = nullptr;
    StageTest::TearDown();
  }

  // Noise in every byte of the background's picture (at 32 bits byte 3 too).
  void PaintNoise(u32 seed) {
    std::mt19937 rng(seed);
    CDDS* f = background->GetPictureFrame(0);
    u8* bits;
    i32 pitch;
    ASSERT_TRUE(f->Lock(&bits, &pitch, nullptr));
    for (i32 i = 0; i < pitch * f->GetHeight(); ++i) bits[i] = static_cast<u8>(rng());
    f->Unlock(nullptr);
    background->Invalidate(nullptr);
  }
  // A digest of every byte of the shown picture's pixels.
  u64 PictureDigest() {
    CDDS* p = Picture();
    u8* bits;
    i32 pitch;
    u32 bpp = 0;
    EXPECT_TRUE(p->LockAndGetBitCount(&bits, &pitch, &bpp, nullptr));
    u64 h = 1469598103934665603ull;
    const i32 row = p->GetWidth() * static_cast<i32>(bpp / 8);
    for (i32 y = 0; y < p->GetHeight(); ++y)
      for (i32 x = 0; x < row; ++x) h = (h ^ bits[y * pitch + x]) * 1099511628211ull;
    p->Unlock(nullptr);
    return h;
  }

  CObject* background = nullptr;
};
