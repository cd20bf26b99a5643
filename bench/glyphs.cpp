// Glyphs of a page of text: rasterising 400 distinct kana and kanji at 24
// pixels through the font layer against a plain FreeType loop, and drawing
// the rendered character images into an 800x600 32-bit frame against pixman
// compositing the same glyphs from its glyph cache. The ratio table is
// printed at the end of the run.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include <pixman.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Game/TextControl/GlyphDraw.h"
#include "Game/TextControl/TextCharaImage.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/BlitLoops.h"
#include "LibDx/CpuFeatures.h"
#include "LibDx/DDS.h"
#include "Platform/Fonts/FreeTypeFonts.h"
#include "Platform/System.h"
#include "Platform/Text.h"

namespace {

constexpr int kPx = 24;
constexpr int kChars = 400;
constexpr int kW = 800, kH = 600;
// 25 cells of 32 pixels fill the width of 800 exactly. The 400 characters take 16 rows, 512
// pixels, which fit below the top margin of 8.
constexpr int kPerRow = 25, kStep = 32;
// The plain FreeType loop opens this file directly, while the layer asks for a font by name. The
// ratios compare like with like only if that request ends at the same face.
constexpr char kFaceFile[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// 400 distinct CP932 codes: hiragana, katakana, then first-level kanji.
struct Page {
  // Parallel lists: the same index is the same character, as a CP932 code for the layer and as a
  // Unicode code point for FreeType.
  std::vector<u32> codes;
  std::vector<u32> codePoints;
  Page() {
    // Drops a code once the page is full, and also one that decodes to the replacement character.
    // The loops below can therefore run over whole ranges without knowing the gaps in them.
    auto add = [&](u32 code) {
      if (codes.size() >= kChars) return;
      // The code as a byte string, lead byte first: 0x82A0 becomes 0x82, 0xA0 and the terminator.
      const char b[3] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF), 0};
      const u32 cp = plat::Cp932CodePoint(b, nullptr);
      if (cp == 0xFFFD) return;
      codes.push_back(code);
      codePoints.push_back(cp);
    };
    // The two kana ranges offer 83 and 87 codes, so at least 230 places are left for kanji.
    for (u32 c = 0x829F; c <= 0x82F1; ++c) add(c);
    for (u32 c = 0x8340; c <= 0x8396; ++c) add(c);
    // Ends on the count and not on a last lead byte. The inner loop runs on to 0xFC after the page
    // is full, and add ignores the rest, so the page holds exactly kChars codes.
    for (u32 lead = 0x88; codes.size() < kChars; ++lead)
      for (u32 trail = 0x40; trail <= 0xFC; ++trail) add(lead << 8 | trail);
  }
};
const Page& GetPage() {
  static const Page page;
  return page;
}

plat::FreeTypeRasterizer& Fonts() {
  static plat::FreeTypeRasterizer fonts;
  return fonts;
}
// The font is created by the rasterizer that Fonts returns. Calling Fonts while this static is
// being initialised completes the rasterizer first, so at exit the font is destroyed before it.
plat::Font* Gothic() {
  static std::unique_ptr<plat::Font> font = Fonts().CreateFont(plat::FontRequest{"ＭＳ ゴシック", kPx, 0, 128, 1});
  return font.get();
}

