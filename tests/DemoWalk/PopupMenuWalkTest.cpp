// The popup menu on the demo: opened by right clicks on the story's first
// page, it switches the music off and on again, opens the backlog and comes
// back, loads the story's start point as its return point, and returns to
// the title, both through their questions answered yes; over the title it
// offers only the entries the title leaves. The headless menus
// answer from KELMAR_POPUP_ANSWERS and are recorded in KELMAR_POPUP_LOG.
#include <cstdlib>
#include <string>
#include <vector>

#include "DemoWalk.h"
#include "support/Process.h"

namespace {

struct LoggedItem {
  int depth = 0;
  uint32_t command = 0;
  uint32_t flags = 0;
  std::string text;
};
struct LoggedMenu {
  uint32_t answer = 0;
  std::vector<LoggedItem> items;
  const LoggedItem* Find(uint32_t command) const {
    for (const LoggedItem& item : items)
      if (item.command == command && !item.text.empty()) return &item;
    return nullptr;
  }
  std::vector<uint32_t> Commands() const {
    std::vector<uint32_t> out;
    for (const LoggedItem& item : items) out.push_back(item.text.empty() ? 0 : item.command);
    return out;
  }
};

// The log's "menu <answer>" lines, each followed by "<depth>\t<command>\t<flags>\t<text>".
std::vector<LoggedMenu> ReadPopupLog(const std::string& path) {
  std::vector<LoggedMenu> menus;
  const std::string all = testsupport::ReadText(path);
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    const std::string line = all.substr(pos, end - pos);
    pos = end + 1;
    if (line.rfind("menu ", 0) == 0) {
      menus.push_back({static_cast<uint32_t>(std::strtoul(line.c_str() + 5, nullptr, 10)), {}});
      continue;
    }
    if (menus.empty()) continue;
    LoggedItem item;
    char* p = nullptr;
    item.depth = static_cast<int>(std::strtol(line.c_str(), &p, 10));
    item.command = static_cast<uint32_t>(std::strtoul(p + 1, &p, 10));
    item.flags = static_cast<uint32_t>(std::strtoul(p + 1, &p, 10));
    for (const char* c = p + 1; *c; ++c) {
      if (*c == '\\' && c[1]) {
        ++c;
        item.text += *c == 't' ? '\t' : *c;
      } else {
        item.text += *c;
      }
    }
    menus.back().items.push_back(item);
  }
  return menus;
}

constexpr uint32_t kChecked = 1;
constexpr uint32_t kBgm = 40003, kBackLog = 40030, kReturn = 40009;

