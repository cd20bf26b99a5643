// The whole program started headless in temporary folders: command line,
// registry, save folder, single instance and the settings-only mode.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Game/ProgramStrings.h"
#include "Game/SaveControl/KeyAssignInfo.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/LogFormat.h"
#include "Platform/Registry.h"
#include "support/LogReader.h"
#include "support/MessageBoxLog.h"
#include "support/Process.h"
#include "support/StartDataWriter.h"
#include "support/SettingsFileWriter.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::LogContents;
using testsupport::ShownBox;

// Each test copies the built program into a fresh temporary folder, prepares the registry store
// and files there, starts the program as a child process and compares the boxes, log, files and
// exit status it leaves. The fixture's paths tie this together: Env points the child at the same
// folders that SetUp sets for the test process, so both see one registry store. Run waits for a
// start that ends by itself, while StartRunning and Close bracket one that reaches the message
// loop. Registry values, boxes and output stay in the temporary folder across starts within a
// test, so tests that start the program repeatedly remove what would confuse the next check.
constexpr int kTimeoutMs = 60000;
const char* const kNewSettingsText = "システム設定が見つかりませんでした。\n新規に作成します。";
const char* const kNewGlobalSaveText = "グローバルセーブファイルが見つかりませんでした。\n新規に作成します。";
// The registry failures tested here all end in this text, and its code hr00000002 carries the same
// 2 as the "error=2" in the log line checked below.
const char* const kReinstallReport =
    "正しくインストールが完了していません。再インストールをしてください。 [ hr00000002 ]\n\nアプリケーションを終了します。";

