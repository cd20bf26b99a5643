// Temporary folders and environment overrides for tests.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }
  std::string File(const std::string& name) const { return *this / name; }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

// Sets variables for its lifetime and restores the old values after.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  void Set(const std::string& name, const std::string& value);
  void Unset(const std::string& name);

 private:
  void Remember(const std::string& name);
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_saved;
};

std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);
bool PathExists(const std::string& path);
void MakeDirs(const std::string& path);

}  // namespace testsupport

namespace fixture {
using testsupport::TempDir;
}  // namespace fixture
