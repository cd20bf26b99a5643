// The sub-mode family's shared layout "SubModeCommon.4ag" in "gd.arc": the
// character buttons and their cursor mark, the frame's four mode buttons,
// its title and default background, the two closed-thumbnail pictures, the
// thumbnail highlight and the "new" mark; and the two masks the frame's
// opening wipe alternates between (11 and 6 of "mask.arc").
#include <cmath>
#include <vector>

#include "DemoData.h"
#include "support/PngFixture.h"

namespace {

using demo::Canvas;

constexpr int kW = 800, kH = 600;
// Picture states top to bottom: normal, under the cursor, pressed, disabled.
constexpr u32 kStateFills[4] = {0xFF34506C, 0xFF5A8CC8, 0xFFE0B860, 0xFF4A4A4A};
constexpr u32 kStateInks[4] = {0xFFF0ECE0, 0xFFFFFFFF, 0xFF202020, 0xFF8A8A8A};
// One colour per character, shown as a badge on its button.
constexpr u32 kCharacterColours[5] = {0xFFE05A78, 0xFF58B870, 0xFF5A78E0, 0xFFE0A040, 0xFFA060D0};

// A strip of four w x h pieces; `columns` 2 adds the lit column to the right.
Canvas StateStrip(int w, int h, int columns, u32 badge) {
  Canvas c(w * columns, h * 4, 0);
  for (int col = 0; col < columns; ++col)
    for (int s = 0; s < 4; ++s) {
      const int x = col * w, y = s * h;
      c.FillRect(x, y, w, h, kStateFills[s]);
      c.FrameRect(x, y, w, h, 2, col == 1 ? 0xFFFFF080 : kStateInks[s]);
      if (badge) c.FillRect(x + 6, y + h / 4, h / 2, h / 2, badge);
    }
  return c;
}

std::vector<u8> GreyMask(double (*level)(int x, int y)) {
  fixture::PngShape shape;
  shape.width = kW;
  shape.height = kH;
  shape.colorType = 0;
  shape.samples.resize(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      shape.samples[static_cast<size_t>(y) * kW + x] = static_cast<u8>(std::fmin(255.0, std::fmax(0.0, level(x, y))));
  return fixture::EncodePng(shape);
}

void BuildSubModeArt(demo::Output& out) {
  std::vector<Canvas> frames;
  for (u32 colour : kCharacterColours) frames.push_back(StateStrip(103, 34, 2, colour));  // 0-4
  Canvas cursor(29, 30, 0);  // 5: an arrow pointing at the button
  for (int y = 0; y < 30; ++y) cursor.FillRect(0, y, 29 - std::abs(15 - y) * 29 / 15, 1, 0xFFFFE070);
  frames.push_back(cursor);
  // 6 to 9: gallery (first button), title (fourth), the third and the second.
  frames.push_back(StateStrip(84, 30, 1, 0));
  frames.push_back(StateStrip(56, 30, 1, 0xFFC04040));
  frames.push_back(StateStrip(42, 30, 1, 0));
  frames.push_back(StateStrip(56, 30, 1, 0));
  Canvas title(160, 40, 0xFF203048);  // 10: read at set-up, drawn by nothing
  title.FrameRect(0, 0, 160, 40, 2, 0xFFF0ECE0);
  frames.push_back(title);
  Canvas background(kW, kH, 0);  // 11: the frame's default background
  background.VerticalGradient(0, 0, kW, kH, 0xFF283850, 0xFF101828);
  background.FillRect(0, 500, kW, 100, 0xFF0C1018);
  frames.push_back(background);
  for (u32 fill : {0xFF3C3C44u, 0xFF24242Cu}) {  // 12, 13: closed thumbnails
    Canvas closed(108, 83, fill);
    closed.FrameRect(0, 0, 108, 83, 2, 0xFF70707C);
    closed.FillRect(44, 30, 20, 23, 0xFF70707C);
    frames.push_back(closed);
  }
  Canvas highlight(100, 225, 0);  // 14: focused, pressed and spare pieces of 100 x 75
  for (int s = 0; s < 3; ++s) highlight.FrameRect(0, s * 75, 100, 75, 4, s == 2 ? 0xFFFFC040 : 0xFF60A0FF);
  frames.push_back(highlight);
  Canvas mark(30, 16, 0xFFE03030);  // 15: "new"
  mark.FrameRect(0, 0, 30, 16, 2, 0xFFFFFFFF);
  frames.push_back(mark);
  out.AddToArchive("HD/gd.arc", "SubModeCommon.4ag", demo::Gaf4Picture("SubModeCommon.4ag", frames, true));

  // Mask 11: a sweep from the left; mask 6: horizontal blinds.
  out.AddToArchive("HD/mask.arc", "mask0011.png",
                   GreyMask([](int x, int) { return x * 255.0 / (kW - 1); }));
  out.AddToArchive("HD/mask.arc", "mask0006.png",
                   GreyMask([](int x, int y) { return (y % 40) * 255.0 / 39 * 0.8 + x * 51.0 / (kW - 1); }));
}

}  // namespace

DEMO_BUILDER("sub-mode-art", BuildSubModeArt);
