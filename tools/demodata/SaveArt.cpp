// The save and load screens' pictures in "HD/wnd.arc" ("Save.4ag" and
// "Load.4ag"): the slot rows, page buttons, close, decide and delete
// buttons with their four looks stacked, the panel, the marks and the
// preview placeholder, in the frame order the screen reads. The two
// pictures differ in their accent colour and the word on the panel.
#include <string>
#include <vector>

#include "DemoData.h"

namespace {

using demo::Canvas;

constexpr u32 kClear = 0x00000000;
constexpr u32 kEdge = 0xFFB8C8E8;
constexpr u32 kEdgeDark = 0xFF384868;
constexpr u32 kWhite = 0xFFFFFFFF;

// A 3 x 5 pixel font for the few letters and the digits the art shows.
const char* Glyph(char c) {
  switch (c) {
    case 'S': return "111100111001111";
    case 'A': return "010101111101101";
    case 'V': return "101101101101010";
    case 'E': return "111100111100111";
    case 'L': return "100100100100111";
    case 'O': return "111101101101111";
    case 'D': return "110101101101110";
    case '0': return "111101101101111";
    case '1': return "010110010010111";
    case '2': return "111001111100111";
    case '3': return "111001111001111";
    case '4': return "101101111001001";
    case '5': return "111100111001111";
    case '6': return "111100111101111";
    case '7': return "111001001001001";
    case '8': return "111101111101111";
    case '9': return "111101111001111";
    default: return "000000000000000";
  }
}

void Text(Canvas& c, int x, int y, const std::string& text, int scale, u32 colour) {
  for (char ch : text) {
    const char* g = Glyph(ch);
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (g[row * 3 + col] == '1') c.FillRect(x + col * scale, y + row * scale, scale, scale, colour);
    x += 4 * scale;
  }
}

u32 LookFill(u32 look, u32 accent) {
  switch (look) {
    case 1: return accent;
    case 2: return 0xFFE0E8FF;
    case 3: return 0xFF30343C;
    default: return 0xFF24365C;
  }
}

// A button strip of w x h, its four looks one below the other, with a mark.
template <class Mark>
Canvas Buttons(int w, int h, u32 accent, Mark mark) {
  Canvas c(w, h * 4, kClear);
  for (u32 look = 0; look < 4; ++look) {
    const int y = h * static_cast<int>(look);
    c.FillRect(0, y, w, h, LookFill(look, accent));
    c.FrameRect(0, y, w, h, 1, look == 3 ? kEdgeDark : kEdge);
    mark(c, 0, y, w, h, look == 3 ? 0xFF60646C : look == 2 ? 0xFF101C34 : kWhite);
  }
  return c;
}

std::vector<u8> SavePicture(const std::string& name, const std::string& word, u32 accent) {
  std::vector<Canvas> frames;
  // 0 the highlight bar over a slot row.
  Canvas highlight(380, 90, kClear);
  highlight.FillRect(0, 0, 380, 90, (accent & 0x00FFFFFF) | 0x50000000);
  highlight.FrameRect(0, 0, 380, 90, 2, kWhite);
  frames.push_back(highlight);
  // 1 the page marker around the current page button.
  Canvas marker(56, 46, kClear);
  marker.FrameRect(0, 0, 56, 46, 3, accent);
  frames.push_back(marker);
  // 2 the panel, drawn at the text windows' opacity.
  Canvas panel(800, 600, kClear);
  panel.VerticalGradient(0, 0, 800, 600, 0xFF0A1430, 0xFF02060E);
  frames.push_back(panel);
  // 3 its overlay: the frames of the list and the preview, and the word.
  Canvas overlay(800, 600, kClear);
  overlay.FrameRect(386, 134, 404, 304, 2, kEdge);
  overlay.FillRect(0, 76, 384, 2, kEdge);
  overlay.FillRect(0, 544, 800, 1, kEdgeDark);
  Text(overlay, 24, 20, word, 8, accent);
  frames.push_back(overlay);
  auto cross = [](Canvas& c, int x, int y, int w, int h, u32 colour) {
    for (int i = 0; i < 12; ++i) {
      c.FillRect(x + w / 2 - 6 + i, y + h / 2 - 6 + i, 2, 2, colour);
      c.FillRect(x + w / 2 + 5 - i, y + h / 2 - 6 + i, 2, 2, colour);
    }
  };
  auto bars = [](Canvas& c, int x, int y, int w, int h, u32 colour) {
    c.FillRect(x + w / 2 - 12, y + 6, 24, 2, colour);
    for (int i = 0; i < 3; ++i) c.FillRect(x + w / 2 - 9 + i * 8, y + 10, 2, h - 14, colour);
  };
  auto check = [](Canvas& c, int x, int y, int w, int h, u32 colour) {
    for (int i = 0; i < 6; ++i) c.FillRect(x + w / 2 - 8 + i, y + h / 2 + i - 2, 2, 2, colour);
    for (int i = 0; i < 12; ++i) c.FillRect(x + w / 2 - 2 + i, y + h / 2 + 3 - i, 2, 2, colour);
  };
  frames.push_back(Buttons(54, 26, accent, cross));   // 4 close
  frames.push_back(Buttons(72, 26, accent, bars));    // 5 delete
  // 6 the ten page buttons side by side, numbered.
  Canvas pages(400, 120, kClear);
  for (u32 look = 0; look < 4; ++look)
    for (int i = 0; i < 10; ++i) {
      const int x = 40 * i, y = 30 * static_cast<int>(look);
      pages.FillRect(x + 1, y + 1, 38, 28, LookFill(look, accent));
      pages.FrameRect(x + 1, y + 1, 38, 28, 1, look == 3 ? kEdgeDark : kEdge);
      const std::string number = std::to_string(i + 1);
      Text(pages, x + 20 - static_cast<int>(number.size()) * 4 + 1, y + 10, number, 2, look == 2 ? 0xFF101C34 : kWhite);
    }
  frames.push_back(pages);
  frames.push_back(Buttons(50, 26, accent, check));   // 7 decide
  // 8 the slot rows, added over the panel: faint, then brighter when pointed and pressed.
  Canvas rows(380, 360, kClear);
  const u32 rowFill[4] = {0xFF101418, 0xFF283040, 0xFF404858, 0xFF080808};
  for (u32 look = 0; look < 4; ++look) {
    const int y = 90 * static_cast<int>(look);
    rows.FillRect(4, y + 2, 372, 86, rowFill[look]);
    rows.FrameRect(4, y + 2, 372, 86, 1, 0xFF303848);
    rows.FrameRect(14, y + 4, 104, 79, 1, 0xFF404858);
  }
  frames.push_back(rows);
  // 9 the mark of the slot saved last; 10 the mark of a protected slot.
  Canvas newest(24, 16, kClear);
  newest.FillRect(0, 0, 24, 16, accent);
  Text(newest, 4, 3, "1", 2, 0xFF101C34);
  frames.push_back(newest);
  Canvas lock(16, 16, kClear);
  lock.FillRect(2, 7, 12, 9, 0xFFE0A040);
  lock.FrameRect(4, 1, 8, 8, 2, 0xFFE0A040);
  frames.push_back(lock);
  // 11 the preview of a slot without a picture.
  Canvas preview(400, 300, 0xFF101828);
  preview.FrameRect(0, 0, 400, 300, 1, kEdgeDark);
  for (int i = 0; i < 300; i += 3) preview.FillRect(i * 4 / 3, i, 4, 3, kEdgeDark);
  frames.push_back(preview);
  return demo::Gaf4Picture(name, frames);
}

void BuildSaveArt(demo::Output& out) {
  out.AddToArchive("HD/wnd.arc", "Save.4ag", SavePicture("Save.4ag", "SAVE", 0xFF3A6AD0));
  out.AddToArchive("HD/wnd.arc", "Load.4ag", SavePicture("Load.4ag", "LOAD", 0xFF30A060));
}

}  // namespace

DEMO_BUILDER("save art", BuildSaveArt);
