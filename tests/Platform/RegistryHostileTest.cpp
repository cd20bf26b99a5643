// Registry stores as a hostile user might leave them: files that are not
// regular, huge or sparse stores, duplicate sections, foreign lines and the
// leftovers of a write that was killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "Platform/Registry.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using plat::RegKey;
using plat::RegRoot;

constexpr const char* kKey = "Software\\VORN_CORP\\Kelmar";

class RegistryHostile : public ::testing::Test {
 protected:
  void SetUp() override {
    env.Set("XDG_CONFIG_HOME", dir / "home");
    env.Set("XDG_CONFIG_DIRS", dir / "nosys");
    testsupport::MakeDirs(folder());
  }
  std::string folder() const { return dir / "home/VORN_CORP/Kelmar"; }
  std::string store() const { return folder() + "/machine.reg"; }

  // Opens the key on another thread; a FIFO store blocked the open for ever,
  // so a stuck open is released by opening the FIFO's other end.
  uint32_t OpenWithin(int seconds, bool& finished) {
    std::atomic<bool> done{false};
    uint32_t result = 0;
    std::thread opener([&] {
      RegKey key;
      result = key.Open(RegRoot::LocalMachine, kKey, plat::kKeyRead);
      done = true;
    });
    for (int i = 0; i < seconds * 100 && !done; ++i) ::usleep(10000);
    finished = done;
    if (!finished) {
      int fd = ::open(store().c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
    opener.join();
    return result;
  }

  std::string Read(const char* name) {
    RegKey key;
    if (key.Open(RegRoot::LocalMachine, kKey, plat::kKeyRead) != plat::kRegSuccess) return "<no key>";
    char buf[64];
    if (key.QueryString(name, buf, sizeof buf) != plat::kRegSuccess) return "<no value>";
    return buf;
  }

  testsupport::TempDir dir;
  testsupport::ScopedEnv env;
};

TEST_F(RegistryHostile, StoresThatAreNotRegularFilesAreRefusedWithoutWaiting) {
  // A FIFO, a link to one, and a folder in place of the store.
  testsupport::MakeDirs(dir / "elsewhere");
  ASSERT_EQ(::mkfifo((dir / "elsewhere/fifo").c_str(), 0600), 0);
  for (int variant = 0; variant < 3; ++variant) {
    fs::remove_all(store());
    if (variant == 0) {
      ASSERT_EQ(::mkfifo(store().c_str(), 0600), 0);
    } else if (variant == 1) {
      fs::create_symlink(dir / "elsewhere/fifo", store());
    } else {
      fs::create_directory(store());
    }
    bool finished = false;
    EXPECT_EQ(OpenWithin(5, finished), plat::kRegFileNotFound) << variant;
    ASSERT_TRUE(finished) << "the open waited on variant " << variant;
    // Writing refuses such a store too, and leaves it as it was.
    RegKey key;
    EXPECT_EQ(key.Create(RegRoot::LocalMachine, kKey), plat::kRegAccessDenied) << variant;
    EXPECT_FALSE(fs::is_regular_file(store())) << variant;
  }
}

TEST_F(RegistryHostile, OversizedStoresAreRefusedBeforeTheyAreRead) {
  // A sparse store of 2 TB: reading it whole would exhaust memory.
  {
    testsupport::WriteText(store(), std::string("[") + kKey + "]\nInstall=sz:/ok/\n");
    ASSERT_EQ(::truncate(store().c_str(), int64_t{2} << 40), 0);
    RegKey key;
    EXPECT_EQ(key.Open(RegRoot::LocalMachine, kKey, plat::kKeyRead), plat::kRegFileNotFound);
    EXPECT_EQ(key.Create(RegRoot::LocalMachine, kKey), plat::kRegAccessDenied);
    EXPECT_EQ(fs::file_size(store()), uint64_t{2} << 40);
  }
  // The bound itself: 1 MB is read, one byte more is not.
  const std::string head = std::string("[") + kKey + "]\nInstall=sz:/ok/\n";
  testsupport::WriteText(store(), head + std::string((1 << 20) - head.size(), '#'));
  EXPECT_EQ(Read("Install"), "/ok/");
  testsupport::WriteText(store(), head + std::string((1 << 20) - head.size() + 1, '#'));
  EXPECT_EQ(Read("Install"), "<no key>");
}

TEST_F(RegistryHostile, DuplicateSectionsAreReadAndWrittenAsOne) {
  // Key names ignore case: both sections are the same key.
  testsupport::WriteText(store(), std::string("[") + kKey + "]\nInstall=sz:/first/\n" +
                                      "[software\\vorn_corp\\KELMAR]\nInstall=sz:/second/\nHD=sz:/hd/\n");
  EXPECT_EQ(Read("Install"), "/first/");
  EXPECT_EQ(Read("HD"), "/hd/");
  {
    RegKey key;
    ASSERT_EQ(key.Create(RegRoot::LocalMachine, kKey), plat::kRegSuccess);
    ASSERT_EQ(key.SetString("Install", "/new/", 6), plat::kRegSuccess);
  }
  EXPECT_EQ(Read("Install"), "/new/");
  EXPECT_EQ(Read("HD"), "/hd/");
  // One section is left, with each name once.
  std::string text = testsupport::ReadText(store());
  EXPECT_EQ(text.find("KELMAR"), std::string::npos) << text;
  EXPECT_EQ(text.find("Install="), text.rfind("Install=")) << text;
}

TEST_F(RegistryHostile, RewritingKeepsCommentsAndLinesItDoesNotUnderstand) {
  const std::string foreign[] = {"# written by hand", "Colour=rgb:1,2,3", "[unterminated", "X=sz:inside the broken one",
                                 "; another comment"};
  testsupport::WriteText(store(), "# my notes\n[Other\\Key]\n" + foreign[1] + "\n[" + kKey + "]\n" + foreign[0] +
                                      "\nInstall=sz:/old/\n" + foreign[2] + "\n" + foreign[3] + "\n" + foreign[4] + "\n");
  {
    RegKey key;
    ASSERT_EQ(key.Create(RegRoot::LocalMachine, kKey), plat::kRegSuccess);
    ASSERT_EQ(key.SetString("Install", "/new/", 6), plat::kRegSuccess);
    ASSERT_EQ(key.SetDword("MultiUser", 1), plat::kRegSuccess);
  }
  std::string text = testsupport::ReadText(store());
  EXPECT_EQ(text.rfind("# my notes\n", 0), 0u) << text;
  for (const std::string& line : foreign) EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\n" << text;
  // The foreign lines stay in the section they were in, and still mean nothing.
  EXPECT_LT(text.find("Colour=rgb"), text.find(std::string("[") + kKey + "]"));
  EXPECT_EQ(Read("Install"), "/new/");
  EXPECT_EQ(Read("X"), "<no value>");
  RegKey key;
  ASSERT_EQ(key.Open(RegRoot::LocalMachine, kKey, plat::kKeyRead), plat::kRegSuccess);
  uint32_t dw = 0;
  EXPECT_EQ(key.QueryDword("MultiUser", &dw), plat::kRegSuccess);
  EXPECT_EQ(dw, 1u);
}

// A store edited on another system ends its lines with CR LF, and a line can
// end in more than one CR. Kept lines keep their endings, so writing the same
// value twice leaves the store as the first write left it.
TEST_F(RegistryHostile, KeptLinesWithCarriageReturnsAreTheSameAfterEveryRewrite) {
  for (const std::string tail : {"\r", "\r\r", "\r\r\r"}) {
    SCOPED_TRACE(tail.size());
    testsupport::WriteText(store(), "# notes" + tail + "\n[" + kKey + "]\r\n; hand-made" + tail + "\nInstall=sz:/a/\r\n" +
                                        "[broken" + tail);
    std::string texts[3];
    for (std::string& text : texts) {
      RegKey key;
      ASSERT_EQ(key.Create(RegRoot::LocalMachine, kKey), plat::kRegSuccess);
      ASSERT_EQ(key.SetDword("MultiUser", 7), plat::kRegSuccess);
      text = testsupport::ReadText(store());
    }
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(texts[2], texts[0]);
    EXPECT_NE(texts[0].find("; hand-made" + tail + "\n"), std::string::npos) << texts[0];
    EXPECT_EQ(Read("Install"), "/a/");
  }
}

TEST_F(RegistryHostile, StaleTemporariesOfAKilledWriteAreRemovedAtTheNextWrite) {
  const std::string stale = store() + ".tmpAb12Cd";
  const std::string fresh = store() + ".tmpZz99Yy";
  const std::string foreign = store() + ".tmp-mine";
  for (const std::string& path : {stale, fresh, foreign}) testsupport::WriteText(path, "half a store");
  // The stale one is an hour old; the fresh one may belong to a write under way.
  struct timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), times, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, foreign.c_str(), times, 0), 0);
  RegKey key;
  ASSERT_EQ(key.Create(RegRoot::LocalMachine, kKey), plat::kRegSuccess);
  ASSERT_EQ(key.SetDword("MultiUser", 1), plat::kRegSuccess);
  EXPECT_FALSE(testsupport::PathExists(stale));
  EXPECT_TRUE(testsupport::PathExists(fresh));
  EXPECT_TRUE(testsupport::PathExists(foreign));
  int temporaries = 0;
  for (const auto& entry : fs::directory_iterator(folder()))
    temporaries += entry.path().filename().string().rfind("machine.reg.tmp", 0) == 0;
  EXPECT_EQ(temporaries, 2);
}

}  // namespace

namespace {

TEST_F(RegistryHostile, NamesThatLookLikeSyntaxAndStoresNearTheBoundSurviveARewrite) {
  {
    RegKey key;
    ASSERT_EQ(key.Create(RegRoot::LocalMachine, kKey), plat::kRegSuccess);
    for (const char* name : {"a=b", "[x]", "#c", "%d"}) ASSERT_EQ(key.SetString(name, name, 8), plat::kRegSuccess);
  }
  for (const char* name : {"a=b", "[x]", "#c", "%d"}) EXPECT_EQ(Read(name), name);
  // A write that would take the store past what the reader accepts is refused.
  const std::string head = std::string("[") + kKey + "]\n";
  testsupport::WriteText(store(), head + std::string((1 << 20) - head.size() - 4, '#') + "\n");
  RegKey key;
  ASSERT_EQ(key.Create(RegRoot::LocalMachine, kKey), plat::kRegSuccess);
  EXPECT_EQ(key.SetString("Install", "/a/long/enough/path/", 21), plat::kRegAccessDenied);
  EXPECT_EQ(Read("HD"), "<no value>");
  EXPECT_NE(Read("HD"), "<no key>");
}

}  // namespace
