/*
 * Lets one process per runtime folder and game name hold an flock on a lock file, and binds a
 * datagram socket on which that holder hears raise requests. Lock file and socket names come from
 * the same hash, so both sides must use the same folder: TryAcquireSingleInstance records it in
 * the System's state and SocketAddress reads it back. The lock decides who runs; the socket is an
 * extra, and its failure does not undo the lock.
 */
#include "Platform/Instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <string>

#include "Platform/Env.h"
#include "Platform/SystemState.h"

namespace plat {
namespace {

// The lock and socket names: the game's name hashed together with the runtime
// folder, so that separate runtime folders (separate sessions) never meet.
std::string BaseName(const std::string& folder, const char* name) {
  std::string key = folder + "/" + (name ? name : "");
  uint32_t h = 2166136261u;
  // FNV-1a, with the product wrapping at 32 bits. Printed as eight hex digits after the prefix,
  // the name has 15 characters whatever the folder's length.
  for (unsigned char c : key) h = (h ^ c) * 16777619u;
  char buf[32];
  std::snprintf(buf, sizeof buf, "kelmar-%08x", h);
  return buf;
}

// The folder of the lock: the one the last attempt used, else the runtime folder.
std::string LockFolder() {
  const std::string& used = Sys().Internal().lockFolder;
  return used.empty() ? GetRuntimeFolder() : used;
}

int OpenLock(const std::string& folder, const char* name, int& error) {
  std::string path = folder + "/" + BaseName(folder, name) + ".lock";
  // O_NOFOLLOW refuses a symbolic link in the lock's place. O_CLOEXEC matters because an flock
  // belongs to the open file: a program started by exec would otherwise keep the lock after this
  // process ends.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  error = fd < 0 ? errno : 0;
  return fd;
}

socklen_t SocketAddress(const char* name, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // Abstract namespace: nothing to clean up when the process dies.
  std::string path = BaseName(LockFolder(), name) + "-" + std::to_string(::getuid());
  // The first byte of sun_path stays zero from the memset, which marks an abstract name. Such a
  // name has no terminator, so the returned length must count exactly the bytes used.
  std::memcpy(addr.sun_path + 1, path.data(), path.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
}

}  // namespace

bool HoldsSingleInstance() { return Sys().Internal().lockFd >= 0; }

bool SendRaiseRequest(const char* name) {
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr;
  socklen_t len = SocketAddress(name, addr);
  // MSG_DONTWAIT keeps a second start from hanging when the holder has stopped reading and its
  // queue is full.
  bool ok = ::sendto(fd, "raise", 5, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&addr), len) == 5;
  ::close(fd);
  return ok;
}

bool AcquireSingleInstance(const char* name) {
  if (TryAcquireSingleInstance(name)) return true;
  SendRaiseRequest(name);
  return false;
}

bool TryAcquireSingleInstance(const char* name) {
  System::State& st = Sys().Internal();
  if (st.lockFd >= 0) return true;
  st.lockNote.clear();
  std::string folder = GetRuntimeFolder();
  int error = 0;
  int fd = folder.empty() ? -1 : OpenLock(folder, name, error);
  if (fd < 0) {
    // Without the lock two instances would share one save folder: take it in
    // a private folder instead, and refuse to run only when there is none.
    std::string why;
    std::string runtime = folder.empty() ? std::string("no runtime folder")
                                         : folder + ": " + std::strerror(error ? error : ENOENT);
    std::string fallback = PrivateRuntimeFolder(&why);
    // The fallback is tried only when it differs, since the same folder has just failed.
    if (!fallback.empty() && fallback != folder) fd = OpenLock(fallback, name, error);
    if (fd >= 0) {
      folder = fallback;
      st.lockNote = "instance lock: " + runtime + "; using " + fallback;
    } else {
      if (!fallback.empty()) why = fallback + ": " + std::strerror(error ? error : ENOENT);
      st.lockNote = "instance lock: " + runtime + "; " + why + "; not running unguarded";
      st.lockFolder.clear();
      return false;
    }
  }
  // Set before the lock is tried: when another instance holds it, the raise request that follows
  // must be addressed with this folder to reach the holder's socket.
  st.lockFolder = folder;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  st.lockFd = fd;
  // Non-blocking, so that PollRaiseRequests can read until nothing is left. When the socket or its
  // bind fails, socketFd is -1 and the instance runs without hearing raise requests.
  st.socketFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (st.socketFd >= 0) {
    sockaddr_un addr;
    socklen_t len = SocketAddress(name, addr);
    if (::bind(st.socketFd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
      ::close(st.socketFd);
      st.socketFd = -1;
    }
  }
  return true;
}

// Takes the System as an argument so that it also works on one that is not the installed one. Both
// descriptors end at -1, so a second call does nothing. The lock file stays in its folder; only
// the lock on it counts.
void DropInstance(System& system) {
  System::State& st = system.Internal();
  if (st.socketFd >= 0) ::close(st.socketFd);
  st.socketFd = -1;
  if (st.lockFd >= 0) {
    ::flock(st.lockFd, LOCK_UN);
    ::close(st.lockFd);
  }
  st.lockFd = -1;
}

void ReleaseSingleInstance() { DropInstance(Sys()); }

std::string SingleInstanceNote() { return Sys().Internal().lockNote; }

void PollRaiseRequests() {
  System& system = Sys();
  const int fd = system.Internal().socketFd;
  if (fd < 0) return;
  char buf[16];
  // The handler runs once for each waiting datagram, and the loop ends when recv reports that none
  // is left.
  while (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) >= 0)
    if (system.RaiseRequestHandler()) system.RaiseRequestHandler()();
}

int RaiseRequestFd() { return Sys().Internal().socketFd; }

}  // namespace plat
