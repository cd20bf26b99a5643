// The demo walk: the built program, headless, on the built demo game laid out
// by scripts/make-demo.sh in temporary XDG folders, with scripted input and a
// virtual clock. It is checked at named checkpoints: regions of the dumped
// frames, the log's traces and state dumps, and the files written on the way.
#include <gtest/gtest.h>
#include <png.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LibApp/LogFormat.h"
#include "support/LogReader.h"
#include "support/MessageBoxLog.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Milliseconds on the monotonic clock (<chrono> does not build under the engine's character set).
double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One dumped frame as 0xRRGGBB pixels.
struct Frame {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  bool Loaded() const { return width > 0; }
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

Frame ReadFrame(const std::string& path) {
  Frame f;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return f;
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return f;
  f.width = static_cast<int>(image.width);
  f.height = static_cast<int>(image.height);
  f.rgb.resize(static_cast<size_t>(f.width) * f.height);
  for (size_t i = 0; i < f.rgb.size(); ++i)
    f.rgb[i] = (uint32_t{bytes[3 * i]} << 16) | (uint32_t{bytes[3 * i + 1]} << 8) | bytes[3 * i + 2];
  return f;
}

// How many pixels of a region have exactly the colour.
int CountColour(const Frame& f, int x0, int y0, int x1, int y1, uint32_t rgb) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += f.At(x, y) == rgb;
  return n;
}

// The walk's install, folders and run.
class DemoWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"cfg", "data", "run", "home", "frames"}) testsupport::MakeDirs(dir / sub);
    // The install folder is made as the play command makes it.
    const int made = testsupport::RunProgram({"/bin/bash", KELMAR_MAKE_DEMO, KELMAR_BUILD_DIR, install}, {},
                                             dir / "make-demo.txt", 120000);
    ASSERT_EQ(made, 0) << testsupport::ReadText(dir / "make-demo.txt");
  }

  // Runs the program in the install folder with "/regist" (so the log is on),
  // the input script and a window script that closes it; returns the exit status.
  int Run(const std::string& input, const std::string& window, const std::string& answers) {
    testsupport::WriteText(dir / "input.txt", input);
    testsupport::WriteText(dir / "window.txt", window);
    testsupport::Process p;
    const bool started = p.Start(
        {install + "/kelmar", "/regist"},
        {"KELMAR_PLATFORM=headless", "KELMAR_INPUT_SCRIPT=" + (dir / "input.txt"),
         "KELMAR_WINDOW_SCRIPT=" + (dir / "window.txt"), "KELMAR_MSGBOX_ANSWERS=" + answers,
         "KELMAR_MSGBOX_LOG=" + (dir / "boxes.txt"), "KELMAR_FRAME_DUMP=" + (dir / "frames"),
         "KELMAR_AUDIO_DUMP=" + (dir / "audio.wav"), "XDG_CONFIG_HOME=" + (dir / "cfg"),
         "XDG_CONFIG_DIRS=" + (dir / "nosys"), "XDG_DATA_HOME=" + (dir / "data"), "XDG_RUNTIME_DIR=" + (dir / "run"),
         "HOME=" + (dir / "home")},
        output());
    if (!started) return -1;
    // The figure of the note: wall-clock time from the start to the first presented frame.
    const double t0 = NowMs();
    while (p.Running() && !fs::exists(frame(1))) ::usleep(2000);
    const double ms = NowMs() - t0;
    if (fs::exists(frame(1))) {
      RecordProperty("startup_to_first_frame_ms", static_cast<int>(ms));
      std::printf("start-up to the first frame: %.0f ms\n", ms);
    }
    return p.Wait(240000);
  }

  std::string output() const { return dir / "out.txt"; }
  std::string frame(int serial) const {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", serial);
    return dir / ("frames/" + std::string(name));
  }
  int FrameCount() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir / "frames")) n += e.path().extension() == ".png";
    return n;
  }

  testsupport::TempDir dir;
  const std::string install = dir / "inst";
};

