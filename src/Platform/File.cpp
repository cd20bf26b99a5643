/*
 * Gives the engine POSIX file access by game path: a name is first turned into a host path, with
 * separators mapped and letter case matched against the disk, and the result goes to the system
 * call. A File owns one descriptor and moves bytes through it, while the free functions test,
 * make, delete, rename, read or replace files by name. Failures to open, make, delete, rename or
 * replace leave an errno value in a per-thread variable. A later success does not clear it, so it
 * has meaning only right after a failure.
 */
#include "Platform/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <climits>
#include <cstring>

namespace plat {
namespace {

thread_local uint32_t t_lastError = 0;

// stat follows links, so a dangling link counts as absent, as does a path in a folder that may not
// be searched.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Finds the entry of folder whose name matches component in any letter case.
bool FindComponent(const std::string& folder, const std::string& component, std::string& found) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  bool ok = false;
  while (dirent* entry = ::readdir(dir)) {
    // When several names differ only in case, the first one the directory lists wins, and that
    // order is the file system's.
    if (::strcasecmp(entry->d_name, component.c_str()) == 0) {
      found = entry->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(dir);
  return ok;
}

}  // namespace

// A path comes back even when nothing matches: a component that is not on disk keeps its spelling,
// so a file about to be created lands in the existing folder. With only a folder save on disk,
// Save\New.dat becomes save/New.dat.
std::string ResolvePath(const char* path) {
  std::string p(path ? path : "");
  if (p.empty() || Exists(p)) return p;
  // A host folder (the executable's, an XDG one) may hold a literal '\' in a
  // name: the longest leading part that exists as written is taken as it is,
  // and only the game's own path after it has '\' for a separator.
  size_t keep = 0;
  for (size_t i = p.size(); i-- > 1;) {
    // A leading part without a '\' needs no protection, hence the test for one before i. Take
    // /opt/a\b/data\x.ogg where the folder /opt/a\b exists but holds no data: the cut falls after
    // a\b, and the result is /opt/a\b/data/x.ogg.
    if ((p[i] == '/' || p[i] == '\\') && p.find('\\') < i && Exists(p.substr(0, i))) {
      keep = i;
      break;
    }
  }
  for (size_t i = keep; i < p.size(); ++i)
    if (p[i] == '\\') p[i] = '/';
  if (Exists(p)) return p;

  // Walk component by component, keeping exact matches and repairing case.
  std::string out;
  size_t pos = 0;
  if (p[0] == '/') {
    out = "/";
    pos = 1;
  }
  // Whenever a component is appended, out is empty or ends in '/', so plain concatenation is
  // enough. Doubled separators collapse, and a trailing '/' is kept.
  while (pos <= p.size()) {
    size_t slash = p.find('/', pos);
    if (slash == std::string::npos) slash = p.size();
    std::string component = p.substr(pos, slash - pos);
    if (!component.empty()) {
      std::string candidate = out + component;
      std::string found;
      // An exact match is taken without a directory scan, so two names that differ only in case
      // both stay reachable.
      if (!Exists(candidate) && component != "." && component != ".." && FindComponent(out, component, found))
        candidate = out + found;
      out = candidate;
    }
    if (slash < p.size()) {
      if (!out.empty() && out.back() != '/') out += '/';
    }
    pos = slash + 1;
  }
  return out;
}

File::~File() { Close(); }

// The source gives its descriptor up; otherwise both destructors would close the same number.
File::File(File&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }

File& File::operator=(File&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep -1.
  if (this != &other) {
    Close();
    m_fd = other.m_fd;
    other.m_fd = -1;
  }
  return *this;
}

bool File::Open(const char* path, OpenMode mode) {
  // The old descriptor goes first, so a failed Open leaves the object closed rather than on its
  // former file.
  Close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::ReadWrite: flags |= O_RDWR; break;
    case OpenMode::CreateAlways: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::OpenAlways: flags |= O_RDWR | O_CREAT; break;
    // O_APPEND is not used: the position starts at the end, but a later Seek moves it and writes
    // follow.
    case OpenMode::Append: flags |= O_RDWR | O_CREAT; break;
  }
  std::string host = ResolvePath(path);
  m_fd = ::open(host.c_str(), flags, 0644);
  if (m_fd < 0) {
    t_lastError = static_cast<uint32_t>(errno);
    return false;
  }
  struct stat st;
  // The system lets a folder be opened read-only, so it is refused here instead of failing at the
  // first read.
  if (::fstat(m_fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    Close();
    t_lastError = EISDIR;
    return false;
  }
  if (mode == OpenMode::Append) SeekEnd();
  return true;
}

void File::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool File::Read(void* buffer, size_t size) {
  if (m_fd < 0) return false;
  auto* p = static_cast<char*>(buffer);
  while (size > 0) {
    ssize_t n = ::read(m_fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    // Zero from read means the end of the file and is a failure here: asking for 10 bytes with 4
    // left returns false, with those 4 in the buffer and the position moved past them.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// One read call, repeated only when a signal interrupts it, so the count may be below size; 0
// means the end of the file.
long File::ReadSome(void* buffer, size_t size) {
  if (m_fd < 0) return -1;
  ssize_t n;
  do {
    n = ::read(m_fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

bool File::Write(const void* buffer, size_t size) {
  if (m_fd < 0) return false;
  const auto* p = static_cast<const char*>(buffer);
  while (size > 0) {
    ssize_t n = ::write(m_fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// lseek accepts offsets past the end; a write there leaves a gap that reads as zeros.
bool File::Seek(int64_t offset) { return m_fd >= 0 && offset >= 0 && ::lseek(m_fd, offset, SEEK_SET) == offset; }
bool File::SeekEnd() { return m_fd >= 0 && ::lseek(m_fd, 0, SEEK_END) >= 0; }
int64_t File::Tell() const { return m_fd >= 0 ? ::lseek(m_fd, 0, SEEK_CUR) : -1; }

int64_t File::Size() const {
  struct stat st;
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return -1;
  return st.st_size;
}

bool File::Flush() { return m_fd >= 0 && ::fsync(m_fd) == 0; }
bool File::Truncate(int64_t size) { return m_fd >= 0 && ::ftruncate(m_fd, size) == 0; }

bool FileExists(const char* path) { return Exists(ResolvePath(path)); }

bool IsFolder(const char* path) {
  struct stat st;
  return ::stat(ResolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsReadOnly(const char* path) {
  std::string host = ResolvePath(path);
  // The mark is the file's own, as the player set it: a file without write
  // permission for its owner, even when the process could write it anyway.
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return false;
  // The mode bit catches a process running as root, for which access succeeds on a file of mode
  // 0444; access catches files the process may not write and read-only mounts.
  return (st.st_mode & S_IWUSR) == 0 || ::access(host.c_str(), W_OK) != 0;
}

bool MakeFolder(const char* path) {
  std::string host = ResolvePath(path);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  if (::mkdir(host.c_str(), 0755) != 0) {
    t_lastError = static_cast<uint32_t>(errno);
    return false;
  }
  return true;
}

bool DeleteFile(const char* path) {
  if (::unlink(ResolvePath(path).c_str()) != 0) {
    t_lastError = static_cast<uint32_t>(errno);
    return false;
  }
  return true;
}

uint32_t GetLastFileError() { return t_lastError; }

bool ReadWholeFile(const char* path, std::vector<uint8_t>& out) {
  File f;
  if (!f.Open(path, OpenMode::Read)) return false;
  // The size is taken once: a file that shrinks before the read makes the call fail, and growth
  // after this point is left unread.
  int64_t size = f.Size();
  if (size < 0) return false;
  out.resize(static_cast<size_t>(size));
  return size == 0 || f.Read(out.data(), out.size());
}

bool ReadRegularFile(const char* path, std::vector<uint8_t>& out, size_t maxSize) {
  out.clear();
  std::string host = ResolvePath(path);
  // O_NONBLOCK keeps the open from waiting for a FIFO's writer, and O_NOCTTY keeps a terminal from
  // becoming the controlling one.
  int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    t_lastError = static_cast<uint32_t>(errno);
    return false;
  }
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
            static_cast<uint64_t>(st.st_size) <= maxSize;
  if (ok) {
    // The file may grow meanwhile: read one byte past the bound to notice.
    out.resize(static_cast<size_t>(st.st_size) + 1);
    size_t total = 0;
    while (ok) {
      // With maxSize 1000 and a file of 100 bytes the buffer starts at 101, so an unchanged file
      // ends without a resize. A growing one takes it to 202, 404, 808 and at last 1001, where a
      // full buffer means refusal.
      if (total == out.size()) {
        if (out.size() > maxSize) {
          ok = false;
          break;
        }
        out.resize(std::min(maxSize + 1, out.size() * 2));
      }
      ssize_t n = ::read(fd, out.data() + total, out.size() - total);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      total += static_cast<size_t>(n);
    }
    if (ok && total > maxSize) ok = false;
    // The caller gets the whole content or an empty vector, never a part.
    out.resize(ok ? total : 0);
  } else {
    t_lastError = EINVAL;
  }
  ::close(fd);
  return ok;
}

namespace {

// A write killed between its temporary file and the rename leaves the
// temporary behind. Those of this program's own pattern (name ".tmp" and six
// letters or digits, as mkstemp makes them) that are ours and no longer
// being written are removed.
void RemoveStaleTemporaries(const std::string& host) {
  constexpr time_t kStaleSeconds = 60;
  size_t slash = host.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : host.substr(0, slash + 1);
  std::string prefix = (slash == std::string::npos ? host : host.substr(slash + 1)) + ".tmp";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const time_t now = ::time(nullptr);
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    // For save/a.dat the prefix is a.dat.tmp, so a.dat.tmpQ3x9Za qualifies by length and start
    // while a.dat.tmp2 does not.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    bool pattern = true;
    for (size_t i = prefix.size(); i < name.size(); ++i)
      pattern = pattern && std::isalnum(static_cast<unsigned char>(name[i])) != 0;
    struct stat st;
    std::string full = (slash == std::string::npos ? std::string() : folder) + name;
    // lstat does not follow links, so a link with a matching name is not taken for a regular file.
    if (!pattern || ::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) continue;
    // The time since the last write decides: a younger file may still belong to a running writer.
    if (now - st.st_mtime >= kStaleSeconds) ::unlink(full.c_str());
  }
  ::closedir(dir);
}

}  // namespace

bool ReplaceFileAtomic(const char* path, const void* data, size_t size) {
  std::string host = ResolvePath(path);
  RemoveStaleTemporaries(host);
  // The temporary must lie on the target's file system, or rename could not replace the target in
  // one step.
  std::string temp = host + ".tmpXXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  // mkstemp overwrites the six X in place, which is why the name sits in a writable, terminated
  // buffer.
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    t_lastError = static_cast<uint32_t>(errno);
    return false;
  }
  ::fchmod(fd, 0644);
  const auto* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename shows them; the other order could leave path
  // with incomplete content after a crash.
  if (ok && ::fsync(fd) != 0) ok = false;
  // close can report a late write error, so its result counts before the old file is replaced.
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(name.data(), host.c_str()) != 0) ok = false;
  if (!ok) {
    t_lastError = static_cast<uint32_t>(errno);
    ::unlink(name.data());
  }
  return ok;
}

bool RenameFile(const char* from, const char* to) {
  if (::rename(ResolvePath(from).c_str(), ResolvePath(to).c_str()) != 0) {
    t_lastError = static_cast<uint32_t>(errno);
    return false;
  }
  return true;
}

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  // readlink writes no terminator and returns the length, from which the string is built.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace plat
