// Opening a folder in the desktop's file manager (xdg-open).
#pragma once
#include <cstdint>

namespace plat {

// False when the file manager cannot be started (GetLastShellError says why).
bool OpenFolder(const char* path);
// The error number of the last failed OpenFolder (EINVAL for an empty path).
uint32_t GetLastShellError();

}  // namespace plat
