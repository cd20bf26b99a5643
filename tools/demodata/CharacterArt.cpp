// The demo's two speaking characters, Haru and Sou: their faces for the face
// window in "HD/fc0000.4ag" (face numbers 1-4 Haru, 5-8 Sou: calm, smiling,
// eyes closed, mouth open, so that blinking and speaking are cells of one
// face), their bust-ups in "HD/bu0000.4ag" (bust-up pictures 1-2 Haru, 3-4
// Sou: calm and smiling), and in "HD/bu.arc" a blinking parts animation for
// each bust-up ("ahblink", "asblink") and Haru's speaking mouth ("ahmouth",
// whose cells the story lets follow her voice).
#include "DemoData.h"
#include "LibApp/BoundedFile.h"
#include "LibCompile/DefFileCompiler.h"

namespace {

using demo::Canvas;

constexpr int kFace = 128;
constexpr int kBustW = 260, kBustH = 460;
// Where the bust-up's eyes lie, for the blinking parts.
constexpr int kEyesX = 80, kEyesY = 100, kEyesW = 100, kEyesH = 30;
// The band of the bust-up's mouth (the head of 200 pixels drawn at 30, 10),
// all skin but the mouth.
constexpr int kMouthX = 100, kMouthY = 142, kMouthW = 60, kMouthH = 40;

struct Look {
  u32 skin, hair, eyes, clothes, accent;
};
constexpr Look kHaru{0xFFF8DCC8, 0xFF5A3020, 0xFF3A5AA0, 0xFFE07890, 0xFFFFF0F0};
constexpr Look kSou{0xFFF0D0B8, 0xFF202838, 0xFF305030, 0xFF4060A0, 0xFFE0E8F0};

enum Expression { kCalm, kSmile, kEyesClosed, kMouthOpen };

// Eyes of a head of size s at (x, y): open discs or closed lines.
void Eyes(Canvas& c, int x, int y, int s, const Look& l, bool closed) {
  const int ex[2] = {x + s * 3 / 10, x + s * 7 / 10};
  for (int cx : ex) {
    if (closed) {
      c.FillRect(cx - s / 12, y + s / 2, s / 6, s / 40 + 2, 0xFF402020);
    } else {
      c.FillCircle(cx, y + s / 2, s / 12, 0xFFFFFFFF);
      c.FillCircle(cx, y + s / 2, s / 18, l.eyes);
      c.FillCircle(cx - s / 60, y + s / 2 - s / 60, s / 60 + 1, 0xFFFFFFFF);
    }
  }
}

void Mouth(Canvas& c, int x, int y, int s, Expression e) {
  const int mx = x + s / 2, my = y + s * 3 / 4;
  switch (e) {
    case kMouthOpen: c.FillCircle(mx, my, s / 14, 0xFF902030); break;
    case kSmile:
      // Its corners up: lowest in the middle.
      for (int i = -s / 8; i <= s / 8; ++i)
        c.FillRect(mx + i, my + (s * s / 64 - i * i) / (s / 6 + 1) - 8, 1, 3, 0xFF902030);
      break;
    default: c.FillRect(mx - s / 12, my, s / 6, 3, 0xFF902030); break;
  }
}

// A head with hair filling an s x s square at (x, y).
void Head(Canvas& c, int x, int y, int s, const Look& l, Expression e) {
  c.FillCircle(x + s / 2, y + s / 2, s * 9 / 20, l.hair);
  c.FillCircle(x + s / 2, y + s * 11 / 20, s * 2 / 5, l.skin);
  c.FillRect(x + s / 6, y + s / 10, s * 2 / 3, s / 6, l.hair);  // fringe
  Eyes(c, x, y, s, l, e == kEyesClosed);
  Mouth(c, x, y, s, e);
}

Canvas FacePicture(const Look& l, Expression e, u32 backdrop) {
  Canvas c(kFace, kFace, backdrop);
  c.VerticalGradient(0, 0, kFace, kFace, backdrop, 0xFF101828);
  Head(c, 8, 12, kFace - 16, l, e);
  return c;
}

Canvas Bustup(const Look& l, Expression e) {
  Canvas c(kBustW, kBustH, 0x00000000);
  // Shoulders and body, then the head.
  c.FillCircle(kBustW / 2, kBustH - 40, 150, l.clothes);
  c.FillRect(20, 300, kBustW - 40, kBustH - 300, l.clothes);
  c.FillRect(kBustW / 2 - 25, 200, 50, 60, l.skin);
  c.FillRect(kBustW / 2 - 40, 290, 80, 12, l.accent);
  Head(c, 30, 10, 200, l, e);
  return c;
}

// The blinking cells of a bust-up: open eyes, closed eyes (drawn over the bust-up).
Canvas EyesCell(const Look& l, bool closed) {
  Canvas c(kEyesW, kEyesH, 0x00000000);
  Canvas head(200, 200, 0x00000000);
  Head(head, 0, 0, 200, l, closed ? kEyesClosed : kCalm);
  // The eye band of the head drawn at (30, 10) in the bust-up.
  for (int y = 0; y < kEyesH; ++y)
    for (int x = 0; x < kEyesW; ++x) c.At(x, y) = head.At(x + kEyesX - 30, y + kEyesY - 10);
  return c;
}

// The mouth cells of a bust-up: the smile of its picture, half open, open.
Canvas MouthCell(const Look& l, int open) {
  Canvas head(200, 200, 0x00000000);
  Head(head, 0, 0, 200, l, open == 0 ? kSmile : kCalm);
  Canvas c(kMouthW, kMouthH, 0x00000000);
  for (int y = 0; y < kMouthH; ++y)
    for (int x = 0; x < kMouthW; ++x) c.At(x, y) = head.At(x + kMouthX - 30, y + kMouthY - 10);
  if (open) {
    c.FillRect(0, 0, kMouthW, kMouthH, l.skin);
    c.FillCircle(kMouthW / 2, 160 - kMouthY, open, 0xFF902030);
  }
  return c;
}

std::vector<u8> Compile(demo::Output& out, const std::string& text) {
  BoundedFile in;
  std::vector<u8> compiled;
  if (!in.OpenMemory(text.data(), text.size()) ||
      !CompileDefinitionText(in, static_cast<u32>(text.size()), compiled, nullptr, nullptr))
    out.Fail("CharacterArt: a parts definition does not compile");
  return compiled;
}

std::vector<u8> PartsDefinition(demo::Output& out, const std::string& image) {
  return Compile(out, "Sequence {\n Image \"" + image + "\";\n Position " + std::to_string(kEyesX) + " " +
                          std::to_string(kEyesY) +
                          ";\n Loop enable;\n KeyFrame 2 {\n  KeyFrame 1 2600 0;\n  KeyFrame 2 140 0;\n }\n}\n");
}

// Read with the voice's lip level (0..255) for a time: the smile below 60,
// half open below 160, open above.
std::vector<u8> MouthDefinition(demo::Output& out) {
  return Compile(out, "Sequence {\n Image \"ahmouth.4ag\";\n Position " + std::to_string(kMouthX) + " " +
                          std::to_string(kMouthY) +
                          ";\n DefFrame 1;\n KeyFrame 3 {\n  KeyFrame 1 60 0;\n  KeyFrame 2 100 0;\n  KeyFrame 3 95 "
                          "0;\n }\n}\n");
}

void BuildCharacters(demo::Output& out) {
  std::vector<Canvas> faces;
  for (const Look* l : {&kHaru, &kSou})
    for (Expression e : {kCalm, kSmile, kEyesClosed, kMouthOpen})
      faces.push_back(FacePicture(*l, e, l == &kHaru ? 0xFF503848 : 0xFF303850));
  out.Write("HD/fc0000.4ag", demo::Gaf4Picture("fc0000.4ag", faces, false));
  out.Write("HD/bu0000.4ag", demo::Gaf4Picture("bu0000.4ag", {Bustup(kHaru, kCalm), Bustup(kHaru, kSmile),
                                                              Bustup(kSou, kCalm), Bustup(kSou, kSmile)}));
  for (const auto& [name, look] : {std::pair{std::string("ahblink"), kHaru}, std::pair{std::string("asblink"), kSou}}) {
    out.AddToArchive("HD/bu.arc", name + ".ap.dta", PartsDefinition(out, name + ".4ag"));
    out.AddToArchive("HD/bu.arc", name + ".4ag",
                     demo::Gaf4Picture(name + ".4ag", {EyesCell(look, false), EyesCell(look, true)}));
  }
  out.AddToArchive("HD/bu.arc", "ahmouth.ap.dta", MouthDefinition(out));
  out.AddToArchive("HD/bu.arc", "ahmouth.4ag",
                   demo::Gaf4Picture("ahmouth.4ag", {MouthCell(kHaru, 0), MouthCell(kHaru, 7), MouthCell(kHaru, 14)}));
}

}  // namespace

DEMO_BUILDER("characters", BuildCharacters);
