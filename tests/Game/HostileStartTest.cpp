// The whole program started headless against hostile surroundings: a store
// that is a FIFO, a broken runtime folder, closed pipes and descriptors, a
// file-size limit, folder names with a backslash.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Registry.h"
#include "support/LogReader.h"
#include "support/MessageBoxLog.h"
#include "support/Process.h"
#include "support/StartDataWriter.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTimeoutMs = 60000;
const char* const kReinstallReport =
    "正しくインストールが完了していません。再インストールをしてください。 [ hr00000002 ]\n\nアプリケーションを終了します。";

class HostileStart : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"cfg", "data", "run", "home", "tmp"}) testsupport::MakeDirs(dir / sub);
    env.Set("XDG_CONFIG_HOME", dir / "cfg");
    env.Set("XDG_CONFIG_DIRS", dir / "nosys");
    InstallAt(dir / "inst");
    runtime = dir / "run";
    tmp = dir / "tmp";
  }

  void InstallAt(const std::string& folder) {
    testsupport::MakeDirs(folder);
    exe = folder + "/kelmar";
    fs::copy_file(KELMAR_BINARY, exe, fs::copy_options::overwrite_existing);
    fs::permissions(exe, fs::perms::owner_all, fs::perm_options::add);
    installFolder = folder;
    std::string why;
    ASSERT_TRUE(fixture::WriteStartData(folder + "/HD", &why)) << why;
  }

  void RegisterInstall() {
    plat::RegKey key;
    ASSERT_EQ(key.Create(plat::RegRoot::LocalMachine, "Software\\VORN_CORP\\Kelmar"), plat::kRegSuccess);
    for (const char* name : {"Install", "HD", "CD"}) {
      std::string value = installFolder + "\\";
      if (std::string(name) != "Install") value += std::string(name) + "\\";
      key.SetString(name, value.c_str(), static_cast<uint32_t>(value.size() + 1));
    }
  }

  std::vector<std::string> Env() const {
    return {"KELMAR_PLATFORM=headless",
            "KELMAR_MSGBOX_LOG=" + (dir / "boxes.txt"),
            "XDG_CONFIG_HOME=" + (dir / "cfg"),
            "XDG_CONFIG_DIRS=" + (dir / "nosys"),
            "XDG_DATA_HOME=" + (dir / "data"),
            "XDG_RUNTIME_DIR=" + runtime,
            "TMPDIR=" + tmp,
            "HOME=" + (dir / "home")};
  }
  std::vector<std::string> Argv(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{exe};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
  // Runs the program under sh: "$0" is the program, "$@" its arguments.
  int RunShell(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/bin/bash", "-c", script, exe};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::RunProgram(argv, Env(), output(), kTimeoutMs);
  }
  int Run(const std::vector<std::string>& args, int timeoutMs = kTimeoutMs) {
    return testsupport::RunProgram(Argv(args), Env(), output(), timeoutMs);
  }
  bool StartRunning(testsupport::Process& p, const std::vector<std::string>& args) {
    if (!p.Start(Argv(args), Env(), output())) return false;
    return testsupport::WaitForText(output(), "main massage loop - enter", kTimeoutMs);
  }
  int Close(testsupport::Process& p) {
    p.Signal(SIGTERM);
    return p.Wait(kTimeoutMs);
  }
  std::vector<testsupport::ShownBox> Boxes() const { return testsupport::ReadMessageBoxLog(dir / "boxes.txt"); }
  void ExpectReinstallReportOnly() {
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << testsupport::ReadText(output());
    EXPECT_EQ(boxes[0].text, kReinstallReport);
  }
  std::string output() const { return dir / "out.txt"; }
  std::string logPath() const { return installFolder + "/Kelmar.log"; }
  void ExpectValidLog() {
    testsupport::LogContents log;
    std::string error;
    EXPECT_TRUE(testsupport::ReadLogFile(logPath(), log, &error)) << error;
  }

  testsupport::TempDir dir;
  testsupport::ScopedEnv env;
  std::string installFolder, exe, runtime, tmp;
};

TEST_F(HostileStart, AStoreThatIsAFifoDoesNotHoldUpTheStart) {
  testsupport::MakeDirs(dir / "cfg/VORN_CORP/Kelmar");
  ASSERT_EQ(::mkfifo((dir / "cfg/VORN_CORP/Kelmar/machine.reg").c_str(), 0600), 0);
  // The FIFO is refused as no store: the program reports a missing install.
  EXPECT_EQ(Run({}, 20000), 0) << testsupport::ReadText(output());
  ExpectReinstallReportOnly();
}

