#include "Platform/Shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>

#include "Platform/Backend.h"
#include "Platform/File.h"

extern char** environ;

namespace plat {
namespace {
uint32_t g_lastError = 0;
}

uint32_t GetLastShellError() { return g_lastError; }

bool OpenFolder(const char* path) {
  if (!path || !*path) {
    g_lastError = EINVAL;
    return false;
  }
  // Host paths are UTF-8; game-style separators are mapped as for files.
  std::string host = ResolvePath(path);
  if (IsHeadless()) {
    // No desktop to open it on: the request is recorded for tests instead.
    if (const char* log = GetControl("KELMAR_SHELL_LOG")) {
      if (FILE* f = std::fopen(log, "a")) {
        std::fprintf(f, "%s\n", host.c_str());
        std::fclose(f);
      }
    }
    return true;
  }
  char arg0[] = "xdg-open";
  char* argv[] = {arg0, host.data(), nullptr};
  pid_t pid;
  if (int r = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ); r != 0) {
    g_lastError = static_cast<uint32_t>(r);
    return false;
  }
  // xdg-open hands the folder to the file manager and ends; reap it off the main thread.
  std::thread([pid] {
    int status;
    ::waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace plat
