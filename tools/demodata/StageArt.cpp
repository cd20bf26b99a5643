// The stage: the story's backgrounds (the loose bank picture "bg0001.4ag",
// pictures 64 to 67, one frame per scene; file 0 holds the screens' own), the masks and clip definitions of the mask transitions ("mask.arc"),
// and the animated parts of "gb.arc" with their definitions compiled from
// demo/defs/parts/*.txt (Haru's body, blinking eyes and lip-synced mouth, a bird).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoData.h"
#include "LibApp/BoundedFile.h"
#include "LibCompile/DefFileCompiler.h"
#include "Platform/File.h"
#include "support/PngFixture.h"

namespace demo {
namespace {

constexpr int kW = 800, kH = 600;

u32 Mix(u32 a, u32 b, double t) {
  u32 out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double va = (a >> shift) & 0xFF, vb = (b >> shift) & 0xFF;
    out |= static_cast<u32>(std::lround(va + (vb - va) * t)) << shift;
  }
  return out;
}

// A small deterministic generator for stars and windows.
struct Dice {
  u32 seed;
  int Next(int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<u32>(n));
  }
};

// 0: Haru's room by day: a wall, a window onto the sky, a floor and a desk.
Canvas Room() {
  Canvas c(kW, kH);
  c.VerticalGradient(0, 0, kW, 430, 0xFFE8DCC8, 0xFFD8C8B0);
  c.VerticalGradient(0, 430, kW, 170, 0xFF9A6E48, 0xFF7A5236);
  c.FillRect(0, 425, kW, 8, 0xFF6A4A30);
  c.FillRect(460, 70, 260, 220, 0xFFFFFFFF);
  c.VerticalGradient(470, 80, 240, 200, 0xFF78B8F0, 0xFFC8E4FF);
  c.FillRect(586, 80, 8, 200, 0xFFFFFFFF);
  c.FillRect(470, 176, 240, 8, 0xFFFFFFFF);
  c.FillCircle(530, 120, 18, 0xFFFFFFF0);
  c.FillRect(60, 330, 260, 20, 0xFF8A5A38);
  c.FillRect(80, 350, 16, 90, 0xFF6A4228);
  c.FillRect(284, 350, 16, 90, 0xFF6A4228);
  c.FillRect(120, 290, 70, 40, 0xFF406090);
  return c;
}

// 1: the street at evening: an orange sky over dark buildings with lit windows.
Canvas Street() {
  Canvas c(kW, kH);
  c.VerticalGradient(0, 0, kW, 400, 0xFF503070, 0xFFF09050);
  c.FillCircle(620, 330, 50, 0xFFFFD080);
  Dice dice{7};
  for (int x = 0; x < kW;) {
    const int w = 60 + dice.Next(80), h = 150 + dice.Next(200);
    c.FillRect(x, 440 - h, w - 4, h, 0xFF302838);
    for (int wy = 440 - h + 14; wy < 420; wy += 26)
      for (int wx = x + 8; wx < x + w - 16; wx += 18)
        if (dice.Next(3) == 0) c.FillRect(wx, wy, 8, 12, 0xFFFFE090);
    x += w;
  }
  c.VerticalGradient(0, 440, kW, 160, 0xFF484048, 0xFF302830);
  for (int x = 0; x < kW; x += 80) c.FillRect(x + 20, 515, 40, 6, 0xFFD0C8A0);
  return c;
}

// 2: the riverbank at night: stars, a moon, a river with its reflection.
Canvas River() {
  Canvas c(kW, kH);
  c.VerticalGradient(0, 0, kW, 380, 0xFF060A24, 0xFF1C2C5C);
  Dice dice{99};
  for (int i = 0; i < 160; ++i) c.FillRect(dice.Next(kW), dice.Next(360), 2, 2, 0xFFFFFFFF);
  c.FillCircle(160, 110, 40, 0xFFF8F4D8);
  c.FillCircle(176, 100, 36, 0xFF0A1030);
  c.VerticalGradient(0, 380, kW, 80, 0xFF203040, 0xFF182430);
  c.VerticalGradient(0, 460, kW, 140, 0xFF102038, 0xFF081020);
  for (int y = 470; y < 600; y += 12) c.FillRect(140 + (y % 36) - 18, y, 60, 3, 0xFF8890A0);
  return c;
}

// 3: the hill at dawn (the ending): a pale sky, the sun, green hills.
Canvas Hill() {
  Canvas c(kW, kH);
  c.VerticalGradient(0, 0, kW, 420, 0xFFA8C8F0, 0xFFFFE0C0);
  c.FillCircle(400, 330, 70, 0xFFFFF0B0);
  for (int x = 0; x < kW; ++x) {
    const int top = 380 + static_cast<int>(40 * std::sin(x / 130.0)), top2 = 450 + static_cast<int>(30 * std::sin(x / 90.0 + 1));
    c.VerticalGradient(x, top, 1, kH - top, 0xFF70A858, 0xFF4A7A3A);
    c.VerticalGradient(x, top2, 1, kH - top2, 0xFF5A9048, 0xFF3A6A2C);
  }
  return c;
}

// Grey PNG of 8-bit samples (colour type 0), as the mask planes are read.
std::vector<u8> GreyPng(int w, int h, const std::vector<u8>& samples) {
  fixture::PngShape shape;
  shape.width = static_cast<u32>(w);
  shape.height = static_cast<u32>(h);
  shape.colorType = 0;
  shape.samples = samples;
  return fixture::EncodePng(shape);
}

