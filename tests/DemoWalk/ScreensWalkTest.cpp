// The walk of the demo's scene 21 (the tray bar, the backlog, the message
// dialog and the yes/no dialog): the built program, headless, on the built
// demo install whose story is cut down to that scene, so the walk's times
// do not move with the rest of the story.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/LogReader.h"
#include "support/MessageBoxLog.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct Frame {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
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

// Whether a pixel of row y between x0 and x1 (exclusive) is light: the edge
// of a screen's frame on the dark story screen.
bool LitIn(const Frame& f, int x0, int x1, int y) {
  for (int x = x0; x < x1; ++x) {
    const uint32_t c = f.At(x, y);
    if (((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255) > 3 * 0x80) return true;
  }
  return false;
}

class ScreensWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"cfg", "data", "run", "home", "frames"}) testsupport::MakeDirs(dir / sub);
    const int made = testsupport::RunProgram({"/bin/bash", KELMAR_MAKE_DEMO, KELMAR_BUILD_DIR, install}, {},
                                             dir / "make-demo.txt", 120000);
    ASSERT_EQ(made, 0) << testsupport::ReadText(dir / "make-demo.txt");
    // The story: straight into scene 21, then the return to the title.
    testsupport::WriteText(dir / "story.txt",
                           "file 0 \"scenario\\\\story.txt\"\n*start\n    Call 21:demo_screens\n    ReturnToTitle\n");
    const std::string demo = KELMAR_DEMO_SOURCE;
    const int assembled = testsupport::RunProgram(
        {KELMAR_SCENASM, demo + "/scenario/00-vars.txt", dir / "story.txt", demo + "/scenario/21-screens.txt",
         install + "/HD"},
        {}, dir / "scenasm.txt", 60000);
    ASSERT_EQ(assembled, 0) << testsupport::ReadText(dir / "scenasm.txt");
  }

  int Run(const std::string& input, const std::string& window, const std::string& answers) {
    testsupport::WriteText(dir / "input.txt", input);
    testsupport::WriteText(dir / "window.txt", window);
    return testsupport::RunProgram(
        {install + "/kelmar", "/regist"},
        {"KELMAR_PLATFORM=headless", "KELMAR_INPUT_SCRIPT=" + (dir / "input.txt"),
         "KELMAR_WINDOW_SCRIPT=" + (dir / "window.txt"), "KELMAR_MSGBOX_ANSWERS=" + answers,
         "KELMAR_MSGBOX_LOG=" + (dir / "boxes.txt"), "KELMAR_FRAME_DUMP=" + (dir / "frames"),
         "XDG_CONFIG_HOME=" + (dir / "cfg"), "XDG_CONFIG_DIRS=" + (dir / "nosys"), "XDG_DATA_HOME=" + (dir / "data"),
         "XDG_RUNTIME_DIR=" + (dir / "run"), "HOME=" + (dir / "home")},
        dir / "out.txt", 240000);
  }

  std::vector<std::string> Frames() const {
    std::vector<std::string> paths;
    for (const auto& e : fs::directory_iterator(dir / "frames"))
      if (e.path().extension() == ".png") paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  testsupport::TempDir dir;
  const std::string install = dir / "inst";
};

std::string Click(int at, int x, int y, const char* button = "left") {
  return std::to_string(at) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n+0 button down " + button +
         "\n+50 button up " + button + "\n";
}

TEST_F(ScreensWalk, TrayBacklogMessageDialogAndYesNoDialogInTheStory) {
  // The title as the main walk takes it; then, on the scene's first page, the
  // tray's backlog button, a right click that closes the backlog, the tray's
  // settings button and a click that closes the notice; the next page; the
  // save question answered "いいえ"; a click on the last page; the quit at 40 s.
  std::string input = Click(8000, 710, 405) + Click(11000, 710, 405);
  input += Click(16000, 576, 562) + Click(18000, 300, 200, "right");
  input += Click(20000, 720, 562) + Click(22000, 300, 200);
  input += Click(24000, 300, 200) + Click(26000, 300, 200);
  input += Click(28000, 440, 338) + Click(30000, 300, 200);
  const int status = Run(input, "40000 key 0x13\n", "ok,yes");
  const std::string text = testsupport::ReadText(dir / "out.txt");
  ASSERT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;
  EXPECT_NE(text.find("tray : the settings dialog is not available"), std::string::npos) << text;
  // The screens in the frames, in the order of the walk after the story's
  // start: the backlog (its
  // frame's left edge), the message dialog and then the yes/no dialog (their
  // frames' left edges at the height of the screen's middle).
  const std::vector<std::string> frames = Frames();
  ASSERT_GT(frames.size(), 50u);
  size_t story = 0, backLog = 0, message = 0, question = 0, trayOverBackLog = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame f = ReadFrame(frames[i]);
    ASSERT_GT(f.width, 0) << frames[i];
    // The story: the message window's left edge on the dark screen (the logo and title come before).
    if (!story && LitIn(f, 64, 74, 120) && !LitIn(f, 0, 10, 5)) story = i + 1;
    if (!story) continue;
    if (!backLog && LitIn(f, 15, 30, 300)) backLog = i + 1;
    // The tray's auto button (its light mark) is hidden with the other windows.
    if (LitIn(f, 15, 30, 300) && LitIn(f, 470, 490, 562)) trayOverBackLog = i + 1;
    if (backLog && !message && LitIn(f, 208, 220, 300) && !LitIn(f, 15, 30, 300)) message = i + 1;
    if (message && !question && LitIn(f, 232, 244, 300) && !LitIn(f, 208, 220, 300)) question = i + 1;
  }
  EXPECT_GT(story, 0u) << "the story never started";
  EXPECT_GT(backLog, story) << "the backlog never opened";
  EXPECT_EQ(trayOverBackLog, 0u) << "the tray bar is drawn over the backlog";
  EXPECT_GT(message, backLog) << "no message dialog after the backlog";
  EXPECT_GT(question, message) << "no yes/no dialog after the message dialog";
  const auto boxes = testsupport::ReadMessageBoxLog(dir / "boxes.txt");
  ASSERT_FALSE(boxes.empty()) << text;
  EXPECT_EQ(boxes.back().text, "ゲームを終了します。\nよろしいですか？");
}

}  // namespace
