// One frame's drawing of each transition family at 800x600 against a memcpy
// of the frame (its own pixel size) measured in the same run, at 32 and 16
// bits. Targets at 32 bits: cross-fade and dissolve at most 2 times the
// memcpy; wipes, slides and blocks at most 2; masks at most 3; zoom,
// melt-down and TV switch-off at most 4. Each runs at every vector level the
// processor has; the table of medians at the end judges the targets at AVX2,
// with a reference row beside them: what reading two frames and writing a
// third costs. Run with --benchmark_repetitions=5.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AppGlobals.h"
#include "Game/EffectControl/Transition/Trans_Mask.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameClock.h"
#include "Game/FrameStack.h"
#include "Game/MainWindow.h"
#include "Game/TaskStartup.h"
#include "Game/TaskUtility.h"
#include "FrameMemory.h"
#include "Platform/System.h"
#include "SimdLevels.h"

namespace {

double NowMicroseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// What the root action starts in the next frame (-1 nothing).
i32 g_start = -1;

i32 RootAction(GameTask*) {
  InvalidateScreen();
  if (g_start >= 1000) MaskBlend2FromMaskFile(2000, 0, 64, 0xFFFFFFFFu);
  else if (g_start >= 0) StartTransitionByNumber(static_cast<u32>(g_start), 2000, 0xFFFFFFFFu);
  g_start = -1;
  return 0;
}

struct Stage {
  FrameStack stack;
  CTaskControler controler;
  CManager manager;
  CObject* scene = nullptr;
  bool ok = false;

