// The demo walk in the real desktop window: the program runs on the demo
// install with a story that plays the screens scene (the test assembles it),
// and steps from inside its loop give input through the X server and read
// the screen back. Each step waits until the screen shows what it waits for
// (or gives up after a while), checks that picture region by region and
// sends the next input:
//   logo, title opening, title menu (a click on new game), the first page,
//   Enter for the next message, Alt+Enter to full screen, there the tray's
//   backlog button and the backlog's close button, Alt+Enter back to the
//   window, the tray's settings button (the settings dialog, its steps
//   scripted: the text page, then cancel), a click to the save question (the yes/no dialog) answered
//   "いいえ", a click on the last page, and quit through the menu, answering
//   the exit question.
// KELMAR_SMOKE_SHOTS=FOLDER keeps each step's screenshot there as a PNG.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Game/AppGlobals.h"
#include "Game/MainWindow.h"
#include "Game/WinMain.h"
#include "Platform/Clock.h"
#include "Platform/DialogWindow.h"
#include "Platform/MessageBox.h"
#include "Platform/ModalDialog.h"
#include "Platform/MessageQueue.h"
#include "Platform/Registry.h"
#include "Platform/TestDriver/DesktopTestDriver.h"
#include "Platform/Text.h"
#include "Platform/Window.h"
#include "Smoke.h"

namespace smoke {
namespace {

constexpr int kFrameWidth = 800, kFrameHeight = 600;

// The demo's colours: the screens' frame edge, the tray's button fill and mark.
constexpr uint32_t kEdge = 0xB8C8E8, kButtonFill = 0x24365C, kButtonMark = 0xE0E8F8;

int Brightness(uint32_t rgb) { return static_cast<int>(((rgb >> 16) & 255) + ((rgb >> 8) & 255) + (rgb & 255)); }

// A screenshot of the window's drawing area, read in frame pixels: full
// screen the frame is expected scaled with its aspect kept and centred.
struct Shot {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  bool fullScreen = false;
  double scale = 1, left = 0, top = 0;
  std::string error;