TEST_F(DemoWalk, PopupMenuSwitchesMusicOpensBackLogLoadsAReturnPointAndGoesToTheTitle) {
  // The title as the main walk takes it; on the first page (from 16.5 s) a
  // right click opens the menu six times: music off (17 s), music on
  // (21 s), the backlog (25 s, closed by a right click at 28 s), the return
  // point of the story's start (30 s, "はい" clicked at 32 s: the story starts
  // over), the return to the title (40 s, "はい" clicked at 42 s); over the
  // title at 48 s the menu is dismissed and at 50 s "new game" is clicked
  // (the title runs on after its menu); Pause quits at 55 s.
  std::string input = ClickAt(8000, 710, 405) + ClickAt(11000, 710, 405);
  input += RightClickAt(17000, 300, 300) + RightClickAt(21000, 300, 300) + RightClickAt(25000, 300, 300);
  input += RightClickAt(28000, 300, 300) + RightClickAt(30000, 300, 300) + ClickAt(32000, 330, 338);
  input += RightClickAt(40000, 300, 300) + ClickAt(42000, 330, 338);
  input += RightClickAt(48000, 300, 300) + ClickAt(50000, 710, 405);
  const std::string log = dir / "popups.txt";
  const int status = Run(input, "55000 key 0x13\n", "ok,ok,yes",
                         {"KELMAR_POPUP_ANSWERS=40003,40003,40030,40027,40009,0", "KELMAR_POPUP_LOG=" + log});
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;

  const std::vector<LoggedMenu> menus = ReadPopupLog(log);
  ASSERT_EQ(menus.size(), 6u) << testsupport::ReadText(log);
  // The music's check follows its switch: on, off after the first menu, on again.
  for (int i : {0, 2, 3}) {
    ASSERT_NE(menus[i].Find(kBgm), nullptr) << i;
    EXPECT_EQ(menus[i].Find(kBgm)->flags & kChecked, kChecked) << i;
  }
  ASSERT_NE(menus[1].Find(kBgm), nullptr);
  EXPECT_EQ(menus[1].Find(kBgm)->flags & kChecked, 0u);
  // The story's menu has the return, the backlog and the auto-save entries.
  EXPECT_NE(menus[0].Find(kReturn), nullptr);
  EXPECT_NE(menus[0].Find(kBackLog), nullptr);
  ASSERT_NE(menus[0].Find(40027), nullptr) << "the story's start is a return point";
  EXPECT_EQ(menus[0].Find(40027)->text, "&1 - 開始位置へ戻る");
  EXPECT_EQ(menus[0].Find(40028), nullptr);
  // Over the title: cancel, the four sound switches, the settings, the screen switch and exit.
  EXPECT_EQ(menus[5].Commands(), (std::vector<uint32_t>{40002, 0, 40003, 40004, 40077, 40076, 0, 40025, 0, 40011, 0, 57665}));

  // The music: playing before the first menu, silent after it (the first
  // page has no voice), playing again after the second.
  const std::vector<uint8_t> wav = Audio();
  ASSERT_GT(wav.size(), 44100u * 4 * 40);
  EXPECT_GT(WavPeak(wav, 14.0, 16.9), 1000) << "no music before the menu";
  EXPECT_LT(WavPeak(wav, 18.5, 20.9), 100) << "the music plays on after it was switched off";
  EXPECT_GT(WavPeak(wav, 22.0, 24.9), 1000) << "the music did not come back";

  // The backlog darkens the room's wall behind its page, and the room and
  // the message window are back after it; the title came back after the
  // question (its dark backdrop and the buttons' light frames).
  constexpr uint32_t kWall = 0xE8DCC8;
  const Frame beforeBackLog = FrameOn(24900);
  const Frame backLog = FrameOn(27500);
  const Frame afterBackLog = FrameOn(29500);
  ASSERT_TRUE(beforeBackLog.Loaded() && backLog.Loaded() && afterBackLog.Loaded());
  EXPECT_EQ(beforeBackLog.At(10, 10), kWall);
  EXPECT_LT(Brightness(backLog.At(10, 10)), Brightness(kWall) - 150) << "the backlog did not open";
  EXPECT_EQ(afterBackLog.At(10, 10), kWall) << "the backlog did not close";
  EXPECT_TRUE(WindowStandsAt(afterBackLog, kStoryWindow)) << "the message window did not come back";
  // The return point: the story left to black and came back from its start,
  // the room revealed again by its first wipe.
  const Frame left = FrameOn(34000);
  const Frame again = FrameOn(36000);
  ASSERT_TRUE(left.Loaded() && again.Loaded());
  EXPECT_EQ(CountColour(left, 0, 0, 800, 600, 0x000000), 800 * 600) << "the story was not left for the return point";
  EXPECT_TRUE(again.At(10, 10) == kWall && again.At(790, 590) == 0x000000) << "the story did not start over";
  int titles = 0, newGames = 0;
  for (const std::string& trace : Traces()) {
    titles += trace.rfind("title : start", 0) == 0;
    newGames += trace == "title : new game";
  }
  EXPECT_EQ(titles, 2) << text;
  EXPECT_EQ(newGames, 2) << "the title did not run on after its menu";
  const Frame title = FrameOn(47500);
  ASSERT_TRUE(title.Loaded());
  EXPECT_LT(Brightness(title.At(10, 10)), 3 * 0x40) << "the title is not shown";
  EXPECT_GT(CountBright(title, 640, 386, 780, 462), 300) << "the title's buttons are not shown";
}

}  // namespace
