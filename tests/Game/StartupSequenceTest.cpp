// The program's start-up steps and shut-down run headless in temporary
// folders: the traces of the steps in their order, both state dumps read
// back, and the edge cases of the desktop, the screen, the memory, the
// cursors, the label database and the sound device.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/AppMode.h"
#include "Game/ProgramStrings.h"
#include "LibApp/LogFormat.h"
#include "support/LogReader.h"
#include "support/MessageBoxLog.h"
#include "support/Process.h"
#include "support/SettingsFileWriter.h"
#include "support/StartDataWriter.h"
#include "support/TempDir.h"
#include "support/WindowArtWriter.h"

namespace {

namespace fs = std::filesystem;
using testsupport::LogContents;
using testsupport::ShownBox;

constexpr int kTimeoutMs = 60000;
const char* const kNewSettingsText = "システム設定が見つかりませんでした。\n新規に作成します。";
const char* const kNewGlobalSaveText = "グローバルセーブファイルが見つかりませんでした。\n新規に作成します。";

std::string FatalReport(const char* code) {
  return std::string("エラーが発生しました。 [ ") + code + " ]\n\nアプリケーションを終了します。";
}

// Reads the fields of a dump record in order.
class DumpReader {
 public:
  explicit DumpReader(const std::vector<uint8_t>& data) : m_data(data) {}
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return v;
  }
  uint16_t U16() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  uint64_t U64() {
    const uint64_t low = U32();
    return low | (static_cast<uint64_t>(U32()) << 32);
  }
  std::string Text() {
    const uint32_t n = U32();
    std::string s;
    for (uint32_t i = 0; i < n && m_at < m_data.size(); ++i) s.push_back(static_cast<char>(Byte() ^ kLogScrambleByte));
    return s;
  }
  bool AtEnd() const { return m_at == m_data.size(); }
  bool Overrun() const { return m_overrun; }

 private:
  uint8_t Byte() {
    if (m_at >= m_data.size()) {
      m_overrun = true;
      return 0;
    }
    return m_data[m_at++];
  }
  const std::vector<uint8_t>& m_data;
  size_t m_at = 0;
  bool m_overrun = false;
};

class StartupSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"cfg", "data", "run", "home", "inst"}) testsupport::MakeDirs(dir / sub);
    exe = dir / "inst/kelmar";
    fs::copy_file(KELMAR_BINARY, exe, fs::copy_options::overwrite_existing);
    fs::permissions(exe, fs::perms::owner_all, fs::perm_options::add);
    std::string why;
    ASSERT_TRUE(fixture::WriteStartData(dir / "inst/HD", &why)) << why;
  }

  std::vector<std::string> Env(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> env{"KELMAR_PLATFORM=headless",
                                 "KELMAR_MSGBOX_LOG=" + (dir / "boxes.txt"),
                                 "XDG_CONFIG_HOME=" + (dir / "cfg"),
                                 "XDG_CONFIG_DIRS=" + (dir / "nosys"),
                                 "XDG_DATA_HOME=" + (dir / "data"),
                                 "XDG_RUNTIME_DIR=" + (dir / "run"),
                                 "HOME=" + (dir / "home")};
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
  }

  // Starts with a log, waits for the logo and closes the program as a signal does.
  void RunToLogo(const std::vector<std::string>& extra = {}) {
    fs::remove(output());
    testsupport::Process p;
    ASSERT_TRUE(p.Start({exe, "/regist"}, Env(extra), output()));
    ASSERT_TRUE(testsupport::WaitForText(output(), "Logo : start", kTimeoutMs)) << Output();
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Wait(kTimeoutMs), 0) << Output();
  }
  // Runs to its end (a failed start-up ends by itself).
  int RunToEnd(const std::vector<std::string>& extra = {}) {
    return testsupport::RunProgram({exe, "/regist"}, Env(extra), output(), kTimeoutMs);
  }

  std::string output() const { return dir / "out.txt"; }
  std::string Output() const { return testsupport::ReadText(output()); }
  std::vector<ShownBox> Boxes() const {
    std::vector<ShownBox> boxes = testsupport::ReadMessageBoxLog(dir / "boxes.txt");
    std::erase_if(boxes, [](const ShownBox& b) { return b.text == kNewSettingsText || b.text == kNewGlobalSaveText; });
    return boxes;
  }
  LogContents ReadLog() {
    LogContents log;
    std::string error;
    EXPECT_TRUE(testsupport::ReadLogFile(dir / "inst/Kelmar.log", log, &error)) << error;
    return log;
  }
  // In the log, whose texts keep the program's own encoding.
  bool Traced(const std::string& text) {
    LogContents log;
    std::string error;
    if (!testsupport::ReadLogFile(dir / "inst/Kelmar.log", log, &error)) return false;
    for (const auto& r : log.records)
      if (!r.isDump && r.message.find(text) != std::string::npos) return true;
    return false;
  }

  testsupport::TempDir dir;
  std::string exe;
};

