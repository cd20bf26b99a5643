// The logo and the title screen: the backgrounds they fade between, the
// title picture with its slide-in picture, button strips and opening
// elements, the two animated cursors, and the spoken title calls.
#include <cmath>

#include "DemoData.h"
#include "support/AniCursorWriter.h"
#include "support/SoundPackWriter.h"

namespace {

using demo::Canvas;

constexpr u32 kInk = 0xFFF4EEE0;
constexpr u32 kNight = 0xFF141C38;
constexpr u32 kDusk = 0xFF5A3C6C;

// A row of blocky letters: a simple mark standing for a word on a button.
void Word(Canvas& c, int x, int y, int letters, int size, u32 argb) {
  for (int i = 0; i < letters; ++i) {
    const int lx = x + i * (size + size / 2);
    c.FillRect(lx, y, size, size / 4 + 1, argb);
    c.FillRect(lx, y, size / 4 + 1, size, argb);
    if (i % 2) c.FillRect(lx, y + size - size / 4 - 1, size, size / 4 + 1, argb);
  }
}

Canvas Logo(int width, int height, u32 background) {
  Canvas c(width, height, background);
  const int r = height / 3;
  c.FillCircle(width / 4, height / 2, r, 0xFFB03040);
  c.FillCircle(width / 4, height / 2, r * 2 / 3, background);
  Word(c, width / 4 + r + 20, height / 2 - r / 2, 5, r, 0xFF303040);
  return c;
}

Canvas Backdrop(u32 top, u32 bottom) {
  Canvas c(800, 600);
  c.VerticalGradient(0, 0, 800, 600, top, bottom);
  return c;
}

// A button strip: four rows of height h (normal, under the cursor, pressed, disabled).
Canvas Strip(int w, int h, int letters) {
  Canvas c(w, h * 4, 0);
  const u32 fills[4] = {0xC0283050, 0xE0405890, 0xF0E0C060, 0x80404040};
  const u32 inks[4] = {kInk, 0xFFFFFFFF, 0xFF202020, 0xFF909090};
  for (int s = 0; s < 4; ++s) {
    c.FillRect(0, s * h, w, h, fills[s]);
    c.FrameRect(0, s * h, w, h, 2, inks[s]);
    Word(c, 12, s * h + h / 2 - 6, letters, 12, inks[s]);
  }
  return c;
}

void BuildTitleArt(demo::Output& out) {
  // Backgrounds 0..5: black, the opening's night, the logo on white, the
  // title's menu backdrop, a spare grey, the opening's dusk.
  std::vector<Canvas> backgrounds;
  backgrounds.push_back(Canvas(800, 600, 0xFF000000));
  backgrounds.push_back(Backdrop(0xFF02040C, kNight));
  Canvas logo(800, 600, 0xFFFFFFFF);
  logo.Paste(Logo(420, 160, 0xFFFFFFFF), 190, 220);
  backgrounds.push_back(logo);
  Canvas menu = Backdrop(kNight, kDusk);
  menu.Paste(Logo(420, 160, 0xFF1C2440), 20, 120);
  backgrounds.push_back(menu);
  backgrounds.push_back(Canvas(800, 600, 0xFF606060));
  backgrounds.push_back(Backdrop(kNight, 0xFF8A5A70));
  demo::AddEndingBackgrounds(backgrounds, 0);
  out.Write("HD/bg0000.4ag", demo::Gaf4Picture("bg0000.4ag", backgrounds, false));

  std::vector<Canvas> frames;
  frames.push_back(Backdrop(0xFF02040C, kNight));  // 0: where the opening starts
  Canvas slide(800, 900);
  slide.VerticalGradient(0, 0, 800, 900, 0xFF02040C, kDusk);
  for (int i = 0; i < 40; ++i) slide.FillCircle((i * 173) % 800, (i * 97) % 600, 1 + i % 3, kInk);
  slide.FillCircle(620, 200, 70, 0xFFF0E8C8);
  frames.push_back(slide);  // 1: slides up while it fades in
  const int mainLetters[5] = {4, 3, 5, 4, 3};
  const int mainFrames[5] = {3, 2, 4, 5, 6};  // frame of each main button, by index
  std::vector<Canvas> strips(11, Canvas(1, 1));
  for (int i = 0; i < 5; ++i) strips[mainFrames[i] - 2] = Strip(140, 38, mainLetters[i]);
  const int extraWidths[6] = {136, 90, 64, 88, 114, 66};
  for (int i = 0; i < 6; ++i) strips[5 + i] = Strip(extraWidths[i], 40, 1 + i % 3);
  for (Canvas& s : strips) frames.push_back(s);  // 2..12
  frames.push_back(Logo(420, 160, 0x00000000));  // 13: the logo over the menu
  Canvas corner(240, 200, 0);
  corner.FillCircle(60, 60, 50, 0xC0F0E8C8);
  frames.push_back(corner);  // 14
  Canvas figure(540, 500, 0);
  figure.FillCircle(300, 120, 80, 0xE0E0C8B8);
  figure.FillRect(200, 200, 200, 300, 0xE0504060);
  frames.push_back(figure);  // 15
  out.AddToArchive("HD/wnd.arc", "title.4ag", demo::Gaf4Picture("title.4ag", frames, true));

  // Two animated cursors of four frames: an arrow whose colour cycles.
  const u32 cycles[2][4] = {{0xFFFFFFFF, 0xFFE0E0FF, 0xFFC0C0FF, 0xFFE0E0FF},
                            {0xFFFFE080, 0xFFFFC040, 0xFFFFA000, 0xFFFFC040}};
  for (int n = 0; n < 2; ++n) {
    std::vector<std::vector<u8>> cursorFrames;
    for (u32 colour : cycles[n]) cursorFrames.push_back(fixture::CursorResource(fixture::ArrowCursorImage(32, colour)));
    out.Write(n == 0 ? "HD/cur01.ani" : "HD/cur02.ani", fixture::AnimatedCursor(cursorFrames, {8, 8, 8, 8}, {}));
  }

  // The title calls: entry 0 for the title, entry 1 for the logo; a short
  // rising and a short falling pair of tones.
  auto call = [](double from, double to) {
    const u32 frames = 44100 * 6 / 10;
    std::vector<int16_t> pcm(frames * 2);
    for (u32 i = 0; i < frames; ++i) {
      const double t = static_cast<double>(i) / 44100.0;
      const double hz = i < frames / 2 ? from : to;
      const double envelope = std::sin(3.14159265 * i / frames);
      pcm[i * 2] = pcm[i * 2 + 1] = static_cast<int16_t>(9000.0 * envelope * std::sin(2 * 3.14159265 * hz * t));
    }
    testsupport::PackEntry entry;
    entry.stream = testsupport::EncodeVorbis(pcm, 2);
    entry.totalSamples = frames;
    return entry;
  };
  out.Write("HD/title_call.bin", testsupport::SoundPack({call(392.0, 523.0), call(523.0, 392.0)}));
}

}  // namespace

DEMO_BUILDER("title", BuildTitleArt);

namespace {

// The silent stream start-up plays to test the sound output: one second of silence.
void BuildSilentStream(demo::Output& out) {
  testsupport::PackEntry entry;
  entry.stream = testsupport::EncodeVorbis(std::vector<int16_t>(44100 * 2, 0), 2);
  entry.totalSamples = 44100;
  out.Write("HD/silent.bin", testsupport::SoundPack({entry}));
}

}  // namespace

DEMO_BUILDER("silent", BuildSilentStream);
