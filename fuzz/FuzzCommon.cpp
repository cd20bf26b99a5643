#include "FuzzCommon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace fuzz {

std::map<std::string, std::string>& Paths();

namespace {

std::string ScratchFolder() {
  static std::string folder;
  if (folder.empty()) {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    folder = std::string(base) + "/kelmar-fuzz-" + std::to_string(getpid());
    mkdir(folder.c_str(), 0700);
    static struct Cleanup {
      ~Cleanup() {
        for (const auto& [name, path] : Paths()) unlink(path.c_str());
        rmdir(folder.c_str());
      }
    } cleanup;
  }
  return folder;
}

}  // namespace

std::map<std::string, std::string>& Paths() {
  // Never destroyed: the scratch files are removed at exit after every static.
  static auto* paths = new std::map<std::string, std::string>;
  return *paths;
}

void Init() {
  setenv("KELMAR_PLATFORM", "headless", 1);
  ScratchFolder();
}

const char* WriteScratch(const uint8_t* data, size_t size, const char* name) {
  std::string& path = Paths()[name];
  if (path.empty()) path = ScratchFolder() + "/" + name;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  close(fd);
  return path.c_str();
}

}  // namespace fuzz
