// The choice menu's art "Dest.4ag" in "HD/wnd.arc": frame 0 the plate inside
// an item (drawn with the window opacity), frame 1 its border, each with four
// looks of 540 x 62 stacked (normal, hovered, pressed, disabled); frames 2
// and 3 the hint button's plate and mark.
#include "DemoData.h"

namespace {

constexpr int kWidth = 540, kHeight = 62;

void BuildChoiceArt(demo::Output& out) {
  const u32 plates[4] = {0xE0203048u, 0xE0305A8Cu, 0xE0487CB4u, 0xC0404040u};
  const u32 borders[4] = {0xFFB0C4DEu, 0xFFFFE080u, 0xFFFFFFFFu, 0xFF808080u};
  demo::Canvas plate(kWidth, kHeight * 4), border(kWidth, kHeight * 4);
  for (int look = 0; look < 4; ++look) {
    const int y = look * kHeight;
    plate.VerticalGradient(4, y + 4, kWidth - 8, kHeight - 8, plates[look], plates[look] & 0xFF000000u);
    border.FrameRect(1, y + 1, kWidth - 2, kHeight - 2, 3, borders[look]);
  }
  demo::Canvas hintPlate(24, 24), hintMark(24, 24);
  hintPlate.FillCircle(12, 12, 11, 0xC0203048u);
  hintMark.FillCircle(12, 12, 5, 0xFFFFE080u);
  out.AddToArchive("HD/wnd.arc", "Dest.4ag", demo::Gaf4Picture("Dest.4ag", {plate, border, hintPlate, hintMark}));
}

}  // namespace

DEMO_BUILDER("choice-art", BuildChoiceArt);
