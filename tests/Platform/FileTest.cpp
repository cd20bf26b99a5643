// Game paths: '\' separators and any letter case resolve to what is on disk;
// the atomic replace leaves the old file alone when it cannot finish.
#include "Platform/File.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace {

using testsupport::TempDir;

class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::MakeDirs(dir / "Data/Sub");
    testsupport::WriteText(dir / "Data/K0000.bin", "upper");
    testsupport::WriteText(dir / "Data/Sub/Scene.txt", "scene");
  }
  TempDir dir;
};

TEST_F(PathTest, ComponentsResolveInAnyCaseWithEitherSeparator) {
  const struct {
    const char* game;      // below the temporary folder
    const char* resolved;  // what the layer opens
  } cases[] = {
      {"/Data/K0000.bin", "/Data/K0000.bin"},
      {"\\DATA\\k0000.BIN", "/Data/K0000.bin"},
      {"\\data/sub\\SCENE.TXT", "/Data/Sub/Scene.txt"},
      // A missing name keeps its spelling, in the folder that exists.
      {"\\DATA\\new.sav", "/Data/new.sav"},
      {"\\data\\missing\\X.bin", "/Data/missing/X.bin"},
      // Dot components are walked, not matched against entries.
      {"\\data\\.\\sub\\..\\k0000.bin", "/Data/./Sub/../K0000.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.game);
    EXPECT_EQ(plat::ResolvePath((dir.path() + c.game).c_str()), dir.path() + c.resolved);
  }
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile((dir.path() + "\\DATA\\SUB\\scene.TXT").c_str(), bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "scene");
  EXPECT_TRUE(plat::FileExists((dir.path() + "\\data\\k0000.bin").c_str()));
  EXPECT_TRUE(plat::IsFolder((dir.path() + "\\DATA\\SUB").c_str()));
}

TEST_F(PathTest, AnExactMatchWinsOverAnotherCase) {
  testsupport::WriteText(dir / "Data/k0000.bin", "lower");
  EXPECT_EQ(plat::ResolvePath((dir.path() + "\\Data\\k0000.bin").c_str()), dir / "Data/k0000.bin");
  EXPECT_EQ(plat::ResolvePath((dir.path() + "\\Data\\K0000.bin").c_str()), dir / "Data/K0000.bin");
  // Neither spelling matches exactly: one of the two files, never a third name.
  const std::string other = plat::ResolvePath((dir.path() + "\\Data\\K0000.BIN").c_str());
  EXPECT_TRUE(other == dir / "Data/k0000.bin" || other == dir / "Data/K0000.bin") << other;
}

size_t EntriesIn(const std::string& folder) {
  size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

TEST(ReplaceFileAtomic, ReplacesTheWholeFile) {
  TempDir dir;
  testsupport::WriteText(dir / "save.dat", "old contents, longer than the new");
  ASSERT_TRUE(plat::ReplaceFileAtomic((dir / "save.dat").c_str(), "new", 3));
  EXPECT_EQ(testsupport::ReadText(dir / "save.dat"), "new");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);  // no temporary file is left
}

// Writing stops at the file-size limit: the temporary file cannot be
// completed, so the old file must be left as it was.
TEST(ReplaceFileAtomic, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  const std::string path = dir / "save.dat";
  testsupport::WriteText(path, "the old save");
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  void (*oldHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string big(64 * 1024, 'x');
  const bool ok = plat::ReplaceFileAtomic(path.c_str(), big.data(), big.size());
  const uint32_t error = plat::GetLastFileError();
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, static_cast<uint32_t>(EFBIG));
  EXPECT_EQ(testsupport::ReadText(path), "the old save");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(ReplaceFileAtomic, AFolderInTheWayIsNotReplaced) {
  TempDir dir;
  testsupport::MakeDirs(dir / "save.dat");
  testsupport::WriteText(dir / "save.dat/inside", "kept");
  EXPECT_FALSE(plat::ReplaceFileAtomic((dir / "save.dat").c_str(), "new", 3));
  EXPECT_EQ(testsupport::ReadText(dir / "save.dat/inside"), "kept");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
  // A folder that does not exist cannot take the temporary file either.
  EXPECT_FALSE(plat::ReplaceFileAtomic((dir / "none/save.dat").c_str(), "new", 3));
  EXPECT_EQ(plat::GetLastFileError(), static_cast<uint32_t>(ENOENT));
}

}  // namespace
