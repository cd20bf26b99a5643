/*
 * Tests small helpers: parsing of version, hex and decimal text, finding the file name in a path,
 * file blocks guarded by a running CRC, and opening a folder in the shell. Text cases include
 * double-byte characters, whose second byte can equal an ASCII character. The block cases work in
 * temporary folders, and the shell call is redirected to a log through an environment variable, so
 * it can be checked by reading text.
 */
#include <gtest/gtest.h>

#include "LibApp/Crc16.h"
#include "LibApp/TextCheck.h"
#include "LibApp/Version.h"
#include "LibApp/WinUtil.h"
#include "Platform/File.h"
#include "support/TempDir.h"

namespace {

TEST(ParseVersionText, Cases) {
  // A text needs exactly four comma-separated numbers that fit in 32 bits; blanks around them are
  // allowed. 4294967295 is the largest accepted value, and the eleven digits of 00000000001 are
  // refused although the value is 1.
  struct Case {
    const char* text;
    bool ok;
    u32 a, b, c, d;
  } cases[] = {
      {"1, 0, 2, 3", true, 1, 0, 2, 3},
      {" 1,0,2,3 ", true, 1, 0, 2, 3},
      {"9, 80, 700, 6000", true, 9, 80, 700, 6000},
      {"1.0.2.3", false, 0, 0, 0, 0},
      {"1, 0, 2", false, 0, 0, 0, 0},
      {"1, 0, 2, 3, 4", false, 0, 0, 0, 0},
      {"1, 0, 2, 3,", false, 0, 0, 0, 0},
      {"1, 0, , 3", false, 0, 0, 0, 0},
      {"4294967295, 0, 0, 0", true, 4294967295u, 0, 0, 0},
      {"4294967296, 0, 0, 0", false, 0, 0, 0, 0},
      {"00000000001, 0, 0, 0", false, 0, 0, 0, 0},
      {"1, 0, 2, 表", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    u32 out[4] = {};
    EXPECT_EQ(ParseVersionText(c.text, 4, out), c.ok) << c.text;
    // The output is compared just for accepted texts; what a refused text leaves in it is not
    // fixed here.
    if (c.ok) {
      EXPECT_EQ(out[0], c.a) << c.text;
      EXPECT_EQ(out[1], c.b) << c.text;
      EXPECT_EQ(out[2], c.c) << c.text;
      EXPECT_EQ(out[3], c.d) << c.text;
    }
  }
}

TEST(GetFileVersionNumber, TheProgramCarriesItsCompiledVersion) {
  std::string self = plat::ExecutablePath();
  // The first part lands in the top byte, so version 1 followed by zeros becomes 0x01000000. A
  // null path, or a file without such a version, gives 0xFFFFFFFF.
  EXPECT_EQ(GetFileVersionNumber(self.c_str()), 0x01000000u);  // "1, 0, 0, 0"
  EXPECT_EQ(GetFileVersionNumber(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(GetFileVersionNumber("/bin/sh"), 0xFFFFFFFFu);
}

TEST(TextCheck, HexAndDecimal) {
  EXPECT_EQ(ParseHex("1aF"), 0x1AFu);
  // Bad text gives 0, the same as a real zero, so a caller that must tell them apart needs
  // IsHexString, which in turn accepts empty text.
  EXPECT_EQ(ParseHex("1g"), 0u);
  EXPECT_EQ(ParseHex(""), 0u);
  EXPECT_EQ(ParseHex("FFFFFFFF"), 0xFFFFFFFFu);
  EXPECT_EQ(ParseHex("表"), 0u);
  EXPECT_TRUE(IsHexString(""));
  EXPECT_TRUE(IsHexString("09afAF"));
  EXPECT_FALSE(IsHexString("0x1"));
  EXPECT_TRUE(IsDecimalString(""));
  EXPECT_TRUE(IsDecimalString("0123456789"));
  EXPECT_FALSE(IsDecimalString("12a"));
  EXPECT_FALSE(IsDecimalString("１"));  // a full-width digit is a DBCS character
}

TEST(TextCheck, FileNamePartIsDbcsAware) {
  EXPECT_STREQ(GetFileNamePart("a\\b/c.txt"), "c.txt");
  EXPECT_STREQ(GetFileNamePart("name"), "name");
  EXPECT_STREQ(GetFileNamePart("dir\\"), "");
  // The trail byte of 表 is 0x5C, the code of '\': it must not split the name.
  EXPECT_STREQ(GetFileNamePart("表"), "表");
  EXPECT_STREQ(GetFileNamePart("x\\表.bin"), "表.bin");
}

TEST(CrcFile, TaggedBlockRoundTripAndDamage) {
  testsupport::TempDir dir;
  std::string path = dir / "block.bin";
  {
    plat::File f;
    ASSERT_TRUE(f.Open(path.c_str(), plat::OpenMode::CreateAlways));
    // One running CRC goes through the writes and is stored last: 4 tag bytes, 4 version bytes and
    // 2 CRC bytes make the 10 bytes checked below. The reader must repeat the same steps in the
    // same order from the same start value.
    u16 crc = 0;
    ASSERT_TRUE(WriteFileCrc(f, "SYSM", 4, &crc));
    u32 version = 0;
    ASSERT_TRUE(WriteFileCrc(f, &version, 4, &crc));
    ASSERT_TRUE(WriteFileCrcTail(f, crc));
  }
  auto check = [&](const std::string& p) {
    plat::File f;
    if (!f.Open(p.c_str(), plat::OpenMode::Read)) return false;
    u16 crc = 0;
    u32 version;
    return ReadFileTag(f, "SYSM", &crc) && ReadFileCrc(f, &version, 4, &crc) && ReadFileCrcTail(f, &crc);
  };
  EXPECT_TRUE(check(path));
  std::string bytes = testsupport::ReadText(path);
  ASSERT_EQ(bytes.size(), 10u);
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::string bad = bytes;
    // Flips one bit at each position in turn, so damage to the tag, the version and the stored CRC
    // is tried separately.
    bad[i] ^= 0x10;
    testsupport::WriteText(dir / "bad.bin", bad);
    EXPECT_FALSE(check(dir / "bad.bin")) << i;
  }
  // At the end of the file a read of 4 bytes fails and leaves the CRC alone.
  plat::File f;
  ASSERT_TRUE(f.Open(path.c_str(), plat::OpenMode::Read));
  ASSERT_TRUE(f.SeekEnd());
  u16 crc = 0x1234;
  u8 buf[4];
  EXPECT_FALSE(ReadFileCrc(f, buf, 4, &crc));
  EXPECT_EQ(crc, 0x1234);
}

}  // namespace

namespace {

TEST(OpenFolderInShell, HeadlessRecordsTheFolderAndRefusesAnEmptyPath) {
  testsupport::TempDir dir;
  testsupport::ScopedEnv env;
  env.Set("KELMAR_SHELL_LOG", dir / "shell.txt");
  EXPECT_TRUE(OpenFolderInShell("/saves/here"));
  EXPECT_FALSE(OpenFolderInShell(""));
  EXPECT_EQ(testsupport::ReadText(dir / "shell.txt"), "/saves/here\n");
}

}  // namespace
