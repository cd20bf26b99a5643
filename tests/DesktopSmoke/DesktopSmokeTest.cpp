// Runs the desktop smoke program on a virtual display: the real window, a
// presented frame read back from the screen, a menu command, keys and a
// popup menu (see tools/desktop_smoke).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/Process.h"
#include "support/TempDir.h"

namespace {

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string all = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= all.size()) {
    size_t colon = all.find(':', start);
    if (colon == std::string::npos) colon = all.size();
    std::string candidate = all.substr(start, colon - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = colon + 1;
  }
  return {};
}

std::string SmokeProgram() {
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  self[n] = 0;
  std::string dir(self);
  dir.resize(dir.find_last_of('/'));
  return dir + "/../tools/desktop_smoke";
}

// Runs the smoke program on a virtual screen of the given size; its output.
std::string RunSmoke(const std::string& screen, int* status) {
  const std::string xvfb = FindOnPath("xvfb-run");
  if (xvfb.empty()) return {};
  const std::string program = SmokeProgram();
  EXPECT_EQ(::access(program.c_str(), X_OK), 0) << program;
  testsupport::TempDir dir;
  const std::string output = dir / "smoke.txt";
  // A sanitizer build reports what the toolkit keeps until exit; only that is suppressed.
  std::string source = __FILE__;
  const std::string suppressions = source.substr(0, source.find_last_of('/')) + "/toolkit-leaks.supp";
  *status = testsupport::RunProgram({xvfb, "-a", "-s", "-screen 0 " + screen + "x24", program},
                                    {"KELMAR_PLATFORM=desktop", "HOME=" + dir.path(), "XDG_CONFIG_HOME=" + dir / "config",
                                     "XDG_DATA_HOME=" + dir / "data", "XDG_RUNTIME_DIR=" + dir.path(),
                                     "LSAN_OPTIONS=suppressions=" + suppressions},
                                    output, 120000);
  return testsupport::ReadText(output);
}

TEST(DesktopSmokeTest, WindowFrameMenuCommandKeyAndPopupUnderXvfb) {
  if (FindOnPath("xvfb-run").empty()) GTEST_SKIP() << "xvfb-run is not installed";
  int status = -1;
  const std::string text = RunSmoke("1280x1024", &status);
  EXPECT_EQ(status, 0) << text;
  EXPECT_NE(text.find("desktop smoke: passed"), std::string::npos) << text;
  EXPECT_NE(text.find("ok   key 'A' arrived as WM_KEYDOWN 0x41"), std::string::npos);
  EXPECT_NE(text.find("ok   the menu command switched to full screen"), std::string::npos);
}

// Full screen on the common large screens: scales 1.8 and 3.6 keep a one-pixel
// checkerboard crisp.
TEST(DesktopSmokeTest, FullScreenStaysCrispOnLargeScreens) {
  if (FindOnPath("xvfb-run").empty()) GTEST_SKIP() << "xvfb-run is not installed";
  for (const char* screen : {"1920x1080", "3840x2160"}) {
    int status = -1;
    const std::string text = RunSmoke(screen, &status);
    EXPECT_EQ(status, 0) << screen << "\n" << text;
    EXPECT_NE(text.find("ok   full screen: checkerboard two-level"), std::string::npos) << screen << "\n" << text;
  }
}

}  // namespace
