// A stage frame through the display-object manager and the compositor: one
// 800x600 background, three 400x600 bust-ups with alpha and one turned and
// scaled object, composed into an 800x600 frame at 32 bits. Each figure is
// also given as a ratio to five memcpy calls of the frame measured in the
// same run. Targets: the whole frame recomposed at most 4 times the five
// memcpy calls; a frame in which one bust-up moves by 10 pixels (only its
// rectangles recomposed) at most 1.5 times. Each runs at every vector level the
// processor has; the table of medians at the end judges the targets at AVX2.
// Run with --benchmark_repetitions=5.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AppGlobals.h"
#include "Game/FrameStack.h"
#include "Game/MainWindow.h"
#include "Game/TaskStartup.h"
#include "Game/TaskUtility.h"
#include "Platform/System.h"
#include "SimdLevels.h"

namespace {

// Microseconds on the monotonic clock (<chrono> does not build under the engine's character set).
double NowMicroseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

bool g_invalidateAll = false;
CObject* g_mover = nullptr;
int g_step = 0;

i32 RootAction(GameTask*) {
  if (g_invalidateAll) InvalidateScreen();
  if (g_mover) {
    Point p;
    g_mover->GetPosition(&p);
    g_mover->SetPosition(p.x + ((g_step++ & 1) ? -10 : 10), p.y);
    g_mover->AddState(CObject::kStateGeometry);
  }
  return 0;
}

CObject* MakeObject(CManager& m, u32 id, u32 layer, u32 priority, i32 w, i32 h, u32 pixel, bool alpha) {
  CObject* o = m.CreateObject(id, priority, LayerFlags(layer, 2), "bench");
  if (!o) return nullptr;
  o->SetSize(w, h);
  o->SetImageId(alpha ? 1 : 0);
  if (!o->UpdateImage()) return nullptr;
  CDDS* f = o->GetPictureFrame(0);
  f->Cls(pixel, nullptr);
  if (alpha) {
    // A soft edge: transparent at the sides, opaque in the middle.
    u8* a = f->GetAlpha();
    for (i32 y = 0; y < h; ++y)
      for (i32 x = 0; x < w; ++x) {
        const i32 d = std::min(x, w - 1 - x);
        a[y * static_cast<i32>(f->GetAlphaPitch()) + x] = static_cast<u8>(d >= 64 ? 255 : d * 4);
      }
  }
  o->Invalidate(nullptr);
  return o;
}

struct Stage {
  FrameStack stack;
  CTaskControler controler;
  CManager manager;
  CObject* bustups[3] = {};
  bool ok = false;

  Stage() {
    DisplayFormat() = {};
    plat::Sys().SetDisplayLayout(plat::PixelLayout::Bgrx32);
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
    if (!MakeObject(manager, 1, 1, 0, 800, 600, 0x00304050, false)) return;
    for (u32 i = 0; i < 3; ++i) {
      bustups[i] = MakeObject(manager, 11 + i, 2, i, 400, 600, 0x00A08070 + i * 0x10, true);
      if (!bustups[i]) return;
      bustups[i]->SetPosition(static_cast<i32>(i) * 200, 0);
    }
    CObject* turned = MakeObject(manager, 20, 3, 0, 200, 200, 0x00F0E0D0, true);
    if (!turned) return;
    turned->SetPosition(600, 150);
    turned->SetAnchor(0x5);
    turned->SetAngle(300);
    turned->SetScale(120, 120);
    turned->SetOpacity(200);
    ok = controler.RunFrame() && controler.RunFrame() && controler.RunFrame();
  }
  ~Stage() {
    g_mover = nullptr;
    manager.Release();
    controler.ReleaseAll();
    GetTaskSystemState().controler = nullptr;
    GetTaskSystemState().compositor = nullptr;
    GetTaskSystemState().frameStack = nullptr;
    stack.Release();
    if (MainWindow()) plat::DestroyWindow(MainWindow());
    CDD::ReleaseDevice();
  }
};

// Microseconds of five memcpy calls of an 800x600 32-bit frame, chained over six buffers.
double FiveMemcpyMicroseconds() {
  const size_t bytes = 800u * 600u * 4u;
  std::vector<std::vector<u8>> frames(6, std::vector<u8>(bytes, 0x5A));
  for (int i = 0; i < 5; ++i) std::memcpy(frames[i + 1].data(), frames[i].data(), bytes);
  const int rounds = 200;
  const double t0 = NowMicroseconds();
  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i < 5; ++i) std::memcpy(frames[i + 1].data(), frames[i].data(), bytes);
    benchmark::ClobberMemory();
  }
  return (NowMicroseconds() - t0) / rounds;
}