TEST_F(StartupSequence, StepsRunInOrderToTheLogoAndTheStateDumpsHoldTheirFields) {
  // With the private glyph font, as an install has it, no step fails.
  ASSERT_EQ(testsupport::RunProgram({KELMAR_EUDC_TOOL, dir / "inst/HD/eudc.bin"}, {}, dir / "eudc.log"), 0);
  RunToLogo();
  LogContents log = ReadLog();
  // The step traces in their order, once each.
  const std::vector<std::string> steps = {"app initialization start.",
                                          "desktop resolution : 1920x1080 pixel 32 bit colors",
                                          "system setting is newly created.\n",
                                          "window is created.\n",
                                          "data cache size : ",
                                          "Wave out devices : num=1",
                                          "ACM driver : num=1",
                                          "サウンドの再生が可能です。",
                                          "app initialization completed.\ntime : ",
                                          "main massage loop - enter",
                                          "Logo : start",
                                          "close request",
                                          "main massage loop - leave"};
  std::vector<std::string> seen;
  const testsupport::LogRecord* startDump = nullptr;
  const testsupport::LogRecord* exitDump = nullptr;
  for (const auto& r : log.records) {
    if (r.isDump) {
      if (r.kind == kLogDumpStartup) startDump = &r;
      if (r.kind == kLogDumpExit) exitDump = &r;
      continue;
    }
    for (const std::string& step : steps)
      if (r.message.compare(0, step.size(), step) == 0) seen.push_back(step);
  }
  EXPECT_EQ(seen, steps);
  EXPECT_EQ(testsupport::FindMessage(log, "error."), nullptr) << Output();

  ASSERT_NE(startDump, nullptr);
  DumpReader start(startDump->data);
  EXPECT_EQ(start.Text(), ProgramStrings[PS_GameTitle]);
  EXPECT_NE(start.U32(), 0u);  // the program's version
  EXPECT_EQ(start.U32(), 0u);
  EXPECT_EQ(start.Text(), "no info");
  EXPECT_EQ(start.Text(), exe);
  const std::string install = start.Text();
  EXPECT_EQ(install.back(), '\\');
  EXPECT_EQ(start.Text(), install + "HD\\");
  EXPECT_EQ(start.Text(), install + "CD\\");
  EXPECT_EQ(start.U32(), 3u);  // a fixed disk
  EXPECT_NE(start.Text(), "");
  start.U32();
  const uint64_t freeToCaller = start.U64(), total = start.U64(), totalFree = start.U64();
  EXPECT_GT(total, 0u);
  EXPECT_LE(freeToCaller, totalFree);
  EXPECT_EQ(start.Text(), "--");
  EXPECT_EQ(start.U32(), 0u);
  EXPECT_EQ(start.Text(), "--");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(start.U32(), 0u);
  const uint64_t physical = start.U64();
  EXPECT_GT(physical, 0u);
  start.U64();
  ASSERT_EQ(start.U32(), 1u);  // one display
  EXPECT_EQ(start.Text(), "headless");
  EXPECT_EQ(start.Text(), "1920x1080 32 bit");
  start.U64();
  for (int i = 0; i < 4; ++i) start.U32();
  ASSERT_EQ(start.U32(), 1u);  // one sound device
  EXPECT_EQ(start.U16(), 0u);
  EXPECT_EQ(start.U16(), 0u);
  start.U32();
  EXPECT_EQ(start.Text(), "software mixer");
  EXPECT_EQ(start.U32(), 0x800u);
  EXPECT_EQ(start.U16(), 2u);
  start.U32();
  EXPECT_TRUE(start.AtEnd());
  EXPECT_FALSE(start.Overrun());

  // Shut down before any scenario was opened: no command under the cursor.
  ASSERT_NE(exitDump, nullptr);
  DumpReader exit(exitDump->data);
  EXPECT_EQ(exit.Text(), std::string("0(") + GetAppModeName(kAppModeNone) + ")");
  EXPECT_EQ(exit.U32(), 0u);
  EXPECT_EQ(exit.Text(), "0(normal)");
  exit.Text();
  EXPECT_EQ(exit.Text(), "0()");  // the cleared scene state: no scenario opened yet
  EXPECT_EQ(exit.U32(), 0u);
  EXPECT_EQ(exit.U32(), 0xFFFFFFFFu);
  exit.U32();
  EXPECT_EQ(exit.Text(), "no data");
  EXPECT_TRUE(exit.AtEnd());
  EXPECT_FALSE(exit.Overrun());
}

