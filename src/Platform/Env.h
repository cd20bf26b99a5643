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
// $XDG_RUNTIME_DIR, else PrivateRuntimeFolder().
std::string GetRuntimeFolder();
// "kelmar-<uid>" under $TMPDIR (when absolute), else under /tmp: created when
// missing and used only when it is a real folder of this user that no one
// else may enter (a wider mode of our own folder is narrowed). Empty when no
// such folder can be had; why is in *why when given.
std::string PrivateRuntimeFolder(std::string* why = nullptr);

}  // namespace plat
