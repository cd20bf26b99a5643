// Per-user folders of the desktop (XDG base directories).
#pragma once
#include <string>
#include <vector>

namespace plat {

// $XDG_DATA_HOME, else ~/.local/share; no trailing separator; empty on failure.
std::string GetAppDataFolder();
// $XDG_CONFIG_HOME, else ~/.config.
std::string GetConfigHome();
// The entries of $XDG_CONFIG_DIRS in order (default /etc/xdg); relative entries are dropped.
std::vector<std::string> GetConfigDirs();
// $XDG_RUNTIME_DIR, else a per-user folder under /tmp.
std::string GetRuntimeFolder();

}  // namespace plat