  bool Take() {
    pixels.clear();
    width = height = 0;
    if (!MainWindow() || !plat::CaptureClientArea(MainWindow(), &width, &height, &pixels, &error)) return false;
    fullScreen = plat::IsFullScreen(MainWindow());
    scale = 1;
    left = top = 0;
    if (fullScreen) {
      scale = std::min(width / static_cast<double>(kFrameWidth), height / static_cast<double>(kFrameHeight));
      left = (width - kFrameWidth * scale) / 2;
      top = (height - kFrameHeight * scale) / 2;
    }
    return !pixels.empty();
  }
  bool Taken() const { return !pixels.empty(); }
  // Whether the area holds the whole frame: 1:1 in the window, scaled in full screen.
  bool Framed() const { return Taken() && (fullScreen || (width == kFrameWidth && height == kFrameHeight)); }
  uint32_t Raw(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
  // The first screen pixel wholly inside the frame pixel's block along one
  // axis, or -1 when the block holds none (below a scale of 2 some do not:
  // their screen pixels blend two frame pixels).
  int Inside(int at, double origin) const {
    const int first = static_cast<int>(std::ceil(origin + at * scale - 1e-6));
    return first + 1 <= origin + (at + 1) * scale + 1e-6 ? first : -1;
  }
  bool Pure(int x, int y) const { return Inside(x, left) >= 0 && Inside(y, top) >= 0; }
  // The frame pixel's screen pixel: one wholly inside its block where there
  // is one, else the one under its middle.
  uint32_t At(int x, int y) const {
    int sx = Inside(x, left), sy = Inside(y, top);
    if (sx < 0) sx = static_cast<int>(left + (x + 0.5) * scale);
    if (sy < 0) sy = static_cast<int>(top + (y + 0.5) * scale);
    return Raw(std::clamp(sx, 0, width - 1), std::clamp(sy, 0, height - 1));
  }
  // How many frame pixels of [x0, x1) x [y0, y1) are light (text and marks on the dark screens).
  int Lit(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += Brightness(At(x, y)) > 3 * 0x80;
    return n;
  }
  int Brightest(int x0, int y0, int x1, int y1) const {
    int most = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) most = std::max(most, Brightness(At(x, y)));
    return most;
  }
  int CountNear(int x0, int y0, int x1, int y1, uint32_t rgb) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += Near(At(x, y), rgb);
    return n;
  }
};

// How many frame pixels of a region differ by more than a small tolerance
// between two shots, of those that both show unblended.
int CountDiffering(const Shot& a, const Shot& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += a.Pure(x, y) && b.Pure(x, y) && !Near(a.At(x, y), b.At(x, y), 24);
  return n;
}

// The story window: its bottom edge, its text lines (the first message's two,
// then the next message's below them), the speaker's name and the wait icon.
bool WindowShown(const Shot& s) { return s.CountNear(200, 197, 600, 200, 0xC6D6EE) > 300; }
int LineOne(const Shot& s) { return s.Lit(96, 82, 660, 108); }
int LineTwo(const Shot& s) { return s.Lit(96, 114, 660, 140); }
int LineThree(const Shot& s) { return s.Lit(96, 160, 700, 188); }
int Name(const Shot& s) { return s.Lit(92, 14, 170, 38); }
bool WaitIcon(const Shot& s) { return s.Lit(708, 166, 730, 186) > 20; }
// A page typed to its end: the window, its first line and the wait icon.
bool PageShown(const Shot& s) { return s.Framed() && WindowShown(s) && LineOne(s) > 150 && WaitIcon(s); }

// The tray bar's seven buttons at (430, 550): each with its edge, fill and mark.
void CheckTray(const std::string& label, const Shot& s) {
  static const struct {
    int x, y, w, h;
    const char* name;
  } buttons[] = {{460, 550, 40, 24, "auto"},     {508, 550, 40, 24, "skip"},     {556, 550, 40, 24, "backlog"},
                 {604, 550, 40, 24, "save"},     {652, 550, 40, 24, "load"},     {700, 550, 40, 24, "settings"},
                 {760, 560, 20, 20, "hide"}};
  for (const auto& b : buttons) {
    const int edge = s.CountNear(b.x, b.y + 2, b.x + 1, b.y + b.h - 2, kEdge);
    const int fill = s.CountNear(b.x + 1, b.y + 1, b.x + b.w - 1, b.y + b.h - 1, kButtonFill);
    const int mark = s.CountNear(b.x + 1, b.y + 1, b.x + b.w - 1, b.y + b.h - 1, kButtonMark);
    Check(edge >= b.h - 6 && fill > b.w * b.h / 4 && mark >= 8,
          label + ": the tray's " + b.name + " button (edge " + std::to_string(edge) + ", fill " + std::to_string(fill) +
              ", mark " + std::to_string(mark) + ")");
  }
}

struct Step {
  const char* name;
  std::function<bool(const Shot&)> ready;  // what the screen must show before the step's checks
  std::function<void(const Shot&)> then;   // the checks of that picture and the next input
};

struct Walk {
  std::vector<Step> steps;
  size_t step = 0;
  uint32_t since = 0;   // when the current step began to wait (ms)
  bool readyOnce = false;  // the last poll found the step's picture
  bool done = false;
  std::vector<std::string> boxes;  // texts of the message boxes answered, in order
  std::string shots;               // where to keep the screenshots, if anywhere
  Shot page1, page2;               // the story's two pages in the window
  // What the settings dialog's scripted run saw.
  bool settingsShown = false, settingsWidgets = false, charaWidgets = false;
  int settingsPages = 0;
};

constexpr uint32_t kPollMs = 100;
// Long enough for the sanitizer build on a loaded machine.
constexpr uint32_t kStepTimeoutMs = 20000;

void KeepShot(const Walk& walk, const Shot& s, const std::string& name) {
  if (walk.shots.empty() || !s.Taken()) return;
  char file[32];
  std::snprintf(file, sizeof file, "%02zu-", walk.step);
  plat::SavePixelsAsPng(s.pixels, s.width, s.height, walk.shots + "/" + file + name + ".png");
}

// Answers every message box that opens: OK for the first start's notices, Yes for the exit question.
void AnswerBoxes(void* context) {
  auto* walk = static_cast<Walk*>(context);
  std::string text;
  if (plat::AnswerMessageBox(plat::IDYES, &text) || plat::AnswerMessageBox(plat::IDOK, &text)) walk->boxes.push_back(text);
  plat::ScheduleStep(100, AnswerBoxes, walk);
}

void Quit() {
  if (MainWindow() && plat::ActivateMenuCommand(MainWindow(), kCommandExit)) return;
  plat::PostQuitMessage(1);
}

void RunSteps(void* context) {
  auto* walk = static_cast<Walk*>(context);
  if (walk->step >= walk->steps.size()) return;
  Step& step = walk->steps[walk->step];
  Shot shot;
  shot.Take();
  const uint32_t waited = plat::TickDiff(plat::GetTickMs(), walk->since);
  // The picture must hold for two polls in a row, so that a screen still
  // being laid out or painted (after a mode switch) is not the one checked.
  const bool ready = step.ready(shot);
  const bool settled = ready && walk->readyOnce;
  walk->readyOnce = ready;
  if (!settled) {
    if (waited < kStepTimeoutMs) {
      plat::ScheduleStep(kPollMs, RunSteps, walk);
      return;
    }
    KeepShot(*walk, shot, std::string(step.name) + "-timeout");
    Check(false, std::string(step.name) + ": shown within " + std::to_string(kStepTimeoutMs / 1000) + " s" +
                     (shot.Taken() ? "" : " (no screenshot: " + shot.error + ")"));
    Quit();
    return;
  }
  KeepShot(*walk, shot, step.name);
  std::printf("---- %s (after %u ms)\n", step.name, waited);
  step.then(shot);
  ++walk->step;
  walk->since = plat::GetTickMs();
  walk->readyOnce = false;
  if (walk->step < walk->steps.size()) plat::ScheduleStep(kPollMs, RunSteps, walk);
}

// The pointer goes there first and the click follows a few frames later, as
// a hand's would: a button of the frameworks takes the focus in the frame
// the pointer reaches it and a press only after that.
void Click(int x, int y, const std::string& what) {
  Check(plat::SimulatePointer(MainWindow(), x, y), "pointer moved " + what);
  struct Pending {
    int x, y;
    std::string what;
  };
  plat::ScheduleStep(250, [](void* p) {
    auto* pending = static_cast<Pending*>(p);
    if (MainWindow()) Check(plat::SimulateClicks(MainWindow(), pending->x, pending->y, 1), "click " + pending->what + " sent");
    delete pending;
  }, new Pending{x, y, what});
}
void Key(uint32_t keysym, bool alt, const std::string& what) { Check(plat::SimulateKey(MainWindow(), keysym, alt), what + " sent"); }

std::vector<Step> MakeSteps(Walk& walk) {
  std::vector<Step> steps;
  steps.push_back({"logo",
                   [](const Shot& s) {
                     return s.Framed() && Near(s.At(10, 10), 0xFFFFFF) && Near(s.At(790, 590), 0xFFFFFF);
                   },
                   [](const Shot&) {
                     // A click ends the logo's wait; the title's opening follows.
                     Click(400, 300, "on the logo");
                   }});
  steps.push_back({"title opening", [](const Shot& s) { return s.Framed() && !Near(s.At(10, 10), 0xFFFFFF); },
                   [](const Shot&) { Click(710, 405, "on the title's opening"); }});
  // The menu: "new game" lit under the cursor; a click on it starts the story.
  steps.push_back({"title menu", [](const Shot& s) { return s.Framed() && Near(s.At(710, 405), 0x405890); },
                   [](const Shot&) { Click(710, 405, "on new game"); }});
  steps.push_back({"first page", [](const Shot& s) { return PageShown(s) && LineTwo(s) > 150 && LineThree(s) == 0; },
                   [&walk](const Shot& s) {
                     walk.page1 = s;
                     Check(Name(s) > 40, "first page: the speaker's name (" + std::to_string(Name(s)) + " light pixels)");
                     Check(LineOne(s) > 300 && LineTwo(s) > 300, "first page: two lines of text (" +
                                                                      std::to_string(LineOne(s)) + ", " +
                                                                      std::to_string(LineTwo(s)) + " light pixels)");
                     CheckTray("first page", s);
                     Key(0xFF0D, false, "Enter");
                   }});
  steps.push_back({"next message", [](const Shot& s) { return PageShown(s) && LineThree(s) > 150; },
                   [&walk](const Shot& s) {
                     walk.page2 = s;
                     const int kept = CountDiffering(walk.page1, s, 96, 82, 660, 140);
                     Check(LineThree(s) > 300 && kept < 20, "Enter advanced the page: the next message typed below the first (" +
                                                                std::to_string(LineThree(s)) + " light pixels, " +
                                                                std::to_string(kept) + " changed above)");
                     Key(0xFF0D, true, "Alt+Enter");
                   }});
  steps.push_back({"full screen", [](const Shot& s) { return s.Taken() && s.fullScreen && PageShown(s); },
                   [&walk](const Shot& s) {
                     Check(s.width > kFrameWidth && s.height > kFrameHeight,
                           "Alt+Enter switched to full screen (" + std::to_string(s.width) + "x" +
                               std::to_string(s.height) + ")");
                     // The bars around the scaled frame are black, all of them.
                     const int x0 = static_cast<int>(std::ceil(s.left)), x1 = static_cast<int>(s.left + kFrameWidth * s.scale);
                     const int y0 = static_cast<int>(std::ceil(s.top)), y1 = static_cast<int>(s.top + kFrameHeight * s.scale);
                     int bar = 0, black = 0;
                     for (int y = 0; y < s.height; ++y)
                       for (int x = 0; x < s.width; ++x) {
                         if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
                         ++bar;
                         black += (s.Raw(x, y) & 0xFFFFFF) == 0;
                       }
                     Check(bar > 0 && black == bar, "full screen: the bars are black (" + std::to_string(black) + " of " +
                                                        std::to_string(bar) + " pixels)");
                     // The scaled frame shows what the window showed (the wait icon may blink).
                     const int differing = CountDiffering(walk.page2, s, 0, 0, kFrameWidth, kFrameHeight) -
                                           CountDiffering(walk.page2, s, 700, 160, 740, 192);
                     Check(differing < 200, "full screen: the page scaled by " + std::to_string(s.scale) + " (" +
                                                std::to_string(differing) + " frame pixels differ from the window)");
                     // The pointer lands on the scaled button.
                     Click(576, 562, "on the tray's backlog button in full screen");
                   }});
  // The backlog, in full screen: its frame on a dark screen, the rows of both messages, no tray bar.
  steps.push_back({"backlog",
                   [](const Shot& s) { return s.Framed() && s.fullScreen && s.CountNear(20, 200, 22, 400, kEdge) > 150; },
                   [](const Shot& s) {
                     Check(!WindowShown(s), "backlog: the story window is hidden");
                     // Rows every 30 pixels from y 52: the name and two lines, a blank
                     // separator, the name and one line.
                     std::string counts;
                     bool rows = true;
                     for (int row = 0; row < 6; ++row) {
                       const int lit = s.Lit(60, 52 + 30 * row, 700, 78 + 30 * row);
                       counts += " " + std::to_string(lit);
                       rows &= row == 3 ? lit == 0 : lit > 40;
                     }
                     Check(rows, "backlog: five rows of text and a separator (light pixels:" + counts + ")");
                     const int below = s.Lit(40, 232, 700, 540);
                     Check(below == 0, "backlog: nothing below the last row (" + std::to_string(below) + " light pixels)");
                     Check(s.Lit(440, 548, 680, 576) == 0, "backlog: the tray bar is hidden under it");
                     // The close button at the bottom right: its fill and its cross.
                     Check(s.CountNear(682, 568, 730, 592, kButtonFill) > 200 && s.Lit(694, 570, 720, 590) > 20,
                           "backlog: the close button");
                     Check(s.CountNear(746, 40, 766, 64, kEdge) > 10, "backlog: the scroll bar's arrow");
                     Click(706, 580, "on the backlog's close button");
                   }});
  steps.push_back({"backlog closed",
                   [](const Shot& s) { return s.fullScreen && PageShown(s) && s.CountNear(20, 200, 22, 400, kEdge) == 0; },
                   [&walk](const Shot& s) {
                     const int differing = CountDiffering(walk.page2, s, 0, 0, kFrameWidth, 540);
                     Check(differing < 200, "backlog closed: the page is back (" + std::to_string(differing) +
                                                " pixels differ)");
                     Key(0xFF0D, true, "Alt+Enter again");
                   }});
  steps.push_back({"window again", [](const Shot& s) { return s.Taken() && !s.fullScreen && PageShown(s); },
                   [&walk](const Shot& s) {
                     Check(s.width == kFrameWidth && s.height == kFrameHeight,
                           "Alt+Enter switched back to the window (" + std::to_string(s.width) + "x" +
                               std::to_string(s.height) + ")");
                     const int differing = CountDiffering(walk.page2, s, 0, 0, kFrameWidth, 540);
                     Check(differing < 200, "window again: the same page (" + std::to_string(differing) + " pixels differ)");
                     CheckTray("window again", s);
                     Click(720, 562, "on the tray's settings button");
                   }});
  // The settings dialog: a toolkit window over the page, its steps scripted
  // (RunWalk), cancelled; then the page again.
  steps.push_back({"settings dialog closed", [&walk](const Shot& s) { return walk.settingsShown && PageShown(s); },
                   [&walk](const Shot& s) {
                     Check(walk.settingsPages == 9, "settings dialog: its nine pages in the tree (" +
                                                        std::to_string(walk.settingsPages) + ")");
                     Check(walk.settingsWidgets, "settings dialog: shown by the toolkit, with the text page's controls");
                     Check(walk.charaWidgets, "settings dialog: the character page's list, its row chosen, and "
                                              "its colour button shown by the toolkit");
                     const int differing = CountDiffering(walk.page2, s, 0, 0, kFrameWidth, 540);
                     Check(differing < 200, "settings dialog closed: the page is back (" + std::to_string(differing) +
                                                " pixels differ)");
                     Click(300, 200, "on the page");
                   }});
  // The save question: the yes/no dialog with its text and two buttons, the windows hidden.
  steps.push_back({"save question",
                   [](const Shot& s) { return s.Framed() && s.CountNear(236, 240, 238, 360, kEdge) > 150; },
                   [](const Shot& s) {
                     const int text = s.Lit(250, 250, 552, 274);
                     Check(text > 300, "yes/no dialog: its question (" + std::to_string(text) + " light pixels)");
                     const int yes = s.Lit(320, 324, 384, 352), no = s.Lit(416, 324, 480, 352);
                     Check(yes > 40 && no > 40, "yes/no dialog: the labels of its two buttons (" + std::to_string(yes) +
                                                    ", " + std::to_string(no) + " light pixels)");
                     Check(s.CountNear(316, 322, 317, 354, kEdge) > 20 && s.CountNear(412, 322, 413, 354, kEdge) > 20,
                           "yes/no dialog: the edges of its two buttons");
                     Check(!WindowShown(s) && s.Lit(440, 548, 800, 600) == 0,
                           "yes/no dialog: the story window and the tray bar are hidden");
                     Click(448, 338, "on the no button");
                   }});
  // The window comes back for the last message; a click ends its typing and the wait icon shows.
  steps.push_back({"window back",
                   [](const Shot& s) { return s.Framed() && WindowShown(s) && s.CountNear(236, 240, 238, 360, kEdge) == 0; },
                   [](const Shot& s) {
                     Check(s.Lit(250, 250, 552, 274) == 0, "window back: the yes/no dialog is gone");
                     Click(300, 200, "on the last page");
                   }});
  steps.push_back({"last page", [](const Shot& s) { return s.Framed() && WindowShown(s) && WaitIcon(s); },
                   [&walk](const Shot& s) {
                     CheckTray("last page", s);
                     // The exit question opens from inside the menu command and is answered there.
                     Check(plat::ActivateMenuCommand(MainWindow(), kCommandExit), "the menu's exit command activated");
                     walk.done = true;
                   }});
  return steps;
}

// Waits for the window and its frames, then runs the steps.
void Start(void* context) {
  auto* walk = static_cast<Walk*>(context);
  if (!MainWindow() || FrameGate() != kGateAll) {
    if (plat::TickDiff(plat::GetTickMs(), walk->since) < kStepTimeoutMs) {
      plat::ScheduleStep(200, Start, walk);
      return;
    }
    Check(false, "the window opened and frames ran");
    Quit();
    return;
  }
  walk->since = plat::GetTickMs();
  RunSteps(walk);
}

}  // namespace

