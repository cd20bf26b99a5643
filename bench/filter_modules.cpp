// One 800x600 frame through the filter modules against a memcpy of the frame
// measured in the same run (32 bits): a full-screen hue and saturation filter
// whose numbers change every frame, at most 6 times the memcpy; the trail
// blur module, at most 3 times, at every vector level the processor has
// (its table of medians at the end; the target is judged at AVX2). Run with
// --benchmark_repetitions=5.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "Game/AdvObject/Module/Aom_ActiveFilter.h"
#include "Game/AdvObject/Module/Aom_Filter.h"
#include "LibDx/DD.h"
#include "LibDx/DDS.h"
#include "Platform/System.h"
#include "FrameMemory.h"
#include "SimdLevels.h"

namespace {

constexpr i32 kW = 800, kH = 600;

double NowMicroseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Returns the mean time of one copy over 200 rounds. One copy runs before the clock starts, so
// that both buffers are already in use. After that the direction alternates: even rounds copy a
// into b, odd rounds copy b back into a.
double MemcpyMicroseconds(size_t bytes) {
  FrameVector<u8> a(bytes, 0x5A), b(bytes, 0);
  std::memcpy(b.data(), a.data(), bytes);
  const int rounds = 200;
  const double t0 = NowMicroseconds();
  for (int r = 0; r < rounds; ++r) {
    std::memcpy((r & 1 ? a : b).data(), (r & 1 ? b : a).data(), bytes);
    // Nothing reads the copied bytes, so without this barrier the compiler could drop the copies.
    benchmark::ClobberMemory();
  }
  return (NowMicroseconds() - t0) / rounds;
}

// Brings up the display for one benchmark run and tears it down again. The && chain stops at the
// first step that fails and leaves ok false, so callers must test ok before they touch frame or
// scratch.
struct Device {
  CDDS screen, frame, scratch;
  bool ok = false;
  Device() {
    // The display format is global, so it is cleared here and again in the destructor; each run
    // then starts from the same state.
    DisplayFormat() = {};
    plat::Sys().SetDisplayLayout(plat::PixelLayout::Bgrx32);
    ok = CDD::Init(nullptr) && screen.CreatePrimarySurface(0) && CDDS::SetupDisplayFormat() &&
         frame.CreateSurface(kW, kH, DDSCAPS_SYSTEMMEMORY, kNoColorKey) &&
         scratch.CreateSurface(kW, kH, DDSCAPS_SYSTEMMEMORY, kNoColorKey);
    if (!ok) return;
    // A picture with detail in every channel.
    u8* bits;
    i32 pitch;
    if (!frame.Lock(&bits, &pitch, nullptr)) {
      ok = false;
      return;
    }
    for (i32 y = 0; y < kH; ++y)
      for (i32 x = 0; x < kW; ++x) {
        // Each channel wraps at 256 at its own slope. At x = 100, y = 60 red is 300 & 255 = 44,
        // green is 44 and blue is 160, which gives 0x2C2CA0.
        const u32 v = static_cast<u32>(((x * 3) & 255) << 16 | ((y * 5) & 255) << 8 | ((x + y) & 255));
        std::memcpy(bits + y * pitch + x * 4, &v, 4);
      }
    frame.Unlock(nullptr);
  }
  ~Device() {
    // The surfaces go before the device that they were created on.
    frame.Release();
    scratch.Release();
    screen.Release();
    CDD::ReleaseDevice();
    DisplayFormat() = {};
  }
};

// Turns the summed draw time into a multiple of the memcpy: 5000us over 10 frames is 500us a draw,
// and with a copy of 100us the ratio is 5. With no frames it returns early, which avoids a
// division by zero and leaves the counters unset.
void Report(benchmark::State& state, double total, i64 frames, const char* target) {
  if (frames == 0) return;
  const double copy = MemcpyMicroseconds(static_cast<size_t>(kW) * kH * 4);
  const double draw = total / static_cast<double>(frames);
  state.counters["memcpy_us"] = copy;
  state.counters["draw_us"] = draw;
  state.counters["ratio"] = draw / copy;
  state.SetLabel(target);
}

void BM_HueSaturationOverTime(benchmark::State& state) {
  const u32 level = static_cast<u32>(state.range(0));
  const bench_levels::ScopedLevel atLevel(level);
  Device device;
  if (!device.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  CModule_Filter_HueSatura module;
  const Rect all{0, 0, kW, kH};
  double total = 0;
  i64 frames = 0;
  for (auto _ : state) {
    // Opacity 256, Normal (in place), then hue and saturation of this frame.
    const i16 hue = static_cast<i16>(frames % 256), saturation = static_cast<i16>(frames % 200 - 100);
    u8 block[8] = {0x00, 0x01, 0x00, 0x00};
    std::memcpy(block + 4, &hue, 2);
    std::memcpy(block + 6, &saturation, 2);
    // SetParam is inside the timed span, so whatever the module prepares for new numbers counts
    // towards the frame. Filling the block does not.
    const double t0 = NowMicroseconds();
    module.SetParam(block, sizeof block);
    module.Draw(&device.frame, nullptr, 0, &device.scratch, nullptr, 0, &all, nullptr);
    total += NowMicroseconds() - t0;
    ++frames;
    benchmark::ClobberMemory();
  }
  Report(state, total, frames, SimdLevelName(level));
  // Report sets the ratio only when frames were drawn, hence the same test here.
  if (frames > 0) bench_levels::SetRatioCounters(state, level, 6, state.counters["ratio"]);
}

void BM_TrailBlur(benchmark::State& state) {
  const u32 level = static_cast<u32>(state.range(0));
  const bench_levels::ScopedLevel atLevel(level);
  Device device;
  if (!device.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  CModule_ActiveFilter_Blur module;
  // A long time, weight 96 -> 160.
  const u8 block[8] = {0x40, 0x42, 0x0F, 0x00, 96, 0, 160, 0};
  // The first four bytes are 1,000,000 in little-endian order. At 16 for each Update that is
  // 62,500 calls.
  if (!module.SetParam(block, sizeof block) || !module.Restore()) {
    state.SkipWithError("module set-up failed");
    return;
  }
  const Rect all{0, 0, kW, kH};
  // Drawn before the loop, so this different first frame stays out of the total.
  module.Draw(&device.frame, nullptr, 0, &device.scratch, nullptr, 0, &all, nullptr);  // the first, full weight
  double total = 0;
  i64 frames = 0;
  for (auto _ : state) {
    const double t0 = NowMicroseconds();
    module.Update(16);
    module.Draw(&device.frame, nullptr, 0, &device.scratch, nullptr, 0, &all, nullptr);
    total += NowMicroseconds() - t0;
    ++frames;
    benchmark::ClobberMemory();
  }
  Report(state, total, frames, SimdLevelName(level));
  if (frames > 0) bench_levels::SetRatioCounters(state, level, 3, state.counters["ratio"]);
}

// Both bodies read range(0) as the vector level, so Apply has to register each of them with that
// argument.
BENCHMARK(BM_HueSaturationOverTime)->Unit(benchmark::kMicrosecond)->Apply(bench_levels::AtEveryLevel);
BENCHMARK(BM_TrailBlur)->Unit(benchmark::kMicrosecond)->Apply(bench_levels::AtEveryLevel);

}  // namespace

// Priority 101 runs ahead of ordinary static constructors, so the variable is in place before one
// of them could read it. The last argument replaces a value already in the environment.
__attribute__((constructor(101))) static void UseHeadlessBackend() { setenv("KELMAR_PLATFORM", "headless", 1); }

int main(int argc, char** argv) {
  return bench_levels::RunWithRatioTable(argc, argv, "each module's frame, times a memcpy of the frame (800x600, 32-bit)");
}
