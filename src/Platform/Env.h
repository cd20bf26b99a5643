// Per-user folders of the desktop (XDG base directories).
#pragma once
#include <string>

namespace plat {

// $XDG_DATA_HOME, else ~/.local/share; no trailing separator; empty on failure.
std::string GetAppDataFolder();
// $XDG_CONFIG_HOME, else ~/.config.
std::string GetConfigHome();
// $XDG_RUNTIME_DIR, else a per-user folder under /tmp.
std::string GetRuntimeFolder();

}  // namespace plat