int RunWalk(const std::string& install) {
  {
    plat::RegKey key;
    if (key.Create(plat::RegRoot::LocalMachine, "Software\\VORN_CORP\\Kelmar") != plat::kRegSuccess) {
      std::printf("FAIL registry\n");
      return 1;
    }
    const std::string folder = install + "/", hd = install + "/HD/", cd = install + "/CD/";
    key.SetString("Install", folder.c_str(), static_cast<uint32_t>(folder.size() + 1));
    key.SetString("HD", hd.c_str(), static_cast<uint32_t>(hd.size() + 1));
    key.SetString("CD", cd.c_str(), static_cast<uint32_t>(cd.size() + 1));
  }
  Walk walk;
  if (const char* shots = std::getenv("KELMAR_SMOKE_SHOTS")) {
    walk.shots = shots;
    std::error_code ec;
    std::filesystem::create_directories(walk.shots, ec);
  }
  walk.steps = MakeSteps(walk);
  using Step = plat::DialogStep;
  plat::SetDialogScript({{Step::Kind::SelectPage, 2, 0, {}},
                         {Step::Kind::Call, 0, 0,
                          [&walk](plat::WindowHandle dialog) {
                            walk.settingsShown = true;
                            const plat::DialogWindow* tree = plat::GetDialogWindow(plat::FindDialogTree(dialog));
                            walk.settingsPages = tree ? static_cast<int>(tree->tree.size()) : 0;
                            const plat::DialogWindow* speed = plat::GetDialogWindow(plat::FindDialogControl(dialog, 1034));
                            walk.settingsWidgets = plat::GetDialogWindow(dialog)->backend && speed && speed->backend;
                          }},
                         {Step::Kind::SelectPage, 14, 0, {}},
                         {Step::Kind::SelectRow, 1266, 4, {}},
                         {Step::Kind::Call, 0, 0,
                          [&walk](plat::WindowHandle dialog) {
                            const plat::DialogWindow* list = plat::GetDialogWindow(plat::FindDialogControl(dialog, 1266));
                            const plat::DialogWindow* colour = plat::GetDialogWindow(plat::FindDialogControl(dialog, 1267));
                            walk.charaWidgets = list && list->backend && list->list.rows.size() == 7 &&
                                                list->list.selection == 4 && colour && colour->backend;
                          }},
                         {Step::Kind::Press, 2, 0, {}}});
  walk.since = plat::GetTickMs();
  plat::ScheduleStep(100, AnswerBoxes, &walk);
  plat::ScheduleStep(500, Start, &walk);
  char name[] = "kelmar";
  char* argv[] = {name, nullptr};
  const int status = KelmarMain(1, argv);
  Check(status == 0, "the program ended with status 0 (" + std::to_string(status) + ")");
  Check(walk.done, "every step of the walk ran (" + std::to_string(walk.step) + " of " +
                       std::to_string(walk.steps.size()) + ")");
  Check(!walk.boxes.empty() && walk.boxes.back() == plat::Cp932ToUtf8("ゲームを終了します。\nよろしいですか？"),
        "the menu's exit asked the exit question");
  Check(std::filesystem::is_regular_file(install + "/SaveData/KelmarSys.bin"), "the settings file was written");
  std::printf("%s\n", Failures() ? "desktop walk: FAILED" : "desktop walk: passed");
  return Failures() ? 1 : 0;
}

}  // namespace smoke