void RunStage(benchmark::State& state, bool whole) {
  const u32 level = static_cast<u32>(state.range(0));
  const bench_levels::ScopedLevel atLevel(level);
  Stage stage;
  if (!stage.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  g_invalidateAll = whole;
  g_mover = whole ? nullptr : stage.bustups[1];
  const double before = FiveMemcpyMicroseconds();
  // The five memcpy calls run beside each frame, under the same load: timed
  // the second time, with the buffers in the cache as in the separate figure.
  const size_t bytes = 800u * 600u * 4u;
  std::vector<std::vector<u8>> copies(6, std::vector<u8>(bytes, 0x5A));
  auto five = [&] {
    for (int i = 0; i < 5; ++i) std::memcpy(copies[i + 1].data(), copies[i].data(), bytes);
    benchmark::ClobberMemory();
  };
  double total = 0, copied = 0, fastest = 1e30, fastestCopy = 1e30;
  i64 frames = 0;
  for (auto _ : state) {
    double t0 = NowMicroseconds();
    if (!stage.controler.RunFrame()) {
      state.SkipWithError("frame failed");
      break;
    }
    const double frame = NowMicroseconds() - t0;
    total += frame;
    fastest = std::min(fastest, frame);
    five();
    t0 = NowMicroseconds();
    five();
    const double copy = NowMicroseconds() - t0;
    copied += copy;
    fastestCopy = std::min(fastestCopy, copy);
    ++frames;
    benchmark::ClobberMemory();
  }
  g_invalidateAll = false;
  g_mover = nullptr;
  if (frames == 0) return;
  const double memcpy5 = copied / frames;
  state.counters["memcpy5_before_us"] = before;
  state.counters["memcpy5_us"] = memcpy5;
  bench_levels::SetRatioCounters(state, level, whole ? 4 : 1.5, (total / frames) / memcpy5);
  // The fastest frame against the fastest five copies: less moved by other
  // work on a shared machine than the means.
  state.counters["frame_min_us"] = fastest;
  state.counters["memcpy5_min_us"] = fastestCopy;
  state.counters["ratio_min"] = fastest / fastestCopy;
  char label[64];
  std::snprintf(label, sizeof label, "%s, %s", SimdLevelName(level),
                whole ? "whole frame (target ratio <= 4)" : "one bust-up moved 10 px (target ratio <= 1.5)");
  state.SetLabel(label);
}

void BM_StageWholeFrame(benchmark::State& state) { RunStage(state, true); }
void BM_StageOneBustupMoves(benchmark::State& state) { RunStage(state, false); }

}  // namespace

BENCHMARK(BM_StageWholeFrame)->Unit(benchmark::kMicrosecond)->Apply(bench_levels::AtEveryLevel);
BENCHMARK(BM_StageOneBustupMoves)->Unit(benchmark::kMicrosecond)->Apply(bench_levels::AtEveryLevel);

__attribute__((constructor(101))) static void UseHeadlessBackend() { setenv("KELMAR_PLATFORM", "headless", 1); }

int main(int argc, char** argv) {
  return bench_levels::RunWithRatioTable(argc, argv, "the stage frame, times five memcpy calls of the frame (800x600, 32-bit)");
}
