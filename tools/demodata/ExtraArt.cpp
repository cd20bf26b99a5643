// The extra menu and its pages, in "gd.arc": the menu's button strips
// (extra.4ag), the gallery's sheets, covers and viewer panel (extra_cg.4ag),
// the music page's background and track buttons (extra_bgm.4ag) and the two
// scene pages' backgrounds, thumbnail sheets and covers (extra_scene.4ag,
// extra_scene2.4ag), the system-voice page's clips, controls and speakers
// (extra_wss.4ag); and the gallery's event pictures 137 to 149 in
// "bg0002.4ag". Each page has its own background colour, so a walk can tell
// them apart.
#include "DemoData.h"

namespace {

using demo::Canvas;

// The pieces of a button strip: normal, under the cursor, pressed, disabled.
constexpr u32 kPieceFills[4] = {0xFF2C4C70, 0xFF4C8CD0, 0xFFE0C060, 0xFF505050};
constexpr u32 kPieceInks[4] = {0xFFF4EEE0, 0xFFFFFFFF, 0xFF202020, 0xFF909090};

// A strip of four pieces of height h, a mark of `marks` bars at the left.
Canvas ButtonStrip(int w, int h, int marks) {
  Canvas c(w, h * 4, 0);
  for (int s = 0; s < 4; ++s) {
    c.FillRect(0, s * h, w, h, kPieceFills[s]);
    c.FrameRect(0, s * h, w, h, 2, kPieceInks[s]);
    for (int m = 0; m < marks && 8 + m * 6 < w / 2; ++m) c.FillRect(8 + m * 6, s * h + h / 4, 3, h / 2, kPieceInks[s]);
  }
  return c;
}

Canvas Backdrop(u32 colour) {
  Canvas c(800, 600, colour);
  c.FillRect(0, 520, 800, 80, 0xFF101018);  // under the menu's tabs
  return c;
}

void BuildMenu(demo::Output& out) {
  // Frames 0-5 the page tabs and return, 6 and 7 previous and next, 8-11 the category tabs.
  const int sizes[12][2] = {{82, 30}, {54, 30}, {42, 30}, {58, 30}, {66, 30}, {74, 30},
                            {40, 30}, {40, 30}, {56, 36}, {40, 36}, {56, 36}, {50, 36}};
  std::vector<Canvas> frames;
  for (int i = 0; i < 12; ++i) frames.push_back(ButtonStrip(sizes[i][0], sizes[i][1], 1 + i % 4));
  out.AddToArchive("HD/gd.arc", "extra.4ag", demo::Gaf4Picture("extra.4ag", frames, true));
}

void BuildMusicPage(demo::Output& out) {
  // Frame 0 the background; 1-15 the tracks in the page's order; 16 play, 17 stop.
  const int sizes[17][2] = {{204, 60}, {134, 30}, {88, 30}, {204, 30}, {54, 30}, {50, 30},
                            {94, 30},  {150, 30}, {30, 30}, {132, 30}, {88, 30}, {70, 30},
                            {88, 30},  {50, 30},  {114, 42}, {84, 80}, {84, 80}};
  std::vector<Canvas> frames;
  Canvas background = Backdrop(0xFF1C3A2C);
  background.FillRect(40, 40, 420, 470, 0xFF244A38);
  frames.push_back(background);
  for (int i = 0; i < 17; ++i) frames.push_back(ButtonStrip(sizes[i][0], sizes[i][1], i < 15 ? 1 + i % 3 : 4));
  out.AddToArchive("HD/gd.arc", "extra_bgm.4ag", demo::Gaf4Picture("extra_bgm.4ag", frames, true));
}

// A scene page: its background, the sheet of its thumbnails (a small
// picture at each item's place), the closed cover and the open cover.
void BuildScenePage(demo::Output& out, const char* name, u32 colour, int columns, int rows, int left, int top,
                    int stepX, int stepY, int w, int h) {
  std::vector<Canvas> frames;
  frames.push_back(Backdrop(colour));
  Canvas sheet(800, 600, 0);
  const u32 skies[3] = {0xFFE08040, 0xFF4080E0, 0xFF80C060};
  for (int i = 0; i < columns * rows; ++i) {
    const int x = left + stepX * (i % columns), y = top + stepY * (i / columns);
    sheet.VerticalGradient(x, y, w, h, skies[i % 3], 0xFF302030);
    sheet.FillCircle(x + w / 3, y + h / 3, h / 6, 0xFFF8F0C0);
    sheet.FillRect(x, y + h * 3 / 4, w, h / 4, 0xFF203020);
  }
  frames.push_back(sheet);
  Canvas closed(w, h, 0xFF404048);
  closed.FrameRect(0, 0, w, h, 3, 0xFF707078);
  closed.FillRect(w / 2 - 10, h / 2 - 6, 20, 16, 0xFF909098);  // a lock
  frames.push_back(closed);
  Canvas open(w, h, 0x70000000);
  open.FrameRect(0, 0, w, h, 3, 0xFFF4EEE0);
  frames.push_back(open);
  out.AddToArchive("HD/gd.arc", name, demo::Gaf4Picture(name, frames, true));
}

// An event picture: a sky, a sun and a hill, in the colours of its number.
Canvas EventPicture(int number) {
  Canvas c(800, 600);
  const u32 skies[4] = {0xFFE08040, 0xFF4080E0, 0xFF80C060, 0xFFC060A0};
  c.VerticalGradient(0, 0, 800, 600, skies[number % 4], 0xFF202030);
  c.FillCircle(200 + 40 * (number % 10), 180, 70, 0xFFF8F0C0);
  c.FillRect(0, 450, 800, 150, 0xFF203020);
  return c;
}

void BuildGallery(demo::Output& out) {
  std::vector<Canvas> frames;
  frames.push_back(Backdrop(0xFF2A2A44));  // 0
  // 1-7 the sheets, by category and page: a small picture at each thumbnail's place.
  for (int sheet = 1; sheet <= 7; ++sheet) {
    Canvas c(800, 600, 0);
    for (int i = 0; i < 12; ++i) {
      const int x = 72 + 136 * (i % 3), y = 80 + 108 * (i / 3);
      c.VerticalGradient(x, y, 120, 90, 0xFF000000 | (0x302010u * static_cast<u32>(sheet + i)), 0xFF202030);
      c.FillCircle(x + 40, y + 30, 14, 0xFFF8F0C0);
    }
    frames.push_back(c);
  }
  Canvas closed(120, 90, 0xFF404048);  // 8
  closed.FrameRect(0, 0, 120, 90, 3, 0xFF707078);
  closed.FillRect(50, 38, 20, 16, 0xFF909098);
  frames.push_back(closed);
  Canvas open(120, 90, 0x70000000);  // 9
  open.FrameRect(0, 0, 120, 90, 3, 0xFFF4EEE0);
  frames.push_back(open);
  for (int category = 0; category < 3; ++category) {  // 10-12 the headings
    Canvas heading(800, 600, 0);
    heading.FillRect(480, 40, 200 + 40 * category, 24, 0xFFF4EEE0);
    frames.push_back(heading);
  }
  Canvas panel(320, 70, 0xC0101828);  // 13
  panel.FrameRect(0, 0, 320, 70, 2, 0xFFF4EEE0);
  frames.push_back(panel);
  frames.push_back(ButtonStrip(58, 26, 2));  // 14 the comment
  frames.push_back(ButtonStrip(32, 26, 1));  // 15 previous
  frames.push_back(ButtonStrip(32, 26, 1));  // 16 next
  frames.push_back(ButtonStrip(12, 18, 0));  // 17 a variation
  frames.push_back(ButtonStrip(18, 18, 0));  // 18 hide the panel
  for (int category = 0; category < 3; ++category) {  // 19-21 the panel's labels
    Canvas label(128, 36, 0);
    label.FillRect(4, 8, 40 + 30 * category, 20, 0xFFF4EEE0);
    frames.push_back(label);
  }
  out.AddToArchive("HD/gd.arc", "extra_cg.4ag", demo::Gaf4Picture("extra_cg.4ag", frames, true));

  // Pictures 128 to 149; the demo's story shows 137, 138 and 147 (the
  // first two thumbnails of the first category), the others stand in.
  std::vector<Canvas> pictures;
  for (int n = 128; n <= 149; ++n) pictures.push_back((n >= 137 && n <= 139) || n >= 147 ? EventPicture(n) : Canvas(8, 8, 0xFF000000));
  out.Write("HD/bg0002.4ag", demo::Gaf4Picture("bg0002.4ag", pictures, false));
}

// The system-voice page: frame 0 the background, 1-14 the clips, 15-18
// replay, stop, assign and save, 19-22 the four speakers' pictures.
void BuildSystemVoicePage(demo::Output& out) {
  std::vector<Canvas> frames;
  Canvas background = Backdrop(0xFF3A3020);
  background.FillRect(40, 86, 480, 410, 0xFF4A3C28);
  frames.push_back(background);
  for (int clip = 0; clip < 14; ++clip) frames.push_back(ButtonStrip(clip < 7 ? 246 : 204, 36, 1 + clip % 3));
  for (int control = 0; control < 4; ++control) frames.push_back(ButtonStrip(78, 78, 1 + control));
  const u32 skins[4] = {0xFFE0A070, 0xFF70A0E0, 0xFFA0E070, 0xFFE070C0};
  for (u32 skin : skins) {
    Canvas speaker(300, 340, 0);
    speaker.FillCircle(150, 110, 80, skin);
    speaker.FillRect(60, 200, 180, 140, skin);
    frames.push_back(speaker);
  }
  out.AddToArchive("HD/gd.arc", "extra_wss.4ag", demo::Gaf4Picture("extra_wss.4ag", frames, true));
}

void BuildExtraArt(demo::Output& out) {
  BuildSystemVoicePage(out);
  BuildMenu(out);
  BuildGallery(out);
  BuildMusicPage(out);
  BuildScenePage(out, "extra_scene.4ag", 0xFF3A2440, 3, 1, 48, 192, 256, 135, 180, 135);
  BuildScenePage(out, "extra_scene2.4ag", 0xFF24364A, 3, 3, 72, 104, 136, 108, 120, 90);
}

}  // namespace

DEMO_BUILDER("extra", BuildExtraArt);
