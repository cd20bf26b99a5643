/*
 * Covers the key and value store behind RegKey, which is kept in text files under the XDG
 * configuration folders. Every test runs in its own temporary folder and either writes values
 * through one key and reads them back through another, or puts hand-written store text into a
 * system folder and checks what a read makes of it. A read tries the user's folder first and then
 * the system folders in their listed order, while a write goes to the user's folder. Lengths
 * passed for strings count the terminator.
 */
#include "Platform/Registry.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

using plat::RegKey;
using plat::RegRoot;

// The hand-written stores below repeat this path in their bracketed heading, so a change here must
// be made there too.
constexpr const char* kKey = "Software\\VORN_CORP\\Kelmar";

class RegistryTest : public ::testing::Test {
 protected:
  // Both variables point into the temporary folder, so the real user's configuration plays no
  // part. The system list is separated by colons, with sys1 ahead of sys2.
  void SetUp() override {
    env.Set("XDG_CONFIG_HOME", dir / "home");
    env.Set("XDG_CONFIG_DIRS", (dir / "sys1") + ":" + (dir / "sys2"));
  }
  // Goes round RegKey on purpose: it can plant text that the writing side would not produce, in
  // folders that RegKey only reads.
  void WriteSystem(const std::string& folder, const std::string& file, const std::string& text) {
    testsupport::MakeDirs(dir / (folder + "/VORN_CORP/Kelmar"));
    testsupport::WriteText(dir / (folder + "/VORN_CORP/Kelmar/" + file), text);
  }
  // Declared before env, so it is destroyed after it.
  testsupport::TempDir dir;
  testsupport::ScopedEnv env;
};

TEST_F(RegistryTest, MissingKeyAndValueReportFileNotFound) {
  RegKey key;
  EXPECT_EQ(key.Open(RegRoot::LocalMachine, kKey, plat::kKeyRead), plat::kRegFileNotFound);
  EXPECT_FALSE(key.IsOpen());
  // Create makes the key that Open has just failed to find. The queries below then fail for the
  // missing value, with the same code as for a missing key.
  ASSERT_EQ(key.Create(RegRoot::LocalMachine, kKey), plat::kRegSuccess);
  char buf[16];
  uint32_t dw;
  EXPECT_EQ(key.QueryString("Install", buf, sizeof buf), plat::kRegFileNotFound);
  EXPECT_EQ(key.QueryDword("MultiUser", &dw), plat::kRegFileNotFound);
}

TEST_F(RegistryTest, WrittenValuesReadBackAfterReopen) {
  {
    // The block ends this key's life before the reading half starts, so the values come back
    // through a new key with read access only.
    RegKey key;
    ASSERT_EQ(key.Create(RegRoot::LocalMachine, kKey), plat::kRegSuccess);
    const char install[] = "/games/kelmar\\";
    EXPECT_EQ(key.SetString("Install", install, sizeof install), plat::kRegSuccess);
    // The length counts the terminator: 4 keeps three characters.
    EXPECT_EQ(key.SetString("HD", "abcdef", 4), plat::kRegSuccess);
    // The percent sign, line break and equals sign all have a meaning in the store's lines, so
    // this text survives only if it is escaped.
    const char odd[] = "50%\nline=2";
    EXPECT_EQ(key.SetString("Odd", odd, sizeof odd), plat::kRegSuccess);
    // The top bit is set to show that the number comes back unsigned and whole.
    EXPECT_EQ(key.SetDword("MultiUser", 0x80000001u), plat::kRegSuccess);
  }
  RegKey key;
  // Key names match whatever their case, and so do value names, as the query for "install" shows.
  ASSERT_EQ(key.Open(RegRoot::LocalMachine, "software\\vorn_corp\\KELMAR", plat::kKeyRead), plat::kRegSuccess);
  char buf[260];
  ASSERT_EQ(key.QueryString("install", buf, sizeof buf), plat::kRegSuccess);
  EXPECT_STREQ(buf, "/games/kelmar\\");
  ASSERT_EQ(key.QueryString("HD", buf, sizeof buf), plat::kRegSuccess);
  EXPECT_STREQ(buf, "abc");
  ASSERT_EQ(key.QueryString("Odd", buf, sizeof buf), plat::kRegSuccess);
  EXPECT_STREQ(buf, "50%\nline=2");
  uint32_t dw = 0;
  ASSERT_EQ(key.QueryDword("MultiUser", &dw), plat::kRegSuccess);
  EXPECT_EQ(dw, 0x80000001u);
  // A value of the other type is not read as this one.
  EXPECT_EQ(key.QueryDword("Install", &dw), plat::kRegInvalidData);
  EXPECT_EQ(key.QueryString("MultiUser", buf, sizeof buf), plat::kRegInvalidData);
  // Read access cannot write.
  EXPECT_EQ(key.SetString("CD", "x", 2), plat::kRegAccessDenied);
}

TEST_F(RegistryTest, BoundedBufferNeedsRoomForTheTerminator) {
  RegKey key;
  ASSERT_EQ(key.Create(RegRoot::LocalMachine, kKey), plat::kRegSuccess);
  ASSERT_EQ(key.SetString("V", "12345", 6), plat::kRegSuccess);
  char buf[6];
  // Five characters and the terminator need six bytes: a size of 5 is refused and 6 is just
  // enough.
  EXPECT_EQ(key.QueryString("V", buf, 5), plat::kRegMoreData);
  EXPECT_EQ(key.QueryString("V", buf, 6), plat::kRegSuccess);
  EXPECT_STREQ(buf, "12345");
}

