// Every image filter on a full 800x600 32-bit frame (source to a separate
// destination, through the public entry points with their locking), at every
// vector level the processor has, beside a memcpy of the same frame in the
// same run; the ratio table (medians of the repetitions, one column per
// level) against the targets is printed at the end. A target is met when it
// is met at the AVX2 level. Run with --benchmark_repetitions=5.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "LibDx/DDS.h"
#include "LibFilter/Brightness.h"
#include "LibFilter/BrightnessInvert.h"
#include "LibFilter/GrayScale.h"
#include "LibFilter/HueSaturation.h"
#include "LibFilter/LensFlare.h"
#include "LibFilter/Monotone.h"
#include "LibFilter/Mosaic.h"
#include "LibFilter/Negative.h"
#include "LibFilter/RandomNoise.h"
#include "LibFilter/RasterScroll.h"
#include "LibFilter/Replace.h"
#include "LibFilter/Smooth.h"
#include "LibFilter/Zigzag.h"
#include "Platform/System.h"
#include "FrameMemory.h"
#include "SimdLevels.h"

namespace {

constexpr i32 kW = 800, kH = 600;

// The surfaces, maps and palettes that the filter runs share. The constructor has no benchmark
// state to report a failure to, so it ends the program when a surface cannot be made.
struct Scene {
  CDDS screen, src, dst;
  FrameVector<u8> a, b;  // the memcpy pair, the frame's size
  std::vector<u8> phaseMap = std::vector<u8>(kW * kH);
  // Two signed bytes for each pixel, which is why its rows are kW * 2 bytes apart wherever it is
  // passed on.
  std::vector<i8> dirMap = std::vector<i8>(kW * kH * 2);
  std::vector<i32> rows = std::vector<i32>(kH);
  u8 palette[1024], ramp[1024], scattered[1024];