TEST_F(DemoWalk, LogoToQuitOnTheBuiltDemo) {
  // Checkpoint "install": the play command's layout, the data folders the registry names.
  for (const char* file : {"kelmar", "HD/eudc.bin", "HD/bg0000.4ag", "HD/bg0001.4ag", "HD/gb.arc", "HD/mask.arc", "HD/lq.arc",
                           "HD/BM0000.bin", "HD/K0000.bin", "HD/k0000.bin", "HD/silent.bin", "HD/title_call.bin",
                           "HD/CDFiles/0.cd", "HD/CDFiles/1.cd", "HD/CDFiles/0000.cd", "CD/BV0000.bin", "CD/BV0001.bin"})
    EXPECT_TRUE(fs::is_regular_file(install + "/" + file)) << file;

  // Clicks and keys on the logo, then the window script closes the program
  // through the exit question (answered yes) after six seconds.
  const int status = Run("500 move 400 300\n+0 button down left\n+50 button up left\n"
                         "+1000 key down 13\n+80 key up 13\n",
                         "6000 key 0x13\n", "ok,yes");
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("error."), std::string::npos) << text;

  // Checkpoint "registered": "/regist" wrote the install folders into the user's registry store.
  const std::string machine = testsupport::ReadText(dir / "cfg/VORN_CORP/Kelmar/machine.reg");
  EXPECT_NE(machine.find(install), std::string::npos) << machine;

  // Checkpoint "logo": the first frame shows the logo screen's stage: its
  // dark field, the light panel in the middle and the two figures.
  const Frame first = ReadFrame(frame(1));
  ASSERT_TRUE(first.Loaded());
  ASSERT_EQ(first.width, 800);
  EXPECT_EQ(CountColour(first, 0, 0, 100, 100, 0x202040), 100 * 100);
  EXPECT_EQ(CountColour(first, 260, 260, 540, 340, 0xC0D0E0), 280 * 80);
  EXPECT_LT(CountColour(first, 100, 420, 180, 580, 0x202040), 80 * 160 / 10);
  // The click and the key left the stage standing: the last frame shows it too.
  const int frames = FrameCount();
  ASSERT_GT(frames, 1);
  const Frame last = ReadFrame(frame(frames));
  ASSERT_TRUE(last.Loaded());
  EXPECT_EQ(CountColour(last, 260, 260, 540, 340, 0xC0D0E0), 280 * 80);

  // Checkpoint "quit": the log holds both state dumps, the loop's enter and
  // leave in order, and the settings file was written.
  testsupport::LogContents log;
  std::string error;
  ASSERT_TRUE(testsupport::ReadLogFile(install + "/Kelmar.log", log, &error)) << error;
  int startDumps = 0, exitDumps = 0;
  std::vector<std::string> order;
  for (const auto& r : log.records) {
    if (r.isDump) {
      startDumps += r.kind == kLogDumpStartup;
      exitDumps += r.kind == kLogDumpExit;
      continue;
    }
    for (const char* step : {"main massage loop - enter", "main massage loop - leave"})
      if (r.message == step) order.push_back(step);
  }
  EXPECT_EQ(startDumps, 1);
  EXPECT_EQ(exitDumps, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"main massage loop - enter", "main massage loop - leave"}));
  auto boxes = testsupport::ReadMessageBoxLog(dir / "boxes.txt");
  ASSERT_FALSE(boxes.empty()) << text;
  EXPECT_EQ(boxes.back().text, "ゲームを終了します。\nよろしいですか？");
  EXPECT_TRUE(fs::is_regular_file(install + "/SaveData/KelmarSys.bin"));
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string all = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= all.size();) {
    size_t colon = all.find(':', start);
    if (colon == std::string::npos) colon = all.size();
    const std::string candidate = all.substr(start, colon - start) + "/" + name;
    if (fs::exists(candidate)) return candidate;
    start = colon + 1;
  }
  return {};
}

// The desktop walk: the real window on a virtual display, driven from inside
// the program's loop by the smoke program's walk (tools/desktop_smoke).
TEST_F(DemoWalk, DesktopWindowUnderXvfb) {
  const std::string xvfb = FindOnPath("xvfb-run");
  if (xvfb.empty()) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string source = __FILE__;
  const std::string suppressions = source.substr(0, source.find_last_of('/')) + "/../DesktopSmoke/toolkit-leaks.supp";
  const std::string output = dir / "desktop.txt";
  const int status = testsupport::RunProgram(
      {xvfb, "-a", "-s", "-screen 0 1280x1024x24", KELMAR_DESKTOP_SMOKE, "walk", install},
      {"KELMAR_PLATFORM=desktop", "SDL_AUDIODRIVER=dummy", "HOME=" + (dir / "home"),
       "XDG_CONFIG_HOME=" + (dir / "cfg"), "XDG_CONFIG_DIRS=" + (dir / "nosys"), "XDG_DATA_HOME=" + (dir / "data"),
       "XDG_RUNTIME_DIR=" + (dir / "run"), "LSAN_OPTIONS=suppressions=" + suppressions},
      output, 180000);
  const std::string text = testsupport::ReadText(output);
  EXPECT_EQ(status, 0) << text;
  EXPECT_NE(text.find("desktop walk: passed"), std::string::npos) << text;
  EXPECT_NE(text.find("ok   Alt+Enter switched to full screen"), std::string::npos) << text;
  EXPECT_NE(text.find("ok   the menu's exit asked the exit question"), std::string::npos) << text;
}

}  // namespace
