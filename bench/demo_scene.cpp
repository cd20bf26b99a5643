// The demo's busiest scene as one frame: the room background read from the
// built demo data, two 400x600 figures with soft alpha edges where the
// bust-ups stand, and the mask wipe of mask 1 halfway through, composed at 32
// bits. The figure is the median frame time against five memcpy calls of an
// 800x600 32-bit frame measured in the same run. The text window's typing is
// not part of the scene yet (the text window is not in this build).
// Measured on the shared build machine (RelWithDebInfo, loaded): median frame
// 2.7 ms against 0.38 to 0.42 ms for the five memcpy calls, a ratio of 6.3 to 7.1.
// Start-up to the first frame, measured by the demo walk (headless, the
// program starting in the built demo install, wall clock to the first
// presented frame): about 100 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AppGlobals.h"
#include "Game/EffectControl/Transition/Trans_Mask.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameClock.h"
#include "Game/FrameStack.h"
#include "Game/MainWindow.h"
#include "Game/PictureById.h"
#include "Game/TaskStartup.h"
#include "Game/TaskUtility.h"
#include "LibGaf/GafFormat.h"
#include "LibGame/DataCache.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/PictureTypeCheck.h"
#include "Platform/System.h"
#include "FrameMemory.h"

namespace {

double NowMicroseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

bool g_startWipe = false;

i32 RootAction(GameTask*) {
  InvalidateScreen();
  if (g_startWipe) MaskBlend2FromMaskFile(2000, 1, 64, 0xFFFFFFFFu);
  g_startWipe = false;
  return 0;
}

CObject* Figure(CManager& m, u32 id, i32 x, u32 pixel) {
  CObject* o = m.CreateObject(id, id, LayerFlags(2, 2), "figure");
  if (!o) return nullptr;
  o->SetSize(400, 600);
  o->SetImageId(1);
  if (!o->UpdateImage()) return nullptr;
  CDDS* f = o->GetPictureFrame(0);
  f->Cls(pixel, nullptr);
  u8* a = f->GetAlpha();
  for (i32 y = 0; y < 600; ++y)
    for (i32 px = 0; px < 400; ++px) {
      const i32 d = std::min(px, 399 - px);
      a[y * static_cast<i32>(f->GetAlphaPitch()) + px] = static_cast<u8>(d >= 64 ? 255 : d * 4);
    }
  o->SetPosition(x, 0);
  o->Invalidate(nullptr);
  return o;
}

struct Scene {
  DataCache cache;
  FrameStack stack;
  CTaskControler controler;
  CManager manager;
  bool ok = false;

  Scene() {
    DisplayFormat() = {};
    plat::Sys().SetDisplayLayout(plat::PixelLayout::Bgrx32);
    FrameGate() = kGateInitialised | kGateColourDepth | kGateNoModeSwitch;
    std::snprintf(DataFolder(), sizeof DataFolder(), "%s/HD/", KELMAR_DEMO_DATA);
    if (!InitImageCodecs(&cache)) return;
    SetPictureKeyName(gaf::kPictureKeyName);
    if (OpenMainWindow() != 0) return;
    if (stack.Create(800, 600, 6, 40) != 0) return;
    if (!controler.Init(&stack, GetStandInGuiControls(), GetStandInWidgetRoot())) return;
    controler.SetDrawEnabled(true);
    GetTaskSystemState().controler = &controler;
    GetTaskSystemState().compositor = &stack;
    GetTaskSystemState().frameStack = &stack;
    controler.GetRootTask()->SetAction(RootAction, 0);
    if (!manager.Initialize(800, 600, &controler, true, 10)) return;
    CObject* bg = manager.CreateObject(1, 0, LayerFlags(1, 2), "room");
    if (!bg) return;
    bg->SetSize(800, 600);
    bg->SetImageId(0);
    if (!bg->UpdateImage() || !LoadBgPicture(bg->GetPictureFrame(0), 64)) return;
    bg->Invalidate(nullptr);
    if (!Figure(manager, 11, 0, 0x00E0C0B0) || !Figure(manager, 12, 400, 0x00B0C0E0)) return;
    ok = controler.RunFrame() && controler.RunFrame();
  }
  ~Scene() {
    KillTransitionAndSlot();
    manager.Release();
    controler.ReleaseAll();
    GetTaskSystemState().controler = nullptr;
    GetTaskSystemState().compositor = nullptr;
    GetTaskSystemState().frameStack = nullptr;
    stack.Release();
    if (MainWindow()) plat::DestroyWindow(MainWindow());
    CDD::ReleaseDevice();
    ReleaseImageCodecs();
    cache.Clear();
  }
};

double FiveMemcpyMicroseconds() {
  const size_t bytes = 800u * 600u * 4u;
  std::vector<FrameVector<u8>> frames(6, FrameVector<u8>(bytes, 0x5A));
  for (int i = 0; i < 5; ++i) std::memcpy(frames[i + 1].data(), frames[i].data(), bytes);
  const int rounds = 100;
  const double t0 = NowMicroseconds();
  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i < 5; ++i) std::memcpy(frames[i + 1].data(), frames[i].data(), bytes);
    benchmark::ClobberMemory();
  }
  return (NowMicroseconds() - t0) / rounds;
}

void BM_DemoBusiestScene(benchmark::State& state) {
  Scene scene;
  if (!scene.ok) {
    state.SkipWithError("set-up failed (is the demo data built?)");
    return;
  }
  g_startWipe = true;
  GetFrameClock().SetFrameTime(0);
  bool ok = scene.controler.RunFrame() && scene.controler.RunFrame();
  GetFrameClock().SetFrameTime(100);
  for (int i = 0; i < 10 && ok; ++i) ok = scene.controler.RunFrame();
  // Halfway through the wipe, which stands still from here; every frame is composed whole.
  GetFrameClock().SetFrameTime(0);
  if (!ok || !IsTransitionRunning()) {
    state.SkipWithError("the wipe did not run");
    return;
  }
  const double copy = FiveMemcpyMicroseconds();
  std::vector<double> times;
  for (auto _ : state) {
    const double t0 = NowMicroseconds();
    if (!scene.controler.RunFrame()) {
      state.SkipWithError("frame failed");
      return;
    }
    times.push_back(NowMicroseconds() - t0);
    benchmark::ClobberMemory();
  }
  if (times.empty()) return;
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  const double median = times[times.size() / 2];
  state.counters["median_frame_us"] = median;
  state.counters["memcpy5_us"] = copy;
  state.counters["ratio"] = median / copy;
}
BENCHMARK(BM_DemoBusiestScene)->Unit(benchmark::kMicrosecond);

}  // namespace

__attribute__((constructor(101))) static void UseHeadlessBackend() { setenv("KELMAR_PLATFORM", "headless", 1); }

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
