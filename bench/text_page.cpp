// A page of message text: laying out and rasterising about 400 characters
// with ruby from nothing against a plain FreeType loop over the same
// characters, and one typing frame of the full page (every typed character
// redrawn over the changed area of an 800x600 32-bit frame, then that area
// presented) against a memcpy of the whole frame. The ratio table is printed
// at the end of the run.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Game/EngineContext.h"
#include "Game/TextControl/FontTable.h"
#include "Game/TextControl/TextField.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/BlitLoops.h"
#include "LibDx/CpuFeatures.h"
#include "LibDx/DD.h"
#include "LibDx/DDS.h"
#include "Platform/Fonts/Fonts.h"
#include "Platform/System.h"
#include "Platform/Text.h"

namespace {

constexpr int kPx = 24, kRubyPx = 12;
constexpr int kW = 800, kH = 600;
constexpr int kLines = 16, kPerLine = 25;
constexpr char kFaceFile[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// 400 kana and kanji in 16 lines, with a two-character ruby over every fifth pair.
struct Page {
  std::vector<std::string> lines;
  std::vector<u32> codePoints;      // of the page's characters
  std::vector<u32> rubyCodePoints;  // of its ruby
  std::vector<RubyRun> ruby;
  std::string rubyText;
  Page() {
    std::vector<u32> codes;
    for (u32 c = 0x829F; c <= 0x82F1; ++c) codes.push_back(c);
    for (u32 c = 0x8340; c <= 0x8396; ++c) codes.push_back(c);
    for (u32 t = 0x9F; t <= 0xFC && codes.size() < 400; ++t) codes.push_back(0x8800 | t);
    for (u32 t = 0x40; t <= 0xFC && codes.size() < 400; ++t)
      if (t != 0x7F) codes.push_back(0x8900 | t);
    for (int l = 0; l < kLines; ++l) {
      std::string line;
      for (int i = 0; i < kPerLine; ++i) {
        const u32 code = codes[(l * kPerLine + i) % codes.size()];
        const char b[3] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF), 0};
        line += b;
        codePoints.push_back(plat::Cp932CodePoint(b, nullptr));
      }
      lines.push_back(line);
    }
    rubyText = "\x82\xe8\x82\xe9";  // two kana
    for (int l = 0; l < kLines; ++l)
      for (int c = 0; c + 2 <= kPerLine; c += 5) {
        RubyRun r;
        r.line = static_cast<u16>(l);
        r.column = static_cast<u16>(c);
        r.baseCount = 2;
        r.flags = 3 | kRubyBaseStyle;
        r.text = rubyText.c_str();
        r.height = kRubyPx;
        r.weight = 600;
        r.style.colour = 0xFFFFFF;
        r.style.quality = 3;
        ruby.push_back(r);
        for (int k = 0; k < 2; ++k)
          rubyCodePoints.push_back(plat::Cp932CodePoint(rubyText.c_str() + 2 * k, nullptr));
      }
  }
};
const Page& GetPage() {
  static const Page page;
  return page;
}

struct Display {
  CDDS primary, frame, screen;
};
Display& GetDisplay() {
  static Display* d = [] {
    // The bench's own engine context (the font table lives there), made before the device it holds.
    new EngineContext;
    CpuFeatures(&CpuFeatureWord);
    SelectBlendBltTable((CpuFeatureWord & 0x800000) != 0);
    plat::Sys().SetDisplayLayout(plat::PixelLayout::Bgrx32);
    CDD::Init(nullptr);
    auto* display = new Display;
    display->primary.CreatePrimarySurface(0);
    CDDS::SetupDisplayFormat();
    display->frame.CreateSurface(kW, kH, DDSCAPS_SYSTEMMEMORY, kNoColorKey);
    display->frame.Cls(0, nullptr);
    display->screen.CreateSurface(kW, kH, DDSCAPS_SYSTEMMEMORY, kNoColorKey);
    FontEntry gothic{};
    gothic.faceId = 0;
    std::strcpy(gothic.faceName, "ＭＳ ゴシック");
    gothic.charset = 128;
    gothic.pitchAndFamily = 1;
    GetFontTable().Register(gothic);
    return display;
  }();
  return *d;
}

bool BuildPage(TextField& f, u8 quality) {
  const Page& page = GetPage();
  f.SetSize(kW - 20, kH - 20);
  f.SetPosition(10, 40);
  f.SetLineSpace(8);
  for (size_t l = 0; l < page.lines.size(); ++l) {
    std::string text = l ? "\n" + page.lines[l] : page.lines[l];
    TextRun run;
    run.text = text.c_str();
    run.height = kPx;
    run.weight = 400;  // the plain loop draws regular glyphs; ruby stays bold as the message text makes it
    run.style.colour = 0xFFFFFF;
    run.style.quality = quality;
    run.runFlags = kCharAlignStart;
    if (!f.AddText(&run)) return false;
  }
  for (const RubyRun& r : page.ruby) {
    RubyRun q = r;
    q.style.quality = quality;
    if (!f.AddRuby(&q)) return false;
  }
  return f.Update();
}

