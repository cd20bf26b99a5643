// The in-game configuration screen's picture "config.4ag" in the window
// archive: the panel drawn at the text windows' opacity, the overlay with the
// row marks and the slider tracks, the 24 button strips, the knob and the tick.
#include "DemoData.h"

namespace {

using demo::Canvas;

// Colours the walk finds the screen by.
constexpr u32 kPanel = 0xFF1A2A48;
constexpr u32 kEdge = 0xFFE8C050;
constexpr u32 kTrack = 0xFFA0B4C8;
constexpr u32 kKnob = 0xFFF06040;
constexpr u32 kTick = 0xFF60E060;

struct Place {
  int x, y, width, height;
};
// The buttons' places on the screen, by id.
constexpr Place kButtons[24] = {
    {400, 88, 100, 36}, {540, 88, 100, 36},  {335, 136, 70, 36}, {615, 136, 70, 36}, {335, 182, 70, 36},
    {615, 182, 70, 36}, {335, 230, 70, 36},  {615, 230, 70, 36}, {335, 322, 70, 36}, {615, 322, 70, 36},
    {335, 370, 70, 36}, {615, 370, 70, 36},  {335, 418, 70, 36}, {615, 418, 70, 36}, {318, 466, 80, 36},
    {442, 466, 36, 36}, {512, 466, 76, 36},  {640, 466, 58, 36}, {6, 554, 48, 24},   {52, 548, 48, 24},
    {102, 540, 48, 24}, {152, 530, 76, 30},  {222, 525, 76, 30}, {772, 520, 18, 18}};
constexpr int kTrackRows[6] = {136, 182, 230, 322, 370, 418};

// The mark on a button: a minus, a plus, or a bar standing for its word.
enum class Mark { kMinus, kPlus, kWord };

Mark MarkOf(int id) {
  // The left button of a row lowers its value (for the speeds: slower), the right one raises it.
  if (id >= 2 && id <= 13) return id % 2 == 0 ? Mark::kMinus : Mark::kPlus;
  return Mark::kWord;
}

// Four rows of the button's height: normal, under the cursor, pressed, disabled.
Canvas ButtonStrip(const Place& p, Mark mark) {
  Canvas c(p.width, p.height * 4, 0);
  const u32 fills[4] = {0xD0304068, 0xE05070B0, 0xF0E0C060, 0x90404040};
  const u32 inks[4] = {0xFFF0F0F0, 0xFFFFFFFF, 0xFF202020, 0xFF808080};
  for (int s = 0; s < 4; ++s) {
    const int top = s * p.height;
    c.FillRect(0, top, p.width, p.height, fills[s]);
    c.FrameRect(0, top, p.width, p.height, 2, inks[s]);
    const int cx = p.width / 2, cy = top + p.height / 2, arm = p.height / 4;
    switch (mark) {
      case Mark::kMinus:
        c.FillRect(cx - arm, cy - 1, arm * 2, 3, inks[s]);
        break;
      case Mark::kPlus:
        c.FillRect(cx - arm, cy - 1, arm * 2, 3, inks[s]);
        c.FillRect(cx - 1, cy - arm, 3, arm * 2, inks[s]);
        break;
      case Mark::kWord:
        c.FillRect(p.width / 5, cy - 2, p.width * 3 / 5, 4, inks[s]);
        break;
    }
  }
  return c;
}

void BuildConfigArt(demo::Output& out) {
  std::vector<Canvas> frames;
  // 0: the panel, drawn at the text windows' opacity over the story.
  Canvas panel(800, 600, 0);
  panel.FillRect(280, 60, 500, 460, kPanel);
  panel.FillRect(0, 510, 320, 90, kPanel);
  frames.push_back(panel);
  // 1: the overlay, always opaque: the panel's edge, the row marks and the tracks.
  Canvas overlay(800, 600, 0);
  overlay.FrameRect(280, 60, 500, 460, 3, kEdge);
  for (int y : kTrackRows) {
    overlay.FillRect(290, y + 8, 30, 20, kEdge);
    overlay.FillRect(402, y + 16, 200, 4, kTrack);
  }
  overlay.FillRect(290, 96, 30, 20, kEdge);
  overlay.FillRect(290, 474, 20, 20, kEdge);
  frames.push_back(overlay);
  // 2..25: the button strips, frame id + 2.
  for (int id = 0; id < 24; ++id) frames.push_back(ButtonStrip(kButtons[id], MarkOf(id)));
  // 26: the slider knob, one row high.
  Canvas knob(8, 36, 0);
  knob.FillRect(0, 4, 8, 28, kKnob);
  frames.push_back(knob);
  // 27: the tick left of a chosen button.
  Canvas tick(16, 36, 0);
  tick.FillRect(2, 14, 12, 10, kTick);
  frames.push_back(tick);
  out.AddToArchive("HD/wnd.arc", "config.4ag", demo::Gaf4Picture("config.4ag", frames, true));
}

}  // namespace

DEMO_BUILDER("config", BuildConfigArt);
