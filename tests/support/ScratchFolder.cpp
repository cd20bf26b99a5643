/*
 * Gives a test its own directory under the system's temporary folder and deletes it on
 * destruction. The constructor sets m_path only once the directory exists, and File and Write
 * build their paths from it.
 */
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

ScratchFolder::ScratchFolder() {
  std::random_device random;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate = base / ("kelmar-test-" + std::to_string(random()) + std::to_string(random()));
    std::error_code error;
    // An existing directory gives false without an error, so the loop tries another name; a real
    // error ends it with a test failure and an empty m_path.
    if (std::filesystem::create_directory(candidate, error)) {
      m_path = candidate.string();
      return;
    }
    if (error) {
      ADD_FAILURE() << "cannot create a scratch folder: " << error.message();
      return;
    }
  }
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, error);
}

std::string ScratchFolder::File(const char* name) const { return m_path + "/" + name; }

std::string ScratchFolder::Write(const char* name, const std::vector<uint8_t>& bytes) const {
  std::string path = File(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open is reported here too, and the path is returned either way.
  EXPECT_TRUE(out.good()) << path;
  return path;
}

std::string ScratchFolder::Write(const char* name, const std::string& bytes) const {
  // Copying by iterators keeps zero bytes inside the text.
  return Write(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}