// Each character through the layer as the character images take it: ABC
// widths, glyph metrics and coverage, with the store emptied every page.
void RasterisePage(benchmark::State& state, u32 quality) {
  const Page& page = GetPage();
  plat::Font* font = Gothic();
  // One plane of 64 bytes a row, used again for each glyph; the 64 passed to DrawGlyph is this row
  // length.
  std::vector<u8> plane(64 * 64);
  for (auto _ : state) {
    // Inside the timed loop on purpose: without it, each page after the first would measure
    // look-ups in the store and not rasterising.
    Fonts().ClearGlyphCache();
    for (u32 code : page.codes) {
      plat::AbcWidths abc;
      plat::GlyphMetrics m;
      font->GetCharAbcWidths(code, &abc);
      DrawGlyph(plane.data(), 64, nullptr, font, code, quality, 0, &m);
      benchmark::DoNotOptimize(plane.data());
    }
  }
  // Gives the library its items_per_second, here characters per second. The closing table is built
  // from that counter, so a benchmark without this call would drop out of it.
  state.SetItemsProcessed(state.iterations() * kChars);
}
// A function of its own for each quality, because the table finds its rows by function name.
void BM_LayerPageQuality6(benchmark::State& s) { RasterisePage(s, 6); }
// The parts of the page's cost: the normal-size glyphs alone, the widths alone.
void BM_LayerGlyphsOnly(benchmark::State& state) {
  const Page& page = GetPage();
  plat::Font* font = Gothic();
  for (auto _ : state) {
    Fonts().ClearGlyphCache();
    for (u32 code : page.codes) {
      plat::GlyphBitmap g;
      font->GetGlyph(code, plat::GlyphFormat::Gray8, false, &g);
    }
  }
  state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_LayerGlyphsOnly)->Unit(benchmark::kMicrosecond);
void BM_LayerWidthsOnly(benchmark::State& state) {
  const Page& page = GetPage();
  plat::Font* font = Gothic();
  for (auto _ : state) {
    // Cleared here too, so the widths are asked for from the same empty store as in the full page.
    Fonts().ClearGlyphCache();
    for (u32 code : page.codes) {
      plat::AbcWidths abc;
      font->GetCharAbcWidths(code, &abc);
    }
  }
  state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_LayerWidthsOnly)->Unit(benchmark::kMicrosecond);
void BM_LayerPageQuality3(benchmark::State& s) { RasterisePage(s, 3); }