// Holds one test's private installation and the helpers that start it. Members are destroyed in
// reverse order, so env goes before the dir its values point into.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"cfg", "data", "run", "home"}) testsupport::MakeDirs(dir / sub);
    // The same folders in this process, so the test can read the registry store.
    env.Set("XDG_CONFIG_HOME", dir / "cfg");
    // "nosys" is not among the folders made above, so no system-wide configuration of the host can
    // be found through this variable.
    env.Set("XDG_CONFIG_DIRS", dir / "nosys");
    env.Set("XDG_DATA_HOME", dir / "data");
    env.Set("XDG_RUNTIME_DIR", dir / "run");
    InstallAt(dir / "inst");
  }

  // Can be called again to move the installation: exe and installFolder are reassigned, so Argv,
  // logPath and RegisterInstall follow the new folder. The registry is not touched. The ASSERT at
  // the end leaves just this function, so a caller carries on after a failure here.
  void InstallAt(const std::string& folder) {
    testsupport::MakeDirs(folder);
    exe = folder + "/kelmar";
    fs::copy_file(KELMAR_BINARY, exe, fs::copy_options::overwrite_existing);
    fs::permissions(exe, fs::perms::owner_all, fs::perm_options::add);
    installFolder = folder;
    std::string why;
    ASSERT_TRUE(fixture::WriteStartData(folder + "/HD", &why)) << why;
  }

  // These settings must agree with those of SetUp. If XDG_CONFIG_HOME differed, Register would
  // write to a store the child never reads.
  std::vector<std::string> Env() const {
    return {"KELMAR_PLATFORM=headless",
            "KELMAR_MSGBOX_LOG=" + (dir / "boxes.txt"),
            "XDG_CONFIG_HOME=" + (dir / "cfg"),
            "XDG_CONFIG_DIRS=" + (dir / "nosys"),
            "XDG_DATA_HOME=" + (dir / "data"),
            "XDG_RUNTIME_DIR=" + (dir / "run"),
            "HOME=" + (dir / "home")};
  }

  std::vector<std::string> Argv(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{exe};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }

  // Blocks until the program ends, so it suits starts that are refused, fail or show just the
  // settings. The extra settings come after the common ones and should use names that are not in
  // Env; replacing one of those needs an edited copy of the list.
  int Run(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> env = Env();
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return testsupport::RunProgram(Argv(args), env, output(), kTimeoutMs);
  }

  // Starts the program and waits until its message loop runs.
  bool StartRunning(testsupport::Process& p, const std::vector<std::string>& args) {
    // The loop line is awaited in the captured output and not in Kelmar.log, because a start
    // without arguments writes no log and would then never be seen as running.
    if (!p.Start(Argv(args), Env(), output())) return false;
    return testsupport::WaitForText(output(), "main massage loop - enter", kTimeoutMs);
  }

  // SIGTERM is the close request. Files written at shut-down, and the end of the log, may be read
  // only after this has returned.
  int Close(testsupport::Process& p) {
    p.Signal(SIGTERM);
    return p.Wait(kTimeoutMs);
  }

  // An empty string or a negative multiUser leaves that value unwritten, which is how a test makes
  // an incomplete key. Nothing is deleted, so a value from an earlier call in the same test stays
  // unless dir/cfg is removed first.
  void Register(const std::string& install, const std::string& hd, const std::string& cd, int multiUser = -1) {
    plat::RegKey key;
    ASSERT_EQ(key.Create(plat::RegRoot::LocalMachine, "Software\\VORN_CORP\\Kelmar"), plat::kRegSuccess);
    // The length counts the terminating zero as part of the stored string, hence size() + 1.
    if (!install.empty()) key.SetString("Install", install.c_str(), static_cast<uint32_t>(install.size() + 1));
    if (!hd.empty()) key.SetString("HD", hd.c_str(), static_cast<uint32_t>(hd.size() + 1));
    if (!cd.empty()) key.SetString("CD", cd.c_str(), static_cast<uint32_t>(cd.size() + 1));
    if (multiUser >= 0) key.SetDword("MultiUser", static_cast<uint32_t>(multiUser));
  }
  // Registers the paths with forward slashes, whereas the program's own /regist writes
  // backslashes. The tests start the program with both forms.
  void RegisterInstall(int multiUser = -1) {
    Register(installFolder + "/", installFolder + "/HD/", installFolder + "/CD/", multiUser);
  }

  std::vector<ShownBox> Boxes() const { return testsupport::ReadMessageBoxLog(dir / "boxes.txt"); }
  // The boxes but the one a start without a global save shows.
  std::vector<ShownBox> BoxesBesideNewGlobalSave() const {
    std::vector<ShownBox> boxes = Boxes();
    std::erase_if(boxes, [](const ShownBox& b) { return b.text == kNewGlobalSaveText; });
    return boxes;
  }
  // The boxes but the ones a first start (no settings, no global save) shows.
  std::vector<ShownBox> BoxesBesideNewSettings() const {
    std::vector<ShownBox> boxes = Boxes();
    // The style is compared too, so a notice with the right text but another style than 0x40 stays
    // in the list and fails the test.
    std::erase_if(boxes, [](const ShownBox& b) {
      return (b.text == kNewSettingsText || b.text == kNewGlobalSaveText) && b.style == 0x40u;
    });
    return boxes;
  }
  std::string output() const { return dir / "out.txt"; }
  std::string logPath() const { return installFolder + "/Kelmar.log"; }

  LogContents ReadLog() {
    LogContents log;
    std::string error;
    // EXPECT is used since a gtest ASSERT cannot stand in a function that returns a value. After a
    // failed read the caller goes on with whatever log holds.
    EXPECT_TRUE(testsupport::ReadLogFile(logPath(), log, &error)) << error;
    return log;
  }

  void ExpectOneErrorBox(const std::string& text, const char* caption) {
    auto boxes = Boxes();
    // The count must be asserted before boxes[0] is read, as the list may be empty. The captured
    // output is printed to show why the program went another way.
    ASSERT_EQ(boxes.size(), 1u) << testsupport::ReadText(output());
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].caption, caption);
    EXPECT_EQ(boxes[0].style, 0x10u);
  }

  testsupport::TempDir dir;
  testsupport::ScopedEnv env;
  std::string installFolder;
  std::string exe;
};

// A failed start still exits with 0, so the box is what tells failure from success. With no
// arguments there is no log either, even on this error path.
TEST_F(Startup, WithoutRegistryTheReinstallReportIsShownOnceAndNoLogExists) {
  EXPECT_EQ(Run({}), 0);
  ExpectOneErrorBox(kReinstallReport, "エラー");
  EXPECT_FALSE(testsupport::PathExists(logPath()));
}

