// Desktop smoke run, meant for a virtual display (xvfb-run): opens the main
// window, presents a known frame in every display format and reads the
// screen back, delivers one menu command and one key through the display
// server, opens a popup menu and picks from it, and closes in order.
// Exit status 0 when everything arrived as expected; each failure is printed.
//
//   desktop_smoke walk INSTALL-FOLDER
// walks the real program on the demo install instead (Walk.cpp): the registry
// names the folder, the program starts as the play command starts it, and
// steps from inside its loop read the screen back, click, type, switch full
// screen with Alt+Enter, open the story's screens and quit through the menu.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/System.h"
#include "Game/AppGlobals.h"
#include "Game/AppInit.h"
#include "Game/EngineContext.h"
#include "Game/MainWindow.h"
#include "Game/SystemOption/SystemInf.h"
#include "Platform/Clock.h"
#include "Platform/Desktop/DesktopSystem.h"
#include "Platform/TestDriver/DesktopTestDriver.h"
#include "Platform/Window.h"
#include "Smoke.h"

namespace smoke {

namespace {
int g_failures = 0;
}  // namespace

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++g_failures;
}

int Failures() { return g_failures; }

bool Near(uint32_t got, uint32_t want, int tol) {
  for (int shift : {0, 8, 16}) {
    const int a = (got >> shift) & 0xFF, b = (want >> shift) & 0xFF;
    if (a - b > tol || b - a > tol) return false;
  }
  return true;
}

}  // namespace smoke

namespace {

using smoke::Check;
using smoke::Near;

std::vector<u32> g_messages;

std::vector<u32> g_buttons;

class InputObserver : public InputMessageObserver {
 public:
  void OnInputMessage(u32 message, uintptr_t wParam, intptr_t) override {
    if (message == plat::WM_KEYDOWN) g_messages.push_back(static_cast<u32>(wParam));
    if (message == plat::WM_LBUTTONDOWN || message == plat::WM_LBUTTONDBLCLK) g_buttons.push_back(message);
  }
};

// Runs the loop's message handling for a while of real time.
void Pump(u32 ms) {
  const u32 start = plat::GetTickMs();
  do {
    plat::Message m;
    while (plat::PeekMessage(m)) {
      if (m.message == plat::WM_QUIT) continue;
      if (!TranslateMainWindowAccelerator(m)) DispatchMainWindowMessage(m);
    }
    plat::WaitMessageTimeout(10);
  } while (plat::TickDiff(plat::GetTickMs(), start) < ms);
}

CDDS g_frame;

// Red top quarter, green bottom-left, blue bottom-right.
bool MakeFrame() {
  if (!CDDS::SetupDisplayFormat() || !g_frame.CreateSurface(800, 600, DDSCAPS_SYSTEMMEMORY, kNoColorKey)) return false;
  Rect top{0, 0, 800, 150}, left{0, 150, 400, 600}, right{400, 150, 800, 600};
  return g_frame.ClsColor(RGB(255, 0, 0), &top) && g_frame.ClsColor(RGB(0, 255, 0), &left) &&
         g_frame.ClsColor(RGB(0, 0, 255), &right);
}

// Samples the screen where the frame's regions are shown.
void CheckScreen(const char* label) {
  i32 w = 0, h = 0;
  std::vector<u32> pixels;
  std::string error;
  bool ok = plat::CaptureClientArea(MainWindow(), &w, &h, &pixels, &error);
  Check(ok, std::string(label) + ": screenshot" + (ok ? "" : " (" + error + ")"));
  if (!ok) return;
  // Full screen the frame is scaled with its aspect kept and centred.
  double scale = std::min(w / 800.0, h / 600.0);
  double left = (w - 800 * scale) / 2, top = (h - 600 * scale) / 2;
  if (!plat::IsFullScreen(MainWindow())) scale = 1, left = top = 0;
  auto at = [&](int x, int y) {
    int sx = static_cast<int>(left + x * scale), sy = static_cast<int>(top + y * scale);
    return pixels[static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx)];
  };
  char text[160];
  const struct {
    int x, y;
    u32 rgb;
  } probes[] = {{10, 10, 0xFF0000}, {790, 140, 0xFF0000}, {10, 590, 0x00FF00}, {390, 160, 0x00FF00}, {410, 160, 0x0000FF},
                {790, 590, 0x0000FF}};
  for (auto& p : probes) {
    u32 got = at(p.x, p.y);
    std::snprintf(text, sizeof text, "%s: pixel (%d, %d) is %06X, expected %06X (area %dx%d)", label, p.x, p.y, got,
                  p.rgb, w, h);
    Check(Near(got, p.rgb), text);
  }
}