TEST_F(HostileStart, ABrokenRuntimeFolderStillGuardsTheSaveFolder) {
  RegisterInstall();
  testsupport::WriteText(dir / "afile", "x");
  const std::string variants[] = {dir / "missing", dir / "afile"};
  for (const std::string& variant : variants) {
    SCOPED_TRACE(variant);
    runtime = variant;
    fs::remove(output());
    testsupport::Process first;
    ASSERT_TRUE(StartRunning(first, {"log"})) << testsupport::ReadText(output());
    EXPECT_TRUE(testsupport::WaitForText(output(), "using " + tmp + "/kelmar-", 1000)) << testsupport::ReadText(output());
    // The lock is taken in the private folder, so a second start is refused.
    EXPECT_EQ(Run({"again"}), 0);
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(Close(first), 0);
    struct stat st;
    ASSERT_EQ(::lstat((tmp + "/kelmar-" + std::to_string(::getuid())).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  // A lock path that is a folder counts as a broken runtime folder too.
  runtime = dir / "run";
  fs::remove_all(tmp);
  testsupport::MakeDirs(tmp);
  fs::remove(output());
  testsupport::Process probe;
  ASSERT_TRUE(StartRunning(probe, {"log"}));
  EXPECT_EQ(Close(probe), 0);
  for (const auto& entry : fs::directory_iterator(runtime)) {
    if (entry.path().extension() != ".lock") continue;
    fs::path lock = entry.path();
    fs::remove(lock);
    fs::create_directory(lock);
  }
  fs::remove(output());
  testsupport::Process first;
  ASSERT_TRUE(StartRunning(first, {"log"}));
  EXPECT_TRUE(testsupport::WaitForText(output(), "using " + tmp + "/kelmar-", 1000)) << testsupport::ReadText(output());
  EXPECT_EQ(Run({"again"}), 0);
  EXPECT_TRUE(first.Running());
  EXPECT_EQ(Close(first), 0);
}

TEST_F(HostileStart, WithoutAnyPrivateFolderTheProgramRefusesToRunUnguarded) {
  RegisterInstall();
  runtime = dir / "missing";
  // The private folder's place is taken by a file, and by another's folder.
  testsupport::WriteText(tmp + "/kelmar-" + std::to_string(::getuid()), "in the way");
  EXPECT_EQ(Run({"log"}), 0);
  std::string out = testsupport::ReadText(output());
  EXPECT_EQ(out.find("main massage loop - enter"), std::string::npos) << out;
  EXPECT_NE(out.find("not running unguarded"), std::string::npos) << out;
  EXPECT_NE(out.find("not a folder"), std::string::npos) << out;
}

TEST_F(HostileStart, AClosedPipeDoesNotEndTheProgram) {
  // The traces go to a pipe whose reader has gone.
  EXPECT_EQ(RunShell("\"$0\" \"$@\" 2>&1 | true; exit ${PIPESTATUS[0]}", {"x"}), 0) << testsupport::ReadText(output());
  ExpectReinstallReportOnly();
  ExpectValidLog();
}

TEST_F(HostileStart, AFileSizeLimitMakesWritesFailWithoutKillingTheProgram) {
  // 1 KiB: the log's header and a few records fit; the start-up dump does not.
  // The traces go through a pipe to a writer started before the limit.
  RegisterInstall();
  testsupport::Process p;
  // The saves that cannot be written at shut-down are not tried again.
  std::vector<std::string> env = Env();
  env.push_back("KELMAR_MSGBOX_ANSWERS=no,no,no,no,no,no");
  ASSERT_TRUE(p.Start({"/bin/bash", "-c", "exec 3> >(cat); ulimit -f 1; exec \"$0\" log 1>&3 2>&3", exe}, env,
                      output()));
  bool looping = false;
  for (int i = 0; i < 300 && !looping && p.Running(); ++i)
    looping = testsupport::WaitForText(output(), "main massage loop - enter", 100);
  EXPECT_TRUE(looping) << testsupport::ReadText(output());
  if (p.Running()) p.Signal(SIGTERM);
  EXPECT_EQ(p.Wait(kTimeoutMs), 0);
  ExpectValidLog();
  EXPECT_LE(fs::file_size(logPath()), 1024u);
}

TEST_F(HostileStart, ClosedStandardDescriptorsAreNotTakenByTheLockFile) {
  EXPECT_EQ(RunShell("exec \"$0\" \"$@\" 0<&- 1>&- 2>&-", {"x"}), 0);
  ExpectReinstallReportOnly();
  for (const auto& entry : fs::directory_iterator(runtime)) {
    if (entry.path().extension() != ".lock") continue;
    EXPECT_EQ(fs::file_size(entry.path()), 0u) << entry.path();
  }
}

TEST_F(HostileStart, WithoutProcThereIsNoLogInTheCurrentFolder) {
  // A mount namespace whose /proc is empty: the executable's path is unknown.
  testsupport::MakeDirs(dir / "cwd");
  const int status = RunShell(
      "cd \"$1\" || exit 99; exec unshare -m /bin/sh -c 'mount -t tmpfs none /proc || exit 98; exec \"$0\" x' \"$0\"",
      {dir / "cwd"});
  if (status == 98 || (status != 0 && testsupport::ReadText(output()).find("unshare") != std::string::npos))
    GTEST_SKIP() << "no mount namespace here: " << testsupport::ReadText(output());
#ifndef __SANITIZE_ADDRESS__
  // (The sanitizer build's leak check fails at exit without /proc.)
  EXPECT_EQ(status, 0) << testsupport::ReadText(output());
#endif
  EXPECT_TRUE(fs::is_empty(dir / "cwd"));
  EXPECT_FALSE(testsupport::PathExists(logPath()));
}

TEST_F(HostileStart, ABackslashInTheInstallFolderIsPartOfItsName) {
  // The folder the backslash would turn into exists too: nothing may land there.
  testsupport::MakeDirs(dir / "soft/x");
  InstallAt(dir / "soft\\x");
  RegisterInstall();
  testsupport::Process p;
  ASSERT_TRUE(StartRunning(p, {"log"})) << testsupport::ReadText(output());
  EXPECT_EQ(Close(p), 0);
  ExpectValidLog();
  EXPECT_TRUE(fs::is_directory(installFolder + "/SaveData"));
  EXPECT_TRUE(fs::is_empty(dir / "soft/x"));
}

// Host paths inside a message keep their UTF-8 on stderr, where the
// message's own CP932 text is converted.
TEST_F(HostileStart, HostPathsInMessagesStayUtf8) {
  const std::string soft = reinterpret_cast<const char*>(u8"ソフト");
  const std::string data = dir / soft;
  testsupport::MakeDirs(data);
  testsupport::WriteText(data + "/Vorn", "in the way");
  {
    plat::RegKey key;
    ASSERT_EQ(key.Create(plat::RegRoot::LocalMachine, "Software\\VORN_CORP\\Kelmar"), plat::kRegSuccess);
    key.SetDword("MultiUser", 1);
  }
  RegisterInstall();
  std::vector<std::string> env = Env();
  for (std::string& e : env)
    if (e.rfind("XDG_DATA_HOME=", 0) == 0) e = "XDG_DATA_HOME=" + data;
  EXPECT_EQ(testsupport::RunProgram(Argv({"log"}), env, output(), kTimeoutMs), 0);
  const std::string out = testsupport::ReadText(output());
  // The box's own text, converted, and the path as it was.
  const std::string shown = reinterpret_cast<const char*>(u8"フォルダの作成に失敗しました。");
  EXPECT_NE(out.find("[message box] "), std::string::npos) << out;
  EXPECT_NE(out.find(shown), std::string::npos) << out;
  EXPECT_NE(out.find("path=\"" + data + "\\Vorn\""), std::string::npos) << out;
  // The log and the recorded box keep the path's bytes without marks.
  testsupport::LogContents log;
  std::string error;
  ASSERT_TRUE(testsupport::ReadLogFile(logPath(), log, &error)) << error;
  bool found = false;
  for (const auto& r : log.records) found = found || r.message.find("path=\"" + data + "\\Vorn\"") != std::string::npos;
  EXPECT_TRUE(found);
  auto boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes[0].text.find("path=\"" + data + "\\Vorn\""), std::string::npos) << boxes[0].text;
}

}  // namespace
