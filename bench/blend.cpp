// Blend kernels at 800x600 against memcpy of the frame and pixman's nearest
// operators, each of ours at every vector level the processor has; the ratio
// table (medians of the repetitions, one column per level) is printed at the
// end of the run. A target is met when it is met at the AVX2 level. Run with
// --benchmark_repetitions=5.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <cstdlib>

#include "LibDx/BlendBlt.h"
#include "LibDx/BlendParams.h"
#include "LibDx/DDS.h"
#include "LibDx/BlendRows.h"
#include "LibDx/BlitLoops.h"
#include "LibDx/CpuFeatures.h"
#include "LibDx/TransformBlt.h"
#include "Platform/System.h"
#include "SimdLevels.h"

namespace {

// Every surface, buffer, mask and composite below has this size, so a figure in Mpix/s means the
// same in each row of the table.
constexpr int kW = 800, kH = 600;
// 800 x 600 = 480000 pixels, credited to each iteration whatever the kernel skips or clips.
constexpr i64 kPixels = static_cast<i64>(kW) * kH;

// Buffers of the memcpy and pixman runs; our kernels draw on the surfaces of Display instead. The
// pitch is rounded up to whole 32-bit words, which pixman demands of a stride: at 3 bytes, (2400 +
// 3) & ~3 = 2400. The fixed seed gives the same bytes in each run of the program.
struct Frame {
  int bpp;
  int pitch;
  std::vector<u8> src, dst, alpha;
  explicit Frame(int bpp_) : bpp(bpp_), pitch((kW * bpp_ + 3) & ~3) {
    std::mt19937 rng(1);
    src.resize(static_cast<size_t>(pitch) * kH);
    dst.resize(static_cast<size_t>(pitch) * kH);
    alpha.resize(static_cast<size_t>(kW) * kH);
    for (auto& b : src) b = static_cast<u8>(rng());
    for (auto& b : dst) b = static_cast<u8>(rng());
    for (auto& b : alpha) b = static_cast<u8>(rng());
  }
};

// The first call builds all three frames, and they live to the end of the program, so the pixman
// images may point into them. The destination keeps what the previous benchmark left there.
Frame& GetFrame(int bpp) {
  static Frame f2(2), f3(3), f4(4);
  return bpp == 2 ? f2 : bpp == 3 ? f3 : f4;
}

// One feature bit picks the table for both the blend and the transform kernels, so the two agree.
// The work is done once, however often the display is re-made.
void SetupKernels() {
  static bool done = false;
  if (done) return;
  done = true;
  CpuFeatures(&CpuFeatureWord);
  const bool fast = (CpuFeatureWord & 0x800000) != 0;
  SelectBlendBltTable(fast);
  SelectTransformBlitTable(fast);
}

// The display in the layout of a pixel size, with an 800x600 source and
// destination surface and a source alpha plane; re-made when the size changes.
struct Display {
  int bpp = 0;
  CDDS primary, dst, src;
  std::vector<u8> alpha;
};
// Holds one display at a time. RegisterAll groups the benchmarks by pixel size, so in registered
// order the display is re-made only when the size changes. The initial bpp of 0 matches no size,
// which makes the first call build it. Callers fetch it before their timed loop, so the set-up is
// not measured.
Display& UseDisplay(int bpp) {
  static Display d;
  if (d.bpp == bpp) return d;
  // The surfaces go before the device they belong to, and the new layout is set before Init opens
  // the device again.
  d.dst.Release();
  d.src.Release();
  d.primary.Release();
  CDD::ReleaseDevice();
  plat::Sys().SetDisplayLayout(bpp == 2 ? plat::PixelLayout::Rgb565 : bpp == 3 ? plat::PixelLayout::Bgr24
                                                                        : plat::PixelLayout::Bgrx32);
  CDD::Init(nullptr);
  d.primary.CreatePrimarySurface(0);
  CDDS::SetupDisplayFormat();
  d.dst.CreateSurface(kW, kH, DDSCAPS_SYSTEMMEMORY, kNoColorKey);
  d.src.CreateSurface(kW, kH, DDSCAPS_SYSTEMMEMORY, kNoColorKey);
  std::mt19937 rng(3);
  // One generator runs on through both surfaces, so source and destination differ. Rows are
  // stepped by the locked pitch, which may exceed kW * bpp; bytes past the pixels are left alone.
  for (CDDS* s : {&d.dst, &d.src}) {
    u8* bits;
    i32 pitch;
    if (!s->Lock(&bits, &pitch, nullptr)) continue;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW * bpp; ++x) bits[static_cast<size_t>(y) * pitch + x] = static_cast<u8>(rng());
    s->Unlock(nullptr);
  }
  // The plane is packed, one byte per pixel with no padding, which is why the draws pass kW as its
  // pitch.
  d.alpha.resize(static_cast<size_t>(kW) * kH);
  for (auto& a : d.alpha) a = static_cast<u8>(rng());
  d.bpp = bpp;
  SetupKernels();
  return d;
}

