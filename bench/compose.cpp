// Compose and present cost of one game frame through the compositor: five
// layers (0..4) whose frames are recomposed by copying the frame below, then
// the finished picture copied to the back surface. Once with the whole screen
// invalidated on layer 0, once with a tenth of it, at 32 and 16 bits, beside
// five full-frame memcpy calls chained over six frame-sized buffers.
// Targets: whole screen within 1.5 x the five memcpy calls; a tenth within
// 15% of the whole-screen figure. The tasks themselves draw nothing (their
// cost is theirs) and the window's show step is left out (it is the backend's):
// present here is the copy into the window's back surface.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Game/AppGlobals.h"
#include "Game/FramePresent.h"
#include "Game/MainWindow.h"
#include "Game/FrameStack.h"
#include "Game/TaskStartup.h"
#include "Game/TaskUtility.h"
#include "Platform/System.h"
#include "FrameMemory.h"

namespace {

i32 NoDraw(GameTask*) { return 0; }
i32 Idle(GameTask*) { return 0; }
Rect g_invalid;
i32 InvalidateEachFrame(GameTask*) {
  InvalidateLayerRect(0, &g_invalid, "bench");
  return 0;
}
class NoShow : public FrameShow {
 public:
  void Show(CDDS*, CDDS*, const Rect*, u32) override {}
};

struct Scene {
  NoShow noShow;
  FrameStack stack;
  CTaskControler controler;
  bool ok = false;

  explicit Scene(plat::PixelLayout layout) {
    DisplayFormat() = {};
    plat::Sys().SetDisplayLayout(layout);
    FrameGate() = kGateInitialised | kGateColourDepth | kGateNoModeSwitch;
    if (OpenMainWindow() != 0) return;
    if (stack.Create(800, 600, 6, 40) != 0) return;
    if (!controler.Init(&stack, GetStandInGuiControls(), GetStandInWidgetRoot())) return;
    controler.SetDrawEnabled(true);
    TaskSystemState& tasks = GetTaskSystemState();
    tasks.controler = &controler;
    tasks.compositor = &stack;
    tasks.frameStack = &stack;
    GetPresentState().show.Set(&noShow);
    controler.GetRootTask()->SetAction(InvalidateEachFrame, 0);
    for (u32 layer = 0; layer < 5; ++layer) {
      GameTask* t = CreateTask(nullptr, "layer");
      t->SetAction(Idle, 0);
      t->SetDrawAction(NoDraw, 0);
      t->SetDrawPriority(GameTask::MakeDrawPriority(layer, 0));
      t->AddFlags(GameTask::kVisible | GameTask::kNoAutoInvalidate);
      controler.AddTask(t, true);
    }
    g_invalid = Rect{0, 0, 800, 600};
    ok = controler.RunFrame() && controler.RunFrame();
  }
  ~Scene() {
    controler.ReleaseAll();
    TaskSystemState& tasks = GetTaskSystemState();
    tasks.controler = nullptr;
    tasks.compositor = nullptr;
    tasks.frameStack = nullptr;
    GetPresentState().show.Set(nullptr);
    stack.Release();
    if (MainWindow()) plat::DestroyWindow(MainWindow());
    CDD::ReleaseDevice();
  }
};

plat::PixelLayout LayoutOf(i64 bits) { return bits == 16 ? plat::PixelLayout::Rgb565 : plat::PixelLayout::Bgrx32; }

void BM_ComposeAndPresent(benchmark::State& state) {
  Scene scene(LayoutOf(state.range(0)));
  if (!scene.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  // A tenth of the screen: 800 x 60.
  g_invalid = state.range(1) == 100 ? Rect{0, 0, 800, 600} : Rect{0, 270, 800, 330};
  for (auto _ : state) {
    if (!scene.controler.RunFrame()) {
      state.SkipWithError("frame failed");
      return;
    }
    PresentFrameStack();
    benchmark::ClobberMemory();
  }
  // The area the last frame recomposed and presented, in pixels (whole = 480000).
  const FrameUpdateList* list = scene.stack.GetPresentList();
  double area = 480000;
  if (list) {
    area = 0;
    for (u32 i = 0; i < list->count; ++i)
      area += double(list->rects[i].right - list->rects[i].left) * (list->rects[i].bottom - list->rects[i].top);
  }
  state.counters["area"] = area;
  state.SetLabel(state.range(1) == 100 ? "whole screen" : "10% of the screen");
}

void BM_FiveFrameMemcpy(benchmark::State& state) {
  const size_t bytes = 800u * 600u * (state.range(0) == 16 ? 2u : 4u);
  std::vector<FrameVector<u8>> frames(6, FrameVector<u8>(bytes, 0x5A));
  for (auto _ : state) {
    for (int i = 0; i < 5; ++i) std::memcpy(frames[i + 1].data(), frames[i].data(), bytes);
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_FiveFrameMemcpy)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposeAndPresent)->Args({32, 100})->Args({32, 10})->Args({16, 100})->Args({16, 10})->Unit(benchmark::kMicrosecond);

// The headless backend's display stand-in, chosen before any static object
// of the engine asks for the backend.
__attribute__((constructor(101))) static void UseHeadlessBackend() { setenv("KELMAR_PLATFORM", "headless", 1); }

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