void PresentAndCheck(const char* label) {
  Pump(250);  // let a new window layout settle on the display server
  PresentFrame(&g_frame);
  Pump(150);
  CheckScreen(label);
}

// A one-pixel checkerboard, scaled to the screen: the middle of every source
// pixel must still be pure black or white (a blurring scale turns it grey).
void CheckCheckerboard(const char* label) {
  CDDS board;
  if (!board.CreateSurface(800, 600, DDSCAPS_SYSTEMMEMORY, kNoColorKey)) {
    Check(false, std::string(label) + ": checkerboard made");
    return;
  }
  board.ClsColor(RGB(0, 0, 0), nullptr);
  for (i32 y = 0; y < 600; ++y)
    for (i32 x = y % 2; x < 800; x += 2) {
      Rect cell{x, y, x + 1, y + 1};
      board.ClsColor(RGB(255, 255, 255), &cell);
    }
  Pump(150);
  PresentFrame(&board);
  Pump(150);
  i32 w = 0, h = 0;
  std::vector<u32> pixels;
  std::string error;
  if (!plat::CaptureClientArea(MainWindow(), &w, &h, &pixels, &error)) {
    Check(false, std::string(label) + ": checkerboard screenshot (" + error + ")");
    board.Release();
    return;
  }
  const double scale = std::min(w / 800.0, h / 600.0);
  const double left = (w - 800 * scale) / 2, top = (h - 600 * scale) / 2;
  int wrong = 0, checked = 0;
  char first[160] = "";
  for (i32 sy = 0; sy < 600; sy += 7)
    for (i32 sx = 0; sx < 800; sx += 5) {
      // The first screen pixel lying wholly inside the source pixel; below a
      // scale of 2 some source pixels hold none, and those are skipped.
      const int x = static_cast<int>(std::ceil(left + sx * scale - 1e-6));
      const int y = static_cast<int>(std::ceil(top + sy * scale - 1e-6));
      if (x + 1 > left + (sx + 1) * scale + 1e-6 || y + 1 > top + (sy + 1) * scale + 1e-6) continue;
      const u32 want = (sx + sy) % 2 ? 0x000000 : 0xFFFFFF;
      const u32 got = pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] & 0xFFFFFF;
      ++checked;
      if (!Near(got, want) && wrong++ == 0)
        std::snprintf(first, sizeof first, " first at source (%d, %d): %06X", sx, sy, got);
    }
  char text[320];
  std::snprintf(text, sizeof text, "%s: checkerboard two-level at scale %.2f on %dx%d (%d of %d wrong%s)", label, scale, w, h,
                wrong, checked, first);
  Check(wrong == 0, text);
  board.Release();
}

}  // namespace

