// Opening a folder in the desktop's file manager (xdg-open).
#pragma once

namespace plat {

bool OpenFolder(const char* path);

}  // namespace plat
