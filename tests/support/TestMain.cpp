#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Game/AppGlobals.h"
#include "support/TempDir.h"

namespace {

// Whatever the program writes into its save folder (the settings file at
// every shut-down) goes to a folder of the test run, not into the build tree.
class SaveFolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_folder = std::make_unique<testsupport::TempDir>();
    const std::string path = m_folder->path() + "/";
    std::memcpy(SaveFolder, path.c_str(), path.size() + 1);
  }
  void TearDown() override {
    SaveFolder[0] = 0;
    m_folder.reset();
  }

 private:
  std::unique_ptr<testsupport::TempDir> m_folder;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new SaveFolderEnvironment);
  return RUN_ALL_TESTS();
}
