/*
 * Finds the user's folders from environment variables, with fallbacks under the home folder,
 * /etc/xdg or the temporary folder. Only PrivateRuntimeFolder creates and checks a folder; the
 * other lookups return paths without testing that they exist.
 */
#include "Platform/Env.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace {

// An empty HOME counts as unset and the password database is asked next. Callers must handle an
// empty result.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

std::string StripTrailing(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// An XDG variable counts only when it holds an absolute path.
std::string FromVariable(const char* name, const char* fallbackUnderHome) {
  const char* value = std::getenv(name);
  if (value && value[0] == '/') return StripTrailing(value);
  std::string home = HomeFolder();
  if (home.empty()) return {};
  return StripTrailing(home) + "/" + fallbackUnderHome;
}

}  // namespace

std::string GetAppDataFolder() { return FromVariable("XDG_DATA_HOME", ".local/share"); }
std::string GetConfigHome() { return FromVariable("XDG_CONFIG_HOME", ".config"); }

std::vector<std::string> GetConfigDirs() {
  std::vector<std::string> out;
  const char* value = std::getenv("XDG_CONFIG_DIRS");
  std::string list = (value && *value) ? value : "/etc/xdg";
  size_t pos = 0;
  // The last entry has no colon, so the end of the list stands in for one. "/a::b:/c/" gives "/a"
  // and "/c".
  while (pos <= list.size()) {
    size_t colon = list.find(':', pos);
    if (colon == std::string::npos) colon = list.size();
    std::string entry = list.substr(pos, colon - pos);
    if (!entry.empty() && entry[0] == '/') out.push_back(StripTrailing(entry));
    pos = colon + 1;
  }
  return out;
}

std::string GetRuntimeFolder() {
  const char* value = std::getenv("XDG_RUNTIME_DIR");
  if (value && value[0] == '/') return StripTrailing(value);
  return PrivateRuntimeFolder();
}

std::string PrivateRuntimeFolder(std::string* why) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp && tmp[0] == '/') ? StripTrailing(tmp) : std::string("/tmp");
  // Avoids a double slash when the folder name is appended.
  if (base == "/") base.clear();
  std::string folder = base + "/kelmar-" + std::to_string(::getuid());
  auto refuse = [&](const char* reason) {
    if (why) *why = folder + ": " + reason;
    return std::string();
  };
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return refuse(std::strerror(errno));
  // Anyone may have made it first: it must be ours, a folder and not a link.
  struct stat st;
  // lstat doesn't follow links, so a link fails the folder test below.
  if (::lstat(folder.c_str(), &st) != 0) return refuse(std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return refuse("not a folder");
  if (st.st_uid != ::getuid()) return refuse("owned by another user");
  // Reached only for our own folder. Mode 0755 has 055 in common with 077, so it is narrowed to
  // 0700.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return refuse("open to other users");
  return folder;
}

}  // namespace plat