// Mask 1: a diagonal wipe from the top left. Mask 2: rings from the centre.
// Mask 3: a five-pointed star (the shape of the clipping wipe).
void BuildMasks(Output& out) {
  std::vector<u8> diagonal(kW * kH), rings(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      diagonal[y * kW + x] = static_cast<u8>((x + y) * 255 / (kW + kH - 2));
      const double d = std::hypot(x - kW / 2.0, y - kH / 2.0);
      rings[y * kW + x] = static_cast<u8>(std::min(255.0, d * 255.0 / 500.0 + 24 * std::sin(d / 12.0) + 24));
    }
  const int s = 256;
  std::vector<u8> star(s * s);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      const double dx = x - s / 2.0, dy = y - s / 2.0, r = std::hypot(dx, dy), a = std::atan2(dy, dx);
      const double edge = (s / 2.0 - 4) * (0.55 + 0.45 * std::cos(5 * (a + M_PI / 2))) ;
      star[y * s + x] = r <= edge ? 255 : 0;
    }
  out.AddToArchive("HD/mask.arc", "mask0001.png", GreyPng(kW, kH, diagonal));
  out.AddToArchive("HD/mask.arc", "mask0002.png", GreyPng(kW, kH, rings));
  out.AddToArchive("HD/mask.arc", "mask0003.png", GreyPng(s, s, star));
  // The star grows to six times its size about the screen's centre while it turns 180 degrees.
  const std::string clip = "600 1800 0xFFFF 0xFFFF 0xFFFF 0xFFFF\n";
  out.AddToArchive("HD/mask.arc", "clip0003.def", std::vector<u8>(clip.begin(), clip.end()));
}

// Haru's figure with an empty face where the eye and mouth parts are drawn.
Canvas HaruBody() {
  Canvas c(160, 240);
  c.FillCircle(80, 70, 58, 0xFF4A3020);        // hair
  c.FillCircle(80, 82, 46, 0xFFFCE0C8);        // face
  c.FillRect(34, 30, 92, 26, 0xFF4A3020);      // fringe
  c.FillRect(40, 140, 80, 100, 0xFFE06070);    // dress
  c.FillRect(50, 126, 60, 16, 0xFFFCE0C8);     // neck
  c.FillRect(70, 140, 20, 30, 0xFFFFFFFF);     // collar
  return c;
}

std::vector<Canvas> Eyes() {
  std::vector<Canvas> frames;
  for (int open : {12, 5, 1}) {
    Canvas c(56, 16);
    for (int x : {8, 40}) c.FillRect(x, 8 - open / 2, 10, std::max(open, 2), 0xFF302028);
    frames.push_back(c);
  }
  return frames;
}

std::vector<Canvas> Mouth() {
  std::vector<Canvas> frames;
  for (int open : {2, 6, 11}) {
    Canvas c(20, 12);
    c.FillRect(2, 6 - open / 2, 16, open, 0xFFB03040);
    frames.push_back(c);
  }
  return frames;
}

std::vector<Canvas> Bird() {
  std::vector<Canvas> frames;
  for (int wing : {-10, 0, 10}) {
    Canvas c(48, 32);
    c.FillCircle(24, 18, 7, 0xFF303040);
    c.FillCircle(33, 15, 4, 0xFF303040);
    c.FillRect(37, 15, 5, 2, 0xFFE0A030);
    for (int i = 0; i < 16; ++i) {
      const int dy = wing * (16 - i) / 16;
      c.FillRect(24 - i, 16 + dy, 2, 3, 0xFF303040);
      c.FillRect(24 + i / 2, 16 + dy, 2, 3, 0xFF303040);
    }
    frames.push_back(c);
  }
  return frames;
}

// Compiles demo/defs/parts/NAME.txt into "parts\NAME.ap.dta" of "gb.arc".
void BuildPartsDefinitions(Output& out) {
  const std::filesystem::path folder = out.Source() / "defs" / "parts";
  std::error_code error;
  std::vector<std::filesystem::path> sources;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().extension() == ".txt") sources.push_back(entry.path());
  if (error || sources.empty()) {
    out.Fail("no parts definitions in " + folder.string());
    return;
  }
  std::sort(sources.begin(), sources.end());
  for (const auto& source : sources) {
    BoundedFile file;
    if (!file.Open(source.string().c_str(), plat::OpenMode::Read)) {
      out.Fail("cannot open " + source.string());
      continue;
    }
    const int64_t size = file.Size();
    std::vector<u8> image;
    if (size <= 0 || !CompileDefinitionText(file, static_cast<u32>(size), image, nullptr, nullptr)) {
      out.Fail("cannot compile " + source.string());
      continue;
    }
    out.AddToArchive("HD/gb.arc", "parts\\" + source.stem().string() + ".ap.dta", std::move(image));
  }
}

void BuildStage(Output& out) {
  std::vector<Canvas> backgrounds = {Room(), Street(), River(), Hill()};
  AddEndingBackgrounds(backgrounds, 1);
  out.Write("HD/bg0001.4ag", Gaf4Picture("bg0001.4ag", backgrounds, false));
  BuildMasks(out);
  out.AddToArchive("HD/gb.arc", "parts\\haru.4ag", Gaf4Picture("haru.4ag", {HaruBody()}));
  out.AddToArchive("HD/gb.arc", "parts\\haru_eyes.4ag", Gaf4Picture("haru_eyes.4ag", Eyes()));
  out.AddToArchive("HD/gb.arc", "parts\\haru_mouth.4ag", Gaf4Picture("haru_mouth.4ag", Mouth()));
  out.AddToArchive("HD/gb.arc", "parts\\bird.4ag", Gaf4Picture("bird.4ag", Bird()));
  BuildPartsDefinitions(out);
}

}  // namespace

DEMO_BUILDER("stage", BuildStage);

}  // namespace demo