  Scene() {
    plat::Sys().SetDisplayLayout(plat::PixelLayout::Bgrx32);
    if (!CDD::Init(nullptr) || !screen.CreatePrimarySurface(0) || !CDDS::SetupDisplayFormat() ||
        !src.CreateSurface(kW, kH, 0, kNoColorKey) || !dst.CreateSurface(kW, kH, 0, kNoColorKey)) {
      std::fprintf(stderr, "no surfaces\n");
      std::abort();
    }
    // A picture-like frame: smooth gradients and soft rings with mild noise.
    u8* bits;
    i32 pitch;
    src.Lock(&bits, &pitch, nullptr);
    u32 seed = 12345;
    for (i32 y = 0; y < kH; ++y)
      for (i32 x = 0; x < kW; ++x) {
        // A linear congruential step from a fixed seed, so the picture is the same on every run.
        // The noise comes from bits 16 to 18, because the low bits of such a generator repeat
        // after a short period.
        seed = seed * 1103515245u + 12345u;
        const u32 noise = (seed >> 16) & 7;
        // Left of or above the centre the difference wraps around as unsigned, but its square
        // modulo 2^32 is still right. At x = 0, y = 0 the sum is 160000 + 90000 = 250000; shifted
        // by 9 it is 488, and the mask leaves 232.
        const u32 dx = static_cast<u32>(x - 400), dy = static_cast<u32>(y - 300);
        const u32 ring = ((dx * dx + dy * dy) >> 9) & 0xFF;
        u8* p = bits + y * pitch + 4 * x;
        // The mask lets bright values wrap: at x = 799 the gradient is 254, and noise of 7 turns
        // it into 5.
        p[0] = static_cast<u8>((x * 255 / kW + noise) & 0xFF);
        p[1] = static_cast<u8>((y * 255 / kH + ring / 4 + noise) & 0xFF);
        p[2] = static_cast<u8>((ring + noise) & 0xFF);
        p[3] = 0;
      }
    src.Unlock(nullptr);
    // Sized by the surface's pitch and not by kW * 4, so the memcpy moves as many bytes as the
    // surface's rows take up, padding included. Filling both vectors also touches their pages
    // before a copy is timed.
    a.assign(static_cast<size_t>(pitch) * kH, 1);
    b.assign(a.size(), 0);
    // The | 1 makes each entry odd, so none is zero: x = 1, y = 1 gives 8 | 1 = 9.
    for (i32 y = 0; y < kH; ++y)
      for (i32 x = 0; x < kW; ++x) phaseMap[y * kW + x] = static_cast<u8>((x * 3 + y * 5) | 1);
    MakeRadialDirectionMap(dirMap.data(), kW * 2, kW, kH, 400, 300);
    MakeRasterScrollOffsets(rows.data(), kH, 0, 700, 12);
    for (int i = 0; i < 256; ++i) {
      // A straight line for each channel: entry 200 is 200, 150, 100.
      palette[4 * i] = static_cast<u8>(i);
      palette[4 * i + 1] = static_cast<u8>(i * 3 / 4);
      palette[4 * i + 2] = static_cast<u8>(i / 2);
      palette[4 * i + 3] = 0;
      const int mid[3] = {0xA0, 0x70, 0x40};
      for (int c = 0; c < 3; ++c) {
        // Two straight pieces that meet at the middle colour. For the first channel, entry 64 is
        // 160 * 64 / 127 = 80, entries 127 and 128 are both 160, and entry 255 is 255.
        ramp[4 * i + c] = static_cast<u8>(i < 128 ? mid[c] * i / 127 : mid[c] + (255 - mid[c]) * (i - 128) / 127);
        // The multipliers are 97, 135 and 173, and the cast keeps the low byte, so neighbouring
        // entries lie far apart: entry 1 is 97, 148, 199 and entry 2 is 194, 27, 116. The
        // multipliers are odd, so each channel still takes every byte value once.
        scattered[4 * i + c] = static_cast<u8>(i * (97 + 38 * c) + 13 * c);
      }
      ramp[4 * i + 3] = scattered[4 * i + 3] = 0;
    }
  }
};

// Built on the first call, from inside a benchmark, so a run that selects no benchmark never
// creates the surfaces.
Scene& GetScene() {
  static Scene scene;
  return scene;
}

// One row of the table. The target is the highest allowed multiple of the memcpy; with 0 the row
// is printed but not judged.
struct Entry {
  std::string name;
  double target;  // 0: no target
  std::function<void(Scene&)> run;
};

// The order here is the order of registration and of the printed rows. The name together with the
// level is the key under which main finds the samples again, so names must be unique. The in-place
// noise entries pass dst as both source and destination, so they work on what earlier runs left
// there.
std::vector<Entry> Entries() {
  return {
      {"Negative", 4, [](Scene& s) { FilterNegative(&s.dst, nullptr, &s.src, nullptr, nullptr); }},
      {"Brightness", 4, [](Scene& s) { FilterBrightness(&s.dst, nullptr, &s.src, nullptr, nullptr, -40); }},
      {"HueSaturation", 4,
       [](Scene& s) { FilterHueSaturation(&s.dst, nullptr, &s.src, nullptr, nullptr, 40, -100); }},
      {"BrightnessInvert", 4, [](Scene& s) { FilterBrightnessInvert(&s.dst, nullptr, &s.src, nullptr, nullptr); }},
      {"GrayScale", 4, [](Scene& s) { FilterGrayScale(&s.dst, nullptr, &s.src, nullptr, nullptr); }},
      {"Monotone", 4, [](Scene& s) { FilterMonotone(&s.dst, nullptr, &s.src, nullptr, nullptr, s.palette); }},
      // A ramp from black through a colour to white, as the game's palettes are.
      {"Monotone/ramp", 4, [](Scene& s) { FilterMonotone(&s.dst, nullptr, &s.src, nullptr, nullptr, s.ramp); }},
      // A table of no simple form: read entry by entry.
      {"Monotone/scattered", 0,
       [](Scene& s) { FilterMonotone(&s.dst, nullptr, &s.src, nullptr, nullptr, s.scattered); }},
      {"RandomNoise/gray/Normal/128", 2,
       [](Scene& s) { FilterRandomNoise(&s.dst, nullptr, &s.src, nullptr, false, 128, 1234, 0); }},
      {"RandomNoise/gray/Add/256", 2,
       [](Scene& s) { FilterRandomNoise(&s.dst, nullptr, &s.src, nullptr, false, 256, 1234, 1); }},
      {"RandomNoise/colour/Normal/128", 2,
       [](Scene& s) { FilterRandomNoise(&s.dst, nullptr, &s.src, nullptr, true, 128, 1234, 0); }},
      // At 128 Normal is the bytes' mean, a shorter form; 100 shows the general one.
      {"RandomNoise/gray/Normal/100", 2,
       [](Scene& s) { FilterRandomNoise(&s.dst, nullptr, &s.src, nullptr, false, 100, 1234, 0); }},
      {"RandomNoise/colour/Normal/100", 2,
       [](Scene& s) { FilterRandomNoise(&s.dst, nullptr, &s.src, nullptr, true, 100, 1234, 0); }},
      {"RandomNoise/colour/in-place/100", 2,
       [](Scene& s) { FilterRandomNoise(&s.dst, nullptr, &s.dst, nullptr, true, 100, 1234, 0); }},
      // The noise as the active filter draws it: in place on the frame (Normal, 128).
      {"RandomNoise/gray/in-place", 2,
       [](Scene& s) { FilterRandomNoise(&s.dst, nullptr, &s.dst, nullptr, false, 128, 1234, 0); }},
      {"RandomNoise/colour/in-place", 2,
       [](Scene& s) { FilterRandomNoise(&s.dst, nullptr, &s.dst, nullptr, true, 128, 1234, 0); }},
      {"Smooth/6x6", 8, [](Scene& s) { FilterSmooth(&s.dst, nullptr, &s.src, nullptr, 6, 6); }},
      {"Smooth/6x6/in-place", 0, [](Scene& s) { FilterSmooth(nullptr, nullptr, &s.src, nullptr, 6, 6); }},
      {"Smooth/1x1", 0, [](Scene& s) { FilterSmooth(&s.dst, nullptr, &s.src, nullptr, 1, 1); }},
      {"Mosaic/8x8", 0, [](Scene& s) { FilterMosaic(&s.dst, nullptr, &s.src, nullptr, 8, 8); }},
      {"RasterScroll", 0, [](Scene& s) { FilterRasterScroll(&s.dst, nullptr, &s.src, nullptr, s.rows.data()); }},
      {"Replace", 0,
       [](Scene& s) {
         FilterReplace(&s.dst, nullptr, &s.src, nullptr, s.phaseMap.data(), kW, nullptr, 6 << 16, 4 << 16, 5000);
       }},
      {"ReplaceDirectional", 0,
       [](Scene& s) {
         FilterReplaceDirectional(&s.dst, nullptr, &s.src, nullptr, s.phaseMap.data(), kW, s.dirMap.data(), kW * 2,
                                  8 << 16, 5000);
       }},
      {"Zigzag", 0,
       [](Scene& s) { FilterZigzag(&s.dst, nullptr, &s.src, nullptr, 400, 300, 5 << 16, 5 << 16, 30 << 16, 777); }},
  };
}

}  // namespace

