// The message window's art in "HD/wnd.arc": the two skins' window pictures
// (frames 0-5: text background and border, name background and border, face
// background and border) and the seven wait icons, each a strip of cells.
// demo/defs/skin.txt names them.
#include <cmath>

#include "DemoData.h"

namespace {

using demo::Canvas;

constexpr int kTextWidth = 680, kTextHeight = 150;
constexpr int kNameWidth = 200, kNameHeight = 40;
constexpr int kFaceSize = 160;
constexpr int kCell = 24;

struct Palette {
  u32 top, bottom;  // background gradient
  u32 line, inner, corner;
};

constexpr Palette kStandard{0xFF1C2C58, 0xFF080C20, 0xFFC8D8F0, 0xFF5070A8, 0xFFE8F0FF};
constexpr Palette kNight{0xFF301830, 0xFF100810, 0xFFF0C8E0, 0xFF905078, 0xFFFFE8F4};

Canvas Background(int w, int h, const Palette& p) {
  Canvas c(w, h);
  c.VerticalGradient(0, 0, w, h, p.top, p.bottom);
  return c;
}

// Transparent inside: the border lies over the translucent background.
Canvas Border(int w, int h, const Palette& p) {
  Canvas c(w, h, 0x00000000);
  c.FrameRect(0, 0, w, h, 3, p.line);
  c.FrameRect(5, 5, w - 10, h - 10, 1, p.inner);
  const int k = 10;
  for (int x : {0, w - k})
    for (int y : {0, h - k}) c.FillRect(x, y, k, k, p.corner);
  return c;
}

std::vector<u8> WindowPicture(const std::string& name, const Palette& p) {
  return demo::Gaf4Picture(name, {Background(kTextWidth, kTextHeight, p), Border(kTextWidth, kTextHeight, p),
                                  Background(kNameWidth, kNameHeight, p), Border(kNameWidth, kNameHeight, p),
                                  Background(kFaceSize, kFaceSize, p), Border(kFaceSize, kFaceSize, p)});
}

// A strip of cells; draw(cell, canvas, x) paints one cell at column x.
template <class Draw>
std::vector<u8> IconStrip(const std::string& name, int cells, Draw draw) {
  Canvas strip(kCell * cells, kCell, 0x00000000);
  for (int i = 0; i < cells; ++i) draw(i, strip, i * kCell);
  return demo::Gaf4Picture(name, {strip});
}

void Triangle(Canvas& c, int x, int y, int size, u32 argb) {
  // Pointing down.
  for (int row = 0; row < size; ++row) c.FillRect(x + row / 2, y + row, size - row, 1, argb);
}

void BuildWindowArt(demo::Output& out) {
  const std::string archive = "HD/wnd.arc";
  out.AddToArchive(archive, "TextWnd.4ag", WindowPicture("TextWnd.4ag", kStandard));
  out.AddToArchive(archive, "TextWndNight.4ag", WindowPicture("TextWndNight.4ag", kNight));

  // Break: a triangle bobbing down and back.
  out.AddToArchive(archive, "IconBreak.4ag", IconStrip("IconBreak.4ag", 4, [](int i, Canvas& c, int x) {
                     static const int bob[4] = {2, 4, 6, 4};
                     Triangle(c, x + 4, bob[i], 16, 0xFFF0F4FF);
                   }));
  // PageEnd: a square that fills up.
  out.AddToArchive(archive, "IconPage.4ag", IconStrip("IconPage.4ag", 6, [](int i, Canvas& c, int x) {
                     c.FrameRect(x + 3, 3, 18, 18, 2, 0xFFF0F4FF);
                     const int h = 3 * i;
                     c.FillRect(x + 5, 19 - h, 14, h, 0xFFA0C0FF);
                   }));
  // Auto: a dot going round.
  out.AddToArchive(archive, "IconAuto.4ag", IconStrip("IconAuto.4ag", 8, [](int i, Canvas& c, int x) {
                     const double a = i * 3.14159265 / 4;
                     c.FillCircle(x + 12 + static_cast<int>(std::lround(7 * std::cos(a))),
                                  12 + static_cast<int>(std::lround(7 * std::sin(a))), 3, 0xFF80FF90);
                   }));
  // Skip: two chevrons lighting in turn.
  out.AddToArchive(archive, "IconSkip.4ag", IconStrip("IconSkip.4ag", 2, [](int i, Canvas& c, int x) {
                     for (int k = 0; k < 2; ++k) {
                       const u32 colour = k == i ? 0xFFFFE070 : 0xFF806830;
                       for (int row = 0; row < 8; ++row) {
                         c.FillRect(x + 4 + k * 9 + row / 2, 4 + row, 3, 1, colour);
                         c.FillRect(x + 4 + k * 9 + row / 2, 19 - row, 3, 1, colour);
                       }
                     }
                   }));
  // Fast: a bar that slides.
  out.AddToArchive(archive, "IconFast.4ag", IconStrip("IconFast.4ag", 4, [](int i, Canvas& c, int x) {
                     c.FillRect(x + 2 + i * 4, 9, 8, 6, 0xFFFF9060);
                   }));
  // Voice: a circle that pulses.
  out.AddToArchive(archive, "IconVoice.4ag", IconStrip("IconVoice.4ag", 4, [](int i, Canvas& c, int x) {
                     static const int radius[4] = {4, 6, 8, 6};
                     c.FillCircle(x + 12, 12, radius[i], 0xFFFF80C0);
                   }));
  // Push: a button pressed and let go.
  out.AddToArchive(archive, "IconPush.4ag", IconStrip("IconPush.4ag", 2, [](int i, Canvas& c, int x) {
                     c.FillRect(x + 4, 4 + 2 * i, 16, 16 - 2 * i, 0xFFE0E0E0);
                     c.FrameRect(x + 4, 4 + 2 * i, 16, 16 - 2 * i, 2, 0xFF606060);
                   }));
}

}  // namespace

DEMO_BUILDER("window art", BuildWindowArt);