TEST_F(StartupSequence, AMissingOrDamagedCursorFileEndsStartUpWithCodeSeven) {
  struct Case {
    const char* name;
    bool remove;
  } cases[] = {{"cur02.ani", true}, {"cur01.ani", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    ASSERT_TRUE(fixture::WriteStartData(dir / "inst/HD", &why)) << why;
    fs::remove(dir / "boxes.txt");
    const std::string path = dir / (std::string("inst/HD/") + c.name);
    if (c.remove) {
      fs::remove(path);
    } else {
      // The header promises frames the file does not hold.
      testsupport::WriteText(path, std::string("RIFF\x40\0\0\0ACONanih\x24\0\0\0", 20) + std::string(12, '\x7F'));
    }
    EXPECT_EQ(RunToEnd(), 0);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << Output();
    EXPECT_EQ(boxes[0].text, FatalReport("00000007"));
    EXPECT_TRUE(Traced(std::string("カーソルをロードできませんでした。:file=")));
    EXPECT_FALSE(Traced("main massage loop - enter"));
    fs::remove(dir / "inst/Kelmar.log");
  }
}

TEST_F(StartupSequence, TheDialogsSaveScreenAndBacklogArtAreLoadedAtStartUpOrItEnds) {
  // With every picture the program starts and shuts down without an error.
  ASSERT_EQ(testsupport::RunProgram({KELMAR_EUDC_TOOL, dir / "inst/HD/eudc.bin"}, {}, dir / "eudc.log"), 0);
  RunToLogo();
  EXPECT_EQ(testsupport::FindMessage(ReadLog(), "error."), nullptr) << Output();
  // A picture missing from the window archive, or damaged in its compressed
  // data, ends start-up with its step's code (the art itself is decoded only
  // when its screen first opens, so the step checks it without decoding).
  struct Case {
    const char* entry;
    bool damaged;
    const char* code;
  } cases[] = {{"MessageDialog.4ag", false, "00000011"},
               {"Load.4ag", false, "00000011"},
               {"LogWnd.4ag", false, "00000009"},
               {"Save.4ag", true, "00000011"},
               {"MessageDialog.4ag", true, "00000011"},
               {"LogWnd.4ag", true, "00000009"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + (c.damaged ? " damaged" : " missing"));
    ASSERT_TRUE(c.damaged ? fixture::WriteScreenArt(dir / "inst/HD", "", c.entry)
                          : fixture::WriteScreenArt(dir / "inst/HD", c.entry));
    fs::remove(dir / "boxes.txt");
    fs::remove(dir / "inst/Kelmar.log");
    EXPECT_EQ(RunToEnd(), 0);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << Output();
    EXPECT_EQ(boxes[0].text, FatalReport(c.code));
    // After the window: the failed start shut down what it had set up, once.
    EXPECT_TRUE(Traced("window is created.\n"));
    EXPECT_FALSE(Traced("main massage loop - enter"));
  }
}

TEST_F(StartupSequence, ALabelDatabaseThatCannotBeOpenedGivesItsLoaderCodeInTheHighWord) {
  fs::remove(dir / "inst/HD/CDFiles/0.cd");
  EXPECT_EQ(RunToEnd(), 0);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u) << Output();
  EXPECT_EQ(boxes[0].text, FatalReport("00040017"));
  // The window existed: the failed start-up shut down what it had set up, once.
  EXPECT_TRUE(Traced("window is created.\n"));
  EXPECT_EQ(Output().find("main massage loop - enter"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "inst/SaveData/KelmarSys.bin"));
}

