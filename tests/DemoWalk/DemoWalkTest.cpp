// The demo walk: the built program, headless, on the built demo game laid out
// by scripts/make-demo.sh in temporary XDG folders, with scripted input and a
// virtual clock. It is checked at named checkpoints: regions of the dumped
// frames, the log's traces and state dumps, and the files written on the way.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoWalk.h"
#include "LibApp/LogFormat.h"
#include "support/LogReader.h"
#include "support/MessageBoxLog.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST_F(DemoWalk, LogoTitleNewGameStoryAndQuitOnTheBuiltDemo) {
  // Checkpoint "install": the play command's layout, the data folders the registry names.
  for (const char* file : {"kelmar", "HD/eudc.bin", "HD/bg0000.4ag", "HD/bg0001.4ag", "HD/gb.arc", "HD/mask.arc", "HD/lq.arc",
                           "HD/BM0000.bin", "HD/K0000.bin", "HD/k0000.bin", "HD/silent.bin", "HD/title_call.bin",
                           "HD/CDFiles/0.cd", "HD/CDFiles/1.cd", "HD/CDFiles/0000.cd", "CD/BV0000.bin", "CD/BV0001.bin"})
    EXPECT_TRUE(fs::is_regular_file(install + "/" + file)) << file;

  // The logo is watched to its end; at 8 s a click on the title skips its
  // opening, at 11 s a click on "new game" starts the story, whose pages are
  // advanced by a click every 1.5 s from 16.5 s (after its first wipe); at
  // 45 s Pause asks to quit, answered yes.
  std::string input = "8000 move 710 405\n+0 button down left\n+50 button up left\n"
                      "11000 move 710 405\n+0 button down left\n+50 button up left\n";
  for (int t = 16500; t < 40000; t += 1500) input += std::to_string(t) + " button down left\n+50 button up left\n";
  const int status = Run(input, "45000 key 0x13\n", "ok,yes");
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;

  // Checkpoint "registered": "/regist" wrote the install folders into the user's registry store.
  const std::string machine = testsupport::ReadText(dir / "cfg/VORN_CORP/Kelmar/machine.reg");
  EXPECT_NE(machine.find(install), std::string::npos) << machine;

  // The frames in order (a frame is presented when the picture changed).
  const int frames = FrameCount();
  ASSERT_GT(frames, 100);
  int logo = 0, title = 0, room = 0, window = 0, message = 0, name = 0;
  for (int i = 1; i <= frames; ++i) {
    const Frame f = ReadFrame(frame(i));
    ASSERT_TRUE(f.Loaded()) << i;
    // "logo": the logo on its white page (corners and the sides around the mark).
    if (!logo && f.At(10, 10) == 0xFFFFFF && f.At(790, 590) == 0xFFFFFF && f.At(100, 300) == 0xFFFFFF) logo = i;
    // "title": after the logo, the menu's "new game" button lit under the cursor on the dark backdrop.
    if (logo && !title && Brightness(f.At(710, 405)) > 3 * 0x90 && Brightness(f.At(10, 10)) < 3 * 0x40) title = i;
    // "room": the story's first background, the wall at the top and the floor at the bottom.
    if (title && !room && f.At(10, 10) == 0xE8DCC8 && Brightness(f.At(790, 590)) > 3 * 0x50) room = i;
    // "window": the message window opens dark over the light wall, the speaker's name light in its box.
    if (room && !window && CountBright(f, 90, 70, 700, 110) < 50) {
      window = i;
      const int glyph = CountBright(f, 90, 12, 130, 38);
      if (glyph > 50 && glyph < 800) name = i;
    }
    // "message": the text typed into the window.
    if (window && !message && CountBright(f, 90, 70, 700, 110) > 1000) message = i;
  }
  EXPECT_GT(logo, 0) << "the logo was never shown";
  EXPECT_GT(title, logo) << "the title menu did not follow the logo";
  EXPECT_GT(room, title) << "the story's first background did not follow the title";
  EXPECT_GT(window, room) << "no message window over the room";
  EXPECT_EQ(name, window) << "no speaker's name in the name box";
  EXPECT_GT(message, window) << "no text was typed in the message window";

  // Checkpoint "sound": the capture holds the logo's call and the story's
  // music and voices after the new game (the title's clicks end before 12 s).
  const std::vector<uint8_t> wav = Audio();
  ASSERT_GT(wav.size(), 44100u * 4 * 40) << "the capture is shorter than the walk";
  EXPECT_GT(WavPeak(wav, 1.0, 8.0), 1000) << "the logo and the title are silent";
  EXPECT_GT(WavPeak(wav, 14.0, 40.0), 3000) << "the story is silent";

  // Checkpoint "quit": the screens' traces in order, both state dumps, the
  // loop's enter and leave, and the settings file written.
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
    for (const char* step : {"main massage loop - enter", "Logo : start", "title : new game", "main massage loop - leave"})
      if (r.message == step) order.push_back(step);
  }
  EXPECT_EQ(startDumps, 1);
  EXPECT_EQ(exitDumps, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"main massage loop - enter", "Logo : start", "title : new game",
                                             "main massage loop - leave"}));
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;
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
