// The scene replay screens of the sub-mode family, in "gd.arc": the extra
// mode's background, back button, scene pictures and captions
// (ExtraMode.4ag) and the scene replay mode's background, caption plate and
// the three characters' scene titles (ReminiscenceMode.4ag), and the scene
// thumbnail sheets of characters 0 to 2 (SubModeThumb-05-0.png to
// SubModeThumb-07-0.png, one 108 x 83 cell per scene). Each
// background has a colour of its own so a walk can tell the screens apart.
#include <cstdio>

#include "DemoData.h"

namespace {

using demo::Canvas;

// The three picture states of a button: normal, under the cursor, pressed.
constexpr u32 kStateFills[3] = {0xFF305878, 0xFF58A0D8, 0xFFE8C858};

// A caption or title row: a dark plate with light bars, as many as its number.
void TitleRow(Canvas& c, int y, int w, int h, int number) {
  c.FillRect(0, y, w, h, 0xFF181828);
  for (int k = 0; k < number && 12 + k * 10 < w; ++k) c.FillRect(12 + k * 10, y + h / 4, 6, h / 2, 0xFFF0F0F0);
}

void BuildExtraMode(demo::Output& out) {
  std::vector<Canvas> frames;
  Canvas background(800, 600, 0xFF3A2050);
  background.FillRect(30, 130, 560, 300, 0xFF2A1840);  // behind the scene grid
  frames.push_back(background);
  // The back button, 43 x 15 per state.
  Canvas back(43, 45, 0);
  for (int s = 0; s < 3; ++s) {
    back.FillRect(0, s * 15, 43, 15, kStateFills[s]);
    back.FrameRect(0, s * 15, 43, 15, 1, 0xFFFFFFFF);
  }
  frames.push_back(back);
  // Scene pictures: a cell of 100 x 225 per button, three states of 75.
  Canvas sheet(500, 675, 0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c)
      for (int s = 0; s < 3; ++s) {
        const int x = c * 100, y = r * 225 + s * 75;
        sheet.FillRect(x, y, 100, 75, kStateFills[s]);
        sheet.FillCircle(x + 50, y + 37, 10 + 2 * (r * 5 + c) % 20, 0xFFF8F0E0);
      }
  frames.push_back(sheet);
  // One caption of 316 x 32 per scene.
  Canvas captions(316, 32 * 15, 0);
  for (int i = 0; i < 15; ++i) TitleRow(captions, i * 32, 316, 32, i + 1);
  frames.push_back(captions);
  out.AddToArchive("HD/gd.arc", "ExtraMode.4ag", demo::Gaf4Picture("ExtraMode.4ag", frames, true));
}

void BuildReminiscenceMode(demo::Output& out) {
  std::vector<Canvas> frames;
  frames.emplace_back(800, 600, 0xFF204838);
  Canvas plate(572, 45, 0xC0101820);
  plate.FrameRect(0, 0, 572, 45, 2, 0xFFD0D0D0);
  frames.push_back(plate);
  // The scene titles of characters 0, 1 and 2: five, six and four rows of 45.
  for (int rows : {5, 6, 4}) {
    Canvas titles(572, 45 * rows, 0);
    for (int i = 0; i < rows; ++i) TitleRow(titles, i * 45, 572, 45, i + 1);
    frames.push_back(titles);
  }
  out.AddToArchive("HD/gd.arc", "ReminiscenceMode.4ag", demo::Gaf4Picture("ReminiscenceMode.4ag", frames, true));
  const int scenes[3] = {5, 6, 4};
  const u32 colours[3] = {0xFFC06080, 0xFF60A0C0, 0xFF90C060};
  for (int character = 0; character < 3; ++character) {
    Canvas sheet(432, 332, 0xFF101010);
    for (int n = 0; n < scenes[character]; ++n) {
      const int x = (n % 4) * 108, y = (n / 4) * 83;
      sheet.FillRect(x, y, 108, 83, colours[character]);
      sheet.FillCircle(x + 54, y + 41, 8 + 3 * n, 0xFFF8F0E0);
    }
    char name[32];
    std::snprintf(name, sizeof name, "SubModeThumb-%02d-0.png", character + 5);
    out.AddToArchive("HD/gd.arc", name, sheet.Png(true));
  }
}

void BuildSubModeExtraArt(demo::Output& out) {
  BuildExtraMode(out);
  BuildReminiscenceMode(out);
}

}  // namespace

DEMO_BUILDER("submode-extra", BuildSubModeExtraArt);
