/*
 * Fills a record with a path's volume sizes from statvfs and its file system name from the
 * kernel's mount table. A null path or failed statvfs returns the record as constructed.
 */
#include <sys/statvfs.h>

#include <cstdio>
#include <cstring>

#include "Platform/File.h"

namespace plat {

VolumeInfo GetVolumeInfo(const char* path) {
  VolumeInfo info;
  if (!path) return info;
  const std::string host = ResolvePath(path);
  struct statvfs vfs;
  if (::statvfs(host.c_str(), &vfs) != 0) return info;
  info.driveType = 3;
  info.flags = static_cast<uint32_t>(vfs.f_flag);
  info.freeToCaller = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  info.total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
  info.totalFree = static_cast<uint64_t>(vfs.f_bfree) * vfs.f_frsize;
  // The file system of the longest mount point the path lies under.
  if (FILE* mounts = std::fopen("/proc/self/mounts", "re")) {
    char line[1024];
    size_t best = 0;
    while (std::fgets(line, sizeof line, mounts)) {
      char device[256], point[512], type[64];
      if (std::sscanf(line, "%255s %511s %63s", device, point, type) != 3) continue;
      const size_t n = std::strlen(point);
      // The match must end at a path separator, so /home does not cover /homework; length 1 is the
      // root. With equal lengths the later line wins, as a later mount hides the earlier.
      const bool under = host.compare(0, n, point) == 0 &&
                         (n == 1 || host.size() == n || host[n] == '/');
      if (under && n >= best) {
        best = n;
        info.fileSystem = type;
      }
    }
    std::fclose(mounts);
  }
  return info;
}

}  // namespace plat