int main(int argc, char** argv) {
  // Line by line, so the checks stay in order with the program's log on the other stream.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc == 3 && std::strcmp(argv[1], "walk") == 0) {
    plat::RegisterDesktopBackend();
    return smoke::RunWalk(argv[2]);
  }
  plat::RegisterDesktopBackend();
  if (!plat::InitBackend() || plat::GetBackendKind() != plat::BackendKind::Desktop) {
    std::printf("FAIL no desktop display\n");
    return 2;
  }
  EngineContext context;
  // Closing the window runs the program's shut-down.
  WireProgramPeers();
  // The settings file that the shut-down writes goes to a scratch folder.
  const std::filesystem::path save = std::filesystem::temp_directory_path() / ("kelmar-smoke-" + std::to_string(getpid()));
  std::filesystem::create_directories(save);
  const std::string saveFolder = save.string() + "/";
  std::memcpy(SaveFolder(), saveFolder.c_str(), saveFolder.size() + 1);
  SystemInf::ResetDefaults();
  GetSystemInf().SetWindowPos(20, 20);
  FrameGate() = kGateInitialised | kGateColourDepth | kGateNoModeSwitch;
  InputObserver observer;
  GetMainWindowState().inputObserver.Set(&observer);
  Check(OpenMainWindow() == 0, "main window opens");
  if (!MainWindow()) return 1;
  Pump(300);
  Check(plat::IsWindow(MainWindow()), "window exists");
  {
    // Windowed, the picture starts below the menu bar.
    int32_t wx = 0, wy = 0, cx = 0, cy = 0;
    const int32_t menu = plat::GetMenuBarHeight(MainWindow());
    Check(plat::IsMenuBarVisible(MainWindow()) && menu > 0 && plat::GetWindowPlacement(MainWindow(), &wx, &wy) &&
              plat::GetClientOrigin(MainWindow(), &cx, &cy) && cy - wy >= menu,
          "windowed: the menu bar is shown above the picture");
  }

  // Every display format, windowed.
  const struct {
    plat::PixelLayout layout;
    u32 bits;
    const char* name;
  } formats[] = {{plat::PixelLayout::Rgb565, 16, "16-bit 5-6-5"}, {plat::PixelLayout::Rgb555, 16, "16-bit 5-5-5"},
                 {plat::PixelLayout::Bgr24, 24, "24-bit"}, {plat::PixelLayout::Bgrx32, 32, "32-bit"}};
  for (auto& f : formats) {
    plat::Sys().SetDisplayLayout(f.layout);
    DesktopBits() = f.bits;
    Check(SetupDisplayMode(), std::string(f.name) + ": display set up");
    Check(MakeFrame(), std::string(f.name) + ": frame made");
    PresentAndCheck(f.name);
  }

  // A menu command: the screen-mode entry switches to full screen.
  Check(plat::ActivateMenuCommand(MainWindow(), kCommandScreenMode), "menu command activated");
  Pump(400);
  Check(plat::IsFullScreen(MainWindow()), "the menu command switched to full screen");
  Check(!GetSystemInf().IsWindowMode(), "the setting follows");
  PresentAndCheck("full screen");
  CheckCheckerboard("full screen");

  // A key through the display server: 'a' arrives as virtual key 0x41.
  g_messages.clear();
  Check(plat::SimulateKey(MainWindow(), 0x61, false), "key sent");
  Pump(300);
  bool gotA = false;
  for (u32 vk : g_messages) gotA |= vk == 0x41;
  Check(gotA, "key 'A' arrived as WM_KEYDOWN 0x41");

  // Alt+Enter goes back to the window through the accelerator.
  Check(plat::SimulateKey(MainWindow(), 0xFF0D, true), "Alt+Enter sent");
  Pump(400);
  Check(!plat::IsFullScreen(MainWindow()), "Alt+Enter switched back to the window");

  // A double click: the second click arrives as a double-click message.
  g_buttons.clear();
  Check(plat::SimulateClicks(MainWindow(), 400, 300, 2), "double click sent");
  Pump(300);
  Check(g_buttons.size() == 2 && g_buttons[0] == plat::WM_LBUTTONDOWN && g_buttons[1] == plat::WM_LBUTTONDBLCLK,
        "double click arrived as button down, then double click (" + std::to_string(g_buttons.size()) + " messages)");

  // A popup menu returns the chosen command modally; a checked entry with a
  // shortcut's name, a grey entry and a sub-menu are shown too.
  const plat::MenuItem sub[] = {{"四", 7004}};
  const plat::MenuItem items[] = {{"一\tEsc", 7001, plat::kMenuChecked}, {nullptr, 0}, {"灰", 7002, plat::kMenuGrayed},
                                  {"三", 7003}, {"下", 0, 0, sub, 1}};
  plat::SchedulePopupPick(3, 200);
  u32 chosen = plat::TrackPopupMenu(MainWindow(), items, 5, 100, 100);
  Check(chosen == 7003, "popup menu returned " + std::to_string(chosen) + ", expected 7003");
  plat::SchedulePopupPick(0, 200);
  chosen = plat::TrackPopupMenu(MainWindow(), items, 5, 792, 592, plat::kPopupAlignRight | plat::kPopupAlignBottom);
  Check(chosen == 7001, "the checked entry returned " + std::to_string(chosen) + ", expected 7001");

  g_frame.Release();
  plat::DestroyWindow(MainWindow());
  Check(MainWindow() == nullptr, "window closed in order");
  std::error_code ec;
  std::filesystem::remove_all(save, ec);
  std::printf("%s\n", smoke::Failures() ? "desktop smoke: FAILED" : "desktop smoke: passed");
  return smoke::Failures() ? 1 : 0;
}