// An argument the program does not know is enough to turn the log on. This is why other tests pass
// a plain "log" when they want to read it afterwards.
TEST_F(Startup, AnyArgumentWritesAValidLogOfTheFailure) {
  EXPECT_EQ(Run({"--no-such-option"}), 0);
  ExpectOneErrorBox(kReinstallReport, "エラー");
  LogContents log = ReadLog();
  const testsupport::LogRecord* r = testsupport::FindMessage(log, "Reg key read failed.");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, 0u);
  EXPECT_NE(r->path.find("InstallRegistry.cpp"), std::string::npos);
  EXPECT_GT(r->line, 0u);
  EXPECT_NE(testsupport::FindMessage(log, "レジストリをオープン出来ません。"), nullptr);
  EXPECT_NE(testsupport::FindMessage(log, "ExitErrorReprot entry : error=2, type=3, code=00000002"), nullptr);
  EXPECT_NE(testsupport::FindMessage(log, "read registry failed."), nullptr);
  EXPECT_NE(testsupport::FindMessage(log, "\"Kelmar\" boot."), nullptr);
}

TEST_F(Startup, BrokenRegistryValueGivesTheReinstallReport) {
  // The empty second argument makes Register skip HD, so the key opens and Install and CD can be
  // read, but HD is absent.
  Register(installFolder + "/", "", installFolder + "/CD/");
  EXPECT_EQ(Run({"log"}), 0);
  ExpectOneErrorBox(kReinstallReport, "エラー");
  LogContents log = ReadLog();
  EXPECT_NE(testsupport::FindMessage(log, "Reg \"HD\" read failed."), nullptr);
  EXPECT_NE(testsupport::FindMessage(log, "レジストリの値名 HD が壊れています。"), nullptr);
}

TEST_F(Startup, RegistAnywhereInAnyCaseRegistersAndStartsNormally) {
  // The option is found as a piece of an argument, without regard to case: "a/registry" counts
  // because it contains "/regist", and "/rEgIsT" counts in second place.
  const std::vector<std::vector<std::string>> commandLines = {{"/REGIST"}, {"x", "/rEgIsT"}, {"a/registry"}};
  for (const auto& args : commandLines) {
    // Without this the second and third command lines would find the key written by the first, and
    // the checks would pass even if they registered nothing.
    fs::remove_all(dir / "cfg");
    // Old output already holds the loop line, which could satisfy the wait in StartRunning before
    // the new process has got that far.
    fs::remove(output());
    testsupport::Process p;
    ASSERT_TRUE(StartRunning(p, args)) << args.back() << "\n" << testsupport::ReadText(output());
    EXPECT_EQ(Close(p), 0);
    plat::RegKey key;
    ASSERT_EQ(key.Open(plat::RegRoot::LocalMachine, "Software\\VORN_CORP\\Kelmar", plat::kKeyRead), plat::kRegSuccess);
    char buf[260];
    ASSERT_EQ(key.QueryString("Install", buf, sizeof buf), plat::kRegSuccess);
    // The program derives its paths from the folder of its executable and joins them with
    // backslashes, so the expected text mixes the host's '/' with a final '\'.
    EXPECT_EQ(std::string(buf), installFolder + "\\");
    ASSERT_EQ(key.QueryString("HD", buf, sizeof buf), plat::kRegSuccess);
    EXPECT_EQ(std::string(buf), installFolder + "\\HD\\");
    ASSERT_EQ(key.QueryString("CD", buf, sizeof buf), plat::kRegSuccess);
    EXPECT_EQ(std::string(buf), installFolder + "\\CD\\");
  }
  EXPECT_TRUE(fs::is_directory(installFolder + "/SaveData"));
  EXPECT_TRUE(BoxesBesideNewSettings().empty());
}

TEST_F(Startup, CloseRequestShutsDownInOrder) {
  testsupport::Process p;
  ASSERT_TRUE(StartRunning(p, {"/regist"}));
  // Frames run: the root task's first action (the logo) has been reached.
  EXPECT_TRUE(testsupport::WaitForText(output(), "Logo : ", kTimeoutMs));
  EXPECT_EQ(Close(p), 0);
  LogContents log = ReadLog();
  std::vector<std::string> order;
  int startDumps = 0, exitDumps = 0;
  // Dump records are counted by kind and skipped; of the message records, just the three steps are
  // collected. Comparing the whole list then proves both their order and that each was logged
  // exactly once.
  for (const auto& r : log.records) {
    if (r.isDump) {
      startDumps += r.kind == kLogDumpStartup;
      exitDumps += r.kind == kLogDumpExit;
      continue;
    }
    for (const char* step : {"main massage loop - enter", "close request", "main massage loop - leave"})
      if (r.message == step) order.push_back(step);
  }
  EXPECT_EQ(startDumps, 1);
  EXPECT_EQ(exitDumps, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"main massage loop - enter", "close request", "main massage loop - leave"}));
}

