#include "Platform/Shell.h"

#include <cerrno>
#include <string>

#include "Platform/File.h"
#include "Platform/SystemState.h"

namespace plat {

uint32_t GetLastShellError() { return Sys().Internal().lastShellError; }

bool OpenFolder(const char* path) {
  System& system = Sys();
  if (!path || !*path) {
    system.Internal().lastShellError = EINVAL;
    return false;
  }
  // Host paths are UTF-8; game-style separators are mapped as for files.
  uint32_t error = 0;
  if (system.Shell().OpenFolder(ResolvePath(path), &error)) return true;
  system.Internal().lastShellError = error;
  return false;
}

}  // namespace plat
