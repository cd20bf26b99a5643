// The whole program headless with a scripted window: it opens its window,
// goes through two Alt+Enter mode switches (their effect is checked by the
// window tests), and the Pause key closes it
// in order after the exit question; the settings file is made on the way.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Registry.h"
#include "support/MessageBoxLog.h"
#include "support/Process.h"
#include "support/StartDataWriter.h"
#include "support/TitleArtWriter.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The RGB bytes of pixel (x, y) of a PNG file; empty when it cannot be read.
std::vector<unsigned char> PixelOf(const std::string& path, int x, int y) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  const size_t at = (static_cast<size_t>(y) * image.width + static_cast<size_t>(x)) * 3;
  return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

TEST(PlayWindow, ScriptedWindowSurvivesModeSwitchesAndPauseClosesInOrder) {
  testsupport::TempDir dir;
  testsupport::ScopedEnv env;
  for (const char* sub : {"cfg", "data", "run", "home", "inst", "frames"}) testsupport::MakeDirs(dir / sub);
  env.Set("XDG_CONFIG_HOME", dir / "cfg");
  env.Set("XDG_CONFIG_DIRS", dir / "nosys");
  const std::string exe = dir / "inst/kelmar";
  fs::copy_file(KELMAR_BINARY, exe);
  fs::permissions(exe, fs::perms::owner_all, fs::perm_options::add);
  {
    plat::RegKey key;
    ASSERT_EQ(key.Create(plat::RegRoot::LocalMachine, "Software\\VORN_CORP\\Kelmar"), plat::kRegSuccess);
    const std::string install = dir / "inst/", hd = dir / "inst/HD/", cd = dir / "inst/CD/";
    key.SetString("Install", install.c_str(), static_cast<uint32_t>(install.size() + 1));
    key.SetString("HD", hd.c_str(), static_cast<uint32_t>(hd.size() + 1));
    key.SetString("CD", cd.c_str(), static_cast<uint32_t>(cd.size() + 1));
  }
  // The data folder holds the game's private glyph font, as an install does.
  testsupport::MakeDirs(dir / "inst/HD");
  std::string why;
  ASSERT_TRUE(fixture::WriteStartData(dir / "inst/HD", &why)) << why;
  ASSERT_EQ(testsupport::RunProgram({KELMAR_EUDC_TOOL, dir / "inst/HD/eudc.bin"}, {}, dir / "eudc.log"), 0);
  testsupport::WriteText(dir / "window.txt",
                         "# Alt+Enter twice, then Pause with the exit question answered Yes\n"
                         "300 key 13 alt\n"
                         "+300 key 13 alt\n"
                         "+300 key 0x13\n");
  const std::string output = dir / "out.txt";
  int status = testsupport::RunProgram({exe, "log"},
                                       {"KELMAR_PLATFORM=headless", "KELMAR_WINDOW_SCRIPT=" + (dir / "window.txt"),
                                        "KELMAR_MSGBOX_ANSWERS=ok,ok,yes", "KELMAR_FRAME_DUMP=" + (dir / "frames"), "KELMAR_MSGBOX_LOG=" + (dir / "boxes.txt"),
                                        "XDG_CONFIG_HOME=" + (dir / "cfg"), "XDG_CONFIG_DIRS=" + (dir / "nosys"),
                                        "XDG_DATA_HOME=" + (dir / "data"), "XDG_RUNTIME_DIR=" + (dir / "run"),
                                        "HOME=" + (dir / "home")},
                                       output, 60000);
  const std::string text = testsupport::ReadText(output);
  EXPECT_EQ(status, 0) << text;
  auto boxes = testsupport::ReadMessageBoxLog(dir / "boxes.txt");
  // A first start makes the settings file and the global save, and says so.
  ASSERT_EQ(boxes.size(), 3u) << text;
  EXPECT_EQ(boxes[0].text, "システム設定が見つかりませんでした。\n新規に作成します。");
  EXPECT_EQ(boxes[1].text, "グローバルセーブファイルが見つかりませんでした。\n新規に作成します。");
  EXPECT_EQ(boxes[2].text, "ゲームを終了します。\nよろしいですか？");
  EXPECT_TRUE(fs::is_regular_file(dir / "inst/SaveData/Kelmar000.bin"));
  EXPECT_EQ(fs::file_size(dir / "inst/SaveData/KelmarSys.bin"), 694u);
  // The loop ran, and left after the window went.
  const size_t enter = text.find("main massage loop - enter"), leave = text.find("main massage loop - leave");
  ASSERT_NE(enter, std::string::npos) << text;
  ASSERT_NE(leave, std::string::npos) << text;
  EXPECT_LT(enter, leave);
  EXPECT_EQ(text.find("error."), std::string::npos) << text;
  // The logo reached the window: the first frame starts its fade from black,
  // and the later ones fade towards the logo's background picture.
  EXPECT_EQ(PixelOf(dir / "frames/frame-000001.png", 10, 10), (std::vector<unsigned char>{0, 0, 0}));
  const u32 logo = fixture::TitleBackgroundColour(2);
  const std::vector<unsigned char> logoPixel{static_cast<unsigned char>(logo >> 16), static_cast<unsigned char>(logo >> 8),
                                             static_cast<unsigned char>(logo)};
  bool fading = false;
  for (const auto& entry : fs::directory_iterator(dir / "frames")) {
    if (entry.path().extension() != ".png") continue;  // the frames' times are listed beside them
    const std::vector<unsigned char> p = PixelOf(entry.path().string(), 400, 300);
    ASSERT_EQ(p.size(), 3u);
    for (int c = 0; c < 3; ++c) EXPECT_LE(p[c], logoPixel[c]) << entry.path();
    fading = fading || p[2] > 0;
  }
  EXPECT_TRUE(fading);
}

}  // namespace
