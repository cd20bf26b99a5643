// The art of the modal screens and the tray bar in "HD/wnd.arc": the backlog
// ("LogWnd.4ag"), the tray bar ("SysTray.4ag") and the message and yes/no
// dialogs ("MessageDialog.4ag"), in the frame roles and cell sizes they use.
#include <algorithm>
#include <vector>

#include "DemoData.h"

namespace {

using demo::Canvas;

constexpr u32 kClear = 0x00000000;
constexpr u32 kPanel = 0xFF101C34;
constexpr u32 kEdge = 0xFFB8C8E8;
constexpr u32 kEdgeDark = 0xFF384868;

// A look of a button: normal, focus, pressed, disabled.
u32 LookFill(u32 look) {
  switch (look) {
    case 1: return 0xFF3A5A9A;
    case 2: return 0xFF6A8AD0;
    case 3: return 0xFF30343C;
    default: return 0xFF24365C;
  }
}
u32 LookMark(u32 look) { return look == 3 ? 0xFF60646C : look == 2 ? 0xFFFFFFFF : 0xFFE0E8F8; }

// A button of w x h in one look, with a small mark drawn by markFn.
template <class Mark>
void Button(Canvas& c, int x, int y, int w, int h, u32 look, Mark markFn) {
  c.FillRect(x, y, w, h, LookFill(look));
  c.FrameRect(x, y, w, h, 1, look == 3 ? kEdgeDark : kEdge);
  markFn(c, x, y, w, h, LookMark(look));
}

// Cells of w x h side by side, one per look.
template <class Mark>
Canvas Strip(int w, int h, u32 looks, Mark markFn) {
  Canvas c(w * static_cast<int>(looks), h, kClear);
  for (u32 l = 0; l < looks; ++l) Button(c, w * static_cast<int>(l), 0, w, h, l, markFn);
  return c;
}

void Triangle(Canvas& c, int cx, int cy, int size, bool up, u32 colour) {
  for (int row = 0; row < size; ++row) {
    const int half = up ? row : size - 1 - row;
    c.FillRect(cx - half, cy - size / 2 + row, 2 * half + 1, 1, colour);
  }
}

std::vector<u8> TrayArt() {
  std::vector<Canvas> frames;
  Canvas back(360, 32, kClear);
  back.VerticalGradient(0, 0, 360, 32, 0xFF1C2C50, 0xFF0C1428);
  frames.push_back(back);
  Canvas border(360, 32, kClear);
  border.FrameRect(0, 0, 360, 32, 1, kEdge);
  frames.push_back(border);
  // Save, load, auto, skip, backlog, settings: a mark per button.
  auto bars = [](int n) {
    return [n](Canvas& c, int x, int y, int w, int h, u32 colour) {
      for (int i = 0; i < n; ++i) c.FillRect(x + 8 + i * 6, y + 7, 4, h - 14, colour);
      (void)w;
    };
  };
  auto box = [](Canvas& c, int x, int y, int w, int h, u32 colour) { c.FrameRect(x + 12, y + 6, w - 24, h - 12, 2, colour); };
  auto disc = [](Canvas& c, int x, int y, int w, int h, u32 colour) { c.FillCircle(x + w / 2, y + h / 2, 6, colour); };
  auto play = [](Canvas& c, int x, int y, int w, int h, u32 colour) {
    for (int i = 0; i < 8; ++i) c.FillRect(x + w / 2 - 4 + i, y + h / 2 - 8 + i, 1, 16 - 2 * i, colour);
  };
  auto lines = [](Canvas& c, int x, int y, int w, int h, u32 colour) {
    for (int i = 0; i < 3; ++i) c.FillRect(x + 9, y + 6 + i * 5, w - 18, 2, colour);
    (void)h;
  };
  auto cross = [](Canvas& c, int x, int y, int w, int h, u32 colour) {
    for (int i = 4; i < w - 4; ++i) {
      c.FillRect(x + i, y + i * h / w, 2, 2, colour);
      c.FillRect(x + w - 1 - i, y + i * h / w, 2, 2, colour);
    }
  };
  frames.push_back(Strip(40, 24, 4, box));      // 2 save
  frames.push_back(Strip(40, 24, 4, disc));     // 3 load
  frames.push_back(Strip(40, 24, 4, play));     // 4 auto
  frames.push_back(Strip(40, 24, 4, bars(2)));  // 5 skip
  frames.push_back(Strip(40, 24, 4, lines));    // 6 backlog
  frames.push_back(Strip(40, 24, 4, bars(4)));  // 7 settings
  frames.push_back(Strip(20, 20, 4, cross));    // 8 hide windows
  return demo::Gaf4Picture("SysTray.4ag", frames);
}

std::vector<u8> BackLogArt() {
  std::vector<Canvas> frames;
  Canvas back(800, 600, kClear);
  back.VerticalGradient(0, 0, 800, 600, 0xFF0A1430, 0xFF02060E);
  frames.push_back(back);
  Canvas frame(800, 600, kClear);
  frame.FrameRect(20, 20, 760, 560, 2, kEdge);
  frame.FrameRect(24, 24, 752, 552, 1, kEdgeDark);
  frame.FillRect(742, 36, 26, 558, 0x80000000);
  frames.push_back(frame);
  // The thumb strip: 18 x 508 per look, its last 5 rows the thumb's end.
  Canvas thumb(54, 508, kClear);
  for (u32 l = 0; l < 3; ++l) {
    const int x = 18 * static_cast<int>(l);
    thumb.FillRect(x + 2, 0, 14, 508, LookFill(l));
    thumb.FillRect(x + 2, 0, 14, 2, kEdge);
    thumb.FillRect(x + 2, 503, 14, 5, kEdge);
    thumb.FillRect(x + 7, 0, 4, 503, LookMark(l));
  }
  frames.push_back(thumb);
  auto down = [](Canvas& c, int x, int y, int w, int h, u32 colour) { Triangle(c, x + w / 2, y + h / 2, 7, false, colour); };
  auto up = [](Canvas& c, int x, int y, int w, int h, u32 colour) { Triangle(c, x + w / 2, y + h / 2, 7, true, colour); };
  frames.push_back(Strip(18, 22, 3, down));  // 3 forward (bottom) arrow
  frames.push_back(Strip(18, 22, 3, up));    // 4 back (top) arrow
  auto closeMark = [](Canvas& c, int x, int y, int w, int h, u32 colour) {
    for (int i = 0; i < 12; ++i) {
      c.FillRect(x + w / 2 - 6 + i, y + h / 2 - 6 + i, 2, 2, colour);
      c.FillRect(x + w / 2 + 5 - i, y + h / 2 - 6 + i, 2, 2, colour);
    }
  };
  frames.push_back(Strip(52, 28, 3, closeMark));  // 5 close button
  return demo::Gaf4Picture("LogWnd.4ag", frames);
}

std::vector<u8> DialogArt() {
  std::vector<Canvas> frames;
  Canvas back(800, 144, kClear);
  back.VerticalGradient(0, 0, 800, 144, 0xFF182848, kPanel);
  frames.push_back(back);
  Canvas border(800, 144, kClear);
  border.FrameRect(0, 0, 800, 144, 2, kEdge);
  border.FrameRect(4, 4, 792, 136, 1, kEdgeDark);
  frames.push_back(border);
  // Button background (multiplied) and art: four states stacked, 100 x 44 each.
  Canvas buttonBack(100, 176, kClear);
  Canvas buttonArt(100, 176, kClear);
  for (u32 s = 0; s < 4; ++s) {
    const int y = 44 * static_cast<int>(s);
    buttonBack.FillRect(2, y + 2, 96, 39, s == 2 ? 0xFF9090A0 : s == 1 ? 0xFFB0B8D0 : 0xFF707888);
    buttonArt.FrameRect(2, y + 2, 96, 39, 1, s == 3 ? kEdgeDark : kEdge);
    if (s == 1 || s == 2) buttonArt.FrameRect(4, y + 4, 92, 35, 1, 0xFFFFFFFF);
  }
  frames.push_back(buttonBack);
  frames.push_back(buttonArt);
  // The check box: 194 x 16 cells, unchecked then checked, one row per state.
  Canvas check(388, 48, kClear);
  for (u32 column = 0; column < 2; ++column)
    for (u32 row = 0; row < 3; ++row) {
      const int x = 194 * static_cast<int>(column), y = 16 * static_cast<int>(row);
      check.FrameRect(x + 2, y + 2, 12, 12, 1, row ? 0xFFFFFFFF : kEdge);
      if (column) check.FillRect(x + 5, y + 5, 6, 6, 0xFFFFFFFF);
      // The label stands in as a bar; the text belongs to the art.
      check.FillRect(x + 20, y + 6, 120, 4, row == 2 ? 0xFFFFFFFF : 0xFF9098B0);
    }
  frames.push_back(check);
  return demo::Gaf4Picture("MessageDialog.4ag", frames);
}

void BuildDialogArt(demo::Output& out) {
  out.AddToArchive("HD/wnd.arc", "SysTray.4ag", TrayArt());
  out.AddToArchive("HD/wnd.arc", "LogWnd.4ag", BackLogArt());
  out.AddToArchive("HD/wnd.arc", "MessageDialog.4ag", DialogArt());
}

}  // namespace

DEMO_BUILDER("dialog art", BuildDialogArt);