TEST_F(Startup, RegistInTheProgramsOwnPathIsNotAnOption) {
  // The executable is now .../Regist/kelmar, which contains "/Regist". If the program's own path
  // were searched like an argument, this start would register itself instead of failing.
  InstallAt(dir / "Regist");
  EXPECT_EQ(Run({}), 0);
  ExpectOneErrorBox(kReinstallReport, "エラー");
  // The registry store must not have been created, which shows that the failure came without any
  // registration.
  EXPECT_FALSE(testsupport::PathExists(dir / "cfg/VORN_CORP/Kelmar/machine.reg"));
}

TEST_F(Startup, SecondStartIsRefusedWithStatusZeroWhileTheFirstRuns) {
  testsupport::Process first;
  ASSERT_TRUE(StartRunning(first, {"/regist"}));
  // Taken while the first instance runs. That instance may append more lines later, so the check
  // below compares just this many leading bytes and lets the file grow.
  std::string before = testsupport::ReadText(logPath());
  // The argument matters: it would turn on the log of the second start, which has the same path as
  // that of the first and could overwrite it.
  EXPECT_EQ(Run({"again"}), 0);
  EXPECT_TRUE(first.Running());
  EXPECT_TRUE(BoxesBesideNewSettings().empty());
  // The first instance was asked to come forward, and its log was left alone.
  EXPECT_TRUE(testsupport::WaitForText(output(), "activate request from another instance", kTimeoutMs));
  std::string after = testsupport::ReadText(logPath());
  ASSERT_GE(after.size(), before.size());
  EXPECT_EQ(after.compare(0, before.size(), before), 0);
  EXPECT_EQ(Close(first), 0);
  LogContents log = ReadLog();
  EXPECT_NE(testsupport::FindMessage(log, "activate request from another instance"), nullptr);
}

TEST_F(Startup, SettingExactlyFirstRunsOnlyTheSettings) {
  RegisterInstall();
  // The dialog: the music slider to the top, then OK.
  EXPECT_EQ(Run({"setting"}, {"KELMAR_DIALOG_SCRIPT=slide 1026 0;press 1"}), 0);
  auto boxes = Boxes();
  // Exactly one box also shows that the start never got to the global save, whose absence would
  // have added a notice of its own.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "システム設定が見つかりませんでした。\n新規に作成します。");
  EXPECT_EQ(boxes[0].caption, ProgramStrings[PS_GameTitle]);
  EXPECT_EQ(boxes[0].style, 0x40u);
  LogContents log = ReadLog();
  EXPECT_NE(testsupport::FindMessage(log, "command line option : setting"), nullptr);
  EXPECT_NE(testsupport::FindMessage(log, "system setting is newly created.\n"), nullptr);
  EXPECT_EQ(testsupport::FindMessage(log, "main massage loop - enter"), nullptr);
  // The new settings with the dialog's music volume are written when it closes.
  EXPECT_EQ(fs::file_size(installFolder + "/SaveData/KelmarSys.bin"), 694u);
  SystemInf record;
  KeyAssignInfo keys;
  ASSERT_TRUE(SystemInf::ReadFile((installFolder + "/SaveData/KelmarSys.bin").c_str(), &record, &keys, nullptr));
  // The script moves the slider to position 0, its top end, and that is stored as volume 255, so
  // the scale runs the opposite way to the position.
  EXPECT_EQ(record.GetVolume(0), 255u);
  EXPECT_NE(testsupport::FindMessage(log, "設定のみの起動なので、ミキサは使用しません。"), nullptr);
}