int main(int argc, char** argv) {
  using namespace bench_levels;
  benchmark::Initialize(&argc, argv);
  SelectNoiseTables(true);
  // This run supplies the divisor of every ratio, and main looks it up by this exact name.
  benchmark::RegisterBenchmark("memcpy/frame", [](benchmark::State& st) {
    Scene& s = GetScene();
    for (auto _ : st) {
      std::memcpy(s.b.data(), s.a.data(), s.a.size());
      benchmark::ClobberMemory();
    }
  })->Unit(benchmark::kMicrosecond);
  const std::vector<Entry> entries = Entries();
  const std::vector<u32> levels = Levels();
  for (const Entry& e : entries)
    for (u32 level : levels) {
      // The body runs later, in RunSpecifiedBenchmarks, when the loop variables are gone. It
      // therefore captures its own copies of the filter and the level.
      benchmark::RegisterBenchmark(At(e.name, level).c_str(), [run = e.run, level](benchmark::State& st) {
        // Fetched before the level changes, so if this call builds the scene, it does so at the
        // level in force until then.
        Scene& s = GetScene();
        SetSimdLevel(level);
        for (auto _ : st) {
          run(s);
          benchmark::ClobberMemory();
        }
        // Puts the highest supported level back, so that this run's level does not carry over to
        // whatever runs next.
        SetSimdLevel(GetSupportedSimdLevel());
      })->Unit(benchmark::kMicrosecond);
    }
  Samples samples;
  SampleReporter reporter(&samples, [](const benchmark::BenchmarkReporter::Run& r, double* v) {
    *v = r.GetAdjustedRealTime();
    return true;
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // The benchmarks are registered in microseconds and the adjusted time follows that unit, so mc
  // holds microseconds, and so does ns below. The ratios do not depend on the unit, but the last
  // line of the output does.
  double mc = 0;
  // A --benchmark_filter that leaves out the memcpy leaves no divisor, so no table is printed.
  if (!samples.Median("memcpy/frame", &mc)) return 0;
  const u32 targetLevel = TargetLevel();
  std::printf("\ntimes memcpy of the frame (800x600, 32-bit), median of %zu run(s); a target is judged at %s\n",
              samples.Count("memcpy/frame"), SimdLevelName(targetLevel));
  std::printf("%-30s", "filter");
  for (u32 level : levels) std::printf(" %10s", SimdLevelName(level));
  std::printf(" %7s\n", "target");
  int misses = 0;
  for (const Entry& e : entries) {
    std::printf("%-30s", e.name.c_str());
    // Stays -1 when there is no sample at the target level. The row then shows "?" in place of a
    // verdict and does not count as a miss.
    double atTarget = -1;
    for (u32 level : levels) {
      double ns;
      if (samples.Median(At(e.name, level), &ns)) {
        std::printf(" %10.2f", ns / mc);
        if (level == targetLevel) atTarget = ns / mc;
      } else {
        std::printf(" %10s", "-");
      }
    }
    if (e.target > 0 && atTarget >= 0) {
      // Compares the unrounded ratio. With a target of 4, a ratio of 4.004 prints as 4.00 and is
      // still a MISS.
      const bool ok = atTarget <= e.target;
      misses += !ok;
      std::printf(" %7.0f %s\n", e.target, ok ? "ok" : "MISS");
    } else {
      std::printf(" %7s\n", e.target > 0 ? "?" : "-");
    }
  }
  std::printf("memcpy of the frame: %.0fus; %d target(s) missed at %s\n", mc, misses, SimdLevelName(targetLevel));
  // Misses show only in the table; the exit status is 0 either way.
  return 0;
}
