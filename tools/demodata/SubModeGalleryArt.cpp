// The music room and the gallery mode of the sub-mode family, in "gd.arc":
// the room's background, its fourteen track labels and cursor mark
// (BgmMode.4ag), the gallery mode's background (CgMode.4ag), the viewer's
// name plates, buttons and panel (CgViewer.4ag) and the gallery's thumbnail
// sheets of characters 0 to 2 (SubModeThumb-0N-0.png). Each label state has
// its own fill, so a walk can tell plain, focused, pressed and lit apart.
#include <cstdio>

#include "DemoData.h"

namespace {

using demo::Canvas;

// Label pieces by picture state (normal, focused, pressed), plain then lit.
constexpr u32 kLabelPlain[3] = {0xFF30506C, 0xFF5080B0, 0xFFC09040};
constexpr u32 kLabelLit[3] = {0xFF6C3050, 0xFFB05080, 0xFFF0C060};
constexpr u32 kInk = 0xFFF4EEE0;

// A strip of `rows` pieces of w x h; columns side by side, each row a state.
Canvas Strip(int w, int h, int columns, int rows, const u32* const* fills) {
  Canvas c(w * columns, h * rows, 0);
  for (int col = 0; col < columns; ++col)
    for (int r = 0; r < rows; ++r) {
      c.FillRect(col * w, r * h, w, h, fills[col][r]);
      c.FrameRect(col * w, r * h, w, h, 1, kInk);
    }
  return c;
}

void BuildMusicRoom(demo::Output& out) {
  // The label sizes in track order (music 1 to 13, then 16).
  const int sizes[14][2] = {{131, 31}, {173, 30}, {253, 31}, {185, 28}, {134, 31}, {146, 28}, {229, 29},
                            {226, 29}, {197, 33}, {210, 28}, {232, 31}, {223, 29}, {185, 31}, {218, 33}};
  std::vector<Canvas> frames;
  Canvas background(800, 600, 0xFF182A3C);
  background.FillRect(120, 110, 600, 390, 0xFF203850);
  frames.push_back(background);
  const u32* fills[2] = {kLabelPlain, kLabelLit};
  for (int i = 0; i < 14; ++i) {
    Canvas label = Strip(sizes[i][0], sizes[i][1], 2, 3, fills);
    // A bar per track number at the left of every piece.
    for (int col = 0; col < 2; ++col)
      for (int r = 0; r < 3; ++r)
        for (int m = 0; m <= i % 4; ++m) label.FillRect(col * sizes[i][0] + 6 + m * 5, r * sizes[i][1] + 8, 3, 12, kInk);
    frames.push_back(label);
  }
  Canvas cursor(29, 30, 0);
  cursor.FillCircle(14, 15, 10, 0xFFF0F040);
  frames.push_back(cursor);
  out.AddToArchive("HD/gd.arc", "BgmMode.4ag", demo::Gaf4Picture("BgmMode.4ag", frames, true));
}

void BuildGalleryMode(demo::Output& out) {
  Canvas background(800, 600, 0xFF2C2440);
  background.FillRect(270, 120, 460, 380, 0xFF382E52);
  out.AddToArchive("HD/gd.arc", "CgMode.4ag", demo::Gaf4Picture("CgMode.4ag", {background}, true));
  // A sheet per character: cell 0 its only entry, a picture of its own colour.
  const u32 colours[3] = {0xFF4080E0, 0xFF60C080, 0xFFE08060};
  for (int character = 0; character < 3; ++character) {
    Canvas sheet(432, 332, 0xFF101010);
    sheet.FillRect(0, 0, 108, 83, colours[character]);
    sheet.FillCircle(54, 41, 20, kInk);
    char name[32];
    std::snprintf(name, sizeof name, "SubModeThumb-%02d-0.png", character);
    out.AddToArchive("HD/gd.arc", name, sheet.Png(true));
  }
}

void BuildViewer(demo::Output& out) {
  // Button pieces by picture state: normal, focused, pressed, closed (or playing).
  constexpr u32 kStates[4] = {0xFF2C4C70, 0xFF4C8CD0, 0xFFE0C060, 0xFF505050};
  constexpr u32 kShown[4] = {0xFF70402C, 0xFFD08C4C, 0xFFF0E080, 0xFF605050};
  const u32* plain[1] = {kStates};
  const u32* variation[2] = {kStates, kShown};
  std::vector<Canvas> frames;
  const u32 plates[3] = {0xFF4080E0, 0xFF60C080, 0xFFE08060};
  for (u32 plate : plates) frames.push_back(Canvas(100, 24, plate));
  frames.push_back(Strip(54, 23, 1, 4, plain));  // 3 close
  frames.push_back(Strip(18, 18, 1, 4, plain));  // 4 hide the panel
  frames.push_back(Strip(25, 24, 1, 4, plain));  // 5 next entry
  frames.push_back(Strip(25, 24, 1, 4, plain));  // 6 previous entry
  // 7 the comment, its fourth row the playing look.
  constexpr u32 kComment[4] = {0xFF2C4C70, 0xFF4C8CD0, 0xFFE0C060, 0xFFD04040};
  const u32* comment[1] = {kComment};
  frames.push_back(Strip(61, 27, 1, 4, comment));
  frames.push_back(Strip(15, 18, 2, 4, variation));  // 8 a variation
  frames.push_back(Canvas(8, 8, 0xFFFF4040));        // 9 the "new" mark
  frames.push_back(Canvas(307, 70, 0xFF202830));      // 10 the panel
  Canvas border(307, 70, 0);
  border.FrameRect(0, 0, 307, 70, 2, 0xFFA0B0C0);
  frames.push_back(border);  // 11 its frame
  out.AddToArchive("HD/gd.arc", "CgViewer.4ag", demo::Gaf4Picture("CgViewer.4ag", frames, true));
}

void BuildSubModeGalleryArt(demo::Output& out) {
  BuildMusicRoom(out);
  BuildGalleryMode(out);
  BuildViewer(out);
}

}  // namespace

DEMO_BUILDER("submode gallery", BuildSubModeGalleryArt);