  explicit Stage(plat::PixelLayout layout) {
    DisplayFormat() = {};
    plat::Sys().SetDisplayLayout(layout);
    FrameGate() = kGateInitialised | kGateColourDepth | kGateNoModeSwitch;
    if (OpenMainWindow() != 0) return;
    if (stack.Create(800, 600, 6, 40) != 0) return;
    if (!controler.Init(&stack, GetStandInGuiControls(), GetStandInWidgetRoot())) return;
    controler.SetDrawEnabled(true);
    GetTaskSystemState().controler = &controler;
    GetTaskSystemState().compositor = &stack;
    GetTaskSystemState().frameStack = &stack;
    controler.GetRootTask()->SetAction(RootAction, 0);
    if (!manager.Initialize(800, 600, &controler, true, 10)) return;
    CObject* o = manager.CreateObject(1, 0, LayerFlags(1, 2), "bench");
    if (!o || !o->GetTask()) return;
    scene = o;
    o->SetSize(800, 600);
    o->SetImageId(0);
    if (!o->UpdateImage()) return;
    // A picture with detail, so that masks and mosaics have work to do.
    CDDS* f = o->GetPictureFrame(0);
    for (i32 y = 0; y < 600; y += 20) {
      const Rect r{0, y, 800, y + 20};
      f->Cls(static_cast<u32>(0x00102030 + y * 0x00010203), &r);
    }
    o->Invalidate(nullptr);
    ok = controler.RunFrame() && controler.RunFrame();
  }
  ~Stage() {
    KillTransitionAndSlot();
    manager.Release();
    controler.ReleaseAll();
    GetTaskSystemState().controler = nullptr;
    GetTaskSystemState().compositor = nullptr;
    GetTaskSystemState().frameStack = nullptr;
    stack.Release();
    if (MainWindow()) plat::DestroyWindow(MainWindow());
    CDD::ReleaseDevice();
    plat::Sys().SetDisplayLayout(plat::PixelLayout::Bgrx32);
    DisplayFormat() = {};
  }
};

double MemcpyMicroseconds(size_t bytes) {
  FrameVector<u8> a(bytes, 0x5A), b(bytes, 0);
  std::memcpy(b.data(), a.data(), bytes);
  const int rounds = 200;
  const double t0 = NowMicroseconds();
  for (int r = 0; r < rounds; ++r) {
    std::memcpy((r & 1 ? a : b).data(), (r & 1 ? b : a).data(), bytes);
    benchmark::ClobberMemory();
  }
  return (NowMicroseconds() - t0) / rounds;
}

// One frame's memcpy, timed the second time, with both buffers in the cache,
// as the figure beside the draws is meant.
double CachedCopyMicroseconds(void* a, void* b, size_t bytes) {
  std::memcpy(b, a, bytes);
  benchmark::ClobberMemory();
  const double t0 = NowMicroseconds();
  std::memcpy(a, b, bytes);
  benchmark::ClobberMemory();
  return NowMicroseconds() - t0;
}

// The transition's ratio at the level of the benchmark's argument; a target
// of 0 marks a figure given beside the targets (16 bits).
void RunTransition(benchmark::State& state, i32 number, plat::PixelLayout layout, double target) {
  const u32 level = static_cast<u32>(state.range(0));
  const bench_levels::ScopedLevel atLevel(level);
  Stage stage(layout);
  if (!stage.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  g_start = number;
  GetFrameClock().SetFrameTime(0);
  bool ok = stage.controler.RunFrame() && stage.controler.RunFrame();
  // Halfway: 1000 ms of the 2000.
  GetFrameClock().SetFrameTime(100);
  const int steps = number == 48 ? 3 : 10;  // the switch-off lasts 700 ms
  for (int i = 0; i < steps && ok; ++i) ok = stage.controler.RunFrame();
  // The transition stands still from here; every frame is redrawn whole.
  GetFrameClock().SetFrameTime(0);
  GameTask* task = GetTransitionTask();
  if (!ok || !task || !IsTransitionRunning()) {
    state.SkipWithError("transition did not run");
    return;
  }
  const u32 bytes = layout == plat::PixelLayout::Bgrx32 ? 4 : 2;
  const double before = MemcpyMicroseconds(800u * 600u * bytes);
  FrameVector<u8> from(800u * 600u * bytes, 0x5A), to(800u * 600u * bytes, 0);
  double copies = 0;
  // Frames with and without the transition alternate, so that a change of the
  // machine's load falls on both alike; their difference is what the
  // transition adds to a frame: its layer's frame and its draw. Without it the
  // task is hidden on the scene's own layer, so that no layer is pushed for it.
  const u32 order = task->GetDrawPriority();
  const u32 sceneOrder = GameTask::MakeDrawPriority(stage.scene->GetTask()->GetDrawLayer(), 0xFFFFFF);
  double total = 0, base = 0;
  i64 frames = 0;
  for (auto _ : state) {
    double t0 = NowMicroseconds();
    if (!stage.controler.RunFrame()) break;
    total += NowMicroseconds() - t0;
    task->RemoveFlags(GameTask::kVisible);
    SetTaskDrawPriority(task, sceneOrder);
    t0 = NowMicroseconds();
    const bool ran = stage.controler.RunFrame();
    base += NowMicroseconds() - t0;
    SetTaskDrawPriority(task, order);
    task->AddFlags(GameTask::kVisible);
    if (!ran) break;
    // And the memcpy of the frame beside them, under the same load.
    copies += CachedCopyMicroseconds(from.data(), to.data(), to.size());
    ++frames;
    benchmark::ClobberMemory();
  }
  if (frames == 0 || !IsTransitionRunning()) {
    state.SkipWithError("transition ended");
    return;
  }
  const double draw = (total - base) / frames;
  const double copy = copies / frames;
  state.counters["memcpy_before_us"] = before;
  state.counters["memcpy_us"] = copy;
  state.counters["draw_us"] = draw;
  bench_levels::SetRatioCounters(state, level, target, draw / copy);
  char label[64];
  if (target > 0) std::snprintf(label, sizeof label, "%s, target ratio <= %g", SimdLevelName(level), target);
  else std::snprintf(label, sizeof label, "%s, 16 bits", SimdLevelName(level));
  state.SetLabel(label);
}

#define KELMAR_TRANSITION_BENCH(name, number, target)                                                         \
  void BM_##name##32(benchmark::State& s) {                                                                  \
    RunTransition(s, number, plat::PixelLayout::Bgrx32, target);                                \
  }                                                                                                          \
  void BM_##name##16(benchmark::State& s) { RunTransition(s, number, plat::PixelLayout::Rgb565, 0); } \
  BENCHMARK(BM_##name##32)->Unit(benchmark::kMicrosecond)->Apply(bench_levels::AtEveryLevel);                              \
  BENCHMARK(BM_##name##16)->Unit(benchmark::kMicrosecond)->Apply(bench_levels::AtEveryLevel);

KELMAR_TRANSITION_BENCH(CrossFade, 9, 2)
KELMAR_TRANSITION_BENCH(Dissolve, 26, 2)
KELMAR_TRANSITION_BENCH(SmoothCrossFade, 36, 2)
KELMAR_TRANSITION_BENCH(Wave, 0, 2)
KELMAR_TRANSITION_BENCH(SoftEdgeWipe, 5, 2)
KELMAR_TRANSITION_BENCH(SlideIn, 11, 2)
KELMAR_TRANSITION_BENCH(SlideOut, 19, 2)
KELMAR_TRANSITION_BENCH(Scroll, 41, 2)
KELMAR_TRANSITION_BENCH(Dot4x4, 4, 2)
KELMAR_TRANSITION_BENCH(Mosaic, 27, 2)
KELMAR_TRANSITION_BENCH(BoxRolling, 28, 2)
KELMAR_TRANSITION_BENCH(RollFlip, 32, 2)
KELMAR_TRANSITION_BENCH(MaskBlend2, 1000, 3)
KELMAR_TRANSITION_BENCH(Zoom, 37, 4)
KELMAR_TRANSITION_BENCH(MeltDown, 46, 4)
KELMAR_TRANSITION_BENCH(TvPowerSwitch, 48, 4)

// A reference row, no target: the least that a draw reading two frames and
// writing a third costs against the same memcpy (each pixel's colour from one
// and byte 3 from the other, as the rolling box's and the flip's runs take
// them). Their frames cannot come in below it, and above it only by what the
// transition's layer adds.
void BM_ThreeFrameFloor32(benchmark::State& state) {
  // Plain code, the same at every level: shown in the judged level's column.
  const u32 level = static_cast<u32>(state.range(0));
  const size_t pixels = 800u * 600u;
  FrameVector<u32> colour(pixels, 0x00405060u), top(pixels, 0x7F000000u), out(pixels, 0), from(pixels, 1),
      to(pixels, 0);
  double draws = 0, copies = 0;
  i64 frames = 0;
  for (auto _ : state) {
    double t0 = NowMicroseconds();
    // Sixteen bytes a step, the width every x86-64 processor has; the loop is
    // bound by memory, not by its width.
    typedef u32 V4 __attribute__((vector_size(16)));
    for (size_t i = 0; i < pixels; i += 4) {
      V4 c, t;
      std::memcpy(&c, &colour[i], sizeof c);
      std::memcpy(&t, &top[i], sizeof t);
      const V4 v = (c & 0x00FFFFFFu) | (t & 0xFF000000u);
      std::memcpy(&out[i], &v, sizeof v);
    }
    benchmark::ClobberMemory();
    draws += NowMicroseconds() - t0;
    copies += CachedCopyMicroseconds(from.data(), to.data(), to.size() * 4);
    ++frames;
  }
  const double ratio = frames ? (draws / frames) / (copies / frames) : 0;
  state.counters["memcpy_us"] = frames ? copies / frames : 0;
  state.counters["draw_us"] = frames ? draws / frames : 0;
  bench_levels::SetRatioCounters(state, level, 0, ratio);
  state.SetLabel(std::string(SimdLevelName(level)) + ", reference: two frames read, one written");
}
BENCHMARK(BM_ThreeFrameFloor32)->Unit(benchmark::kMicrosecond)->Arg(bench_levels::TargetLevel());

}  // namespace

__attribute__((constructor(101))) static void UseHeadlessBackend() { setenv("KELMAR_PLATFORM", "headless", 1); }

int main(int argc, char** argv) {
  return bench_levels::RunWithRatioTable(argc, argv, "each transition's frame, times a memcpy of the frame (800x600)");
}
