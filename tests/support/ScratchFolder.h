// A fresh temporary folder per test, removed with everything in it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return m_path; }
  // Full path of a file in the folder.
  std::string File(const char* name) const;
  // Writes the bytes to a file of the folder and returns its path.
  std::string Write(const char* name, const std::vector<uint8_t>& bytes) const;
  std::string Write(const char* name, const std::string& bytes) const;

 private:
  std::string m_path;
};