TEST_F(StartupSequence, AnEightBitDesktopRunsFullScreenOnlyWhenThePlayerAgrees) {
  // Yes: the game starts, full screen.
  RunToLogo({"KELMAR_DESKTOP_BITS=8", "KELMAR_MSGBOX_ANSWERS=yes"});
  EXPECT_TRUE(Traced("screen color is less. this execution is full screen only."));
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u) << Output();
  EXPECT_EQ(boxes[0].style, 0x24u);  // yes/no, question
  EXPECT_TRUE(Traced("desktop resolution : 1920x1080 pixel 8 bit colors"));

  // No: the program ends quietly.
  fs::remove(dir / "boxes.txt");
  fs::remove_all(dir / "inst/SaveData");
  // A start that ends before the global save is read leaves the player's file as it was.
  testsupport::MakeDirs(dir / "inst/SaveData");
  testsupport::WriteText(dir / "inst/SaveData/Kelmar000.bin", "the player's own");
  EXPECT_EQ(RunToEnd({"KELMAR_DESKTOP_BITS=8", "KELMAR_MSGBOX_ANSWERS=no"}), 0);
  boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u) << Output();
  EXPECT_EQ(boxes[0].style, 0x24u);
  EXPECT_TRUE(Traced("user canceled full screen starting."));
  EXPECT_FALSE(Traced("ExitErrorReprot entry"));
  EXPECT_EQ(testsupport::ReadText(dir / "inst/SaveData/Kelmar000.bin"), "the player's own");
}

TEST_F(StartupSequence, TheMemoryFigureGivesThePictureCacheBudgetAndTheWarning) {
  // The picture-cache setting on (its row of the record table).
  constexpr int kDataCacheRow = 43;
  fixture::SettingsFileImage image = fixture::DefaultSettingsImage();
  image.keys = fixture::DefaultKeyRecords();
  image.fields[kDataCacheRow] = fixture::Le(1, 1);
  struct Case {
    const char* megabytes;
    const char* budget;  // null: the player is asked and declines
  } cases[] = {{"128", "data cache size : 0 byte"}, {"192", "data cache size : 33554432 byte"}, {"100", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.megabytes);
    fs::remove(dir / "boxes.txt");
    fs::remove(dir / "inst/Kelmar.log");
    testsupport::MakeDirs(dir / "inst/SaveData");
    ASSERT_TRUE(fixture::WriteBytes(dir / "inst/SaveData/KelmarSys.bin", fixture::BuildSettingsFile(image)));
    if (c.budget) {
      RunToLogo({std::string("KELMAR_MEMORY_MB=") + c.megabytes});
      EXPECT_TRUE(Traced(c.budget)) << Output();
      EXPECT_TRUE(Boxes().empty());
    } else {
      EXPECT_EQ(RunToEnd({std::string("KELMAR_MEMORY_MB=") + c.megabytes, "KELMAR_MSGBOX_ANSWERS=no"}), 0);
      const auto boxes = Boxes();
      ASSERT_EQ(boxes.size(), 1u) << Output();
      EXPECT_EQ(boxes[0].style, 0x134u);  // yes/no, warning, No by default
      EXPECT_NE(boxes[0].text.find("128 MB ( 134217728 byte )"), std::string::npos);
      EXPECT_TRUE(Traced("system memory is too less. user shut down."));
      EXPECT_FALSE(Traced("ExitErrorReprot entry"));
    }
  }
}

TEST_F(StartupSequence, WithoutASoundDeviceThePlayerIsToldOnceAndTheGameRunsSilent) {
  RunToLogo({"KELMAR_AUDIO_DEVICE=none"});
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u) << Output();
  EXPECT_EQ(boxes[0].text, "下記の理由により音の再生を行いません。\nＷＡＶＥデバイスがありません。");
  EXPECT_EQ(boxes[0].style, 0x40u);
  EXPECT_TRUE(Traced("Wave out devices : num=0"));
  EXPECT_FALSE(Traced("サウンドの再生が可能です。"));
  EXPECT_TRUE(Traced("Logo : start"));
}

TEST_F(StartupSequence, AScreenOfEightHundredBySixHundredStartsFullScreen) {
  RunToLogo({"KELMAR_SCREEN_SIZE=800x600"});
  EXPECT_TRUE(Traced("desktop resolution : 800x600 pixel 32 bit colors"));
  EXPECT_TRUE(Traced("display mode : full screen")) << Output();
}

}  // namespace