void LayoutPage(benchmark::State& state, u8 quality) {
  GetDisplay();
  for (auto _ : state) {
    plat::GetFontRasterizer().ClearGlyphCache();
    TextField f;
    if (!BuildPage(f, quality)) {
      state.SkipWithError("page");
      return;
    }
    benchmark::DoNotOptimize(f.GetLineBoxes().data());
  }
  state.SetItemsProcessed(state.iterations() * (GetPage().codePoints.size() + GetPage().rubyCodePoints.size()));
}
void BM_TextPageLayoutQuality3(benchmark::State& s) { LayoutPage(s, 3); }
void BM_TextPageLayoutQuality6(benchmark::State& s) { LayoutPage(s, 6); }

// The plain FreeType loop of the glyph benchmark over the same characters and ruby.
void BM_FreeTypeSameChars(benchmark::State& state) {
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, kFaceFile, 0, &face)) {
    state.SkipWithError("no face");
    return;
  }
  const Page& page = GetPage();
  for (auto _ : state) {
    FT_Set_Pixel_Sizes(face, 0, kPx);
    for (u32 cp : page.codePoints) {
      FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
    FT_Set_Pixel_Sizes(face, 0, kRubyPx);
    for (u32 cp : page.rubyCodePoints) {
      FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  state.SetItemsProcessed(state.iterations() * (page.codePoints.size() + page.rubyCodePoints.size()));
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

// One typing frame with the whole page typed but its last character new:
// every line drawn as the typing draw does, limited to the new character's
// area, then that area copied to the screen.
void BM_TypingFrame(benchmark::State& state) {
  Display& d = GetDisplay();
  static TextField* f = [] {
    auto* field = new TextField;
    BuildPage(*field, 3);
    return field;
  }();
  const auto& boxes = f->GetLineBoxes();
  Rect last;
  f->GetLastCharRect(&last);
  Rect changed{last.left + 10, last.top + 40 - kRubyPx - 4, last.right + 10, last.bottom + 40};
  AreaList list{1, changed, &changed};
  for (auto _ : state) {
    for (u32 i = 0; i < boxes.size(); ++i) f->DrawLine(&d.frame, nullptr, 0, i, 0xFFFFFFFFu, 256, 0, &list);
    u8 *src, *dst;
    i32 sp, dp;
    d.frame.Lock(&src, &sp, nullptr);
    d.screen.Lock(&dst, &dp, nullptr);
    for (i32 y = changed.top; y < changed.bottom; ++y)
      std::memcpy(dst + y * dp + changed.left * 4, src + y * sp + changed.left * 4,
                  static_cast<size_t>(changed.right - changed.left) * 4);
    d.screen.Unlock(nullptr);
    d.frame.Unlock(nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FrameMemcpy(benchmark::State& state) {
  std::vector<u8> a(static_cast<size_t>(kW) * kH * 4, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_TextPageLayoutQuality3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextPageLayoutQuality6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeSameChars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypingFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

std::map<std::string, double> g_rates;

class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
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
    double target;  // our time over the reference's, at most
  };
  const Row rows[] = {
      {"BM_TextPageLayoutQuality3", "BM_FreeTypeSameChars", 1.5},
      {"BM_TextPageLayoutQuality6", "BM_FreeTypeSameChars", 0},
      {"BM_TypingFrame", "BM_FrameMemcpy", 3.0},
  };
  std::printf("\n%-26s %-22s %7s %10s\n", "benchmark", "reference", "ratio", "target");
  for (const Row& r : rows) {
    auto a = g_rates.find(r.what), b = g_rates.find(r.reference);
    if (a == g_rates.end() || b == g_rates.end() || a->second <= 0 || b->second <= 0) continue;
    const double ratio = b->second / a->second;
    char target[32] = "-";
    if (r.target > 0) std::snprintf(target, sizeof target, "<=%.1f %s", r.target, ratio <= r.target ? "met" : "MISS");
    std::printf("%-26s %-22s %6.2fx %s (time)\n", r.what, r.reference, ratio, target);
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("KELMAR_PLATFORM", "headless", 0);
  benchmark::Initialize(&argc, argv);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable();
  benchmark::Shutdown();
  return 0;
}
