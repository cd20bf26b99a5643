/*
 * Gives tests a temporary folder, environment changes that are undone and small file helpers. Both
 * classes do their clean-up in the destructor, and the file helpers report no errors, so a test
 * has to check the outcome itself.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testsupport {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelmar-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable, terminated copy. If it
  // fails, m_path stays empty and the destructor removes nothing.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data())) m_path = name.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

void ScopedEnv::Remember(const std::string& name) {
  // Just the first value of a name is kept, so after several changes the one from before them
  // comes back.
  for (const auto& s : m_saved)
    if (s.first == name) return;
  const char* old = std::getenv(name.c_str());
  // The flag tells an unset variable from an empty one. The text is copied at once because a later
  // setenv may invalidate the pointer.
  m_saved.push_back({name, {old != nullptr, old ? old : ""}});
}

void ScopedEnv::Set(const std::string& name, const std::string& value) {
  Remember(name);
  ::setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnv::Unset(const std::string& name) {
  Remember(name);
  ::unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv() {
  for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
    if (it->second.first)
      ::setenv(it->first.c_str(), it->second.second.c_str(), 1);
    else
      ::unsetenv(it->first.c_str());
  }
}

// A file that cannot be opened gives an empty string, just like an empty file.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces existing content; the parent folder must exist.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

bool PathExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

void MakeDirs(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
}

}  // namespace testsupport