namespace {

// The logo and the title driven by timed input (the frame runs every 33 ms
// of the virtual clock).
class LogoAndTitle : public StartupSequence {
 protected:
  // Runs with the input script until the program ends or the close at closeMs.
  // The first two answers are for the new settings and the new global save.
  void Play(const std::string& input, int closeMs, const std::string& answers = "ok,ok,yes",
            std::vector<std::string> env = {}) {
    testsupport::WriteText(dir / "input.txt", input);
    testsupport::WriteText(dir / "window.txt", std::to_string(closeMs) + " key 0x13\n");
    fs::remove(output());
    // A first start each time: the settings are made new and the player told.
    fs::remove_all(dir / "inst/SaveData");
    env.insert(env.end(), {"KELMAR_INPUT_SCRIPT=" + (dir / "input.txt"), "KELMAR_WINDOW_SCRIPT=" + (dir / "window.txt"),
                           "KELMAR_MSGBOX_ANSWERS=" + answers});
    EXPECT_EQ(RunToEnd(env), 0)
        << Output();
  }
  // The milliseconds of the first trace that starts with text, -1 when none.
  int TimeOf(const std::string& text) {
    LogContents log = ReadLog();
    for (const auto& r : log.records)
      if (!r.isDump && r.message.compare(0, text.size(), text) == 0)
        return std::atoi(r.message.c_str() + r.message.find('(') + 1);
    return -1;
  }
  static std::string Click(int atMs, int x, int y) {
    return std::to_string(atMs) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n+66 button down left\n+66 button up left\n";
  }
};

TEST_F(LogoAndTitle, TheLogoIsWatchedOrCutShortByAClick) {
  // Watched: one second of fade, three seconds, the fade to white.
  Play("", 6000);
  EXPECT_TRUE(Traced("Logo : start"));
  const int watched = TimeOf("title : start");
  EXPECT_GE(watched, 4300);
  EXPECT_LE(watched, 4800);
  // A click in the three seconds moves on at once.
  Play(Click(2000, 400, 300), 6000);
  const int clicked = TimeOf("title : start");
  EXPECT_GE(clicked, 2300);
  EXPECT_LE(clicked, 2800);
}

TEST_F(LogoAndTitle, TitleButtonsStartTheStoryOpenTheLoadScreenTellTheScreenIsMissingOrQuit) {
  // Watched logo and opening: the menu comes about 3.2 s after the title.
  Play("", 12000);
  const int menu = TimeOf("title : menu");
  EXPECT_GE(menu - TimeOf("title : start"), 3000);
  EXPECT_LE(menu - TimeOf("title : start"), 3900);
  // Any input in the opening jumps to the menu after a 300 ms fade.
  Play(Click(5000, 10, 10), 9000);
  EXPECT_LE(TimeOf("title : menu") - 5000, 600);

  // Load opens the load screen, which a right click closes (the title's own
  // right click would ask for its popup menu); settings opens the settings
  // dialog (its state logged, then cancelled); the extras button does not
  // react before the game is cleared; quit ends the program.
  fs::remove(dir / "boxes.txt");
  fs::remove(dir / "dialog.txt");
  const std::string rightClick = "10500 move 400 20\n+66 button down right\n+66 button up right\n";
  Play(Click(9000, 710, 443) + rightClick + Click(12000, 710, 521) + Click(13000, 710, 483) +
           Click(14000, 710, 561),
       20000, "ok,ok,ok,ok,yes", {"KELMAR_DIALOG_SCRIPT=dump;press 2", "KELMAR_DIALOG_LOG=" + (dir / "dialog.txt")});
  EXPECT_TRUE(Boxes().empty()) << Output();
  EXPECT_FALSE(Traced("title : load is not available"));
  EXPECT_FALSE(Traced("title : the popup menu is not available"));
  const std::string dialog = testsupport::ReadText(dir / "dialog.txt");
  EXPECT_EQ(dialog.rfind("dialog ", 0), 0u) << dialog;
  EXPECT_NE(dialog.find("\nentry 1 "), std::string::npos) << dialog;
  EXPECT_FALSE(Traced("title : extra page"));
  EXPECT_FALSE(Traced("ゲームを終了します。"));  // ended by the button, not by the close question
  EXPECT_TRUE(Traced("main massage loop - leave"));

  // New game hands the root task to the story's start.
  Play(Click(9000, 710, 405), 12000);
  EXPECT_TRUE(Traced("title : new game"));
}

}  // namespace