// The same page from the store: every glyph already rasterised.
void BM_LayerPageCached(benchmark::State& state) {
  const Page& page = GetPage();
  plat::Font* font = Gothic();
  std::vector<u8> plane(64 * 64);
  // An untimed pass that fills the store. The loop below never clears it.
  for (u32 code : page.codes) DrawGlyph(plane.data(), 64, nullptr, font, code, 6, 0, nullptr);
  for (auto _ : state) {
    for (u32 code : page.codes) {
      plat::AbcWidths abc;
      font->GetCharAbcWidths(code, &abc);
      DrawGlyph(plane.data(), 64, nullptr, font, code, 6, 0, nullptr);
      benchmark::DoNotOptimize(plane.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kChars);
}

// Plain FreeType: load and render each glyph of the page at a pixel size.
void PlainFreeType(benchmark::State& state, int px) {
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, kFaceFile, 0, &face)) {
    state.SkipWithError("no face");
    return;
  }
  // A width of 0 means the same as the height.
  FT_Set_Pixel_Sizes(face, 0, px);
  const Page& page = GetPage();
  for (auto _ : state) {
    for (u32 cp : page.codePoints) {
      // Loads the outline and renders it into the face's one glyph slot, which the next call
      // overwrites. Bitmaps embedded in the font are ignored, so each glyph really is rasterised.
      FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  state.SetItemsProcessed(state.iterations() * kChars);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}
void BM_FreeTypePage24(benchmark::State& s) { PlainFreeType(s, kPx); }
// Twice the size, so about four times the pixels for each glyph.
void BM_FreeTypePage48(benchmark::State& s) { PlainFreeType(s, kPx * 2); }

struct Display {
  CDDS primary, frame;
  std::vector<std::unique_ptr<TextCharaImage>> images;
};
// Created on first use and never deleted, so its surfaces and images are not torn down during
// static destruction at exit. The benchmark that draws the images and both pixman pages share it.
Display& GetDisplay() {
  static Display* d = [] {
    // Fills the feature word that the next line tests, so it has to come first.
    CpuFeatures(&CpuFeatureWord);
    SelectBlendBltTable((CpuFeatureWord & 0x800000) != 0);
    plat::Sys().SetDisplayLayout(plat::PixelLayout::Bgrx32);
    CDD::Init(nullptr);
    auto* display = new Display;
    display->primary.CreatePrimarySurface(0);
    CDDS::SetupDisplayFormat();
    display->frame.CreateSurface(kW, kH, DDSCAPS_SYSTEMMEMORY, kNoColorKey);
    display->frame.Cls(0, nullptr);
    GlyphStyle style;
    style.colour = 0xFFFFFF;
    style.quality = 6;
    for (u32 code : GetPage().codes) {
      auto image = std::make_unique<TextCharaImage>();
      // Rendered once here, so the drawing benchmark times only the blending into the frame. The
      // images keep the order of the page's codes, and the index decides the position.
      image->Render(code, Gothic(), nullptr, style);
      display->images.push_back(std::move(image));
    }
    return display;
  }();
  return *d;
}

void BM_CharaImagesDraw(benchmark::State& state) {
  Display& d = GetDisplay();
  for (auto _ : state) {
    // Lays the page out in a grid: image 27 is in column 2 of row 1, so it goes to x = 64, y = 40.
    for (int i = 0; i < kChars; ++i)
      d.images[i]->Draw(&d.frame, nullptr, 0, (i % kPerRow) * kStep, 8 + (i / kPerRow) * kStep, 256, 0, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kChars);
}

// pixman: the same coverage as a8 glyphs in its glyph cache, OVER with a
// solid white source into an x8r8g8b8 frame.
struct PixmanPage {
  // The memory behind dest. pixman uses it in place, so this vector must not be resized while dest
  // exists.
  std::vector<u32> frame;
  pixman_image_t* dest = nullptr;
  pixman_image_t* solid = nullptr;
  pixman_glyph_cache_t* cache = nullptr;
  std::vector<pixman_glyph_t> glyphs;
  PixmanPage() : frame(static_cast<size_t>(kW) * kH, 0) {
    dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, frame.data(), kW * 4);
    pixman_color_t white{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    solid = pixman_image_create_solid_fill(&white);
    cache = pixman_glyph_cache_create();
    Display& d = GetDisplay();
    // pixman accepts insertions only while the cache is frozen.
    pixman_glyph_cache_freeze(cache);
    for (int i = 0; i < kChars; ++i) {
      TextCharaImage& c = *d.images[i];
      const int w = static_cast<int>(c.m_coverage.GetWidth()), h = static_cast<int>(c.m_coverage.GetHeight());
      // An image without coverage has nothing to composite, so it gets no glyph.
      if (w == 0 || h == 0) continue;
      // Wraps the coverage bytes without copying them. pixman needs a row stride that is a
      // multiple of four, so the coverage pitch has to be one.
      pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, w, h, reinterpret_cast<uint32_t*>(c.m_coverage.GetTopRow()),
                                                      c.m_coverage.GetPitch());
      // The key is i + 1, so it is never null. pixman subtracts the origin from the glyph's
      // position, hence the minus signs: an image offset of 3 at x = 64 lands at 67. The cache
      // keeps its own copy of the mask, which is why the mask can be released right after.
      const void* g = pixman_glyph_cache_insert(cache, reinterpret_cast<void*>(static_cast<uintptr_t>(i + 1)), nullptr,
                                                -c.m_imageX, -c.m_imageY, mask);
      pixman_image_unref(mask);
      // The same grid as in BM_CharaImagesDraw, so both sides cover the same places.
      glyphs.push_back({(i % kPerRow) * kStep, 8 + (i / kPerRow) * kStep, g});
    }
    pixman_glyph_cache_thaw(cache);
  }
};

void BM_PixmanGlyphs(benchmark::State& state) {
  static PixmanPage* p = new PixmanPage;
  for (auto _ : state) {
    // With a mask format pixman first gathers the glyphs in one a8 mask and then composites that
    // mask onto the frame once.
    pixman_composite_glyphs(PIXMAN_OP_OVER, p->solid, p->dest, PIXMAN_a8, 0, 0, 0, 0, 0, 0, kW, kH, p->cache,
                            static_cast<int>(p->glyphs.size()), p->glyphs.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kChars);
}

void BM_PixmanGlyphsNoMask(benchmark::State& state) {
  static PixmanPage* p = new PixmanPage;
  // Without a mask each glyph is composited straight onto the frame.
  for (auto _ : state) {
    pixman_composite_glyphs_no_mask(PIXMAN_OP_OVER, p->solid, p->dest, 0, 0, 0, 0, p->cache,
                                    static_cast<int>(p->glyphs.size()), p->glyphs.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kChars);
}

BENCHMARK(BM_LayerPageQuality6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerPageQuality3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerPageCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypePage24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypePage48)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CharaImagesDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanGlyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanGlyphsNoMask)->Unit(benchmark::kMicrosecond);

std::map<std::string, double> g_rates;  // characters per second

// Prints to the console as usual and also keeps each benchmark's rate for PrintTable.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the table takes the medians.
    for (const Run& r : runs) {
      // Single runs are stored as well. The aggregates are reported after them under the same
      // function name, so the median overwrites them; without repetitions the single run stays.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      auto it = r.counters.find("items_per_second");
      if (it != r.counters.end()) g_rates[r.run_name.function_name] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void PrintTable() {
  struct Row {
    const char* what;
    const char* reference;
    bool timeRatio;  // true: our time over the reference's (at most target); false: our rate over its (at least)
    double target;
  };
  const Row rows[] = {
      {"BM_LayerPageQuality6", "BM_FreeTypePage24", true, 1.3},
      {"BM_LayerPageQuality6", "BM_FreeTypePage48", true, 0},
      {"BM_LayerPageQuality3", "BM_FreeTypePage24", true, 1.3},
      {"BM_LayerGlyphsOnly", "BM_FreeTypePage24", true, 0},
      {"BM_CharaImagesDraw", "BM_PixmanGlyphs", false, 1.5},
      {"BM_CharaImagesDraw", "BM_PixmanGlyphsNoMask", false, 0},
  };
  std::printf("\n%-22s %12s  %-22s %12s %7s %8s\n", "benchmark", "chars/s", "reference", "chars/s", "ratio", "target");
  for (const Row& r : rows) {
    auto a = g_rates.find(r.what), b = g_rates.find(r.reference);
    // A row is left out when either side did not run, as with a --benchmark_filter.
    if (a == g_rates.end() || b == g_rates.end() || a->second <= 0 || b->second <= 0) continue;
    // Time is the inverse of rate, so the time ratio is the reference's rate over ours. At 10000
    // against 12000 characters per second it is 1.2, which meets a limit of 1.3. In a rate row
    // 30000 against 20000 gives 1.5, which meets a minimum of 1.5.
    const double ratio = r.timeRatio ? b->second / a->second : a->second / b->second;
    char target[32] = "-";
    if (r.target > 0) std::snprintf(target, sizeof target, "%s%.1f %s", r.timeRatio ? "<=" : ">=", r.target,
                                    (r.timeRatio ? ratio <= r.target : ratio >= r.target) ? "met" : "MISS");
    std::printf("%-22s %12.0f  %-22s %12.0f %6.2fx %s%s\n", r.what, a->second, r.reference, b->second, ratio, target,
                r.timeRatio ? " (time)" : " (rate)");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The final 0 keeps a value that the caller has already set. This has to come before the
  // benchmarks, because the first of them to need the display sets it up.
  setenv("KELMAR_PLATFORM", "headless", 0);
  benchmark::Initialize(&argc, argv);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable();
  benchmark::Shutdown();
  return 0;
}
