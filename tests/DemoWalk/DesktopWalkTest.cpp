// The desktop walk: the real window on a virtual display, driven from inside
// the program's loop by the smoke program's walk (tools/desktop_smoke/Walk.cpp),
// with input through the X server and the screen read back. The story is cut
// down to the screens scene, so the walk reaches the tray bar, the backlog and
// both dialogs in a few seconds.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "DemoWalk.h"
#include "support/Process.h"

namespace {

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string all = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= all.size();) {
    size_t colon = all.find(':', start);
    if (colon == std::string::npos) colon = all.size();
    const std::string candidate = all.substr(start, colon - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = colon + 1;
  }
  return {};
}

TEST_F(DemoWalk, DesktopWindowUnderXvfb) {
  const std::string xvfb = FindOnPath("xvfb-run");
  if (xvfb.empty()) GTEST_SKIP() << "xvfb-run is not installed";
  // The story: straight into the screens scene, then the return to the title.
  ASSERT_TRUE(AssembleSceneStory("11-screens.txt", "11:demo_screens"));

  const std::string source = __FILE__;
  const std::string suppressions = source.substr(0, source.find_last_of('/')) + "/../DesktopSmoke/toolkit-leaks.supp";
  const std::string output = dir / "desktop.txt";
  const int status = testsupport::RunProgram(
      {xvfb, "-a", "-s", "-screen 0 1280x1024x24", KELMAR_DESKTOP_SMOKE, "walk", install},
      {"KELMAR_PLATFORM=desktop", "SDL_AUDIODRIVER=dummy", "HOME=" + (dir / "home"),
       "XDG_CONFIG_HOME=" + (dir / "cfg"), "XDG_CONFIG_DIRS=" + (dir / "nosys"), "XDG_DATA_HOME=" + (dir / "data"),
       "XDG_RUNTIME_DIR=" + (dir / "run"), "LSAN_OPTIONS=suppressions=" + suppressions},
      output, 240000);
  const std::string text = testsupport::ReadText(output);
  EXPECT_EQ(status, 0) << text;
  EXPECT_NE(text.find("desktop walk: passed"), std::string::npos) << text;
  // A few of the walk's checks by name, so that a walk that skipped them does not pass.
  for (const char* check : {"ok   Enter advanced the page", "ok   Alt+Enter switched to full screen",
                            "ok   full screen: the bars are black", "ok   Alt+Enter switched back to the window",
                            "ok   first page: the tray's settings button", "ok   backlog: five rows of text and a separator",
                            "ok   settings dialog: shown by the toolkit, with the text page's controls", "ok   yes/no dialog: the labels of its two buttons",
                            "ok   last page: the tray's auto button", "ok   every step of the walk ran",
                            "ok   the menu's exit asked the exit question"})
    EXPECT_NE(text.find(check), std::string::npos) << check << "\n" << text;
}

}  // namespace
