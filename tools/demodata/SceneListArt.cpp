// The scene-list panel and scroll roll's layout "SceneList.4ag" in "gd.arc",
// for the door that runs them: the panel's background with a framed plate,
// its button (three states of 200 x 40 one above the other: normal, under
// the cursor, pressed) and the roll's four rows, each a line of "text"
// bars of its own length, light on transparent.
#include "DemoData.h"

namespace {

using demo::Canvas;

constexpr u32 kButtonFills[3] = {0xFF406078, 0xFF60A0D0, 0xFFE0B050};

void BuildSceneListArt(demo::Output& out) {
  std::vector<Canvas> frames;
  Canvas panel(800, 600, 0xFF283848);
  panel.FillRect(150, 120, 500, 360, 0xFF3C5468);
  panel.FrameRect(150, 120, 500, 360, 3, 0xFFD8D8D8);
  frames.push_back(panel);
  Canvas button(200, 120, 0);
  for (int s = 0; s < 3; ++s) {
    button.FillRect(0, s * 40, 200, 40, kButtonFills[s]);
    button.FrameRect(0, s * 40, 200, 40, 2, 0xFFFFFFFF);
  }
  frames.push_back(button);
  const int words[4] = {5, 8, 3, 6};
  for (int row = 0; row < 4; ++row) {
    Canvas line(16 + words[row] * 40, 40, 0);
    for (int w = 0; w < words[row]; ++w) line.FillRect(8 + w * 40, 8, 32, 24, 0xFFF0E8C0);
    frames.push_back(line);
  }
  out.AddToArchive("HD/gd.arc", "SceneList.4ag", demo::Gaf4Picture("SceneList.4ag", frames, true));
}

}  // namespace

DEMO_BUILDER("scene-list", BuildSceneListArt);