// The settings file is read at start-up and written back at shut-down; an
// unreadable one is kept aside and replaced by the defaults.
TEST_F(Startup, TheSettingsFileIsReadAndWrittenBack) {
  RegisterInstall();
  const std::string file = installFolder + "/SaveData/KelmarSys.bin";
  // The image starts from the defaults and gets a few marked values, including a reserved byte and
  // key rows of different lengths, so a value dropped or reset on the way through the program
  // shows up.
  fixture::SettingsFileImage image = fixture::DefaultSettingsImage();
  image.fields[17] = fixture::Le(7, 4);  // text speed
  image.fields[31] = {0x5A};             // reserved
  image.keys = {{0x80, 'Q'}, {0x100, 0x1B, 1, 0, 0}, {0x40000000, 0x13}};
  ASSERT_TRUE(fixture::WriteBytes(file, fixture::BuildSettingsFile(image)));
  {
    testsupport::Process p;
    ASSERT_TRUE(StartRunning(p, {"log"})) << testsupport::ReadText(output());
    EXPECT_EQ(Close(p), 0);
  }
  EXPECT_TRUE(BoxesBesideNewGlobalSave().empty());
  fixture::SettingsFileImage back;
  std::string error;
  ASSERT_TRUE(fixture::ParseSettingsFile(fixture::ReadBytes(file), &back, &error)) << error;
  // Rows 1 and 2 (the window position) may have moved.
  for (const auto& [row, value] : image.fields) {
    // Rows up to 2 are left out of the comparison; from row 3 on, each value must come back as it
    // was written.
    if (row <= 2) continue;
    EXPECT_EQ(back.fields[row], value) << "row " << row;
  }
  EXPECT_EQ(back.keys, image.keys);

  // 100 bytes of one value cannot pass for a settings file, which is 694 bytes long when the
  // program writes it.
  const fixture::Bytes broken(100, 0x42);
  ASSERT_TRUE(fixture::WriteBytes(file, broken));
  fs::remove(output());
  {
    testsupport::Process p;
    ASSERT_TRUE(StartRunning(p, {"log"})) << testsupport::ReadText(output());
    EXPECT_EQ(Close(p), 0);
  }
  auto boxes = BoxesBesideNewGlobalSave();
  // boxes.txt is not removed between the two starts. The first was shown to leave no box besides
  // the global save notice, so this one belongs to the second.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kNewSettingsText);
  EXPECT_EQ(boxes[0].style, 0x40u);
  // The copy must hold the rejected bytes unchanged, while the file under the normal name is a new
  // one of full size.
  EXPECT_EQ(fixture::ReadBytes(file + ".bak"), broken);
  EXPECT_EQ(fs::file_size(file), 694u);
}

TEST_F(Startup, SettingInOtherCaseOrPlaceStartsNormally) {
  RegisterInstall();
  // Each line breaks one condition of the settings-only mode: the case, the first place, and the
  // exact word. "setting2" shows that a matching beginning is not enough, unlike with /regist.
  for (const auto& args : std::vector<std::vector<std::string>>{{"Setting"}, {"x", "setting"}, {"setting2"}}) {
    fs::remove(output());
    testsupport::Process p;
    ASSERT_TRUE(StartRunning(p, args)) << args.back();
    EXPECT_EQ(Close(p), 0);
    EXPECT_EQ(testsupport::FindMessage(ReadLog(), "command line option : setting"), nullptr);
  }
  EXPECT_TRUE(BoxesBesideNewSettings().empty());
}