TEST_F(RegistryTest, MachineAndUserRootsAreKeptApart) {
  RegKey machine, user;
  ASSERT_EQ(machine.Create(RegRoot::LocalMachine, kKey), plat::kRegSuccess);
  ASSERT_EQ(machine.SetString("Install", "m", 2), plat::kRegSuccess);
  RegKey probe;
  EXPECT_EQ(probe.Open(RegRoot::CurrentUser, kKey, plat::kKeyRead), plat::kRegFileNotFound);
  ASSERT_EQ(user.Create(RegRoot::CurrentUser, "AppEvents\\Schemes\\Apps\\X\\.current"), plat::kRegSuccess);
  // The nameless value is the key's default, kept apart from a value called "@".
  ASSERT_EQ(user.SetString("", "c", 2), plat::kRegSuccess);
  ASSERT_EQ(user.SetString("@", "at", 3), plat::kRegSuccess);
  // Each root has its own file. The keys are still open here, so a written value must reach the
  // disk without waiting for its key to close.
  EXPECT_TRUE(testsupport::PathExists(dir / "home/VORN_CORP/Kelmar/machine.reg"));
  EXPECT_TRUE(testsupport::PathExists(dir / "home/VORN_CORP/Kelmar/user.reg"));
  RegKey reopened;
  ASSERT_EQ(reopened.Open(RegRoot::CurrentUser, "AppEvents\\Schemes\\Apps\\X\\.current", plat::kKeyRead),
            plat::kRegSuccess);
  char buf[8];
  ASSERT_EQ(reopened.QueryString("", buf, sizeof buf), plat::kRegSuccess);
  EXPECT_STREQ(buf, "c");
  ASSERT_EQ(reopened.QueryString("@", buf, sizeof buf), plat::kRegSuccess);
  EXPECT_STREQ(buf, "at");
}

TEST_F(RegistryTest, SystemFoldersAreSearchedAfterTheUsersInOrder) {
  // Only sys2 has a store at this point, so the search must pass over two folders without one.
  WriteSystem("sys2", "machine.reg", "[Software\\VORN_CORP\\Kelmar]\nInstall=sz:/from/sys2/\n");
  char buf[64];
  {
    RegKey key;
    ASSERT_EQ(key.Open(RegRoot::LocalMachine, kKey, plat::kKeyRead), plat::kRegSuccess);
    ASSERT_EQ(key.QueryString("Install", buf, sizeof buf), plat::kRegSuccess);
    EXPECT_STREQ(buf, "/from/sys2/");
  }
  WriteSystem("sys1", "machine.reg", "[Software\\VORN_CORP\\Kelmar]\nInstall=sz:/from/sys1/\n");
  {
    RegKey key;
    // The sys1 store appeared after the first read, and a new Open has to notice it.
    ASSERT_EQ(key.Open(RegRoot::LocalMachine, kKey, plat::kKeyRead), plat::kRegSuccess);
    ASSERT_EQ(key.QueryString("Install", buf, sizeof buf), plat::kRegSuccess);
    EXPECT_STREQ(buf, "/from/sys1/");
  }
  {
    // A write lands in the user's file, which is then read first.
    RegKey key;
    ASSERT_EQ(key.Create(RegRoot::LocalMachine, kKey), plat::kRegSuccess);
    ASSERT_EQ(key.SetString("Install", "/mine/", 7), plat::kRegSuccess);
  }
  RegKey key;
  ASSERT_EQ(key.Open(RegRoot::LocalMachine, kKey, plat::kKeyRead), plat::kRegSuccess);
  ASSERT_EQ(key.QueryString("Install", buf, sizeof buf), plat::kRegSuccess);
  EXPECT_STREQ(buf, "/mine/");
}

TEST_F(RegistryTest, DamagedStoresAreReadSafely) {
  // Broken lines are skipped; the good ones still count.
  WriteSystem("sys1", "machine.reg",
              "[Software\\VORN_CORP\\Kelmar]\n=sz:nameless\nHD=sz:bad%zzescape\nCD=other:1\n"
              "MultiUser=dword:123456789\nInstall=sz:/ok/\n[unterminated\nX=sz:y\n");
  RegKey key;
  ASSERT_EQ(key.Open(RegRoot::LocalMachine, kKey, plat::kKeyRead), plat::kRegSuccess);
  char buf[32];
  uint32_t dw;
  EXPECT_EQ(key.QueryString("HD", buf, sizeof buf), plat::kRegFileNotFound);
  EXPECT_EQ(key.QueryString("CD", buf, sizeof buf), plat::kRegFileNotFound);
  // Nine digits are too many for a 32-bit hexadecimal number. The value counts as missing, not as
  // one of the wrong type.
  EXPECT_EQ(key.QueryDword("MultiUser", &dw), plat::kRegFileNotFound);
  // X follows a heading without its closing bracket and must not be added to the key above it.
  EXPECT_EQ(key.QueryString("X", buf, sizeof buf), plat::kRegFileNotFound);
  ASSERT_EQ(key.QueryString("Install", buf, sizeof buf), plat::kRegSuccess);
  EXPECT_STREQ(buf, "/ok/");
  // A store far larger than any this program writes is not read at all.
  WriteSystem("sys1", "machine.reg", "[Software\\VORN_CORP\\Kelmar]\nInstall=sz:/ok/\n" + std::string(2 << 20, '#'));
  // The store opens with good lines, but the two mebibytes of filler after them rule out the whole
  // file, so even the key is not found.
  RegKey big;
  EXPECT_EQ(big.Open(RegRoot::LocalMachine, kKey, plat::kKeyRead), plat::kRegFileNotFound);
}

}  // namespace