// With alpha the plane is passed along with 256; without it the plane is null and 128 stands
// alone, the counterpart of pixman's solid mask. Each iteration blends onto the result of the one
// before, as the destination is not refilled.
void OurBlend(benchmark::State& state, u32 mode, int bpp, bool alpha) {
  Display& d = UseDisplay(bpp);
  for (auto _ : state) {
    BlendBlt(&d.dst, nullptr, 0, nullptr, 0, 0, &d.src, 0, 0, alpha ? d.alpha.data() : nullptr, kW, nullptr,
             alpha ? 256 : 128, mode, nullptr);
    benchmark::ClobberMemory();
  }
  // This count yields the items_per_second counter, from which main takes the rate for the table.
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void OurFill(benchmark::State& state, int bpp) {
  Display& d = UseDisplay(bpp);
  for (auto _ : state) {
    BlendFillMask(&d.dst, nullptr, 0, nullptr, 0, 0, RGB(0x40, 0x80, 0xC0), d.alpha.data(), kW, nullptr, 256,
                  kBlendNormal, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

// Rotated by 30 degrees and scaled by 1.25 about the frame's centre, with a source alpha plane.
void OurTransform(benchmark::State& state, int bpp) {
  Display& d = UseDisplay(bpp);
  for (auto _ : state) {
    // The centre is in 16.16 fixed point: 400 << 16 and 300 << 16. The scale is 81920 / 65536 =
    // 1.25, and the angle counts 65536 to a full turn, so 65536 / 12 = 5461 is 30 degrees.
    BlendBltTransform(&d.dst, nullptr, &d.src, d.alpha.data(), kW, nullptr, 256, kBlendNormal, (kW / 2) << 16,
                      (kH / 2) << 16, 81920, 81920, 65536 / 12);
    benchmark::ClobberMemory();
  }
  // Pixels of the clip the draw walks (the whole frame here).
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void Memcpy(benchmark::State& state, int bpp) {
  Frame& f = GetFrame(bpp);
  for (auto _ : state) {
    std::memcpy(f.dst.data(), f.src.data(), f.dst.size());
    // Makes the compiler take the copied bytes as read, so it cannot drop the copy.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

// Serves the destination and also the plain source. None of the three formats carries alpha, so
// with such a source the coverage has to come from the mask.
pixman_format_code_t DstFormat(int bpp) {
  return bpp == 2 ? PIXMAN_r5g6b5 : bpp == 3 ? PIXMAN_r8g8b8 : PIXMAN_x8r8g8b8;
}

enum class PixMask { None, Solid, A8 };

// pixman: src (in the frame's format, or a8r8g8b8 when srcAlpha) op dst, through a mask.
void Pixman(benchmark::State& state, pixman_op_t op, int bpp, PixMask maskKind, bool srcAlpha, bool transform,
            bool solidSrc) {
  Frame& f = GetFrame(bpp);
  // Shared by all pixel sizes and filled on the first call only, outside the timed loop.
  static std::vector<u32> argb(kPixels);
  static bool argbFilled = false;
  if (!argbFilled) {
    std::mt19937 rng(2);
    for (auto& v : argb) v = rng();
    argbFilled = true;
  }
  // pixman does not take ownership of the pixels handed to it: the unrefs at the end free the
  // images, and the buffers stay with Frame and argb.
  pixman_image_t* dst =
      pixman_image_create_bits(DstFormat(bpp), kW, kH, reinterpret_cast<uint32_t*>(f.dst.data()), f.pitch);
  pixman_image_t* src = nullptr;
  // A solid source wins over srcAlpha; exactly one branch sets src, so it is never left null here.
  if (solidSrc) {
    pixman_color_t c{0xC0C0, 0x8080, 0x4040, 0xFFFF};
    src = pixman_image_create_solid_fill(&c);
  } else if (srcAlpha) {
    src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, argb.data(), kW * 4);
  } else {
    src = pixman_image_create_bits(DstFormat(bpp), kW, kH, reinterpret_cast<uint32_t*>(f.src.data()), f.pitch);
  }
  pixman_image_t* mask = nullptr;
  if (maskKind == PixMask::Solid) {
    // Only the alpha of this mask counts. Channels are 16 bits wide, so 0x8080 / 0xFFFF is about
    // 0.502, close to 128 of 256.
    pixman_color_t c{0, 0, 0, 0x8080};
    mask = pixman_image_create_solid_fill(&c);
  } else if (maskKind == PixMask::A8) {
    mask = pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(f.alpha.data()), kW);
  }
  if (transform) {
    // The inverse of a 30 degree turn scaled by 1.25 about the centre.
    pixman_transform_t t;
    // pixman maps destination points to source points, and each call adds a step after the earlier
    // ones: centre to origin, turn, scale by 1 / 1.25 = 0.8, move back. Destination (500, 300)
    // becomes (100, 0), then (86.6, -50), then (69.3, -40), and so reads the source near (469,
    // 260). Another order would turn or scale about the corner.
    pixman_transform_init_identity(&t);
    pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(-kW / 2), pixman_int_to_fixed(-kH / 2));
    pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(0.8660254), pixman_double_to_fixed(-0.5));
    pixman_transform_scale(&t, nullptr, pixman_double_to_fixed(0.8), pixman_double_to_fixed(0.8));
    pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(kW / 2), pixman_int_to_fixed(kH / 2));
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  }
  for (auto _ : state) {
    pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
  // The mask is null for PixMask::None, and pixman_image_unref must not be given null.
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

// Filled by the reporter while the benchmarks run and read by PrintTable. Our kernels are filed
// under the name with "@" and the level, the references under the bare name.
bench_levels::Samples g_rates;  // name -> Mpix/s of each repetition

// One of our kernels, registered once per vector level.
template <class F>
void RegisterOurs(const std::string& name, F run) {
  // The run happens long after this loop has ended, so the lambda holds its own copies of run and
  // level. The level is a global switch, hence the reset after each run.
  for (u32 level : bench_levels::Levels())
    benchmark::RegisterBenchmark(bench_levels::At(name, level).c_str(), [run, level](benchmark::State& s) {
      SetSimdLevel(level);
      run(s);
      SetSimdLevel(GetSupportedSimdLevel());
    });
}

// Without an equivalent, pixOp is never run and the row is compared with pixman's Multiply.
struct ModeInfo {
  u32 id;
  const char* name;
  pixman_op_t pixOp;  // the nearest pixman operator
  bool hasEquivalent;
};

// Multiply has to keep its equivalent: the modes without one, and dissolve's second row, look up
// the figures its pixman benchmark records.
const ModeInfo kModes[] = {
    {kBlendNormal, "Normal", PIXMAN_OP_OVER, true},
    {kBlendAdd, "Add", PIXMAN_OP_MULTIPLY, false},
    {kBlendMultiply, "Multiply", PIXMAN_OP_MULTIPLY, true},
    {kBlendScreen, "Screen", PIXMAN_OP_SCREEN, true},
    {kBlendSignedAdd, "SignedAdd", PIXMAN_OP_MULTIPLY, false},
    {kBlendCopy, "Copy", PIXMAN_OP_SRC, true},
    {kBlendDissolve, "dissolve", PIXMAN_OP_ADD, true},
    {kBlendSubtract, "Subtract", PIXMAN_OP_MULTIPLY, false},
    {kBlendOverlay, "Overlay", PIXMAN_OP_OVERLAY, true},
    {kBlendHardLight, "HardLight", PIXMAN_OP_HARD_LIGHT, true},
    {kBlendVividLight, "VividLight", PIXMAN_OP_MULTIPLY, false},
    {kBlendDarken, "Darken", PIXMAN_OP_DARKEN, true},
    {kBlendLighten, "Lighten", PIXMAN_OP_LIGHTEN, true},
    {kBlendDifference, "Difference", PIXMAN_OP_DIFFERENCE, true},
    {kBlendExclusion, "Exclusion", PIXMAN_OP_EXCLUSION, true},
};

// The names join a row to its samples, so both sides must be built here: Name("Screen", 4,
// "alpha") gives "Screen/32/alpha". Options such as MinTime or UseRealTime on a registration would
// lengthen the reported name and break the match.
std::string Name(const char* what, int bpp, const char* variant) {
  return std::string(what) + "/" + std::to_string(bpp * 8) + "/" + variant;
}

// The target is the least ratio of our rate to the reference's, so higher is better, unlike in
// RatioTable. The note is a bare pointer and needs a string literal.
struct Row {
  std::string ours, ref;
  double target;
  const char* note;
};
std::vector<Row> g_rows;

void RegisterAll() {
  for (int bpp : {4, 3, 2}) {
    const std::string mc = Name("memcpy", bpp, "frame");
    benchmark::RegisterBenchmark(mc.c_str(), [bpp](benchmark::State& s) { Memcpy(s, bpp); });
    for (const ModeInfo& m : kModes) {
      for (int alpha = 0; alpha < 2; ++alpha) {
        // Copy has a single variant, so the second pass would only repeat it.
        if (m.id == kBlendCopy && alpha) continue;
        const char* variant = m.id == kBlendCopy ? "copy" : alpha ? "alpha" : "opacity128";
        const std::string ours = Name(m.name, bpp, variant);
        const u32 id = m.id;
        RegisterOurs(ours, [id, bpp, alpha](benchmark::State& s) { OurBlend(s, id, bpp, alpha != 0); });
        // pixman's operator through a solid mask (opacity) or an a8 mask (alpha plane).
        const pixman_op_t op = m.pixOp;
        const PixMask mk = m.id == kBlendCopy ? PixMask::None : alpha ? PixMask::A8 : PixMask::Solid;
        std::string ref = Name((std::string("pixman_") + m.name).c_str(), bpp, variant);
        if (!m.hasEquivalent) ref = Name("pixman_Multiply", bpp, variant);
        // This benchmark runs even where the row is judged against something else, as for Copy and
        // for the 16-bit modes; its figure then shows only in the console output.
        if (m.hasEquivalent)
          benchmark::RegisterBenchmark(ref.c_str(), [op, bpp, mk](benchmark::State& s) {
            Pixman(s, op, bpp, mk, false, false, false);
          });
        double target = 10.0;
        const char* note = m.hasEquivalent ? "PDF operator" : "no equivalent; against pixman Multiply";
        if (m.id == kBlendCopy) {
          target = 0.8;
          ref = mc;
          note = "against memcpy";
        } else if (m.id == kBlendNormal) {
          target = 1.5;
          note = "OVER";
        } else if (m.id == kBlendDissolve) {
          target = 10.0;
          note = "ADD";
        }
        // Comes last so that it overrides the choices above: Screen/32/alpha needs 10 x
        // pixman_Screen/32/alpha, but Screen/16/alpha needs 2 x pixman_Normal/16/opacity128.
        if (bpp == 2 && m.id != kBlendCopy) {
          ref = Name("pixman_Normal", bpp, "opacity128");
          target = 2.0;
          note = "against pixman 16-bit OVER with opacity";
        }
        g_rows.push_back({ours, ref, target, note});
        if (bpp != 2 && m.id == kBlendNormal && alpha) {
          // Also against a source with the alpha in its pixels (one stream instead of two).
          const std::string argb = Name("pixman_Normal", bpp, "argb");
          benchmark::RegisterBenchmark(argb.c_str(), [bpp](benchmark::State& s) {
            Pixman(s, PIXMAN_OP_OVER, bpp, PixMask::None, true, false, false);
          });
          g_rows.push_back({ours, argb, 1.5, "OVER of an a8r8g8b8 source"});
        }
        if (bpp != 2 && m.id == kBlendDissolve) {
          // dissolve's nearest operator, ADD, is no PDF operator: the PDF target is taken against Multiply.
          g_rows.back().target = 1.0;
          g_rows.back().note = "ADD, nearest equivalent";
          g_rows.push_back({ours, Name("pixman_Multiply", bpp, variant), 10.0, "PDF operator (Multiply)"});
        }
      }
    }
    const std::string fill = Name("FillMask", bpp, "a8");
    const std::string pfill = Name("pixman_FillMask", bpp, "a8");
    RegisterOurs(fill, [bpp](benchmark::State& s) { OurFill(s, bpp); });
    benchmark::RegisterBenchmark(pfill.c_str(), [bpp](benchmark::State& s) {
      Pixman(s, PIXMAN_OP_OVER, bpp, PixMask::A8, false, false, true);
    });
    g_rows.push_back({fill, pfill, 1.0, "OVER solid through a8"});
    const std::string tr = Name("Transform", bpp, "alpha");
    const std::string ptr = Name("pixman_Transform", bpp, "alpha");
    RegisterOurs(tr, [bpp](benchmark::State& s) { OurTransform(s, bpp); });
    benchmark::RegisterBenchmark(ptr.c_str(), [bpp](benchmark::State& s) {
      Pixman(s, PIXMAN_OP_OVER, bpp, PixMask::None, true, true, false);
    });
    g_rows.push_back({tr, ptr, 1.0, "nearest rotated and scaled OVER"});
  }
}

// Call it after the benchmarks have run. Rows come out in the order of registration.
void PrintTable() {
  using namespace bench_levels;
  const std::vector<u32> levels = Levels();
  const u32 targetLevel = TargetLevel();
  std::printf("\nours / reference (Mpix/s ratio), median of the repetitions; fast set %s; a target is judged at %s\n",
              IsFastBlendBltTableActive() ? "yes" : "no", SimdLevelName(targetLevel));
  std::printf("%-24s %-31s %8s", "kernel", "reference", "ref Mp/s");
  for (u32 level : levels) std::printf(" %7s", SimdLevelName(level));
  std::printf(" %6s\n", "target");
  int misses = 0;
  for (const Row& r : g_rows) {
    double ref;
    // A reference left out by a benchmark filter has no samples; its rows are neither printed nor
    // counted as missed.
    if (!g_rates.Median(r.ref, &ref)) continue;
    std::printf("%-24s %-31s %8.0f", r.ours.c_str(), r.ref.c_str(), ref);
    // Stays below every target when our kernel has no figure at the target level, and the row then
    // counts as missed.
    double atTarget = -1;
    for (u32 level : levels) {
      double ours;
      if (g_rates.Median(At(r.ours, level), &ours)) {
        // Both rates count the same pixels, so this is the speed-up: 3000 against 2000 Mpix/s
        // gives 1.50.
        std::printf(" %7.2f", ours / ref);
        if (level == targetLevel) atTarget = ours / ref;
      } else {
        std::printf(" %7s", "-");
      }
    }
    const bool ok = atTarget >= r.target;
    misses += !ok;
    std::printf(" %6.2f %s  (%s)\n", r.target, ok ? "met " : "MISS", r.note);
  }
  std::printf("%d targets missed at %s\n", misses, SimdLevelName(targetLevel));
}

}  // namespace

int main(int argc, char** argv) {
  // The 0 keeps a value already in the environment. It is set before any benchmark body asks for
  // the platform.
  setenv("KELMAR_PLATFORM", "headless", 0);
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  bench_levels::SampleReporter reporter(&g_rates, [](const benchmark::BenchmarkReporter::Run& r, double* v) {
    auto it = r.counters.find("items_per_second");
    // A run without a rate is left out of the samples; the console still shows it.
    if (it == r.counters.end()) return false;
    *v = it->second.value / 1e6;
    return true;
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable();
  benchmark::Shutdown();
  return 0;
}