TEST_F(Startup, SaveFolderCases) {
  const std::string title = ProgramStrings[PS_GameTitle];
  struct Case {
    const char* name;
    int multiUser;
    const char* fileInTheWay;       // under the temporary folder
    std::vector<std::string> boxes;  // empty: the program starts
  };
  const std::string saveData = installFolder + "/SaveData";
  const std::string vorn = (dir / "data") + "\\Vorn";
  // The order matters. Register never deletes MultiUser, so the cases with -1 must come before
  // those with 1; placed after them, they would run as multi-user.
  const Case cases[] = {
      {"single user, created", -1, nullptr, {}},
      {"single user, save folder is a file", -1, "inst/SaveData",
       {"セーブフォルダの作成に失敗しました。\nセーブフォルダと同名のファイルが既に存在しています。\n"
        "ファイルの名前を変更するか、他のフォルダへ移動、または削除してください。\n\npath=\"" + saveData + "\""}},
      {"multi-user, created under XDG", 1, nullptr, {}},
      // The folder that cannot be made is named first, then the save folder.
      {"multi-user, parent is a file", 1, "data/Vorn",
       {"フォルダの作成に失敗しました。\nフォルダと同名のファイルが既に存在しています。\n"
        "ファイルの名前を変更するか、他のフォルダへ移動、または削除してください。\n\npath=\"" + vorn + "\"",
        "セーブフォルダの作成に失敗しました。\n\npath=\"" + vorn + "\\Kelmar\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "data");
    // The previous case may have left either a folder or a plain file under this name, and
    // remove_all clears both.
    fs::remove_all(saveData);
    fs::remove(dir / "boxes.txt");
    fs::remove(output());
    // The data folder was just removed, and the last case needs it back to place a file named Vorn
    // in it.
    testsupport::MakeDirs(dir / "data");
    RegisterInstall(c.multiUser);
    if (c.fileInTheWay) testsupport::WriteText(dir / c.fileInTheWay, "in the way");
    if (!c.boxes.empty()) {
      EXPECT_EQ(Run({"log"}), 0);
      auto shown = Boxes();
      // The count is asserted first because the loop indexes c.boxes by the boxes shown. Comparing
      // by index also fixes their order.
      ASSERT_EQ(shown.size(), c.boxes.size());
      for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].text, c.boxes[i]);
        EXPECT_EQ(shown[i].caption, title);
        EXPECT_EQ(shown[i].style, 0x10u);
      }
      continue;
    }
    testsupport::Process p;
    ASSERT_TRUE(StartRunning(p, {"log"})) << testsupport::ReadText(output());
    EXPECT_EQ(Close(p), 0);
    EXPECT_TRUE(BoxesBesideNewSettings().empty());
    bool multi = c.multiUser == 1;
    // Exactly one of the two places may have been created, so a folder made in the wrong one fails
    // as well.
    EXPECT_EQ(fs::is_directory(dir / "data/Vorn/Kelmar"), multi);
    EXPECT_EQ(fs::is_directory(saveData), !multi);
    // In the single-user case the '/' comes from the registered Install value and the '\' is added
    // by the program. The multi-user path is joined with backslashes throughout.
    std::string saveDir = multi ? (dir / "data") + "\\Vorn\\Kelmar\\" : installFolder + "/SaveData\\";
    EXPECT_NE(testsupport::FindMessage(ReadLog(), "SaveDir : " + saveDir), nullptr);
  }
}

TEST_F(Startup, ExistingSaveFolderIsUsedAsItIs) {
  RegisterInstall();
  testsupport::MakeDirs(installFolder + "/SaveData");
  // A file with known content shows that the folder was neither emptied nor made anew. The two log
  // messages below confirm which branch was taken.
  testsupport::WriteText(installFolder + "/SaveData/Kelmar001.bin", "slot");
  testsupport::Process p;
  ASSERT_TRUE(StartRunning(p, {"log"}));
  EXPECT_EQ(Close(p), 0);
  EXPECT_EQ(testsupport::ReadText(installFolder + "/SaveData/Kelmar001.bin"), "slot");
  LogContents log = ReadLog();
  EXPECT_NE(testsupport::FindMessage(log, "セーブフォルダは存在。\n"), nullptr);
  EXPECT_EQ(testsupport::FindMessage(log, "セーブフォルダを作成。\n"), nullptr);
}

TEST_F(Startup, MissingInstallFolderIsReported) {
  // The folder is never created. The box quotes the registered path as it stands, with its final
  // '/'.
  std::string missing = (dir / "gone") + "/";
  Register(missing, missing + "HD/", missing + "CD/");
  EXPECT_EQ(Run({}), 0);
  ExpectOneErrorBox("インストール先のフォルダ \"" + missing +
                        "\" が存在していません。\n正しくインストールされていないか、構成が破壊されている可能性があります。\n",
                    ProgramStrings[PS_GameTitle]);
}

// A folder path of exactly length characters (ending in '/') under base.
std::string PathOfLength(const std::string& base, size_t length) {
  // The base must be shorter than length, since a longer one is returned uncut.
  std::string path = base + "/";
  while (path.size() < length) {
    size_t left = length - path.size();
    // Each step adds at most 60 characters, which keeps folder names well below the usual limit of
    // a file system. With an 11-character base and length 211 the path grows 12, 72, 132, 192, and
    // the last step adds 18 letters and '/' to reach 211.
    path += left > 60 ? std::string(59, 'd') + "/" : std::string(left - 1, 'e') + "/";
  }
  return path;
}

