// The desktop present's own cost: the 800x600 frame scaled crisp to the
// size it is shown at full screen on a 1920x1080 screen (1440x1080) and on a
// 3840x2160 screen (2880x2160), beside a memcpy of the scaled image's bytes.
// Target: at most 2 times at both sizes. Figures:
// - the present into an image of the screen's size: where the toolkit's
//   surface is a plain image (Wayland) the window scales the frame straight
//   into it (plat::desktop::ScaleIntoTarget), the figure the target is read on;
// - the scale alone: what the program does on X11, where the window's image
//   lies in shared memory that the display server reads itself;
// - the scale and then a 1:1 cairo paint into the screen's image: the
//   present through an image of our own, for a surface of another kind.
// For reference, the bilinear cairo scale the present used before, and the
// windowed present at scale 1 (a 1:1 paint of the frame) beside a memcpy of
// the frame. The display server's own copy is not measured: it is the same
// 1:1 copy for every method.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Desktop/FramePresent.h"
#include "Platform/FrameScaler.h"
#include "SimdLevels.h"

namespace {

struct Size {
  int width, height;        // the frame as shown
  int screenWidth, screenHeight;
};
constexpr Size kSizes[] = {{1440, 1080, 1920, 1080}, {2880, 2160, 3840, 2160}};

cairo_surface_t* FrameImage() {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 800, 600);
  auto* p = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image));
  for (int i = 0; i < 800 * 600; ++i) p[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  cairo_surface_mark_dirty(image);
  return image;
}

void BM_Memcpy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0)) * static_cast<size_t>(state.range(1)) * 4;
  std::vector<uint8_t> a(bytes, 1), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::ClobberMemory();
  }
}

void BM_SharpScaleAndPaint(benchmark::State& state) {
  const Size& s = kSizes[state.range(0)];
  cairo_surface_t* frame = FrameImage();
  cairo_surface_t* scaled = cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.width, s.height);
  cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.screenWidth, s.screenHeight);
  cairo_t* cr = cairo_create(screen);
  plat::SharpScaler scaler;
  scaler.Configure(800, 600, s.width, s.height);
  const int left = (s.screenWidth - s.width) / 2;
  for (auto _ : state) {
    scaler.Scale(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(frame)), 800,
                 reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(scaled)), cairo_image_surface_get_stride(scaled) / 4);
    cairo_surface_mark_dirty(scaled);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, scaled, left, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, left, 0, s.width, s.height);
    cairo_fill(cr);
    cairo_surface_flush(screen);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(screen);
  cairo_surface_destroy(scaled);
  cairo_surface_destroy(frame);
  state.SetLabel(std::to_string(s.screenWidth) + "x" + std::to_string(s.screenHeight));
}

void BM_SharpPresentIntoImage(benchmark::State& state) {
  const Size& s = kSizes[state.range(0)];
  cairo_surface_t* frame = FrameImage();
  cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.screenWidth, s.screenHeight);
  cairo_t* cr = cairo_create(screen);
  plat::SharpScaler scaler;
  const plat::desktop::FrameSource source{reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(frame)),
                                          cairo_image_surface_get_stride(frame) / 4, 800, 600};
  const int left = (s.screenWidth - s.width) / 2;
  for (auto _ : state) {
    if (!plat::desktop::ScaleIntoTarget(cr, scaler, source, left, 0, s.width, s.height)) {
      state.SkipWithError("not an image target");
      break;
    }
    cairo_surface_flush(screen);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(screen);
  cairo_surface_destroy(frame);
  state.SetLabel(std::to_string(s.screenWidth) + "x" + std::to_string(s.screenHeight));
}

void BM_SharpScale(benchmark::State& state) {
  const Size& s = kSizes[state.range(0)];
  std::vector<uint32_t> frame(800 * 600, 0x123456), out(static_cast<size_t>(s.width) * s.height);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  plat::SharpScaler scaler;
  scaler.Configure(800, 600, s.width, s.height);
  for (auto _ : state) {
    scaler.Scale(frame.data(), 800, out.data(), s.width);
    benchmark::ClobberMemory();
  }
}

void BM_CairoBilinear(benchmark::State& state) {
  const Size& s = kSizes[state.range(0)];
  cairo_surface_t* frame = FrameImage();
  cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.screenWidth, s.screenHeight);
  cairo_t* cr = cairo_create(screen);
  const int left = (s.screenWidth - s.width) / 2;
  for (auto _ : state) {
    cairo_save(cr);
    cairo_translate(cr, left, 0);
    cairo_scale(cr, s.width / 800.0, s.height / 600.0);
    cairo_set_source_surface(cr, frame, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_rectangle(cr, 0, 0, 800, 600);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_flush(screen);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(screen);
  cairo_surface_destroy(frame);
}

void BM_WindowedPaint(benchmark::State& state) {
  cairo_surface_t* frame = FrameImage();
  cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 800, 600);
  cairo_t* cr = cairo_create(window);
  for (auto _ : state) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, frame, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, 800, 600);
    cairo_fill(cr);
    cairo_surface_flush(window);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(window);
  cairo_surface_destroy(frame);
}

}  // namespace

BENCHMARK(BM_Memcpy)->Args({1440, 1080})->Args({2880, 2160})->Args({800, 600})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SharpPresentIntoImage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SharpScaleAndPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SharpScale)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CairoBilinear)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowedPaint)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench_levels::Samples samples;
  bench_levels::SampleReporter reporter(&samples, [](const benchmark::BenchmarkReporter::Run& r, double* v) {
    *v = r.GetAdjustedRealTime();
    return true;
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const std::string& name, const std::string& reference, double target, const char* label) {
    double a = 0, b = 0;
    if (!samples.Median(name, &a) || !samples.Median(reference, &b) || b <= 0) return;
    const double r = a / b;
    if (target > 0)
      std::printf("%-44s %6.2f x memcpy  (target <= %.1f: %s)\n", label, r, target, r <= target ? "met" : "MISS");
    else
      std::printf("%-44s %6.2f x memcpy\n", label, r);
  };
  std::printf("\nmedians, as times a memcpy of the scaled image (the frame for the windowed present):\n");
  ratio("BM_SharpPresentIntoImage/0", "BM_Memcpy/1440/1080", 2, "crisp present into the image, 1920x1080");
  ratio("BM_SharpPresentIntoImage/1", "BM_Memcpy/2880/2160", 2, "crisp present into the image, 3840x2160");
  ratio("BM_SharpScale/0", "BM_Memcpy/1440/1080", 2, "crisp scale alone (X11), 1920x1080 screen");
  ratio("BM_SharpScale/1", "BM_Memcpy/2880/2160", 2, "crisp scale alone (X11), 3840x2160 screen");
  ratio("BM_SharpScaleAndPaint/0", "BM_Memcpy/1440/1080", 0, "scale + 1:1 paint (other surfaces), 1920x1080");
  ratio("BM_SharpScaleAndPaint/1", "BM_Memcpy/2880/2160", 0, "scale + 1:1 paint (other surfaces), 3840x2160");
  ratio("BM_CairoBilinear/0", "BM_Memcpy/1440/1080", 0, "cairo bilinear (before), 1920x1080 screen");
  ratio("BM_CairoBilinear/1", "BM_Memcpy/2880/2160", 0, "cairo bilinear (before), 3840x2160 screen");
  ratio("BM_WindowedPaint", "BM_Memcpy/800/600", 0, "windowed present at scale 1");
  benchmark::Shutdown();
  return 0;
}