TEST_F(Startup, FolderLengthLimitIs210Characters) {
  const std::string title = ProgramStrings[PS_GameTitle];
  std::string ok = installFolder + "/";
  struct Case {
    std::string install, hd, cd;
    const char* box;  // null: starts
  } cases[] = {
      {PathOfLength(dir.path(), 211), ok, ok, "インストール先のパスが長すぎます。(Install)"},
      {ok, PathOfLength(dir.path(), 211), ok, "インストール先のパスが長すぎます。(HD)"},
      {ok, ok, PathOfLength(dir.path(), 211), "インストール先のパスが長すぎます。(CD)"},
      // 210 is accepted, but the save folder inside it ("SaveData\") is then too long.
      {PathOfLength(dir.path(), 210), ok, ok, "セーブフォルダのパスが長すぎます。"},
      {PathOfLength(dir.path(), 202), ok, ok, "セーブフォルダのパスが長すぎます。"},
      {PathOfLength(dir.path(), 201), PathOfLength(dir.path(), 210), PathOfLength(dir.path(), 210), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.install.size());
    // Clears the values of the previous case, so each one starts from its own three paths.
    fs::remove_all(dir / "cfg");
    fs::remove(dir / "boxes.txt");
    Register(c.install, c.hd, c.cd);
    if (c.box) {
      EXPECT_EQ(Run({}), 0);
      ExpectOneErrorBox(c.box, title.c_str());
      continue;
    }
    // The accepted paths must really exist. The start data goes to the registered HD folder,
    // because the copy made by InstallAt lies elsewhere.
    testsupport::MakeDirs(c.install);
    std::string why;
    ASSERT_TRUE(fixture::WriteStartData(c.hd, &why)) << why;
    testsupport::Process p;
    ASSERT_TRUE(StartRunning(p, {}));
    EXPECT_EQ(Close(p), 0);
    EXPECT_TRUE(BoxesBesideNewSettings().empty());
    EXPECT_TRUE(fs::is_directory(c.install + "SaveData"));
  }
}

}  // namespace

namespace {

// Host paths are UTF-8 (these literals would otherwise be CP932 here).
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// UTF-8 "あ" ends in the byte 0x82, which a CP932 walk would take for a lead
// byte, swallowing the separator after it.
TEST_F(Startup, Utf8FolderNamesKeepTheirSeparators) {
  const std::string a = Utf8(u8"あ");
  InstallAt(dir / a);
  testsupport::Process p;
  ASSERT_TRUE(StartRunning(p, {"/regist"}));
  EXPECT_EQ(Close(p), 0);
  plat::RegKey key;
  ASSERT_EQ(key.Open(plat::RegRoot::LocalMachine, "Software\\VORN_CORP\\Kelmar", plat::kKeyRead), plat::kRegSuccess);
  char buf[260];
  ASSERT_EQ(key.QueryString("Install", buf, sizeof buf), plat::kRegSuccess);
  // The separator directly follows the byte 0x82 here, so a path walk that took the two as one
  // character would lose it.
  EXPECT_EQ(std::string(buf), (dir / a) + "\\");
  EXPECT_TRUE(fs::is_directory(dir / (a + "/SaveData")));

  // Multi-user, with a data folder whose parent does not exist yet.
  fs::remove(output());
  RegisterInstall(1);
  std::vector<std::string> extra = Env();
  // The first of the three nested folders is the installation and exists, but the second does not,
  // so the program has to create several levels, each with a name ending in 0x82.
  const std::string data = dir / (a + "/" + a + "/" + a);
  // The entry is replaced in place so that the list holds a single XDG_DATA_HOME. StartRunning
  // always uses Env unchanged, which is why the start and the wait are written out here.
  for (std::string& e : extra)
    if (e.rfind("XDG_DATA_HOME=", 0) == 0) e = "XDG_DATA_HOME=" + data;
  testsupport::Process q;
  ASSERT_TRUE(q.Start(Argv({}), extra, output()));
  ASSERT_TRUE(testsupport::WaitForText(output(), "main massage loop - enter", kTimeoutMs)) << testsupport::ReadText(output());
  q.Signal(SIGTERM);
  EXPECT_EQ(q.Wait(kTimeoutMs), 0);
  EXPECT_TRUE(fs::is_directory(data + "/Vorn/Kelmar"));
  EXPECT_TRUE(BoxesBesideNewSettings().empty());
}

}  // namespace
